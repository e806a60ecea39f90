// overlay_test.cpp -- the FPS meter's counting and stroke digits, the cursor's pulsing tip
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "frontend/cCursor.h"
#include "frontend/cFpsMeter.h"
#include "support/glContext.h"

namespace {

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
    }

    void TearDown() override { glLineWidth(1); }

    // Pixel at window position (x, y) with y down, in a viewport of the given height.
    static testgl::Rgba pixel(int x, int y, int height = testgl::kHeight)
    {
        return testgl::readPixel(x, height - 1 - y);
    }

    // True when a pixel within one of (x, y) is not black.
    static bool inkNear(int x, int y, int height = testgl::kHeight)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const testgl::Rgba p = pixel(x + dx, y + dy, height);
                if (p.r || p.g || p.b)
                    return true;
            }
        return false;
    }

    // Draws frames at the given times, each on a cleared window; returns the rate shown last.
    static unsigned drawFrames(cFpsMeter& meter, const std::vector<int>& times)
    {
        for (int t : times) {
            glClear(GL_COLOR_BUFFER_BIT);
            meter.draw(t);
        }
        return meter.getFps();
    }

    // n frames spread over (0, 500), the last one at 500: the first sample shows 2 n.
    static std::vector<int> framesInFirstWindow(int n)
    {
        std::vector<int> times;
        for (int i = 1; i < n; ++i)
            times.push_back(i);
        times.push_back(500);
        return times;
    }
};

// ---- the FPS meter ----

TEST_F(OverlayTest, FpsIsTheFrameRateOfTheLastWindow)
{
    struct Case {
        std::string name;
        std::vector<int> times;
        unsigned fps;
    };
    std::vector<int> thirtyIn600;
    for (int i = 1; i < 30; ++i)
        thirtyIn600.push_back(i * 10);
    thirtyIn600.push_back(600);
    std::vector<int> evenly;
    for (int i = 1; i <= 30; ++i)
        evenly.push_back(i * 500 / 30);
    // 60 frames a second, then a stall of three seconds before the window's last frame.
    std::vector<int> stalled = evenly;
    for (int i = 1; i <= 25; ++i)
        stalled.push_back(500 + i * 1000 / 60);
    stalled.push_back(500 + 25 * 1000 / 60 + 3000);
    const std::vector<Case> cases = {
        {"30 frames in 500 ms", evenly, 60},
        {"30 frames in 600 ms", thirtyIn600, 50},
        {"26 frames in a window stretched to 3.4 s", stalled, 8},
        {"no sample yet", {100, 200, 499}, 0},
        {"the very first draw at 500 ms", {500}, 2},
        {"a second window of five frames", {500, 600, 700, 800, 900, 1000}, 10},
        {"frames after the sample wait for the next", {500, 600, 700}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cFpsMeter meter;
        EXPECT_EQ(drawFrames(meter, c.times), c.fps);
    }
}

// The meter in the 256 x 256 test window: the first digit's cell is 15 x 30 pixels at
// (256 - 25 - 50, 25) = (181, 25), the next one 18 pixels further right.
TEST_F(OverlayTest, FpsColoursAndPlace)
{
    struct Case {
        int frames;
        bool red;
    };
    for (const Case& c : {Case{5, false}, Case{4, true}, Case{6, false}}) {
        SCOPED_TRACE(std::to_string(c.frames * 2) + " fps");
        testgl::resetState();
        cFpsMeter meter;
        meter.setVisible(true);
        meter.reshape(testgl::kWidth, testgl::kHeight);
        drawFrames(meter, framesInFirstWindow(c.frames));
        // 10 and 12 start with a 1: its stroke lies along the cell's right edge (x 192 .. 195);
        // 8 has a left edge (x 181 .. 184).
        const int x = c.frames * 2 >= 10 ? 194 : 182;
        const testgl::Rgba p = pixel(x, 40);
        EXPECT_EQ(p.r, 255);
        EXPECT_EQ(p.g, c.red ? 0 : 255);
        EXPECT_EQ(p.b, 0);
        // Nothing outside the digits' cells.
        EXPECT_FALSE(inkNear(170, 40));
        EXPECT_FALSE(inkNear(188, 15));
        EXPECT_FALSE(inkNear(188, 65));
    }
}

TEST_F(OverlayTest, MeterFollowsTheWindowSize)
{
    // A 200 x 150 window drawn into a viewport of that size: the cell starts at (125, 25).
    glViewport(0, 0, 200, 150);
    cFpsMeter meter;
    meter.setVisible(true);
    meter.reshape(200, 150);
    drawFrames(meter, framesInFirstWindow(5));  // "10"
    EXPECT_TRUE(inkNear(140, 40, 150));   // the 1
    EXPECT_FALSE(inkNear(125, 40, 150));  // no left edge on a 1
    EXPECT_TRUE(inkNear(143, 40, 150));   // the 0's left edge
    EXPECT_TRUE(inkNear(158, 40, 150));   // the 0's right edge
    EXPECT_TRUE(inkNear(150, 25, 150));   // the 0's top
    EXPECT_TRUE(inkNear(150, 55, 150));   // the 0's bottom
    EXPECT_FALSE(inkNear(150, 40, 150));  // the 0's inside
}

// Probe points of the seven bars of a digit cell at x0, y 25 (15 x 30 pixels, y down).
enum Bar { kTop, kMiddle, kBottom, kUpperLeft, kUpperRight, kLowerLeft, kLowerRight, kBars };

bool barLit(int x0, Bar bar)
{
    const int probes[kBars][2] = {{7, 0}, {7, 15}, {7, 30}, {0, 7}, {15, 7}, {0, 22}, {15, 22}};
    const int x = x0 + probes[bar][0];
    const int y = 25 + probes[bar][1];
    // Around the probe, but never towards a neighbouring digit's strokes.
    const int dxFrom = probes[bar][0] == 15 ? -1 : probes[bar][0] == 0 ? 0 : -1;
    const int dxTo = probes[bar][0] == 15 ? 0 : 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = dxFrom; dx <= dxTo; ++dx) {
            const testgl::Rgba p = testgl::readPixel(x + dx, testgl::kHeight - 1 - (y + dy));
            if (p.r)
                return true;
        }
    return false;
}

TEST_F(OverlayTest, StrokeDigits)
{
    // Lit bars of each digit, in the order top, middle, bottom, upper left, upper right,
    // lower left, lower right.
    const std::vector<std::string> digitBars = {
        "1011111",  // 0: a closed rectangle
        "0000101",  // 1
        "1110110",  // 2
        "1110101",  // 3
        "0101001",  // 4: no upper right bar
        "1111001",  // 5
        "1111011",  // 6
        "1000101",  // 7
        "1111111",  // 8
        "1111101",  // 9
    };
    // Each rate shows two digits; together they cover 0 to 9.
    for (int fps : {10, 34, 56, 78, 92}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        testgl::resetState();
        cFpsMeter meter;
        meter.setVisible(true);
        meter.reshape(testgl::kWidth, testgl::kHeight);
        ASSERT_EQ(drawFrames(meter, framesInFirstWindow(fps / 2)), unsigned(fps));
        const std::string text = std::to_string(fps);
        for (int d = 0; d < 2; ++d) {
            const std::string& bars = digitBars[text[d] - '0'];
            for (int b = 0; b < kBars; ++b)
                EXPECT_EQ(barLit(181 + 18 * d, Bar(b)), bars[b] == '1')
                    << "digit " << text[d] << ", bar " << b;
        }
    }
}

// Strokes four pixels wide read at a glance, inside each digit's 15-pixel cell: the 1 of "10"
// fills x 192 .. 195 at the right of its cell (181 .. 195), the 0's left stroke starts at 199.
TEST_F(OverlayTest, StrokesAreFourPixelsWideAndKeepTheirCells)
{
    cFpsMeter meter;
    meter.setVisible(true);
    meter.reshape(testgl::kWidth, testgl::kHeight);
    drawFrames(meter, framesInFirstWindow(5));
    for (int x = 192; x <= 195; ++x)
        EXPECT_EQ(pixel(x, 40).r, 255) << x;
    for (int x : {190, 196, 197, 198})
        EXPECT_EQ(pixel(x, 40).r, 0) << x;
    for (int x = 199; x <= 202; ++x)
        EXPECT_EQ(pixel(x, 40).r, 255) << x;
}

TEST_F(OverlayTest, OpaqueBackdropAndHiddenMeter)
{
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    cFpsMeter meter;
    meter.reshape(testgl::kWidth, testgl::kHeight);
    drawFrames(meter, framesInFirstWindow(5));
    // Hidden: still counting, nothing drawn.
    EXPECT_EQ(meter.getFps(), 10u);
    EXPECT_EQ(pixel(194, 40).b, 255);

    meter.setVisible(true);
    meter.draw(600);
    EXPECT_EQ(pixel(194, 40).b, 0);  // the yellow 1
    EXPECT_EQ(pixel(177, 21).b, 255);  // no backdrop

    meter.setOpaque(true);
    EXPECT_TRUE(meter.getOpaque());
    meter.draw(700);
    // Black behind both characters: x 175 .. 220, y 19 .. 61; the digits stay yellow on top.
    for (int x : {176, 200, 219})
        for (int y : {20, 45, 60})
            EXPECT_EQ(pixel(x, y).b, 0) << x << ", " << y;
    EXPECT_EQ(pixel(222, 40).r, 255);
    EXPECT_EQ(pixel(176, 63).r, 255);
    const testgl::Rgba digit = pixel(194, 40);
    EXPECT_EQ(digit.r, 255);
    EXPECT_EQ(digit.g, 255);
    EXPECT_EQ(digit.b, 0);
}

TEST_F(OverlayTest, OverlaysRestoreMatricesAndTheLineWidth)
{
    GLint projection = 0, modelview = 0, depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview);
    glMatrixMode(GL_PROJECTION);
    glTranslatef(3, 0, 0);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 5, 0);
    glEnable(GL_TEXTURE_2D);

    cFpsMeter meter;
    meter.setVisible(true);
    meter.draw(500);
    cCursor cursor;
    cursor.draw(10, 10, testgl::kWidth, testgl::kHeight, 0);

    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 3);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[13], 5);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, projection);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, modelview);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 1);  // as it was
    glDisable(GL_TEXTURE_2D);
}

// ---- the cursor ----

// The tip's pixel at the pointer (100, 100): red (1, v, v) at pulse v, blended a little with
// the white far corners.
void expectTip(float pulse)
{
    const testgl::Rgba tip = testgl::readPixel(100, testgl::kHeight - 1 - 100);
    EXPECT_EQ(tip.r, 255);
    EXPECT_NEAR(tip.g, pulse * 255, 8);
    EXPECT_NEAR(tip.b, pulse * 255, 8);
}

TEST_F(OverlayTest, CursorPulseClampsAndReverses)
{
    cCursor cursor;
    EXPECT_TRUE(cursor.isVisible());
    int now = 0;
    auto drawAfter = [&](int step) {
        now += step;
        testgl::resetState();
        cursor.draw(100, 100, testgl::kWidth, testgl::kHeight, now);
    };

    // A step of several seconds clamps at the end it runs to and turns back.
    const bool wasRising = cCursor::isPulseRising();
    drawAfter(5000);
    EXPECT_FLOAT_EQ(cCursor::getPulse(), wasRising ? 1.0f : 0.0f);
    EXPECT_NE(cCursor::isPulseRising(), wasRising);
    expectTip(cCursor::getPulse());
    drawAfter(7000);
    EXPECT_FLOAT_EQ(cCursor::getPulse(), wasRising ? 0.0f : 1.0f);
    EXPECT_EQ(cCursor::isPulseRising(), wasRising);
    if (!wasRising)
        drawAfter(3000);  // to 0, rising

    struct Step {
        int ms;
        float pulse;
        bool rising;
    };
    const std::vector<Step> steps = {
        {0, 0.0f, true},    {250, 0.25f, true},  {500, 0.75f, true}, {200, 0.95f, true},
        {100, 1.0f, false}, {300, 0.7f, false},  {800, 0.0f, true},  {600, 0.6f, true},
        {3000, 1.0f, false},
    };
    ASSERT_FLOAT_EQ(cCursor::getPulse(), 0.0f);
    ASSERT_TRUE(cCursor::isPulseRising());
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(s.ms) + " to " + std::to_string(s.pulse));
        drawAfter(s.ms);
        EXPECT_NEAR(cCursor::getPulse(), s.pulse, 1e-4);
        EXPECT_EQ(cCursor::isPulseRising(), s.rising);
        expectTip(s.pulse);
    }
}

TEST_F(OverlayTest, CursorTriangleSitsBelowRightOfThePointer)
{
    cCursor cursor;
    cursor.draw(100, 100, testgl::kWidth, testgl::kHeight, 0);
    auto at = [](int x, int y) { return testgl::readPixel(x, testgl::kHeight - 1 - y); };
    EXPECT_EQ(at(100, 100).r, 255);
    EXPECT_EQ(at(118, 118).r, 255);  // inside, near the centre
    EXPECT_EQ(at(132, 119).r, 255);  // near the corner (35, 20)
    EXPECT_EQ(at(119, 132).r, 255);  // near the corner (20, 35)
    EXPECT_EQ(at(132, 119).g, 255);  // the far corners are white
    EXPECT_EQ(at(119, 132).b, 255);
    EXPECT_EQ(at(99, 100).r, 0);     // left of the tip
    EXPECT_EQ(at(100, 99).r, 0);     // above it
    EXPECT_EQ(at(134, 102).r, 0);    // above the edge to (35, 20)
    EXPECT_EQ(at(102, 134).r, 0);    // left of the edge to (20, 35)
    EXPECT_EQ(at(130, 130).r, 0);    // beyond the far edge
}

}  // namespace
