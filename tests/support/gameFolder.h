// gameFolder.h -- a private game folder beside the generated one, and its assets loaded once
#pragma once

#include <string>

#include "support/testUtil.h"

namespace testgame {

// A temporary game folder: "textures", "graphics", "sounds" and "models" point at the
// generated game data and "maps" starts empty. Tests chdir into it to play their own maps. With
// privateModels, "models" is a copy, so mesh caches written there disturb no other test.
class GameFolder {
public:
    explicit GameFolder(bool privateModels = false);
    const std::string& path() const { return m_dir.path(); }
    // path() + "/" + name
    std::string file(const std::string& name) const { return m_dir.file(name); }

private:
    testutil::TempDir m_dir;
};

}  // namespace testgame
