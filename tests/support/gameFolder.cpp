// gameFolder.cpp -- private game folders beside the generated one
#include "support/gameFolder.h"

#include <filesystem>

namespace testgame {
namespace {
const std::string kGameDir = KOBBS_GAME_DIR;
}  // namespace

GameFolder::GameFolder(bool privateModels)
{
    namespace fs = std::filesystem;
    for (const char* linked : {"textures", "graphics", "sounds"})
        fs::create_directory_symlink(kGameDir + "/" + linked, m_dir.file(linked));
    if (privateModels) {
        // With their times, so that a cache copied before its model is not taken for stale.
        fs::create_directory(m_dir.file("models"));
        for (const fs::directory_entry& e : fs::directory_iterator(kGameDir + "/models")) {
            const std::string to = m_dir.file("models/" + e.path().filename().string());
            fs::copy(e.path(), to, fs::copy_options::recursive);
            fs::last_write_time(to, e.last_write_time());
        }
    } else {
        fs::create_directory_symlink(kGameDir + "/models", m_dir.file("models"));
    }
    fs::create_directory(m_dir.file("maps"));
}

}  // namespace testgame
