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
    std::vector<std::string> entries;
    if (!listFolder(folder, entries))
        return false;
    // Hidden entries are not levels; everything else is, whatever it holds.
    std::vector<std::string> names;
    for (std::string& e : entries) {
        if (e[0] != '.')
            names.push_back(std::move(e));
    }
    const int count = static_cast<int>(names.size());
    m_list.reset(new (std::nothrow) std::unique_ptr<cLevel>[static_cast<size_t>(count)]);
    if (!m_list)
        return false;
    m_count = count;
    for (int k = 0; k < count; ++k) {
        m_list[k].reset(new (std::nothrow) cLevel(k + 1));
        if (!m_list[k]) {
            freeAll();
            return false;
        }
        m_list[k]->setFileName(names[k], folder);
    }
    m_current = -1;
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
