// play_test.cpp -- the real kobbs binary under the virtual X server: its start-up log, real input
// sent with xdotool, screenshots of the running level, and its ways out
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/cImage.h"
#include "support/gameFolder.h"
#include "support/gameProcess.h"
#include "support/testUtil.h"
#include "terrainTestMaps.h"

namespace {

using namespace testgame;

constexpr int kW = kWindowW;
constexpr int kH = kWindowH;

bool greenGround(const Pixel& p)
{
    return p.g > p.r + 20 && p.g > p.b + 20;
}

bool snowGround(const Pixel& p)
{
    return p.r > 150 && p.g > 150 && p.b > 150;
}

// The FPS meter's strokes are pure yellow, or pure red below 10 frames per second.
bool meterStroke(const Pixel& p)
{
    return p.r > 200 && p.b < 60 && (p.g > 200 || p.g < 60);
}

// A campaign of two levels: a green meadow and a snow field, each with a far enemy.
void writeCampaign(const testgame::GameFolder& folder)
{
    std::vector<std::string> meadow = testmaps::uniform(40, 40, '.');
    meadow[10][10] = 'G';
    meadow[38][38] = 'R';
    std::vector<std::string> snow = meadow;
    snow[39][0] = 'S';
    cImage picture;
    testmaps::fill(picture, meadow);
    picture.saveBmp(folder.file("maps/01-meadow.bmp").c_str());
    testmaps::fill(picture, snow);
    picture.saveBmp(folder.file("maps/02-snow.bmp").c_str());
}

TEST(PlayTest, TheGameStartsLogsTakesInputAndClosesWithStatusZero)
{
    testgame::GameFolder folder(true);
    writeCampaign(folder);
    GameProcess game(folder.path());
    ASSERT_TRUE(game.waitFor([&] { return game.out().find("LOD = 1\n") != std::string::npos; }))
        << game.err();

    // The start-up log, in order.
    const std::string err = game.err();
    const std::string steps[] = {"Running on linux platform.\n",
                                 "Game folder: " + folder.path() + " (the working folder)\n",
                                 "Random seed: ", "Running on OpenGL Version: ",
                                 "Number of Multitexture Units: ", "Stencil buffer bits: ",
                                 "cGame: Creating console.. OK\n", "       textures/pistol.bmp .. OK\n",
                                 "       textures/talk7.bmp .. OK\n",
                                 "cMeshCont: Loading mesh from \"models/kobb",
                                 "cMeshCont: Loading mesh from \"models/trees",
                                 "cGame: Loading levels.. OK\n"};
    size_t at = 0;
    for (const std::string& step : steps) {
        const size_t found = err.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << err;
        at = found;
    }
    EXPECT_EQ(err.find("Running on linux platform.\n"), 0u);
    EXPECT_EQ(occurrences(err, ".bmp .. OK\n"), 40u) << err;
    EXPECT_EQ(occurrences(err, "FAILED"), 0u) << err;
    EXPECT_EQ(game.out().find("cGameSetup:\n Life meters = 1\n Mini map = 1\n Dynamic shadows = 1\n"
                              " Day cycle = 1\n FOV = 1\n LOD = 1\n"),
              0u)
        << game.out();

    GameWindow window;
    ASSERT_TRUE(window.find(game.pid()));
    // The first level drawn: a meadow with the FPS meter over it.
    const std::vector<Pixel> first = window.shotWhen(game, [](const std::vector<Pixel>& shot) {
        return countPixels(shot, 0, 0, kW, kH, greenGround) > kW * kH / 4 &&
               countPixels(shot, 700, 0, kW, 80, meterStroke) > 10;
    });
    ASSERT_FALSE(first.empty()) << "a meadow in view, and the FPS meter";
    const auto changedFromFirst = [&first](const std::vector<Pixel>& shot) {
        int changed = 0;
        for (size_t i = 0; i < first.size(); ++i)
            changed += (first[i].r != shot[i].r || first[i].g != shot[i].g) ? 1 : 0;
        return changed > 100;
    };
    EXPECT_FALSE(window.shotWhen(game, changedFromFirst).empty()) << "the scene moves";

    // Keys reach the level and the window callbacks.
    window.key("n");
    EXPECT_TRUE(game.waitFor([&] { return game.out().find("Mini map = 0\n") != std::string::npos; }));
    window.key("F4");
    EXPECT_TRUE(game.waitFor(
        [&] { return game.out().find("Mouse Lock: 0<disabled>\n") != std::string::npos; }));

    // The console: the backquote opens it, "fps 0" hides the meter.
    window.key("grave");
    window.type("fps 0");
    window.key("Return");
    const auto consolePanel = [](const Pixel& p) {
        return p.g > 60 && p.r < p.g / 2 && p.b < p.g / 2;
    };
    EXPECT_FALSE(window
                     .shotWhen(game,
                               [&](const std::vector<Pixel>& shot) {
                                   return countPixels(shot, 700, 0, kW, 80, meterStroke) == 0 &&
                                          countPixels(shot, 100, 100, 700, 500, consolePanel) >
                                              100000;
                               })
                     .empty())
        << "the meter hidden under the console's green panel";
    window.key("grave");

    // F5 twice: paced frames, then frames back to back again; the level goes on.
    window.key("F5");
    window.key("F5");
    EXPECT_TRUE(game.waitFor([&] {
        return game.out().find("Leaving Full Power Mode.\nEntering Full Power Mode.\n") !=
               std::string::npos;
    })) << game.out();

    // The middle button moves on to the snow level; Escape goes through the menu back to the
    // first level. Both need frames to come.
    xdotool("mousemove --window " + std::to_string(window.id()) + " 400 300");
    xdotool("click 2");
    ASSERT_TRUE(game.waitFor([&] { return occurrences(game.out(), "cGameSetup:") == 2; }));
    EXPECT_FALSE(window
                     .shotWhen(game,
                               [](const std::vector<Pixel>& shot) {
                                   return countPixels(shot, 0, 0, kW, kH, snowGround) >
                                          kW * kH / 4;
                               })
                     .empty())
        << "the snow level";
    window.key("Escape");
    ASSERT_TRUE(game.waitFor([&] { return occurrences(game.out(), "cGameSetup:") == 3; }));
    EXPECT_FALSE(window
                     .shotWhen(game,
                               [](const std::vector<Pixel>& shot) {
                                   return countPixels(shot, 0, 0, kW, kH, greenGround) >
                                          kW * kH / 4;
                               })
                     .empty())
        << "the meadow again";

    window.requestClose();
    EXPECT_EQ(game.waitExit(), 0) << game.err();
}

}  // namespace
