// window_test.cpp -- the game in windows of other shapes than 800 x 600: the real size from the
// first frame, resizes in a level and in the menu, clicks that land under the pointer, the
// frame-rate meter's corner; and the window callbacks: frame pacing, pointer steps, the fatal exit
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/cGame.h"
#include "app/windowCallbacks.h"
#include "base/cImage.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "support/canvas.h"
#include "support/gameFolder.h"
#include "support/glContext.h"
#include "terrainTestMaps.h"

namespace
{

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// A campaign of two wide open fields, each with the squad near its middle and one far enemy.
testgame::GameFolder& campaign()
{
    static testgame::GameFolder* folder = [] {
        auto* f = new testgame::GameFolder(true);
        for (const char* name : {"01-wide.bmp", "02-wider.bmp"}) {
            std::vector<std::string> rows = testmaps::uniform(150, 110, '.');
            rows[55][75] = 'G';
            rows[105][145] = 'R';
            cImage picture;
            testmaps::fill(picture, rows);
            picture.saveBmp(f->file(std::string("maps/") + name).c_str());
        }
        return f;
    }();
    return *folder;
}

class WindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
        cd = std::make_unique<testutil::ScopedChdir>(campaign().path());
        gameSrand(3);
        game = std::make_unique<cGame>();
        game->setQuitAction([] {});
    }

    void TearDown() override
    {
        game.reset();
        canvas.reset();
        cd.reset();
        testgl::resetState();
    }

    // A w x h window as freeglut reports it, before or after init.
    void window(int w, int h)
    {
        canvas.reset();
        canvas = std::make_unique<testgl::Canvas>(w, h);
        ASSERT_TRUE(canvas->ok());
        game->reshape(w, h);
    }

    void init()
    {
        CaptureStderr();
        CaptureStdout();
        ASSERT_TRUE(game->init());
        GetCapturedStdout();
        GetCapturedStderr();
    }

    void frame(int ms = 16)
    {
        CaptureStdout();
        game->update(ms);
        game->display();
        GetCapturedStdout();
    }

    // Frames until a level runs past its title.
    void playing()
    {
        for (int i = 0;
             i < 10 && !(game->getLevel() && game->getLevel()->getState() == cLevel::kRunning); ++i)
            frame(60);
        ASSERT_NE(game->getLevel(), nullptr);
        ASSERT_EQ(game->getLevel()->getState(), cLevel::kRunning);
    }

    // A left click at window pixel (x, y) sends the leader to the ground point that the last
    // frame drew under that pixel.
    void expectClickLandsUnderPointer(int x, int y)
    {
        SCOPED_TRACE("click at " + std::to_string(x) + ", " + std::to_string(y));
        cLevel* level = game->getLevel();
        const cGameSetup& s = level->getSetup();
        game->mouse(cLevel::kButtonLeft, x, y);
        game->mouse(0, x, y);
        const cSoldier* leader = level->getSquad();
        GLdouble wx, wy, wz;
        ASSERT_EQ(gluProject(leader->m_destX, leader->m_destY, 0.0, s.m_modelView, s.m_projection,
                             s.m_viewport, &wx, &wy, &wz),
                  GL_TRUE);
        EXPECT_NEAR(wx, x, 1.5);
        EXPECT_NEAR(wy, canvas->height() - y, 1.5);
    }

    // Clicks at the centre and near the four corners (clear of the weapon buttons).
    void expectClicksLandEverywhere()
    {
        const int w = canvas->width();
        const int h = canvas->height();
        frame(0);
        const int points[][2] = {
            {w / 2, h / 2}, {w - 15, 12}, {15, 80}, {w - 15, h - 12}, {15, h - 12}};
        for (const auto& p : points) {
            expectClickLandsUnderPointer(p[0], p[1]);
            frame(0);
        }
    }

    // The scene's perspective: its aspect, read back from the projection the level drew with.
    double sceneAspect()
    {
        const double* p = game->getLevel()->getSetup().m_projection;
        return p[5] / p[0];
    }

    // Pixels that are not black in a box of the window (top-left origin).
    int inkPixels(int x0, int y0, int x1, int y1)
    {
        return testgl::countPixels(x0, y0, x1, y1, canvas->height(), [](const testgl::Rgba& p) {
            return (p.r | p.g | p.b) != 0;
        });
    }

    std::unique_ptr<testutil::ScopedChdir> cd;
    std::unique_ptr<cGame> game;
    std::unique_ptr<testgl::Canvas> canvas;
};

struct Shape {
    int w, h;
};

class WindowShape : public WindowTest, public ::testing::WithParamInterface<Shape>
{
};

TEST_P(WindowShape, TheRealWindowSizeReachesEveryPartFromTheFirstFrame)
{
    const int w = GetParam().w;
    const int h = GetParam().h;
    // freeglut reports the window's size before the game's init runs.
    window(w, h);
    init();
    EXPECT_EQ(game->getRenderSetup().m_width, w);
    EXPECT_EQ(game->getRenderSetup().m_height, h);
    EXPECT_EQ(game->getConsole()->getWidth(), w - 160);
    EXPECT_EQ(game->getConsole()->getHeight(), h - 160);
    playing();
    EXPECT_NEAR(sceneAspect(), static_cast<double>(w) / h, 1e-6);
    expectClicksLandEverywhere();

    // The frame-rate meter alone: its digits start 75 pixels left of the right edge, 25 below
    // the top.
    glClear(GL_COLOR_BUFFER_BIT);
    game->getFpsMeter().draw(100000);
    EXPECT_GT(inkPixels(w - 76, 24, w - 24, 56), 10);
    EXPECT_EQ(inkPixels(0, 0, w - 80, h), 0);
    EXPECT_EQ(inkPixels(0, 60, w, h), 0);
}

INSTANTIATE_TEST_SUITE_P(WideAndTall, WindowShape,
                         ::testing::Values(Shape{1000, 500}, Shape{480, 800}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

TEST_F(WindowTest, ResizesInALevelAndWhileTheMenuShowsReachTheLevelsPicking)
{
    window(800, 600);
    init();
    playing();
    expectClicksLandEverywhere();

    window(1000, 520);
    frame(0);
    EXPECT_NEAR(sceneAspect(), 1000.0 / 520.0, 1e-6);
    expectClicksLandEverywhere();

    // The middle button shows the menu over level 1; the window changes meanwhile.
    game->mouse(cLevel::kButtonMiddle, 500, 260);
    game->mouse(0, 500, 260);
    ASSERT_EQ(game->getMode(), cGame::kModeMenu);
    window(540, 760);
    EXPECT_EQ(game->getMenu().getAnchorY(), 380);
    for (int i = 0; i < 10 && game->getMode() == cGame::kModeMenu; ++i)
        frame(16);
    ASSERT_EQ(game->getMode(), cGame::kModeLevel);
    ASSERT_EQ(game->getLevel()->getNumber(), 2);
    playing();
    EXPECT_NEAR(sceneAspect(), 540.0 / 760.0, 1e-6);
    expectClicksLandEverywhere();
}

// A frame longer than the menu's whole slide (a busy machine) while the game changes level
// leaves the menu standing in the window: drawn, with a way on.
TEST_F(WindowTest, AMenuLeftStandingByALongFrameIsDrawnAndLeadsOn)
{
    window(800, 600);
    init();
    playing();
    game->mouse(cLevel::kButtonMiddle, 400, 300);
    game->mouse(0, 400, 300);
    frame(1000);  // the whole slide in one step
    ASSERT_EQ(game->getMenu().getState(), cMenu::kShown);
    frame(16);
    EXPECT_GT(inkPixels(300, 110, 530, 280), 5000) << "the menu's panel and rows";
    EXPECT_EQ(inkPixels(0, 300, 250, 600), 0) << "nothing else but the meter and pointer";
    game->passiveMotion(350, 210, 0, 0);
    game->mouse(cLevel::kButtonLeft, 350, 210);
    game->mouse(0, 350, 210);
    for (int i = 0; i < 100 && game->getMode() == cGame::kModeMenu; ++i)
        frame(16);
    ASSERT_EQ(game->getMode(), cGame::kModeLevel);
    EXPECT_EQ(game->getLevel()->getNumber(), 2);
}

// ---- the window callbacks ----

// Runs freeglut's loop until the test holds or ten seconds have passed.
bool pumpUntil(const std::function<bool()>& test)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!test()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void noDisplay() {}

// The test window shown and playing the game's callbacks, hidden and quiet again afterwards.
class CallbackTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        g_game = game.get();
        g_fullPowerMode = true;
        g_pacingTimerRunning = false;
    }
    void TearDown() override
    {
        glutDisplayFunc(noDisplay);
        glutHideWindow();
        glutMainLoopEvent();
        g_game = nullptr;
        WindowTest::TearDown();
    }
};

TEST_F(CallbackTest, FullPowerPacedAndFullPowerAgainKeepFramesComing)
{
    glutDisplayFunc(onDisplay);
    glutShowWindow();
    glutPostRedisplay();
    uint64_t start = g_framesDrawn;
    ASSERT_TRUE(pumpUntil([&] { return g_framesDrawn > start + 20; })) << "full power";

    CaptureStdout();
    onSpecialUp(GLUT_KEY_F5, 0, 0);
    EXPECT_EQ(GetCapturedStdout(), "Leaving Full Power Mode.\n");
    EXPECT_TRUE(g_pacingTimerRunning);
    start = g_framesDrawn;
    EXPECT_TRUE(pumpUntil([&] { return g_framesDrawn > start + 5; })) << "paced";

    CaptureStdout();
    onSpecialUp(GLUT_KEY_F5, 0, 0);
    EXPECT_EQ(GetCapturedStdout(), "Entering Full Power Mode.\n");
    start = g_framesDrawn;
    EXPECT_TRUE(pumpUntil([&] { return g_framesDrawn > start + 50; })) << "full power again";
    // The pacing chain ends at its next firing.
    EXPECT_TRUE(pumpUntil([] { return !g_pacingTimerRunning; }));
}

TEST_F(CallbackTest, PointerStepsCountFromTheLastReportedPosition)
{
    window(800, 600);
    init();
    playing();
    cCamera& camera = game->getLevel()->getCamera();
    onKeyboard('3', 0, 0); // held: the pointer's vertical steps zoom by half their length
    ASSERT_TRUE(game->getLevel()->isKeyHeld('3'));
    struct Step {
        const char* what;
        std::function<void()> before;
        int x, y;
        float zoom;
    } steps[] = {
        {"a click, then a move",
         [] {
             onMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 400, 300);
             onMouse(GLUT_LEFT_BUTTON, GLUT_UP, 400, 300);
         },
         400, 310, -5.0f},
        {"a move after a move", [] {}, 400, 330, -10.0f},
        {"a drag, then a move",
         [] {
             onMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 400, 330);
             // Each drag step is measured from the step before, not from the press.
             onMotion(420, 370);
             EXPECT_EQ(g_lastMouseX, 420);
             EXPECT_EQ(g_lastMouseY, 370);
             onMotion(430, 400);
             EXPECT_EQ(g_lastMouseX, 430);
             EXPECT_EQ(g_lastMouseY, 400);
             onMouse(GLUT_LEFT_BUTTON, GLUT_UP, 430, 400);
         },
         430, 406, -3.0f},
        {"upwards", [] {}, 430, 386, 10.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.before();
        const float before = camera.m_z;
        onPassiveMotion(s.x, s.y);
        EXPECT_FLOAT_EQ(camera.m_z - before, s.zoom);
        EXPECT_EQ(g_lastMouseX, s.x);
        EXPECT_EQ(g_lastMouseY, s.y);
    }
    onKeyboardUp('3', 0, 0);
}

// An init that fails ends the process through the fatal exit: its two lines and status 1.
TEST(FatalExit, AFailedInitEndsWithItsTwoLinesAndStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child leaves the driver's memory to the system.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    testutil::TempDir empty; // no maps folder: the level list cannot be read
    EXPECT_EXIT(
        {
            testutil::ScopedChdir cd(empty.path());
            g_game = new cGame();
            onInitTimer(0);
        },
        ::testing::ExitedWithCode(1),
        "cGame: Loading levels\\.\\. FAILED\nERR: Game initialization failed\\.\nClosing game\\. "
        "Bye\\.\n$");
}

} // namespace
