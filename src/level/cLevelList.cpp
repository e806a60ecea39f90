// cLevelList.cpp -- scanning the map folder into levels and walking through them
#include "level/cLevelList.h"

#include <new>
#include <vector>

#include "platform/folderList.h"

cLevelList::cLevelList() = default;

cLevelList::~cLevelList()
{
    freeAll();
}

bool cLevelList::scanFolder(const std::string& folder)
{
    freeAll();
    return appendFolder(folder);
}

bool cLevelList::appendFolder(const std::string& folder)
{
    std::vector<std::string> entries;
    if (!listFolder(folder, entries))
        return false;
    // Hidden entries are not levels; everything else is, whatever it holds.
    std::vector<std::string> names;
    for (std::string& e : entries) {
        if (e[0] != '.')
            names.push_back(std::move(e));
    }
    // The new levels are made first, so that a failure leaves the list as it was.
    std::vector<std::unique_ptr<cLevel>> added;
    for (size_t k = 0; k < names.size(); ++k) {
        added.emplace_back(new (std::nothrow) cLevel(m_count + static_cast<int>(k) + 1));
        if (!added.back())
            return false;
        added.back()->setFileName(names[k], folder);
    }
    const int count = m_count + static_cast<int>(added.size());
    std::unique_ptr<std::unique_ptr<cLevel>[]> list(
        new (std::nothrow) std::unique_ptr<cLevel>[static_cast<size_t>(count)]);
    if (!list)
        return false;
    for (int k = 0; k < m_count; ++k)
        list[k] = std::move(m_list[k]);
    for (size_t k = 0; k < added.size(); ++k)
        list[m_count + static_cast<int>(k)] = std::move(added[k]);
    m_list = std::move(list);
    m_count = count;
    m_current = -1;
    return true;
}

bool cLevelList::startAt(int number)
{
    if (number < 1 || number > m_count)
        return false;
    m_current = number - 2;
    return true;
}

cLevel* cLevelList::nextLevel()
{
    ++m_current;
    if (m_current < m_count)
        return m_list[m_current].get();
    m_current = -1;
    return nullptr;
}

void cLevelList::freeAll()
{
    // Each level releases its units and terrain in its destructor.
    m_list.reset();
    m_count = 0;
    m_current = -1;
}

cLevel* cLevelList::getLevel(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_list[index].get();
}
