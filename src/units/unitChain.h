// unitChain.h -- walking the singly linked unit and projectile chains without recursion
#pragma once

// Every chain element has a public m_next. These walks keep the stack flat whatever the chain's
// length, where one call per element would overflow it on a long chain.
namespace unitchain
{

// Deletes every element after head, one at a time, and leaves head the last element.
template <typename T> void deleteAfter(T& head)
{
    T* p = head.m_next;
    head.m_next = nullptr;
    while (p) {
        T* next = p->m_next;
        p->m_next = nullptr; // so p's own destructor finds nothing left to delete
        delete p;
        p = next;
    }
}

// Calls visit on every element from the end of the chain back to head. The links are turned
// round for the walk and restored as it goes, so visit must not change them; each element it
// sees already has its own tail back in place.
template <typename T, typename Visit> void forEachBackward(T* head, Visit visit)
{
    T* reversed = nullptr;
    while (head) {
        T* next = head->m_next;
        head->m_next = reversed;
        reversed = head;
        head = next;
    }
    T* restored = nullptr;
    while (reversed) {
        T* next = reversed->m_next;
        reversed->m_next = restored;
        restored = reversed;
        visit(*reversed);
        reversed = next;
    }
}

// Deletes the elements for which finished(element) holds and returns the new head.
template <typename T, typename Finished> T* removeIf(T* head, Finished finished)
{
    while (head && finished(*head)) {
        T* next = head->m_next;
        head->m_next = nullptr;
        delete head;
        head = next;
    }
    for (T* p = head; p && p->m_next;) {
        T* next = p->m_next;
        if (finished(*next)) {
            p->m_next = next->m_next;
            next->m_next = nullptr;
            delete next;
        } else {
            p = next;
        }
    }
    return head;
}

// How many elements the chain that starts at head holds (0 for none).
template <typename T> int length(const T* head)
{
    int n = 0;
    for (; head; head = head->m_next)
        ++n;
    return n;
}

// The last element of the chain that starts at head (head itself for a chain of one).
template <typename T> T* last(T* head)
{
    while (head && head->m_next)
        head = head->m_next;
    return head;
}

}  // namespace unitchain
