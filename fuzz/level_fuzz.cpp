// level_fuzz.cpp -- fuzz harness of the level list and the level set-up: any bytes as the one map
// file of a game folder, started through the game object as the menu starts a level (terrain,
// enemies, squad, camera, font), then a few frames of play and drawing
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cGame.h"
#include "level/cLevel.h"
#include "support/fuzzGame.h"
#include "support/fuzzSupport.h"

namespace {

constexpr int kWindowW = 64;
constexpr int kWindowH = 48;
constexpr int kStep = 40;  // ms per frame; the title gives way to play after 50 ms
const char* const kMap = "level.bmp";

cGame* g_game = nullptr;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kfuzz::makePathsAbsolute(argc, argv);
    // The folder starts with a real map under the harness's file name.
    g_game = kfuzz::startGame(KOBBS_GAME_DIR, {"01-meadow.bmp"}, kWindowW, kWindowH);
    if (!g_game)
        std::exit(1);
    std::rename("maps/01-meadow.bmp", (std::string("maps/") + kMap).c_str());
    g_game->getLevels().scanFolder();
    require(g_game->getLevels().getCount() == 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!kfuzz::writeFile(std::string("maps/") + kMap, data, size))
        return 0;
    // "New Game": the list hands out its one level and the game sets it up.
    g_game->getLevels().rewind();
    g_game->onMenuItem(cGame::kMenuStart);
    cLevel* level = g_game->getLevel();
    require(level != nullptr && g_game->getMode() == cGame::kModeLevel);
    const bool ready = level->getState() != cLevel::kNotSetUp;
    if (ready) {
        const cTerrain& terrain = level->getTerrain();
        require(terrain.getWidth() >= 1 && terrain.getHeight() >= 1);
        require(level->getSquad() != nullptr);
    }
    // Frames as the game runs them: the title (its texts start play), then play, then a whole
    // frame drawn.
    g_game->update(kStep);
    if (level->getState() == cLevel::kTitle)
        level->drawTexts(kWindowW, kWindowH);
    g_game->update(kStep);
    g_game->update(kStep);
    g_game->display();
    if (!ready)
        require(level->getState() == cLevel::kNotSetUp);
    return 0;
}
