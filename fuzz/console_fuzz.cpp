// console_fuzz.cpp -- fuzz harness of the console: any bytes typed into the game object with the
// console open (its line parser and the command handler), keys falling through to the level when
// the console closes, after a window size chosen by the first byte
#include <cstdint>
#include <cstdlib>

#include "app/cGame.h"
#include "frontend/cConsole.h"
#include "level/cLevel.h"
#include "support/fuzzGame.h"
#include "support/fuzzSupport.h"

namespace {

constexpr int kStep = 16;  // ms per frame
constexpr unsigned char kConsoleKey = '`';

struct cSize {
    int w, h;
};
// Window sizes a player can give the game, down to nothing at all.
const cSize kSizes[] = {{800, 600}, {160, 120}, {209, 209}, {210, 226}, {50, 50},
                        {1, 1},     {0, 0},     {2000, 90}, {90, 1500}, {640, 2}};
constexpr size_t kSizeCount = sizeof kSizes / sizeof kSizes[0];

constexpr int kMaxUnits = 64;

cGame* g_game = nullptr;

template <typename T>
int chainLength(const T* unit)
{
    int n = 0;
    for (; unit; unit = unit->getNext())
        ++n;
    return n;
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kfuzz::makePathsAbsolute(argc, argv);
    g_game = kfuzz::startGame(KOBBS_GAME_DIR, {"01-meadow.bmp"}, 160, 120);
    if (!g_game)
        std::exit(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every input starts in a level with the console open; the level is set up afresh when the
    // last input left it, or when its units grew past what a player would add.
    cLevel* level = g_game->getLevel();
    if (g_game->getMode() != cGame::kModeLevel || !level ||
        (level->getState() != cLevel::kTitle && level->getState() != cLevel::kRunning) ||
        chainLength(level->getEnemies()) > kMaxUnits || chainLength(level->getSquad()) > kMaxUnits) {
        g_game->getLevels().rewind();
        g_game->onMenuItem(cGame::kMenuStart);
    }
    cConsole* console = g_game->getConsole();
    require(console != nullptr);
    if (!console->isOpen())
        g_game->keyboard(kConsoleKey);
    if (size > 0) {
        const cSize& s = kSizes[data[0] % kSizeCount];
        g_game->reshape(s.w, s.h);
        ++data;
        --size;
    }
    for (size_t i = 0; i < size; ++i) {
        g_game->keyboard(data[i]);
        g_game->keyboardUp(data[i]);
        require(console->getInputLength() >= 0 &&
                (!console->hasBuffer() || console->getInputLength() < console->getCols()));
    }
    g_game->update(kStep);
    console->draw(0);
    return 0;
}
