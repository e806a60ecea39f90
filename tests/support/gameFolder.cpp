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
    if (privateModels)
        fs::copy(kGameDir + "/models", m_dir.file("models"), fs::copy_options::recursive);
    else
        fs::create_directory_symlink(kGameDir + "/models", m_dir.file("models"));
    fs::create_directory(m_dir.file("maps"));
}

}  // namespace testgame
