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
#include "units/cWeaponPanel.h"

namespace {

using Rows = std::vector<std::string>;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr int kW = 800;  // the window, unless a test chooses another
constexpr int kH = 600;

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
        window(kW, kH);
        cRenderSetup().apply();
    }

    // A w x h window for the level (and the next levels played).
    void window(int w, int h)
    {
        canvas.reset();
        canvas = std::make_unique<testgl::Canvas>(w, h);
        ASSERT_TRUE(canvas->ok());
        winW = w;
        winH = h;
        if (level)
            level->reshape(w, h);
    }

    // Pixels with the origin at the top left, as the 2-D layer places them.
    testgl::Rgba at(int x, int y) const { return testgl::readPixel(x, winH - 1 - y); }

    // How many pixels of the box [x0, x1) x [y0, y1) (top-left origin) pass the test.
    int count(int x0, int y0, int x1, int y1,
              const std::function<bool(const testgl::Rgba&)>& test) const
    {
        return testgl::countPixels(x0, y0, x1, y1, winH, test);
    }

    // A 24 x 24 meadow with one tree in its middle (seeds are tried until one grows it), the
    // squad at (gx, gy), every tree casting a shadow, one frame drawn.
    cLevel& playOneTree(int gx, int gy)
    {
        Rows rows = testmaps::uniform(24, 24, '.');
        rows[12][12] = 'F';
        rows[gy][gx] = 'G';
        rows[22][22] = 'R';
        cLevel& l = play(rows, 1, &testunits::realMeshes(KOBBS_GAME_DIR));
        for (uint32_t seed = 6; l.getTerrain().getTreeCount() == 0 && seed < 60; ++seed)
            setUp(seed);
        EXPECT_EQ(l.getTerrain().getTreeCount(), 1);
        for (int i = 0; i < 9; ++i)
            toggle('-');
        l.update(60);
        frame();
        return l;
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
        level->reshape(winW, winH);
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
            cGame::drawLevel(*level, winW, winH);
            return;
        }
        glMatrixMode(GL_PROJECTION);
        loadPixelProjection(winW, winH);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        level->drawTexts(winW, winH);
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
    int winW = kW;
    int winH = kH;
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
        {"back faces drawn", {false, true, true, true, true}},
        {"shadows built every frame", {true, false, true, true, true}},
        {"shadow caps drawn", {true, true, false, true, true}},
        {"shadows down to the deepest floor", {true, true, true, false, true}},
        {"shadowed ground drawn on every tile", {true, true, true, true, false}},
        {"no shortcut", {false, false, false, false, false}},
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

// Play starts 50 ms after the set-up; the title's lines stay over the running level for two
// seconds and fade out in the third.
TEST_F(LevelRenderTest, TheTitleEndsAfterFiftyMillisecondsAndFadesOutOverPlay)
{
    play({"G.......", "........", ".......R"}, 3);
    level->update(50);
    frame(false);
    EXPECT_EQ(level->getState(), cLevel::kTitle);
    level->update(1);
    frame(false);  // this frame ends the title state
    EXPECT_EQ(level->getState(), cLevel::kRunning);
    // The brightest red of the L of "LEVEL" (yellow, outlined in black) at each clock.
    const auto brightest = [&] {
        int most = 0;
        for (int y = 100; y < 200; y += 2)
            for (int x = 170; x < 250; x += 2)
                most = std::max(most, static_cast<int>(at(x, y).r));
        return most;
    };
    EXPECT_GT(brightest(), 240);
    struct Step {
        int clock;
        int low, high;
    } steps[] = {{1500, 240, 255}, {2000, 240, 255}, {2500, 110, 145}, {2900, 10, 40},
                 {3000, 0, 0}, {6000, 0, 0}};
    for (const Step& step : steps) {
        level->update(step.clock - level->getClock());
        frame(false);
        ASSERT_EQ(level->getState(), cLevel::kRunning);
        const int red = brightest();
        EXPECT_GE(red, step.low) << step.clock;
        EXPECT_LE(red, step.high) << step.clock;
    }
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

TEST_F(LevelRenderTest, PanelsFollowTheChainThenTheFallenAndTheBoxShowsBothStocks)
{
    window(1000, 480);
    play({"G.......", "........", ".......R"}, 1);
    level->update(60);
    frame(false);
    // The second and the fourth member fall, in that order; the leader keeps 3 grenades and
    // 57 rockets.
    std::vector<cSoldier*> squad;
    for (cSoldier* s = level->getSquad(); s; s = s->getNext())
        squad.push_back(s);
    ASSERT_EQ(squad.size(), 4u);
    squad[1]->takeDamage(1000.0f);
    level->update(10);
    squad[3]->takeDamage(1000.0f);
    level->update(10);
    level->update(10);
    ASSERT_EQ(level->getFallen(), squad[1]);
    squad[0]->setGrenades(3);
    squad[0]->setRockets(57);
    frame(false);

    // Two living members, then the two fallen: grey panels with a white cross.
    const testgl::Rgba green = {184, 255, 159, 255};
    for (int y : {100, 150}) {
        const testgl::Rgba p = at(90, y + 5);
        EXPECT_EQ(p.r, green.r) << y;
        EXPECT_EQ(p.g, green.g) << y;
        EXPECT_EQ(p.b, green.b) << y;
    }
    for (int y : {200, 250}) {
        EXPECT_EQ(at(50, y + 5).r, 192) << y;
        EXPECT_EQ(at(50, y + 5).b, 192) << y;
        EXPECT_EQ(at(88, y + 15).g, 255) << y;
    }
    EXPECT_TRUE(black(at(50, 305))) << "no fifth panel";

    // The weapon box at the top left shows the leader's stocks, each on its own button, as the
    // panel draws them on its own.
    std::vector<testgl::Rgba> drawn;
    for (int y = 30; y < 70; ++y)
        for (int x = 0; x < 100; ++x)
            drawn.push_back(at(x, y));
    glClear(GL_COLOR_BUFFER_BIT);
    cWeaponPanel reference;
    reference.loadIcons();
    reference.drawWeapons(cWeaponPanel::kBoxTop, 0, 3, 57, true);
    int differing = 0;
    for (int y = 30; y < 70; ++y)
        for (int x = 0; x < 100; ++x) {
            const testgl::Rgba& a = drawn[static_cast<size_t>((y - 30) * 100 + x)];
            const testgl::Rgba b = at(x, y);
            differing += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(LevelRenderTest, TheHudKeepsItsCornersInWideAndTallWindows)
{
    struct Shape {
        int w, h;
    } shapes[] = {{1000, 480}, {520, 800}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.w) + " x " + std::to_string(shape.h));
        window(shape.w, shape.h);
        play({"G.......", "........", ".......R"}, 1);
        frame(false);
        // The minimap 120 pixels from the left and the bottom edges, inside its white frame.
        const int cy = shape.h - 120;
        for (const auto& d : {std::pair{51, 0}, std::pair{-51, 0}, std::pair{0, 51},
                              std::pair{0, -51}}) {
            EXPECT_TRUE(white(at(120 + d.first, cy + d.second))) << d.first << "," << d.second;
        }
        EXPECT_FALSE(black(at(120, cy)));
        EXPECT_TRUE(black(at(120, cy - 60)));
        EXPECT_TRUE(black(at(120 + 60, cy)));
        // The weapon box's title bar at the top left.
        EXPECT_EQ(at(0, 10).r, 220);
        EXPECT_EQ(at(99, 10).r, 220);
        EXPECT_TRUE(black(at(100, 10)));
    }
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

    // At a heading of 30 degrees the picture turns 30 degrees the other way (counter-clockwise
    // on the screen): the water's centre, 32 pixels left of and above the minimap's centre,
    // moves to (-44, -12); turned the wrong way it would lie at (-12, -44).
    level->getCamera().rotate(-15.0f);
    frame(false);
    const testgl::Rgba turned = at(cx - 44, cy - 12);
    const testgl::Rgba wrongWay = at(cx - 12, cy - 44);
    EXPECT_GT(turned.b, turned.g) << "water";
    EXPECT_GT(wrongWay.g, wrongWay.b) << "ground";

    toggle('n');
    frame(false);
    EXPECT_TRUE(black(at(cx + 20, cy)));
}

// On the culled path only the ground in view is drawn: whatever the camera's pitch and distance,
// in a wide window too, that is all the ground the plain path shows.
TEST_F(LevelRenderTest, TheCulledPathShowsAllTheGroundThePlainPathShows)
{
    Rows rows = testmaps::uniform(128, 96, '.');
    rows[40][70] = 'G';
    const auto ink = [](const testgl::Rgba& p) { return (p.r | p.g | p.b) != 0; };
    for (const auto& shape : {std::pair{800, 600}, std::pair{1000, 450}}) {
        window(shape.first, shape.second);
        play(rows, 1);
        cCamera& camera = level->getCamera();
        camera.rotate(30.0f);
        for (float pitch : {-5.0f, -35.0f, -60.0f, -75.0f, -90.0f, -130.0f, 15.0f}) {
            for (float z : {-1.0f, -28.0f, -80.0f, -500.0f}) {
                camera.m_pitch = pitch;
                camera.m_z = z;
                level->getSetup().m_fov = false;
                frame();
                const int whole = count(0, 0, winW, winH, ink);
                level->getSetup().m_fov = true;
                frame();
                const int culled = count(0, 0, winW, winH, ink);
                EXPECT_GE(culled, whole - whole / 500)
                    << winW << " x " << winH << ", pitch " << pitch << ", distance " << z;
            }
        }
    }
}

TEST_F(LevelRenderTest, TreesCastShadowsAtDuskButNotAtNight)
{
    cLevel& l = playOneTree(12, 6);
    ASSERT_EQ(l.getTerrain().getTreeCount(), 1);
    // The stencil buffer under the tree's shade, wherever the light stands: any ground pixel
    // counted into a shadow volume.
    const auto shaded = [&] {
        int n = 0;
        for (int y = 0; y < winH; y += 4)
            for (int x = 0; x < winW; x += 4)
                n += testgl::readStencil(x, y) > 15 ? 1 : 0;
        return n;
    };
    // Dusk begins about 10.1 s into the 24-second day, night about 12.8 s into it.
    while (l.getDayPhase() != cLevel::kDusk && l.getClock() < 24000)
        l.update(100);
    ASSERT_EQ(l.getDayPhase(), cLevel::kDusk);
    frame();
    EXPECT_GT(shaded(), 5) << "dusk";
    while (l.getDayPhase() != cLevel::kNight && l.getClock() < 24000)
        l.update(100);
    ASSERT_EQ(l.getDayPhase(), cLevel::kNight);
    frame();
    EXPECT_EQ(shaded(), 0) << "night";
}

// Through dusk and into the night: ground in a tree's shadow is never brighter than the lit
// ground beside it, and the night comes without a flash of light.
TEST_F(LevelRenderTest, DuskNeverLightsTheShadowsAndNightfallDoesNotFlash)
{
    cLevel& l = playOneTree(4, 3);
    ASSERT_EQ(l.getTerrain().getTreeCount(), 1);
    const cTreeInstance tree = l.getTerrain().getTrees()[0];
    // Ground points around the tree (clear of its crown), as shadowed or lit pixels.
    struct Means {
        double shadow = 0, lit = 0;
        int shadowN = 0, litN = 0;
    };
    std::vector<testgl::Rgba> colours(static_cast<size_t>(winW) * winH);
    std::vector<GLubyte> stencil(colours.size());
    const auto measure = [&] {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, winW, winH, GL_RGBA, GL_UNSIGNED_BYTE, colours.data());
        glReadPixels(0, 0, winW, winH, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
        Means m;
        for (float dy = -7.0f; dy <= 7.0f; dy += 0.5f)
            for (float dx = -7.0f; dx <= 7.0f; dx += 0.5f) {
                if (dx * dx + dy * dy < 4.0f)
                    continue;
                int x, y;
                project(tree.x + dx, tree.y + dy, x, y);
                if (x < 0 || y < 0 || x >= winW || y >= winH)
                    continue;
                const size_t i = static_cast<size_t>(y) * winW + x;
                const double v = colours[i].r + colours[i].g + colours[i].b;
                if (stencil[i] > 15) {
                    m.shadow += v;
                    ++m.shadowN;
                } else {
                    m.lit += v;
                    ++m.litN;
                }
            }
        return m;
    };
    // The mean brightness of the ground around the tree, shadowed or not.
    const auto groundGlow = [&] {
        const Means m = measure();
        return (m.shadow + m.lit) / std::max(1, m.shadowN + m.litN);
    };

    while (l.getDayPhase() != cLevel::kDusk && l.getClock() < 24000)
        l.update(50);
    ASSERT_EQ(l.getDayPhase(), cLevel::kDusk);
    int measured = 0;
    std::vector<double> glow;
    while (l.getDayPhase() == cLevel::kDusk) {
        frame();
        const Means m = measure();
        if (m.shadowN > 3 && m.litN > 3) {
            ++measured;
            EXPECT_LE(m.shadow / m.shadowN, m.lit / m.litN + 6.0)
                << "clock " << l.getClock() << ": shadow " << m.shadow / m.shadowN << ", lit "
                << m.lit / m.litN;
        }
        glow.push_back(groundGlow());
        l.update(100);
    }
    EXPECT_GT(measured, 5);
    ASSERT_EQ(l.getDayPhase(), cLevel::kNight);
    // Two seconds of night: no frame brighter than the settled night (nor than late dusk) by
    // more than a trace.
    std::vector<double> night;
    for (int i = 0; i < 20; ++i) {
        frame();
        night.push_back(groundGlow());
        l.update(100);
    }
    const double settled = night.back();
    for (size_t i = 0; i < night.size(); ++i)
        EXPECT_LE(night[i], settled + 6.0) << "night frame " << i;
    EXPECT_LT(settled, glow.front()) << "the night is darker than the start of dusk";
}

// At the start camera the squad's four meters stand apart, each over its own soldier.
TEST_F(LevelRenderTest, LifeMetersOfNeighboursStayApart)
{
    Rows rows = testmaps::uniform(40, 30, '.');
    rows[15][20] = 'G';
    rows[28][38] = 'R';
    play(rows, 1);
    level->update(60);
    frame(false);  // the title ends
    for (int i = 0; i < 200; ++i)
        level->update(20);  // the followers take their places behind the leader
    frame();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    frame(false);  // the 2-D layer alone, over black
    const cGameSetup& setup = level->getSetup();
    std::vector<std::pair<int, int>> centres;
    for (cSoldier* s = level->getSquad(); s; s = s->getNext()) {
        GLdouble wx, wy, wz;
        gluProject(s->getX(), s->getY(), s->getZ() + 4.0, setup.m_modelView, setup.m_projection,
                   setup.m_viewport, &wx, &wy, &wz);
        centres.emplace_back(static_cast<int>(wx), winH - static_cast<int>(wy));
    }
    ASSERT_EQ(centres.size(), 4u);
    for (size_t i = 0; i < centres.size(); ++i) {
        const int cx = centres[i].first;
        const int cy = centres[i].second;
        ASSERT_TRUE(white(at(cx - 3, cy - 3)) || white(at(cx - 3, cy + 2))) << i;
        // The meter's row: the run of drawn pixels through its centre.
        int left = cx, right = cx;
        while (left > 0 && !black(at(left - 1, cy)))
            --left;
        while (right < winW - 1 && !black(at(right + 1, cy)))
            ++right;
        EXPECT_GE(right - left + 1, 12) << i;
        EXPECT_LE(right - left + 1, 40) << i << ": about as wide as the soldier";
        for (size_t j = 0; j < centres.size(); ++j) {
            if (j == i || std::abs(centres[j].second - cy) > 10)
                continue;
            EXPECT_FALSE(centres[j].first >= left && centres[j].first <= right)
                << "meters " << i << " and " << j << " run into each other";
        }
    }
}

// The big texts have a dark outline: white on snow stays readable.
TEST_F(LevelRenderTest, BigTextsAreOutlinedInBlack)
{
    play({"G.......", "........", ".......R"}, 2);
    level->update(60);
    frame(false);
    for (cSoldier* s = level->getSquad(); s; s = s->getNext())
        s->takeDamage(1000.0f);
    while (level->getSquad())
        level->update(10);
    level->update(1500 - level->getClock() % 1500);
    ASSERT_EQ(level->getState(), cLevel::kLost);
    // Over a white window "Press ENTER to restart.." (white, from (50, 300)) shows as its
    // outline: dark pixels around white ones.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    loadPixelProjection(winW, winH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    level->drawTexts(winW, winH);
    glClearColor(0, 0, 0, 0);
    const auto dark = [](const testgl::Rgba& p) { return p.r < 60 && p.g < 60 && p.b < 60; };
    EXPECT_GT(count(50, 296, 600, 344, dark), 1000);
}

}  // namespace
