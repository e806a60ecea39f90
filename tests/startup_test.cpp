// startup_test.cpp -- the real kobbs binary's start: its command line, the search for its game
// folder, the window-system arguments, and what the window says when no level can be played
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commandLine.h"
#include "base/cImage.h"
#include "support/gameFolder.h"
#include "support/gameProcess.h"
#include "support/testUtil.h"
#include "terrainTestMaps.h"

namespace {

using namespace testgame;
namespace fs = std::filesystem;

// Runs the binary with arguments and no display: what it prints and its exit status.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

ProgramRun runBinary(const std::string& binary, const std::string& args, const std::string& dir = ".")
{
    testutil::TempDir logs;
    ProgramRun r;
    std::string ignored;
    r.status = runStatus("{ cd '" + dir + "' && env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 '" +
                             binary + "' " + args + " >" + logs.file("out") + " 2>" +
                             logs.file("err") + "; }",
                         ignored);
    const auto text = [&](const char* name) {
        const std::vector<unsigned char> bytes = testutil::readFile(logs.file(name));
        return std::string(bytes.begin(), bytes.end());
    };
    r.out = text("out");
    r.err = text("err");
    return r;
}

bool snowGround(const Pixel& p)
{
    return p.r > 150 && p.g > 150 && p.b > 150;
}

// Three levels: a meadow, a snow field, a meadow.
void writeCampaign(const GameFolder& folder)
{
    std::vector<std::string> meadow = testmaps::uniform(40, 40, '.');
    meadow[10][10] = 'G';
    meadow[38][38] = 'R';
    std::vector<std::string> snow = meadow;
    snow[39][0] = 'S';
    cImage picture;
    testmaps::fill(picture, meadow);
    picture.saveBmp(folder.file("maps/01-meadow.bmp").c_str());
    picture.saveBmp(folder.file("maps/03-meadow.bmp").c_str());
    testmaps::fill(picture, snow);
    picture.saveBmp(folder.file("maps/02-snow.bmp").c_str());
}

bool started(GameProcess& game)
{
    return game.waitFor([&] { return game.out().find("LOD = 1\n") != std::string::npos; });
}

TEST(Options, HelpAndVersionPrintAndEndWithoutAWindow)
{
    const ProgramRun help = runBinary(kGameBinary, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.find("Usage: kobbs [OPTION]...\n"), 0u) << help.out;
    for (const char* option : {"--data DIR", "--fullscreen", "--hard", "--level N", "--mute",
                               "--seed N", "--help", "--version", "-display NAME",
                               "-geometry WxH+X+Y"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    const ProgramRun version = runBinary(kGameBinary, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kobbs 0.0.3.0001\n");
    EXPECT_EQ(version.err, "");
}

TEST(Options, EverySeedUpToTheLargestIsAccepted)
{
    for (const char* seed : {"0", "1234", "4294967295"}) {
        const char* argv[] = {"kobbs", "--seed", seed};
        cOptions options;
        std::string error;
        EXPECT_TRUE(parseCommandLine(3, argv, options, error)) << seed << ": " << error;
        EXPECT_TRUE(options.m_hasSeed);
        EXPECT_EQ(std::to_string(options.m_seed), seed);
    }
}

TEST(Options, MuteAndHardAreSwitches)
{
    const char* argv[] = {"kobbs", "--mute", "--hard"};
    cOptions options;
    std::string error;
    ASSERT_TRUE(parseCommandLine(3, argv, options, error)) << error;
    EXPECT_TRUE(options.m_mute);
    EXPECT_TRUE(options.m_hard);
    const char* plain[] = {"kobbs"};
    cOptions none;
    ASSERT_TRUE(parseCommandLine(1, plain, none, error));
    EXPECT_FALSE(none.m_mute);
    EXPECT_FALSE(none.m_hard);
    const char* valued[] = {"kobbs", "--mute=1"};
    EXPECT_FALSE(parseCommandLine(2, valued, none, error));
    EXPECT_EQ(error, "--mute takes no value");
}

TEST(Options, BadCommandLinesGetOneLineAndStatusTwo)
{
    const struct {
        const char* args;
        const char* line;
    } cases[] = {
        {"--frob", "kobbs: unknown option '--frob' (kobbs --help lists the options)\n"},
        {"-x", "kobbs: unknown option '-x' (kobbs --help lists the options)\n"},
        {"--level 2 maps", "kobbs: unexpected argument 'maps' (kobbs --help lists the options)\n"},
        {"--level", "kobbs: --level needs a level number\n"},
        {"--level 0", "kobbs: --level needs a level number from 1 up, not '0'\n"},
        {"--level=2x", "kobbs: --level needs a level number from 1 up, not '2x'\n"},
        {"--seed -1", "kobbs: --seed needs a number from 0 to 4294967295, not '-1'\n"},
        {"--seed 4294967296", "kobbs: --seed needs a number from 0 to 4294967295, not "
                              "'4294967296'\n"},
        {"--data", "kobbs: --data needs a folder\n"},
        {"--help=yes", "kobbs: --help takes no value\n"},
        {"-display", "kobbs: -display needs a value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ProgramRun r = runBinary(kGameBinary, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(r.out, "");
    }
}

TEST(GameFolderSearch, WithoutItsDataTheGameNamesEveryFolderTriedAndEndsWithStatusOne)
{
    // The binary alone in a folder of its own, started from an empty folder.
    testutil::TempDir root;
    fs::create_directories(root.file("bin"));
    fs::create_directories(root.file("work"));
    fs::copy_file(kGameBinary, root.file("bin/kobbs"));
    const std::string installed = KOBBS_INSTALLED_DATA;
    if (fs::is_directory(installed + "/maps"))
        GTEST_SKIP() << "the game is installed in " << installed;
    const ProgramRun r = runBinary(root.file("bin/kobbs"), "", root.file("work"));
    EXPECT_EQ(r.status, 1);
    const std::string none = "no textures, graphics, models, sounds, maps";
    EXPECT_EQ(r.err,
              "Running on linux platform.\n"
              "kobbs: the game data was not found. Looked in:\n"
              "  " + root.file("work") + " (the working folder): " + none + "\n"
              "  " + root.file("bin") + " (beside the executable): " + none + "\n"
              "  " + root.file("share/kobbs") + " (the installed data folder): does not exist\n"
              "  " + installed + " (the installed data folder): does not exist\n"
              "The game data is the folders textures, graphics, models, sounds and maps that\n"
              "the build makes. Start kobbs in its game folder, name that folder with\n"
              "--data DIR, or install the game (cmake --install).\n");

    // A named folder is the only one looked in, even when the search would find another.
    const ProgramRun named = runBinary(kGameBinary, "--data " + root.file("work"), KOBBS_GAME_DIR);
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("Looked in:\n  " + root.file("work") + " (named with --data): " +
                             none + "\n"),
              std::string::npos)
        << named.err;
}

TEST(GameFolderSearch, TheFolderBesideTheExecutableAndANamedFolderAreUsed)
{
    // Started from an empty folder: the generated game folder beside the binary.
    testutil::TempDir empty;
    {
        GameProcess game(empty.path());
        ASSERT_TRUE(game.waitFor([&] {
            return game.err().find("cGame: Loading levels.. OK\n") != std::string::npos;
        })) << game.err();
        EXPECT_NE(game.err().find("Game folder: " + fs::canonical(KOBBS_GAME_DIR).string() +
                                  " (beside the executable)\n"),
                  std::string::npos)
            << game.err();
    }
    // Named from the generated folder: the named one, with its own maps.
    GameFolder folder(true);
    writeCampaign(folder);
    GameProcess::Options options;
    options.args = {"--data", folder.path()};
    options.logDir = empty.path();
    GameProcess game(KOBBS_GAME_DIR, options);
    ASSERT_TRUE(started(game)) << game.err();
    EXPECT_NE(game.err().find("Game folder: " + folder.path() + " (named with --data)\n"),
              std::string::npos)
        << game.err();
    // Its mesh caches are written beside its models, as in any game folder of a build.
    EXPECT_TRUE(testutil::fileExists(folder.file("models/kobb.m")));
}

TEST(Options, LevelStartsTheCampaignThereAndWindowArgumentsReachFreeglut)
{
    GameFolder folder(true);
    writeCampaign(folder);
    {
        GameProcess::Options options;
        options.args = {"--level", "2", "-geometry", "800x600+20+30", "-sync"};
        GameProcess game(folder.path(), options);
        ASSERT_TRUE(started(game)) << game.err();
        GameWindow window;
        ASSERT_TRUE(window.find(game.pid()));
        EXPECT_TRUE(game.waitFor([&] {
            return countPixels(window.screenshot(), 0, 0, kWindowW, kWindowH, snowGround) >
                   kWindowW * kWindowH / 4;
        })) << "level 2 is the snow field";
        EXPECT_NE(game.err().find("cGame: Loading levels.. OK\n"), std::string::npos);
        EXPECT_EQ(game.err().find("There is no level"), std::string::npos);
    }
    {
        // A level beyond the campaign: it says so and starts at level 1; -geometry sets the
        // window's size.
        GameProcess::Options options;
        options.args = {"--level=4", "-geometry", "640x480"};
        GameProcess game(folder.path(), options);
        ASSERT_TRUE(started(game)) << game.err();
        EXPECT_NE(game.err().find(
                      "cGame: There is no level 4: the campaign has 3 levels. It starts at level 1.\n"),
                  std::string::npos)
            << game.err();
        GameWindow window;
        ASSERT_TRUE(window.find(game.pid()));
        int w = 0, h = 0;
        EXPECT_TRUE(window.size(w, h));
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        // The game draws for that size from the first frame: its pointer sits under the real
        // one (a white triangle below right of the tip), not where an 800 x 600 window would
        // put it.
        xdotool("mousemove --window " + std::to_string(window.id()) + " 500 400");
        const auto white = [](const Pixel& p) { return p.r > 230 && p.g > 230 && p.b > 230; };
        EXPECT_TRUE(game.waitFor([&] {
            const std::vector<Pixel> shot = window.screenshot(640, 480);
            return countPixels(shot, 640, 508, 408, 522, 422, white) > 100 &&
                   countPixels(shot, 640, 408, 328, 422, 342, white) == 0;
        })) << "the drawn pointer under the real one";
    }
}

TEST(Options, FullscreenFillsTheScreen)
{
    GameFolder folder(true);
    writeCampaign(folder);
    GameProcess::Options options;
    options.args = {"--fullscreen"};
    GameProcess game(folder.path(), options);
    ASSERT_TRUE(started(game)) << game.err();
    GameWindow window;
    ASSERT_TRUE(window.find(game.pid()));
    int w = 0, h = 0;
    EXPECT_TRUE(game.waitFor([&] { return window.size(w, h) && w > kWindowW; }));
    const std::string screen = run("xdotool getdisplaygeometry");
    EXPECT_EQ(std::to_string(w) + " " + std::to_string(h) + "\n", screen);
}

// A wood with the squad in a clearing, on open ground: where the trees grow, and what kind,
// are drawn from the random generator when the level is set up.
void writeForest(const GameFolder& folder)
{
    std::vector<std::string> forest = testmaps::uniform(40, 40, '.');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            forest[y][x] = x >= 6 && x < 10 && y >= 6 && y < 10 ? '.' : 'F';
    forest[8][8] = 'G';
    forest[38][38] = 'R';  // far away: the level runs on
    cImage picture;
    testmaps::fill(picture, forest);
    picture.saveBmp(folder.file("maps/01-forest.bmp").c_str());
}

// The window of a run with the seed, a moment after its level started.
std::vector<Pixel> shotWithSeed(const GameFolder& folder, const char* seed)
{
    GameProcess::Options options;
    options.args = {"--seed", seed};
    GameProcess game(folder.path(), options);
    if (!started(game))
        return {};
    GameWindow window;
    if (!window.find(game.pid()))
        return {};
    // Once the ground is drawn and the level's title is gone.
    const auto ground = [](const Pixel& p) { return p.g > p.r && p.g > p.b + 40; };
    const auto title = [](const Pixel& p) { return p.r > 200 && p.g > 200 && p.b < 80; };
    const std::vector<Pixel> shot = window.shotWhen(game, [&](const std::vector<Pixel>& s) {
        return countPixels(s, 0, 0, kWindowW, kWindowH, ground) > kWindowW * kWindowH / 4 &&
               countPixels(s, 150, 80, 650, 300, title) == 0;
    });
    EXPECT_NE(game.err().find(std::string("Random seed: ") + seed + "\n"), std::string::npos);
    return shot;
}

// Pixels of two screenshots whose colours differ clearly.
int differing(const std::vector<Pixel>& a, const std::vector<Pixel>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) +
                 std::abs(a[i].b - b[i].b) >
             60;
    return n;
}

TEST(Options, SeedReplaysTheRun)
{
    GameFolder folder(true);
    writeForest(folder);
    const std::vector<Pixel> a = shotWithSeed(folder, "7");
    const std::vector<Pixel> b = shotWithSeed(folder, "7");
    const std::vector<Pixel> c = shotWithSeed(folder, "8");
    for (const std::vector<Pixel>* shot : {&a, &b, &c})
        ASSERT_EQ(shot->size(), static_cast<size_t>(kWindowW) * kWindowH);
    // The same seed grows the same trees on the same bumps; only what moves with the clock
    // (faces, the light) differs a little. Another seed changes the whole wood.
    const int same = differing(a, b);
    const int other = differing(a, c);
    EXPECT_GT(other, kWindowW * kWindowH / 10) << "seeds 7 and 8";
    EXPECT_LT(same * 4, other) << "seed 7 twice";
}

// Under a file-size limit smaller than a model cache, writing the cache fails; the game says so
// and plays on instead of being ended by the limit's signal.
TEST(Options, AFileSizeLimitStopsACacheButNotTheGame)
{
    GameFolder folder(true);
    writeCampaign(folder);
    GameProcess::Options options;
    options.binary = "/usr/bin/prlimit";
    options.args = {"--fsize=100000", kGameBinary};
    GameProcess game(folder.path(), options);
    ASSERT_TRUE(game.waitFor([&] { return game.out().find("LOD = 1\n") != std::string::npos; }))
        << game.err();
    EXPECT_NE(game.err().find("cMeshCont: cannot write the cache \"models/kobb.m\": File too large"),
              std::string::npos)
        << game.err();
    EXPECT_FALSE(game.exited());
    GameWindow window;
    ASSERT_TRUE(window.find(game.pid()));
    window.requestClose();
    EXPECT_EQ(game.waitExit(), 0) << game.err();
}

TEST(Notice, AnEmptyMapsFolderIsExplainedInTheWindow)
{
    GameFolder folder;
    GameProcess game(folder.path());
    const std::string line = "cGame: No level to play: there is no map in \"" +
                             folder.file("maps") + "\".";
    ASSERT_TRUE(game.waitFor([&] { return game.err().find(line) != std::string::npos; }))
        << game.err();
    EXPECT_NE(game.err().find("put maps of your own (24-bit BMP pictures) into \"" +
                              folder.file("maps") + "\""),
              std::string::npos)
        << game.err();
    GameWindow window;
    ASSERT_TRUE(window.find(game.pid()));
    // The console has opened with the notice; closed, the notice stands in the window's middle.
    const auto panel = [](const Pixel& p) { return p.g > 60 && p.r < p.g / 2 && p.b < p.g / 2; };
    EXPECT_FALSE(window
                     .shotWhen(game,
                               [&](const std::vector<Pixel>& s) {
                                   return countPixels(s, 100, 100, 700, 500, panel) > 100000;
                               })
                     .empty())
        << "the console is open";
    window.key("grave");
    const auto white = [](const Pixel& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    const auto box = [](const Pixel& p) { return p.r == 20 && p.g == 30 && p.b == 30; };
    // Once the console has slid away, only the notice's box and its text are left, in the
    // middle of the window (the drawn pointer waits in the top left corner).
    const std::vector<Pixel> shot = window.shotWhen(game, [&](const std::vector<Pixel>& s) {
        return countPixels(s, 0, 0, kWindowW, kWindowH, panel) == 0 &&
               countPixels(s, 60, 0, kWindowW, 150, white) +
                       countPixels(s, 0, 450, kWindowW, kWindowH, white) ==
                   0;
    });
    ASSERT_FALSE(shot.empty()) << "the console closed";
    EXPECT_GT(countPixels(shot, 0, 200, kWindowW, 400, box), 20000) << "the notice's box";
    EXPECT_GT(countPixels(shot, 0, 200, kWindowW, 400, white), 2000) << "its text";
}

}  // namespace
