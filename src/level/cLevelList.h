// cLevelList.h -- the campaign: one level per entry of the map folder, handed out in order
#pragma once

#include <memory>
#include <string>

#include "level/cLevel.h"

class cLevelList {
public:
    cLevelList();
    ~cLevelList();
    cLevelList(const cLevelList&) = delete;
    cLevelList& operator=(const cLevelList&) = delete;

    // Creates one level per folder entry (names beginning with '.' skipped, sub-folders counted),
    // in byte-wise name order. False when the folder cannot be listed.
    bool scanFolder(const std::string& folder = cLevel::kMapFolder);
    // Adds one level per entry of a second folder after those already listed, in the same way
    // (the player's own maps of an installed game). False, adding nothing, when the folder
    // cannot be listed.
    bool appendFolder(const std::string& folder);
    // The next nextLevel hands out level number (1 .. count). False, changing nothing, when
    // there is no such level.
    bool startAt(int number);
    // The next level, or null after the last one (the list is then rewound).
    cLevel* nextLevel();
    // The next nextLevel starts again at level 1.
    void rewind() { m_current = -1; }
    // Destroys every level.
    void freeAll();

    int getCount() const { return m_count; }
    int getCurrent() const { return m_current; }
    // Level at index 0..count-1, or null.
    cLevel* getLevel(int index) const;

private:
    std::unique_ptr<std::unique_ptr<cLevel>[]> m_list;
    int m_count = 0;
    int m_current = -1;
};
