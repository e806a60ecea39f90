// mathUtil_test.cpp -- random ranges, distance, angle, ground picking and the drawing aids
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "base/mathUtil.h"
#include "platform/gameRandom.h"
#include "support/glContext.h"

namespace {
constexpr float kPi = 3.14159265358979f;
}

TEST(RandomRange, StaysInsideAndReachesBothEnds)
{
    gameSrand(7);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(randomRange(5.0f, 5.0f), 5.0f);

    // Seeds that make the next draw 0 or 32767 pin the two ends exactly.
    bool sawLow = false, sawHigh = false;
    for (uint32_t seed = 0; seed < 2000000 && !(sawLow && sawHigh); ++seed) {
        gameSrand(seed);
        const int r = gameRand();
        if (r != 0 && r != kGameRandMax)
            continue;
        gameSrand(seed);
        const float v = randomRange(0.0f, 1.0f);
        if (r == 0) {
            EXPECT_EQ(v, 0.0f);
            sawLow = true;
        } else {
            EXPECT_EQ(v, 1.0f);
            sawHigh = true;
        }
    }
    EXPECT_TRUE(sawLow && sawHigh);

    gameSrand(99);
    for (int i = 0; i < 10000; ++i) {
        const float v = randomRange(0.4f, -0.6f);  // reversed ends are allowed
        ASSERT_GE(v, -0.6f);
        ASSERT_LE(v, 0.4f);
    }
}

TEST(Distance2D, IsEuclideanInThePlane)
{
    EXPECT_FLOAT_EQ(distance2D(0, 0, 3, 4), 5.0f);
    EXPECT_FLOAT_EQ(distance2D(-1, -1, -1, -1), 0.0f);
    EXPECT_FLOAT_EQ(distance2D(1, 2, -2, -2), 5.0f);
}

TEST(Angle2D, PointsFromSecondToFirstInRadians)
{
    struct Case {
        float x1, y1, x2, y2, expected;
    } cases[] = {
        {0, 0, 0, 0, 0.0f},            // equal points
        {1, 0, 0, 0, 0.0f},            // +x
        {0, 1, 0, 0, kPi / 2},         // +y
        {0, -1, 0, 0, -kPi / 2},       // -y
        {-1, 0, 0, 0, kPi},            // -x gives +pi, never -pi
        {1, -1, 0, 0, -kPi / 4},       //
        {5, 7, 4, 6, kPi / 4},         // relative to point 2
        {3, 3, 4, 4, -3 * kPi / 4},    //
    };
    for (const Case& c : cases)
        EXPECT_NEAR(angle2D(c.x1, c.y1, c.x2, c.y2), c.expected, 1e-6f)
            << "(" << c.x1 << ", " << c.y1 << ") from (" << c.x2 << ", " << c.y2 << ")";
}

TEST(Angle2D, NeverNaNForNearlyAlignedPoints)
{
    for (float y : {1e-7f, -1e-7f, 1e-20f}) {
        const float a = angle2D(1e6f, y, 0, 0);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(a, 0.0f, 1e-6f);
    }
}

class PickGround : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
        glMatrixMode(GL_PROJECTION);
        gluPerspective(45.0, static_cast<double>(testgl::kWidth) / testgl::kHeight, 1.0, 1000.0);
        glMatrixMode(GL_MODELVIEW);
    }
};

TEST_F(PickGround, WindowCentreHitsTheLookedAtPoint)
{
    struct Case {
        double eye[3], centre[3];
    } cases[] = {
        {{3, -20, 15}, {3, 2, 0}},
        {{-10, -5, 30}, {-4, 6, 0}},
        {{0.5, 0.5, 40}, {0, 0, 0}},  // nearly straight down
    };
    for (const Case& c : cases) {
        glLoadIdentity();
        gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], 0, 0, 1);
        float x = -99, y = -99;
        pickGround(testgl::kWidth / 2.0f, testgl::kHeight / 2.0f, &x, &y, testgl::kHeight);
        EXPECT_NEAR(x, c.centre[0], 1e-3);
        EXPECT_NEAR(y, c.centre[1], 1e-3);
    }
}

TEST_F(PickGround, MatchesDrawnGroundUnderAnyPixel)
{
    // A point drawn on the ground projects to a pixel; picking that pixel gives the point back.
    glLoadIdentity();
    gluLookAt(0, -25, 20, 0, 0, 0, 0, 0, 1);
    GLdouble mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    const float points[][2] = {{4, 3}, {-6, -2}, {0, 8}};
    for (const auto& p : points) {
        GLdouble wx, wy, wz;
        ASSERT_TRUE(gluProject(p[0], p[1], 0, mv, pr, vp, &wx, &wy, &wz));
        float x = 0, y = 0;
        // Mouse rows run from the top.
        pickGround(static_cast<float>(wx), static_cast<float>(testgl::kHeight - wy), &x, &y,
                   testgl::kHeight);
        EXPECT_NEAR(x, p[0], 1e-3);
        EXPECT_NEAR(y, p[1], 1e-3);
    }
}

TEST_F(PickGround, EdgeOnGroundLeavesOutputsUnchanged)
{
    glLoadIdentity();
    gluLookAt(0, -20, 0, 0, 0, 0, 0, 0, 1);  // eye in the ground plane
    float x = 12.5f, y = -7.25f;
    pickGround(testgl::kWidth / 2.0f, testgl::kHeight / 2.0f, &x, &y, testgl::kHeight);
    EXPECT_EQ(x, 12.5f);
    EXPECT_EQ(y, -7.25f);
}

TEST(DrawingAids, AxesAreRedGreenBlueAndRestoreLineWidth)
{
    ASSERT_TRUE(testgl::available());
    testgl::resetState();
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1.5, 1.5, -1.5, 1.5, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    drawAxes(5.0f);
    // x axis at pixel row 128 running right; y axis at column 128 running up.
    const testgl::Rgba onX = testgl::readPixel(128 + 60, 128);
    const testgl::Rgba onY = testgl::readPixel(128, 128 + 60);
    EXPECT_EQ(onX.r, 255);
    EXPECT_EQ(onX.g, 0);
    EXPECT_EQ(onY.g, 255);
    EXPECT_EQ(onY.r, 0);
    // z axis seen from the side: rotate so z points right.
    glClear(GL_COLOR_BUFFER_BIT);
    glRotatef(90, 0, 1, 0);
    drawAxes(5.0f);
    const testgl::Rgba onZ = testgl::readPixel(128 + 60, 128);
    EXPECT_EQ(onZ.b, 255);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
}

TEST(DrawingAids, TargetMarkerIsLightAtTheTipDarkAtTheTopAndKeepsTheMatrix)
{
    ASSERT_TRUE(testgl::available());
    testgl::resetState();
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glOrtho(-2, 2, -2, 2, -5, 5);
    glMatrixMode(GL_MODELVIEW);
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    // Seen from above, the apex sits over (x, y) and the square's corners surround it.
    drawTargetMarker(1.0f, 0.0f, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], after[i]);
    const testgl::Rgba tip = testgl::readPixel(128 + 64, 128);
    EXPECT_NEAR(tip.b, 228, 12);
    EXPECT_GT(tip.b, tip.r);
    const testgl::Rgba nearCorner = testgl::readPixel(128 + 64 - 30, 128 - 30);
    EXPECT_NEAR(nearCorner.b, 96, 25);
    const testgl::Rgba outside = testgl::readPixel(10, 10);
    EXPECT_EQ(outside.b, 0);
}

// Seen from above, the marker covers its unit square turned by the marker angle. Probes 0.62 from
// the centre lie inside towards the corners and outside towards the middle of the edges, so an
// angle off by more than about 9 degrees is seen.
void expectMarkerTurnedBy(float degrees)
{
    glClear(GL_COLOR_BUFFER_BIT);
    drawTargetMarker(1.0f, 0.0f, 0);
    const float pixelsPerUnit = testgl::kWidth / 4.0f;
    for (int k = 0; k < 4; ++k) {
        for (bool corner : {true, false}) {
            const float a = (degrees + 90.0f * k + (corner ? 45.0f : 0.0f)) * kPi / 180.0f;
            const float x = 1.0f + 0.62f * std::cos(a);
            const float y = 0.62f * std::sin(a);
            const int px = static_cast<int>(std::lround(128 + pixelsPerUnit * x));
            const int py = static_cast<int>(std::lround(128 + pixelsPerUnit * y));
            const testgl::Rgba p = testgl::readPixel(px, py);
            EXPECT_EQ(p.b != 0, corner) << "turned by " << degrees << ", probe at "
                                        << (degrees + 90.0f * k + (corner ? 45.0f : 0.0f));
        }
    }
}

TEST(DrawingAids, TargetMarkerTurnsHalfItsStepInDegreesOnEveryCall)
{
    ASSERT_TRUE(testgl::available());
    testgl::resetState();
    glMatrixMode(GL_PROJECTION);
    glOrtho(-2, 2, -2, 2, -5, 5);
    glMatrixMode(GL_MODELVIEW);
    // The angle is never reset; the calls above used step 0.
    expectMarkerTurnedBy(0.0f);
    drawTargetMarker(1.0f, 0.0f, 30);
    expectMarkerTurnedBy(15.0f);
    drawTargetMarker(1.0f, 0.0f, 30);
    expectMarkerTurnedBy(30.0f);
    // Back to a square turn for whatever draws the marker next.
    drawTargetMarker(1.0f, 0.0f, 120);
    expectMarkerTurnedBy(90.0f);
}
