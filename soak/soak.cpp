// soak.cpp -- plays random input into the game object for a stretch of game time: orders, fire,
// grenades and rockets, every level key, the console and its commands, level changes, restarts
// and window resizes. Seeded, so a failure replays; reports the memory as it goes.
// Usage: kobbs_soak [--seed N] [--minutes M] [--max-growth-mb MB] [--game DIR]
// --max-growth-mb fails the run when the largest live heap of its second half exceeds that of
// its first half by more than MB (by then every level has been played).
#include <GL/freeglut.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "app/cGame.h"
#include "frontend/cConsole.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "support/fuzzGame.h"
#include "units/unitChain.h"

namespace {

constexpr int kStepMs = 16;           // one frame at 60 frames a second
constexpr int kDrawEvery = 8;         // frames between two drawn ones
constexpr int kReportEveryMs = 60000; // a memory line every game minute
constexpr int kWindowW = 320;
constexpr int kWindowH = 240;
constexpr int kMaxEnemies = 40;       // 'q' adds no more beyond these, so memory may stay flat
constexpr int kMaxSquad = 12;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;

struct Options {
    uint32_t seed = 0;
    double minutes = 30.0;
    long maxGrowthMb = -1;  // live-heap growth allowed in the second half; -1: not checked
    std::string gameDir = KOBBS_GAME_DIR;
};

// Resident and peak resident memory of this process, in kB, from /proc.
void memory(long& rssKb, long& peakKb)
{
    rssKb = peakKb = 0;
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            rssKb = std::atol(line + 6);
        else if (std::strncmp(line, "VmHWM:", 6) == 0)
            peakKb = std::atol(line + 6);
    }
    std::fclose(f);
}

// Bytes the program holds on its heap now. Under AddressSanitizer its own count, which leaves out
// the freed blocks it keeps in quarantine (those make the resident size swing); otherwise malloc's.
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

long liveHeapKb()
{
    if (__sanitizer_get_current_allocated_bytes)
        return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

class cRandomPlayer {
public:
    cRandomPlayer(cGame& game, uint32_t seed) : m_game(game), m_rng(seed) {}

    // One frame: the player's input, then the game's update and, now and then, its drawing.
    void frame()
    {
        act();
        m_game.update(kStepMs);
        if (++m_frames % kDrawEvery == 0)
            m_game.display();
    }

    long levelsStarted() const { return m_levelsStarted; }
    long commands() const { return m_commands; }
    long restarts() const { return m_restarts; }

private:
    int roll(int n) { return static_cast<int>(m_rng() % static_cast<uint32_t>(n)); }
    bool chance(int perMille) { return roll(1000) < perMille; }
    // True once in n frames on average.
    bool oneIn(int n) { return roll(n) == 0; }

    void key(unsigned char k)
    {
        m_game.keyboard(k);
        m_game.keyboardUp(k);
    }

    void moveTo(int x, int y)
    {
        if (m_buttons)
            m_game.motion(x, y, x - m_x, y - m_y);
        else
            m_game.passiveMotion(x, y, x - m_x, y - m_y);
        m_x = x;
        m_y = y;
    }

    void buttons(uint8_t b)
    {
        m_buttons = b;
        m_game.mouse(b, m_x, m_y);
    }

    void type(const std::string& line)
    {
        cConsole* console = m_game.getConsole();
        if (console && !console->isOpen())
            m_game.keyboard('`');
        for (char c : line)
            m_game.keyboard(static_cast<unsigned char>(c));
        m_game.keyboard(kEnter);
        ++m_commands;
        if (chance(700) && console && console->isOpen())
            m_game.keyboard('~');
    }

    std::string randomCommand()
    {
        static const char* const kLines[] = {
            "",           "about",      "controls",        "clear",          "close",
            "fps 0",      "fps 1",      "fps",             "fps 1 2",        "god 0",
            "god 1",      "god true",   "shadeModel FLAT", "shadeModel SMOOTH", "shadeModel smooth",
            "showWater 0", "showWater 1", "showWater",     "unknown a b c d e f",
        };
        constexpr int kCount = sizeof kLines / sizeof kLines[0];
        if (chance(850))
            return kLines[roll(kCount)];
        // Now and then any printable text, long lines included.
        std::string junk;
        const int n = roll(90);
        for (int i = 0; i < n; ++i)
            junk += static_cast<char>(chance(150) ? ' ' : 33 + roll(94));
        return junk;
    }

    void act()
    {
        const int w = m_width;
        const int h = m_height;
        cLevel* level = m_game.getLevel();
        const bool playing = m_game.getMode() == cGame::kModeLevel && level;
        // The menu that stays at the end of the campaign: the player starts a new game (its
        // quit row would end the run).
        if (m_game.getMode() == cGame::kModeMenu && m_game.getMenu().getState() == cMenu::kShown) {
            moveTo(m_game.getMenu().getAnchorX() - 50, m_game.getMenu().getAnchorY() - 90);
            buttons(1);
            buttons(0);
            return;
        }
        if (level != m_level) {
            m_level = level;
            if (level)
                ++m_levelsStarted;
        }

        // The pointer wanders, sometimes with a camera key held.
        if (chance(300))
            moveTo(roll(w + 1), roll(h + 1));
        if (chance(8)) {
            const unsigned char camera[] = {'1', '2', '3', ' '};
            const unsigned char k = camera[roll(4)];
            m_game.keyboard(k);
            for (int i = 0; i < 4; ++i)
                moveTo(roll(w + 1), roll(h + 1));
            m_game.keyboardUp(k);
        }
        // Orders: walk, fire, grenades and rockets, the weapon box.
        if (chance(30)) {
            buttons(1);
            buttons(0);
        }
        if (chance(20))
            buttons(m_buttons == 4 ? 0 : 4);
        if (chance(10)) {
            buttons(5);
            buttons(4);
            buttons(0);
        }
        if (chance(3)) {
            moveTo(roll(110), roll(80));
            buttons(1);
            buttons(0);
        }
        // Level keys, with the unit counts kept within bounds.
        if (playing && chance(25)) {
            static const unsigned char kKeys[] = {'a', 's', 'q', 'w', 'k', 't', 'v', 'b', 'd',
                                                  'f', 'g', 'l', 'm', 'n', 'p', '+', '-', 'c'};
            unsigned char k = kKeys[roll(sizeof kKeys)];
            if ((k == 'q' && unitchain::length(level->getEnemies()) >= kMaxEnemies) ||
                (k == 'a' && unitchain::length(level->getSquad()) >= kMaxSquad))
                k = 'w';
            key(k);
        }
        // The console.
        if (chance(6))
            type(randomCommand());
        if (chance(2))
            m_game.special(GLUT_KEY_F1 + roll(3));
        // Window sizes, the tiny and the odd included.
        if (chance(2)) {
            static const int kSizes[][2] = {{320, 240}, {800, 600}, {100, 60}, {1, 1},
                                            {640, 120}, {50, 400},  {0, 0},    {1280, 1024}};
            const int* s = kSizes[roll(8)];
            m_width = s[0];
            m_height = s[1];
            m_game.reshape(m_width, m_height);
        }
        if (!playing)
            return;
        // Level changes: won levels go on, lost ones restart, and sometimes the player leaves.
        const int state = level->getState();
        if ((state == cLevel::kWon || state == cLevel::kLost) && chance(20)) {
            if (state == cLevel::kLost)
                ++m_restarts;
            key(kEnter);
        }
        if (state == cLevel::kPaused && chance(20))
            key('p');
        if (oneIn(6000))
            key(kEscape);
        if (oneIn(6000)) {
            buttons(2);  // the middle button: back to the menu, which starts the next level
            buttons(0);
        }
        // Now and then the player clears the level, so the campaign moves on, or gives the
        // enemies the upper hand without god mode, so the level is lost and restarted.
        if (oneIn(3000)) {
            for (int i = 0; i < 4; ++i)
                key('k');
        }
        if (oneIn(3000)) {
            type("god 0");
            for (int i = 0; i < 20 && unitchain::length(level->getEnemies()) < kMaxEnemies; ++i)
                key('q');
        }
    }

    cGame& m_game;
    std::mt19937 m_rng;
    long m_frames = 0;
    int m_x = 0, m_y = 0;
    uint8_t m_buttons = 0;
    int m_width = kWindowW;
    int m_height = kWindowH;
    cLevel* m_level = nullptr;
    long m_levelsStarted = 0;
    long m_commands = 0;
    long m_restarts = 0;
};

bool parse(int argc, char** argv, Options& o)
{
    o.seed = static_cast<uint32_t>(std::time(nullptr));
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--seed" && v) {
            o.seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10));
        } else if (a == "--minutes" && v) {
            o.minutes = std::atof(v);
        } else if (a == "--max-growth-mb" && v) {
            o.maxGrowthMb = std::atol(v);
        } else if (a == "--game" && v) {
            o.gameDir = v;
        } else {
            return false;
        }
        ++i;
    }
    return o.minutes > 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--seed N] [--minutes M] [--max-growth-mb MB] "
                             "[--game DIR]\n", argv[0]);
        return 2;
    }
    std::printf("soak: seed %u, %.2f minutes of game time (replay with --seed %u)\n",
                options.seed, options.minutes, options.seed);
    std::fflush(stdout);
    gameSrand(options.seed);
    cGame* game = kfuzz::startGame(options.gameDir, {}, kWindowW, kWindowH);
    if (!game) {
        std::fprintf(stderr, "soak: the game could not start\n");
        return 1;
    }

    cRandomPlayer player(*game, options.seed);
    const long total = static_cast<long>(options.minutes * 60000.0);
    // The largest live heap of each half of the run: a leak makes the second half's larger.
    long firstHalfKb = 0, secondHalfKb = 0;
    for (long t = 0; t < total; t += kStepMs) {
        player.frame();
        const long now = t + kStepMs;
        const long heap = liveHeapKb();
        long& half = 2 * now <= total ? firstHalfKb : secondHalfKb;
        if (heap > half)
            half = heap;
        if (now % kReportEveryMs < kStepMs || now >= total) {
            long rss = 0, peak = 0;
            memory(rss, peak);
            std::printf("soak: %6.2f min of game time: RSS %ld MB, peak RSS %ld MB, live heap "
                        "%ld MB; %ld levels started, %ld restarts, %ld console lines\n",
                        now / 60000.0, rss / 1024, peak / 1024, heap / 1024,
                        player.levelsStarted(), player.restarts(), player.commands());
            std::fflush(stdout);
        }
    }
    kfuzz::stopGame();
    std::printf("soak: largest live heap %ld MB in the first half, %ld MB in the second\n",
                firstHalfKb / 1024, secondHalfKb / 1024);
    if (options.maxGrowthMb >= 0 && (secondHalfKb - firstHalfKb) / 1024 > options.maxGrowthMb) {
        std::printf("soak: FAILED: the live heap grew by more than %ld MB\n", options.maxGrowthMb);
        return 1;
    }
    std::printf("soak: done, seed %u\n", options.seed);
    return 0;
}
