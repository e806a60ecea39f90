// levelRender_test.cpp -- a real level drawn at 800 x 600 and read back: tree shadows in the
// stencil buffer and on the ground, state texts, blinking, panels and the turning minimap
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/cGame.h"
#include "app/cRenderSetup.h"
#include "base/cImage.h"
#include "frontend/pixelProjection.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "support/canvas.h"
#include "support/gameFolder.h"
#include "support/glContext.h"
#include "support/unitFixtures.h"
#include "terrainTestMaps.h"

namespace {

using Rows = std::vector<std::string>;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr int kW = 800;
constexpr int kH = 600;

// Pixels with the origin at the top left, as the 2-D layer places them.
testgl::Rgba at(int x, int y)
{
    return testgl::readPixel(x, kH - 1 - y);
}

// How many pixels of the box [x0, x1) x [y0, y1) (top-left origin) pass the test.
int count(int x0, int y0, int x1, int y1, const std::function<bool(const testgl::Rgba&)>& test)
{
    std::vector<testgl::Rgba> pixels(static_cast<size_t>((x1 - x0) * (y1 - y0)));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, kH - y1, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int n = 0;
    for (const testgl::Rgba& p : pixels)
        n += test(p) ? 1 : 0;
    return n;
}

bool yellow(const testgl::Rgba& p)
{
    return p.r > 128 && p.g > 128 && p.b < 100;
}

bool white(const testgl::Rgba& p)
{
    return p.r > 230 && p.g > 230 && p.b > 230;
}

bool black(const testgl::Rgba& p)
{
    return p.r == 0 && p.g == 0 && p.b == 0;
}

class LevelRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
        canvas = std::make_unique<testgl::Canvas>(kW, kH);
        ASSERT_TRUE(canvas->ok());
        cRenderSetup().apply();
    }

    void TearDown() override
    {
        level.reset();
        canvas.reset();
        testgl::resetState();
    }

    cLevel& play(const Rows& rows, int number, cMeshCont* meshes = nullptr, uint32_t seed = 5)
    {
        cImage picture;
        testmaps::fill(picture, rows);
        EXPECT_TRUE(picture.saveBmp(folder.file("maps/map.bmp").c_str()));
        level = std::make_unique<cLevel>(number);
        level->setFileName("map.bmp");
        level->setContext(nullptr, nullptr, meshes);
        level->reshape(kW, kH);
        setUp(seed);
        return *level;
    }

    void setUp(uint32_t seed)
    {
        gameSrand(seed);
        CaptureStdout();
        EXPECT_TRUE(level->setUp());
        GetCapturedStdout();
    }

    void toggle(unsigned char key)
    {
        CaptureStdout();
        level->keyUp(key);
        GetCapturedStdout();
    }

    // The game's frame in level mode: clear (stencil to 15), then the level as the game draws
    // it, or only its 2-D layer.
    void frame(bool scene = true)
    {
        glClearStencil(15);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (scene) {
            cGame::drawLevel(*level, kW, kH);
            return;
        }
        glMatrixMode(GL_PROJECTION);
        loadPixelProjection(kW, kH);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        level->drawTexts(kW, kH);
    }

    // Window pixel (origin bottom left) of a ground point, through the scene's last matrices.
    void project(float x, float y, int& wx, int& wy)
    {
        const cGameSetup& s = level->getSetup();
        GLdouble px, py, pz;
        gluProject(x, y, level->getTerrain().heightAt(x, y), s.m_modelView, s.m_projection,
                   s.m_viewport, &px, &py, &pz);
        wx = static_cast<int>(px);
        wy = static_cast<int>(py);
    }

    testgame::GameFolder folder;
    testutil::ScopedChdir cd{folder.path()};
    std::unique_ptr<testgl::Canvas> canvas;
    std::unique_ptr<cLevel> level;
};

TEST_F(LevelRenderTest, TreesCastStencilShadowsByDayOnTheCulledPathOnly)
{
    // One forest cell north of the squad; the fixed sun stands high in the north-east, so the
    // tree's shadow falls towards the south-west.
    Rows rows = testmaps::uniform(24, 24, '.');
    rows[12][12] = 'F';
    rows[6][12] = 'G';
    rows[22][22] = 'R';
    cLevel& l = play(rows, 1, &testunits::realMeshes(KOBBS_GAME_DIR));
    for (uint32_t seed = 6; l.getTerrain().getTreeCount() == 0 && seed < 60; ++seed)
        setUp(seed);
    ASSERT_EQ(l.getTerrain().getTreeCount(), 1);
    toggle('d');  // the fixed sun of a day without cycle
    l.update(60);
    frame();      // ends the title
    l.update(16); // one running tick sets the day's light
    ASSERT_EQ(l.getState(), cLevel::kRunning);
    ASSERT_TRUE(l.getSetup().m_fov);
    ASSERT_TRUE(l.getSetup().m_dynamicShadows);
    for (int i = 0; i < 9; ++i)
        toggle('-');  // every tree casts
    frame();

    // Ground south-west of the tree lies in its shadow; south-east of it is lit.
    const float shadowed[][2] = {{11.0f, 11.0f}, {10.5f, 10.5f}, {10.0f, 10.0f}};
    const float lit[][2] = {{13.5f, 10.5f}, {14.0f, 10.0f}, {14.5f, 9.5f}};
    int inShadow = 0;
    int darker = 0;
    for (int i = 0; i < 3; ++i) {
        int sx, sy, lx, ly;
        project(shadowed[i][0], shadowed[i][1], sx, sy);
        project(lit[i][0], lit[i][1], lx, ly);
        EXPECT_EQ(testgl::readStencil(lx, ly), 15) << i;
        if (testgl::readStencil(sx, sy) > 15)
            ++inShadow;
        const testgl::Rgba s = testgl::readPixel(sx, sy);
        const testgl::Rgba p = testgl::readPixel(lx, ly);
        if (s.r + s.g + s.b + 60 < p.r + p.g + p.b)
            ++darker;
    }
    EXPECT_GE(inShadow, 2);
    EXPECT_GE(darker, 2);

    // The plain path draws no shadow at all.
    toggle('m');
    frame();
    for (const auto& point : shadowed) {
        int sx, sy;
        project(point[0], point[1], sx, sy);
        EXPECT_EQ(testgl::readStencil(sx, sy), 15);
    }
}

// A frame's colours and stencil values, read back whole.
struct Picture {
    std::vector<testgl::Rgba> colour;
    std::vector<GLubyte> stencil;
};

Picture readPicture()
{
    Picture p;
    p.colour.resize(static_cast<size_t>(kW) * kH);
    p.stencil.resize(static_cast<size_t>(kW) * kH);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, p.colour.data());
    glReadPixels(0, 0, kW, kH, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, p.stencil.data());
    return p;
}

bool sameColour(const testgl::Rgba& a, const testgl::Rgba& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A wood around a clearing: forest wherever the pattern says so, the squad in the clearing near
// the bottom of the picture, a few enemies among the trees.
Rows woodland(int w, int h)
{
    Rows rows = testmaps::uniform(w, h, '.');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 7 + y * 3) % 5 != 0 && std::abs(x - w / 2) + std::abs(y - h / 2) > 4)
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'F';
    rows[static_cast<size_t>(h / 2)][static_cast<size_t>(w / 2)] = 'G';
    rows[static_cast<size_t>(h / 2 + 2)][static_cast<size_t>(w / 2 + 3)] = 'R';
    return rows;
}

// Each shortcut of the tree drawing, switched off alone and all together, draws the same picture
// of a wood by day: the same ground in shadow (the pixels the shadows change) and the same trees
// near the camera (the lower third of the window), with every tree casting and with every tenth.
// A handful of pixels on edges may round the other way.
TEST_F(LevelRenderTest, DrawingShortcutsKeepThePicture)
{
    constexpr int kEdgePixels = 12;
    cLevel& l = play(woodland(56, 48), 1, &testunits::realMeshes(KOBBS_GAME_DIR));
    l.setContext(&testunits::realTextures(KOBBS_GAME_DIR), nullptr,
                 &testunits::realMeshes(KOBBS_GAME_DIR));
    setUp(5);
    ASSERT_GT(l.getTerrain().getTreeCount(), 200);
    toggle('d');  // the fixed sun
    l.update(60);
    frame();
    l.update(16);
    ASSERT_EQ(l.getState(), cLevel::kRunning);
    cTerrain& terrain = l.getTerrain();
    using Options = cTerrain::cDrawOptions;
    auto draw = [&](const Options& options) {
        terrain.setDrawOptions(options);
        frame();
        return readPicture();
    };
    auto differing = [](const Picture& a, const Picture& b, int rows) {
        std::vector<size_t> out;
        for (size_t i = 0; i < static_cast<size_t>(kW) * rows; ++i)
            if (!sameColour(a.colour[i], b.colour[i]))
                out.push_back(i);
        return out;
    };
    struct Case {
        const char* name;
        Options options;
    };
    const Case cases[] = {
        {"back faces drawn", {false, true, true, true}},
        {"shadows built every frame", {true, false, true, true}},
        {"shadow caps drawn", {true, true, false, true}},
        {"shadows down to the deepest floor", {true, true, true, false}},
        {"no shortcut", {false, false, false, false}},
    };
    for (int step : {10, 1}) {
        while (l.getSetup().m_shadowTreeStep > step)
            toggle('-');
        toggle('f');  // no shadows: what they change is the shadowed ground
        const Picture plain = draw(Options{});
        toggle('f');
        const Picture all = draw(Options{});
        const std::vector<size_t> shadowed = differing(all, plain, kH);
        EXPECT_GT(shadowed.size(), static_cast<size_t>(step == 1 ? 60000 : 10000)) << step;
        for (const Case& c : cases) {
            const Picture off = draw(c.options);
            const std::vector<size_t> moved = differing(all, off, kH);
            EXPECT_LE(moved.size(), static_cast<size_t>(kEdgePixels)) << c.name << ", step " << step;
            // The ground in shadow: the pixels the shadows change, and their colours.
            const std::vector<size_t> shadowedOff = differing(off, plain, kH);
            std::vector<size_t> both;
            std::set_symmetric_difference(shadowed.begin(), shadowed.end(), shadowedOff.begin(),
                                          shadowedOff.end(), std::back_inserter(both));
            EXPECT_LE(both.size(), static_cast<size_t>(kEdgePixels)) << c.name << ", step " << step;
            // The trees near the camera fill the lower third of the window.
            EXPECT_LE(differing(all, off, kH / 3).size(), 2u) << c.name << ", step " << step;
        }
    }
    terrain.setDrawOptions(Options{});
}

TEST_F(LevelRenderTest, TitleShowsTheLevelNumberWithOneOrTwoDigits)
{
    // Probes inside the ink of a single '7' at (w/2 - 100, h/2 - 140) and of the second '7' of a
    // two-digit number at (w/2 - 200 + 9 * 23, h/2 - 140), each glyph 180 x 200 pixels.
    const Rows rows = {"G.......", "........", ".......R"};
    struct Case {
        int number;
        bool single, second, third;
    } cases[] = {{7, true, false, false}, {77, false, true, false}, {777, false, true, false}};
    for (const Case& c : cases) {
        play(rows, c.number);
        frame(false);
        ASSERT_EQ(level->getState(), cLevel::kTitle);
        EXPECT_GT(count(170, 100, 250, 200, yellow), 200) << "the L of LEVEL";
        EXPECT_EQ(count(0, 100, 165, 200, yellow), 0);
        EXPECT_EQ(count(340, 200, 440, 340, yellow) > 100, c.single) << c.number;
        EXPECT_EQ(count(460, 200, 535, 340, yellow) > 100, c.second) << c.number;
        EXPECT_EQ(count(640, 200, 800, 340, yellow) > 0, c.third) << c.number;
        // The goal: "KILL ALL ENEMY" in red, shown at clock 0.
        EXPECT_GT(count(300, 340, 440, 380, [](const testgl::Rgba& p) {
                      return p.r > 150 && p.g < 80 && p.b < 80;
                  }),
                  20);
    }
}

TEST_F(LevelRenderTest, TheTitleEndsAfterFiftyMilliseconds)
{
    play({"G.......", "........", ".......R"}, 3);
    level->update(50);
    frame(false);
    EXPECT_EQ(level->getState(), cLevel::kTitle);
    level->update(1);
    frame(false);  // this frame ends the title and still shows it
    EXPECT_EQ(level->getState(), cLevel::kRunning);
    EXPECT_GT(count(170, 100, 250, 200, yellow), 200);
    frame(false);
    EXPECT_EQ(count(170, 100, 250, 200, yellow), 0);
}

TEST_F(LevelRenderTest, BlinkingLinesHideAtClock1499AndShowAt1500)
{
    play({"G.......", "........", "........"}, 2);
    level->update(60);
    frame(false);
    level->update(16);
    ASSERT_EQ(level->getState(), cLevel::kWon);
    level->update(1499 - level->getClock());
    ASSERT_EQ(level->getClock(), 1499);
    // "CONGRATULATIONS" stays; "Press ENTER to continue.." (white, at (120, 300)) blinks.
    frame(false);
    EXPECT_GT(count(50, 220, 400, 300, yellow), 200);
    EXPECT_EQ(count(120, 300, 690, 340, white), 0);
    level->update(1);
    frame(false);
    EXPECT_GT(count(120, 300, 690, 340, white), 100);
}

TEST_F(LevelRenderTest, PausedAndLostTextsSitWhereTheyShould)
{
    play({"G.......", "........", ".......R"}, 2);
    level->update(60);
    frame(false);
    level->keyUp('p');
    level->update(1000 - level->getClock());
    frame(false);  // clock 1000: the blinking "PAUSED" is hidden
    EXPECT_EQ(count(50, 260, 700, 360, white), 0);
    level->update(500);
    frame(false);
    EXPECT_GT(count(50, 260, 150, 360, white), 200);  // 'P' at (50, 260), 100 x 100 pixels

    level->keyUp('p');
    for (cSoldier* s = level->getSquad(); s; s = s->getNext())
        s->takeDamage(1000.0f);
    while (level->getSquad())
        level->update(10);
    ASSERT_EQ(level->getState(), cLevel::kLost);
    level->update(1500 - level->getClock() % 1500);
    frame(false);
    // "YOU FAILED !!!" in red at (100, 220), "Press ENTER to restart.." white at (50, 300).
    EXPECT_GT(count(100, 220, 140, 300, [](const testgl::Rgba& p) {
                  return p.r > 150 && p.g < 80 && p.b < 80;
              }),
              50);
    EXPECT_GT(count(50, 300, 80, 340, white), 20);
    EXPECT_GT(count(80, 340, 300, 380, white), 50);  // "..or flee" starts at (80, 340)
}

TEST_F(LevelRenderTest, SoldierPanelsFollowTheChainThenTheFallen)
{
    play({"G.......", "........", ".......R"}, 1);
    level->update(60);
    frame(false);
    level->getSquad()->getNext()->takeDamage(1000.0f);  // the second member falls
    level->update(10);
    level->update(10);
    frame(false);
    const testgl::Rgba green = {184, 255, 159, 255};
    for (int y : {100, 150, 200}) {
        const testgl::Rgba p = at(90, y + 5);
        EXPECT_EQ(p.r, green.r) << y;
        EXPECT_EQ(p.g, green.g) << y;
        EXPECT_EQ(p.b, green.b) << y;
    }
    // The fallen soldier's panel comes last: grey with a white cross.
    const testgl::Rgba grey = at(50, 255);
    EXPECT_EQ(grey.r, 192);
    EXPECT_EQ(grey.b, 192);
    const testgl::Rgba cross = at(88, 265);
    EXPECT_EQ(cross.r, 255);
    EXPECT_EQ(cross.g, 255);
    // The weapon box at the top left, the rocket selected: its button is light, the grenade's
    // dark (the column left of each icon shows the inner colour).
    EXPECT_EQ(at(53, 45).r, 110);
    EXPECT_EQ(at(7, 45).r, 37);
}

TEST_F(LevelRenderTest, MinimapShowsTheMapUprightAndTurnsWithTheCamera)
{
    // Water in the picture's top-left corner (high rows, low columns).
    Rows rows = testmaps::uniform(20, 20, '.');
    for (int y = 13; y < 20; ++y)
        for (int x = 0; x < 7; ++x)
            rows[y][x] = 'W';
    rows[2][15] = 'G';
    play(rows, 1);
    frame(false);
    const int cx = 120;
    const int cy = kH - 120;
    const testgl::Rgba topLeft = at(cx - 35, cy - 35);
    const testgl::Rgba bottomRight = at(cx + 35, cy + 35);
    EXPECT_GT(topLeft.b, topLeft.g) << "water at the top left";
    EXPECT_GT(bottomRight.g, bottomRight.b) << "ground at the bottom right";
    EXPECT_FALSE(black(at(cx + 51, cy + 51)));
    EXPECT_TRUE(black(at(cx + 65, cy)));

    level->getCamera().rotate(45.0f);
    frame(false);
    EXPECT_TRUE(black(at(cx + 51, cy + 51)));
    EXPECT_FALSE(black(at(cx + 65, cy)));

    toggle('n');
    frame(false);
    EXPECT_TRUE(black(at(cx + 20, cy)));
}

}  // namespace
