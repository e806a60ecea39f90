// unit_test.cpp -- the unit body both sides share: ids, random start values, walking, facing,
// damage, the face, the muzzle flash, levels of detail, body drawing and the life meter
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "assets/cMeshCont.h"
#include "assets/cTexture.h"
#include "base/cCamera.h"
#include "base/cGameSetup.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"
#include "support/glContext.h"
#include "support/meshFixtures.h"
#include "support/unitFixtures.h"
#include "units/cUnit.h"

namespace
{

constexpr float kPi = 3.14159265f;

// cUnit only lives inside a soldier or an enemy; this one has the squad's speeds.
struct TestUnit : cUnit {
    TestUnit()
    {
        m_speedPlain = 7.12f;
        m_speedGround4 = 5.12f;
        m_speedGround3 = 2.12f;
        m_speedWater = 3.12f;
    }
    using cUnit::groundHere;
};

// A mesh container whose head has the walk's frame range 20 .. 99 and nothing to draw.
struct FrameRange {
    FrameRange(int first = 20, int last = 99)
    {
        meshes.m_head[0].m_frameMin = first;
        meshes.m_head[0].m_frameMax = last;
    }
    cMeshCont meshes;
};

TEST(UnitIds, EachUnitTakesTheNextId)
{
    const int before = g_nextUnitId;
    TestUnit a;
    TestUnit b;
    EXPECT_EQ(a.getId(), before + 1);
    EXPECT_EQ(b.getId(), before + 2);
    EXPECT_EQ(g_nextUnitId, before + 2);
    EXPECT_GT(a.getId(), 0);
}

TEST(UnitConstruction, DrawsItsRandomStartValuesInOrder)
{
    for (uint32_t seed : {1u, 77u, 4711u, 123456u}) {
        gameSrand(seed);
        const int gun = 4 + gameRand() % 3;
        const int blink = 1 + gameRand() % 25;
        const int exprAt = 2000 + gameRand() % 10000;
        const float heading = static_cast<float>(gameRand() % 90 - 45);
        const float x = static_cast<float>((gameRand() % 11) * 50 - 250);
        const float y = static_cast<float>((gameRand() % 11) * 50 - 250);
        const int c[3] = {200 + gameRand() % 56, gameRand() % 100, 0};
        const int k = gameRand() % 3;
        const int next = gameRand();

        gameSrand(seed);
        TestUnit u;
        SCOPED_TRACE(seed);
        EXPECT_EQ(u.m_gunSound, gun);
        EXPECT_EQ(u.m_blinkNext, blink);
        EXPECT_EQ(u.m_exprRandomAt, exprAt);
        EXPECT_EQ(u.m_heading, heading);
        EXPECT_EQ(u.getX(), x);
        EXPECT_EQ(u.getY(), y);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(u.m_bodyColor[i], c[(k + i) % 3] / 255.0f) << i;
        EXPECT_EQ(u.m_bodyColor[3], 1.0f);
        EXPECT_EQ(gameRand(), next) << "the constructor draws exactly nine numbers";
    }
}

TEST(UnitConstruction, StartsHealthyStandingWithTenOfEach)
{
    TestUnit u;
    EXPECT_EQ(u.getHealth(), 100.0f);
    EXPECT_TRUE(u.isAlive());
    EXPECT_FALSE(u.isMoving());
    EXPECT_EQ(u.getRockets(), 10);
    EXPECT_EQ(u.getGrenades(), 10);
    EXPECT_TRUE(u.hasBazooka());
    EXPECT_EQ(u.m_flash, -1);
    EXPECT_EQ(u.getLod(), 0);
    EXPECT_FLOAT_EQ(u.m_frameStep, 0.06f);
    EXPECT_EQ(u.m_blinkStep, 20);
    EXPECT_EQ(u.m_exprStep, 80);
    for (float v : u.m_limbColor)
        EXPECT_EQ(v, 1.0f);
    // A unit not placed yet stands still where it was made.
    u.walk(100);
    EXPECT_FALSE(u.isMoving());
}

TEST(UnitResources, StartFrameIsDrawnInsideTheWalk)
{
    FrameRange range;
    for (uint32_t seed : {3u, 99u, 2024u}) {
        gameSrand(seed);
        TestUnit u;
        gameSrand(seed + 1);
        const int expected = 20 + gameRand() % 79;
        gameSrand(seed + 1);
        u.setResources(nullptr, nullptr, &range.meshes);
        EXPECT_EQ(u.m_frame, expected);
        EXPECT_GE(u.m_frame, 20);
        EXPECT_LT(u.m_frame, 99);
    }
}

TEST(UnitResources, SingleFrameOrNoMeshesDrawNothing)
{
    FrameRange single(20, 20);
    TestUnit u;
    gameSrand(5);
    const int next = gameRand();
    gameSrand(5);
    u.setResources(nullptr, nullptr, &single.meshes);
    EXPECT_EQ(u.m_frame, 20);
    u.setResources(nullptr, nullptr, nullptr);
    EXPECT_EQ(u.m_frame, 0);
    EXPECT_EQ(gameRand(), next);
}

TEST(UnitFacing, MoveToAndLookAtTurnTowardsThePoint)
{
    TestUnit u;
    u.placeAt(2.0f, 3.0f);
    u.moveTo(2.0f, 8.0f);
    EXPECT_TRUE(u.isMoving());
    EXPECT_FLOAT_EQ(u.m_walkHeading, 90.0f);
    EXPECT_EQ(u.m_destX, 2.0f);
    EXPECT_EQ(u.m_destY, 8.0f);

    // The same destination again changes nothing, not even a stop.
    u.m_moving = false;
    u.m_walkHeading = 12.0f;
    u.moveTo(2.0f, 8.0f);
    EXPECT_FALSE(u.isMoving());
    EXPECT_EQ(u.m_walkHeading, 12.0f);

    const struct {
        float x, y, heading;
    } looks[] = {
        {1.0f, 3.0f, 180.0f}, {2.0f, 3.0f, 0.0f}, {3.0f, 2.0f, -45.0f}, {5.0f, 3.0f, 0.0f}};
    for (const auto& l : looks) {
        u.lookAt(l.x, l.y);
        EXPECT_NEAR(u.m_heading, l.heading, 1e-4f) << l.x << "," << l.y;
    }
    EXPECT_EQ(u.getX(), 2.0f);
    EXPECT_EQ(u.getY(), 3.0f);
}

TEST(UnitPlacing, PlaceHomeAndRevive)
{
    TestUnit u;
    u.setHome(4.0f, 5.0f);
    u.placeAt(10.0f, 11.0f);
    u.moveTo(20.0f, 11.0f);
    u.returnHome();
    EXPECT_EQ(u.getX(), 4.0f);
    EXPECT_EQ(u.getY(), 5.0f);
    EXPECT_EQ(u.m_destX, 4.0f);
    EXPECT_EQ(u.m_destY, 5.0f);
    EXPECT_TRUE(u.isMoving()) << "returnHome leaves m_moving alone";
    u.takeDamage(150.0f);
    u.m_clock = 900;
    u.revive();
    EXPECT_TRUE(u.isAlive());
    EXPECT_EQ(u.getHealth(), 100.0f);
    EXPECT_EQ(u.m_clock, 0);
}

// One walk step on each ground type, from (10, 10) towards a far point along +x.
TEST(UnitWalk, SpeedFollowsTheGround)
{
    const struct {
        int ground;
        float speed;
    } cases[] = {{cUnit::kGroundPlain, 7.12f},
                 {cUnit::kGroundWater, 3.12f},
                 {cUnit::kGround3, 2.12f},
                 {cUnit::kGround4, 5.12f}};
    for (const auto& c : cases) {
        TestUnit u;
        u.placeAt(10.0f, 10.0f);
        u.moveTo(110.0f, 10.0f);
        u.m_ground = c.ground;
        u.walk(250);
        EXPECT_NEAR(u.getX(), 10.0f + c.speed / 4.0f, 1e-4f) << "ground " << c.ground;
        EXPECT_EQ(u.getY(), 10.0f);
        EXPECT_TRUE(u.isMoving());
    }
}

TEST(UnitWalk, ArrivesExactlyOnTheDestination)
{
    TestUnit u;
    u.placeAt(0.0f, 0.0f);
    u.moveTo(3.0f, 4.0f); // 5 units away
    u.walk(1000);         // 7.12 units of walking
    EXPECT_EQ(u.getX(), 3.0f);
    EXPECT_EQ(u.getY(), 4.0f);
    EXPECT_FALSE(u.isMoving());
}

TEST(UnitWalk, ImpassableGroundPutsTheUnitOnItsDestination)
{
    FrameRange range;
    for (int ground : {cUnit::kGroundForest, cUnit::kGroundOutside}) {
        TestUnit u;
        u.setResources(nullptr, nullptr, &range.meshes);
        u.placeAt(1.0f, 1.0f);
        u.moveTo(30.0f, 40.0f);
        u.m_frame = 50;
        u.m_frameTravel = 0.05f;
        u.m_ground = ground;
        u.walk(10);
        EXPECT_EQ(u.getX(), 30.0f);
        EXPECT_EQ(u.getY(), 40.0f);
        EXPECT_TRUE(u.isMoving());
        EXPECT_EQ(u.m_frame, 20);
        EXPECT_EQ(u.m_frameTravel, 0.0f);
    }
}

TEST(UnitWalk, FramesAdvanceWithTheDistanceAndWrap)
{
    FrameRange range;
    TestUnit u;
    u.setResources(nullptr, nullptr, &range.meshes);
    u.placeAt(0.0f, 0.0f);
    u.moveTo(100.0f, 0.0f);
    u.m_frame = 30;
    u.m_frameTravel = 0.0f;
    u.walk(100); // 0.712 units: eleven frames of 0.06
    EXPECT_EQ(u.m_frame, 41);
    EXPECT_NEAR(u.m_frameTravel, 0.712f - 11 * 0.06f, 1e-5f);

    u.m_frame = 98;
    u.m_frameTravel = 0.0f;
    u.walk(10); // 0.0712: one frame, onto the last
    EXPECT_EQ(u.m_frame, 99);
    u.m_frameTravel = 0.0f;
    u.walk(10); // and past it, back to the first
    EXPECT_EQ(u.m_frame, 20);
}

TEST(UnitWalk, StandingStillTreadsWaterButRestsOnLand)
{
    FrameRange range;
    TestUnit u;
    u.setResources(nullptr, nullptr, &range.meshes);
    u.placeAt(5.0f, 5.0f);
    u.m_frame = 40;
    u.m_frameTravel = 0.0f;
    u.m_ground = cUnit::kGroundWater;
    for (int i = 0; i < 3; ++i)
        u.walk(20); // 0.0624 of swimming per tick: one frame each
    EXPECT_EQ(u.m_frame, 43);
    EXPECT_FALSE(u.isMoving());
    EXPECT_EQ(u.getX(), 5.0f);

    u.m_ground = cUnit::kGroundPlain;
    u.walk(20);
    EXPECT_EQ(u.m_frame, 20);
    EXPECT_EQ(u.m_frameTravel, 0.0f);
    EXPECT_FALSE(u.isMoving());
}

TEST(UnitDamage, HealthStopsAtZeroAndADeadUnitRestartsItsClock)
{
    const struct {
        float health, amount;
        float after;
        bool alive;
        int clockAfter;
    } cases[] = {{100.0f, 30.0f, 70.0f, true, 500},
                 {20.0f, 25.0f, 0.0f, false, 0},
                 {25.0f, 25.0f, 0.0f, false, 0},
                 {0.0f, 10.0f, 0.0f, false, 0}};
    for (const auto& c : cases) {
        TestUnit u;
        u.m_health = c.health;
        if (c.health <= 0.0f)
            u.m_deathState = cUnit::kDead;
        u.m_clock = 500;
        u.takeDamage(c.amount);
        EXPECT_EQ(u.getHealth(), c.after) << c.health << " - " << c.amount;
        EXPECT_EQ(u.isAlive(), c.alive);
        EXPECT_EQ(u.m_clock, c.clockAfter);
        EXPECT_EQ(u.m_deathState, c.alive ? cUnit::kAlive : cUnit::kDead);
    }
}

TEST(UnitFace, ABlinkClosesAndOpensInTwelveStepsThenPauses)
{
    TestUnit u;
    u.m_exprRandomAt = -1;
    u.m_clock = 0;
    u.m_blinkNext = 20;
    const int expected[12] = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0};
    for (int i = 0; i < 12; ++i) {
        if (i == 11)
            gameSrand(31);
        u.tickFace(20);
        EXPECT_EQ(u.m_blinkPhase, expected[i]) << "step " << i;
    }
    gameSrand(31);
    EXPECT_EQ(u.m_blinkNext, u.m_clock + 500 + gameRand() % 3000);
    EXPECT_TRUE(u.m_blinkClosing);
    // Nothing moves until then.
    u.tickFace(20);
    EXPECT_EQ(u.m_blinkPhase, 0);
}

TEST(UnitFace, AnExpressionRunsItsStepsThenSmilesAgain)
{
    TestUnit u;
    u.m_exprRandomAt = -1;
    u.m_clock = 1000;
    u.setExpression(cUnit::kAngry, 3);
    EXPECT_EQ(u.m_expression, cUnit::kAngry);
    EXPECT_EQ(u.m_exprFrame, 0);
    u.tickFace(10); // the first step right away
    EXPECT_EQ(u.m_exprFrame, 1);
    u.tickFace(60); // clock 1070: the next step is due at 1080
    EXPECT_EQ(u.m_exprFrame, 1);
    u.tickFace(10);
    EXPECT_EQ(u.m_exprFrame, 2);
    gameSrand(8);
    u.tickFace(80);
    EXPECT_EQ(u.m_expression, cUnit::kSmile);
    EXPECT_EQ(u.m_exprFrame, 0);
    gameSrand(8);
    EXPECT_EQ(u.m_exprRandomAt, u.m_clock + 2000 + gameRand() % 10000);
}

// Death and revival restart the unit's clock; the eyelids and a running expression keep their
// pace instead of waiting for the old clock time to come round again.
TEST(UnitFace, TheFaceKeepsItsPaceWhenTheClockRestarts)
{
    TestUnit u;
    u.m_clock = 60000;
    u.m_blinkNext = 60300;
    u.m_exprRandomAt = 61000;
    u.setExpression(cUnit::kCry, 20);
    u.takeDamage(100.0f);
    EXPECT_EQ(u.m_clock, 0);
    EXPECT_EQ(u.m_blinkNext, 300);
    EXPECT_EQ(u.m_exprNext, 0);
    EXPECT_EQ(u.m_exprRandomAt, 1000);
    u.tickFace(10);
    EXPECT_EQ(u.m_exprFrame, 1);
    u.m_clock = 5000;
    u.m_exprRandomAt = -1;
    u.m_blinkNext = 5100;
    u.revive();
    EXPECT_EQ(u.m_blinkNext, 100);
    EXPECT_EQ(u.m_exprRandomAt, -1) << "none pending stays none";
}

TEST(UnitFace, OutOfRangeExpressionIsASmileWithoutSteps)
{
    TestUnit u;
    gameSrand(12);
    const int next = gameRand();
    gameSrand(12);
    u.setExpression(7, 0);
    EXPECT_EQ(u.m_expression, cUnit::kSmile);
    EXPECT_EQ(u.m_exprFrame, 0);
    EXPECT_EQ(gameRand(), next) << "a smile draws no length";

    gameSrand(12);
    u.setExpression(cUnit::kTalk, -1);
    gameSrand(12);
    EXPECT_EQ(u.m_exprLength, 10 + gameRand() % 20);
}

TEST(UnitFace, ARandomExpressionRunsForARandomLength)
{
    TestUnit u;
    u.m_blinkNext = 1000000;
    u.m_clock = 0;
    u.m_exprRandomAt = 50;
    u.tickFace(40);
    EXPECT_EQ(u.m_expression, cUnit::kSmile);
    // Find a seed whose pick is not the smile, then replay it.
    uint32_t seed = 1;
    while (true) {
        gameSrand(seed);
        if (gameRand() % 5 != 0)
            break;
        ++seed;
    }
    gameSrand(seed);
    const int expression = gameRand() % 5;
    const int length = 10 + gameRand() % 20;
    gameSrand(seed);
    u.tickFace(10);
    EXPECT_EQ(u.m_expression, expression);
    EXPECT_EQ(u.m_exprLength, length);
    EXPECT_EQ(u.m_exprRandomAt, -1);
}

// The view and light the drawing tests use: 6 units straight above the unit's origin, one white
// directional light from the viewer and no ambient light, so a pixel shows the diffuse colour.
void sceneAbove(float height = 6.0f)
{
    testunits::sceneAbove(height);
}

using testunits::cleanUpScene;

int modelViewDepth()
{
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth;
}

class UnitDrawing : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        meshes = &testunits::realMeshes(KOBBS_GAME_DIR);
        unit.setResources(nullptr, nullptr, meshes);
        unit.placeAt(0.0f, 0.0f);
        unit.m_heading = -90.0f; // facing the bottom of the screen
        unit.m_frame = 20;
        unit.m_hasBazooka = false;
    }
    void TearDown() override { cleanUpScene(); }

    cMeshCont* meshes = nullptr;
    TestUnit unit;
};

// The top of the head, seen from above, shows the body colour lit by the light alone, whatever
// diffuse colour the drawing before left behind.
TEST_F(UnitDrawing, BodyShowsItsOwnColourWhateverWasDrawnBefore)
{
    const float body[4] = {0.9f, 0.35f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        unit.m_bodyColor[i] = body[i];
    const float before[][4] = {{0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}};
    std::vector<testgl::Rgba> seen;
    for (const auto& c : before) {
        sceneAbove();
        glEnable(GL_LIGHTING);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
        unit.drawBody();
        seen.push_back(testunits::pixelAt(testgl::kWidth / 2, testgl::kHeight / 2));
    }
    for (const testgl::Rgba& p : seen) {
        EXPECT_NEAR(int(p.r), 0.9 * 255, 30);
        EXPECT_NEAR(int(p.g), 0.35 * 255, 20);
        EXPECT_LE(int(p.b), 8);
        EXPECT_EQ(int(p.r), int(seen[0].r));
        EXPECT_EQ(int(p.g), int(seen[0].g));
        EXPECT_EQ(int(p.b), int(seen[0].b));
    }
}

TEST_F(UnitDrawing, WithoutMeshesOrTexturesNothingIsDrawnAndTheStackIsKept)
{
    TestUnit bare;
    bare.placeAt(0.0f, 0.0f);
    bare.shotEffect();
    sceneAbove();
    const int depth = modelViewDepth();
    for (int i = 0; i < 3; ++i)
        bare.drawBody();
    EXPECT_EQ(modelViewDepth(), depth);
    for (int y = 0; y < testgl::kHeight; y += 16)
        for (int x = 0; x < testgl::kWidth; x += 16)
            ASSERT_EQ(testgl::readPixel(x, y).r + testgl::readPixel(x, y).g, 0) << x << "," << y;

    cTexture& textures = testunits::realTextures(KOBBS_GAME_DIR);
    bare.setResources(&textures, nullptr, nullptr);
    bare.drawBody();
    EXPECT_EQ(modelViewDepth(), depth);
}

// Counts the pixels of the window that differ between two read-backs.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
        n += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
    return n;
}

std::vector<unsigned char> readWindow()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(testgl::kWidth) * testgl::kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, testgl::kWidth, testgl::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The face: seen from the front, the textures change the head's pixels; with both texture units
// the unit leaves unit 0 active and unit 1 off; without the multitexture entry points the head
// still gets its expression on one unit.
TEST_F(UnitDrawing, FaceTexturesOnTwoUnitsOrOne)
{
    cTexture& textures = testunits::realTextures(KOBBS_GAME_DIR);
    unit.m_bodyColor[0] = 0.2f;
    unit.m_bodyColor[1] = 0.8f;
    unit.m_bodyColor[2] = 0.9f;
    auto drawFrontView = [&]() {
        testgl::resetState();
        sceneAbove();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0.0, -2.5, 0.55, 0.0, 0.0, 0.45, 0.0, 0.0, 1.0);
        glEnable(GL_LIGHTING);
        unit.drawBody();
        return readWindow();
    };

    unit.setResources(nullptr, nullptr, meshes);
    unit.m_frame = 20;
    const std::vector<unsigned char> plain = drawFrontView();

    unit.setResources(&textures, nullptr, meshes);
    unit.m_frame = 20;
    const std::vector<unsigned char> faced = drawFrontView();
    EXPECT_GT(differingPixels(plain, faced), 100) << "the face textures show";
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    kgl::glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    kgl::glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    const auto active0 = kgl::glActiveTextureARB;
    const auto client0 = kgl::glClientActiveTextureARB;
    const auto multi0 = kgl::glMultiTexCoord2fARB;
    kgl::glActiveTextureARB = nullptr;
    kgl::glClientActiveTextureARB = nullptr;
    kgl::glMultiTexCoord2fARB = nullptr;
    const std::vector<unsigned char> oneUnit = drawFrontView();
    kgl::glActiveTextureARB = active0;
    kgl::glClientActiveTextureARB = client0;
    kgl::glMultiTexCoord2fARB = multi0;
    EXPECT_GT(differingPixels(plain, oneUnit), 100) << "the expression shows on one unit";
}

// After a shot the flash shows on the 1st, 3rd, 5th, 7th and 8th drawing, and a drawing that
// shows it leaves lighting off.
TEST_F(UnitDrawing, MuzzleFlashShowsOnEveryOtherDrawingEightTimes)
{
    unit.shotEffect();
    EXPECT_EQ(unit.m_flash, 0);
    const int counters[10] = {1, 2, 3, 4, 5, 6, 7, -1, -1, -1};
    const bool shown[10] = {true, false, true, false, true, false, true, true, false, false};
    sceneAbove();
    for (int i = 0; i < 10; ++i) {
        glEnable(GL_LIGHTING);
        unit.drawBody();
        EXPECT_EQ(unit.m_flash, counters[i]) << "drawing " << i + 1;
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_FALSE, shown[i]) << "drawing " << i + 1;
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_TRUE(depthWrites);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST(UnitLod, AutomaticDetailFollowsTheCameraDistance)
{
    cGameSetup setup;
    cCamera camera;
    setup.m_camera = &camera;
    setup.m_autoLod = true;
    TestUnit u;
    u.setSetup(&setup);
    const struct {
        float cameraZ;
        int before, after;
    } cases[] = {{-5.0f, 3, 0},  {-9.99f, 3, 0}, {-10.0f, 0, 1}, {-19.0f, 3, 1},
                 {-25.0f, 0, 2}, {-35.0f, 0, 3}, {-39.9f, 1, 3}, {-40.0f, 1, 1},
                 {-45.0f, 1, 1}, {-45.0f, 2, 2}, {-500.0f, 0, 0}};
    sceneAbove();
    for (const auto& c : cases) {
        camera.m_z = c.cameraZ;
        u.m_lod = c.before;
        u.drawBody();
        EXPECT_EQ(u.getLod(), c.after) << "camera " << c.cameraZ;
    }
    setup.m_autoLod = false;
    camera.m_z = -5.0f;
    u.m_lod = 2;
    u.drawBody();
    EXPECT_EQ(u.getLod(), 2);
    cleanUpScene();
}

TEST(UnitLod, StepsStayWithinTheFourLevels)
{
    TestUnit u;
    for (int i = 0; i < 5; ++i)
        u.lodCoarser();
    EXPECT_EQ(u.getLod(), 3);
    u.lodFiner();
    EXPECT_EQ(u.getLod(), 2);
    for (int i = 0; i < 5; ++i)
        u.lodFiner();
    EXPECT_EQ(u.getLod(), 0);
}

// The life meter in window pixels: a white frame 2w x 2h centred on the projected point 4 units
// above the unit, with the bar inside it 2 pixels in.
class LifeMeter : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        setup.m_viewport[0] = 0;
        setup.m_viewport[1] = 0;
        setup.m_viewport[2] = testgl::kWidth;
        setup.m_viewport[3] = testgl::kHeight;
        setup.m_winH = &winH;
        setup.m_camera = &camera;
        setup.m_lifeMeters = true;
        unit.setSetup(&setup);
        unit.placeAt(0.0f, 0.0f);
        unit.setZ(-4.0f);  // the meter stands 4 units above the unit: at the origin
        unit.m_lifeColor[0] = 0.0f;
        unit.m_lifeColor[1] = 0.7f;
        unit.m_lifeColor[2] = 0.0f;
        view(25.0f);
    }

    // The scene's perspective looking at the origin from distance d: the meter's point lands on
    // the window's centre.
    void view(float d)
    {
        testgl::resetState();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 1.0, 1.0, 1000.0);
        glGetDoublev(GL_PROJECTION_MATRIX, setup.m_projection);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -d);
        glGetDoublev(GL_MODELVIEW_MATRIX, setup.m_modelView);
        glLoadIdentity();
    }

    void draw()
    {
        testgl::resetState();
        testunits::pixelProjection();
        unit.drawLifeMeter();
    }

    static bool white(const testgl::Rgba& p) { return p.r == 255 && p.g == 255 && p.b == 255; }
    static bool bar(const testgl::Rgba& p) { return p.r == 0 && p.g == 178 && p.b == 0; }
    static bool black(const testgl::Rgba& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

    int32_t winH = testgl::kHeight;
    cGameSetup setup;
    cCamera camera;
    TestUnit unit;
};

// The meter is 0.8 world units wide as seen where it stands (0.3 of that high), within 12 to 80
// pixels across and 6 to 20 high. In the 256-pixel test window a unit at distance d spans
// 309 / d pixels.
TEST_F(LifeMeter, SizeFollowsTheUnitOnScreenAndTheBarItsHealth)
{
    const struct {
        float distance, health;
        int w, h, f;  // half width, half height, bar length
    } cases[] = {{25.0f, 100.0f, 6, 3, 8},   // 4.9 pixels: the smallest meter
                 {25.0f, 50.0f, 6, 3, 4},
                 {10.0f, 75.0f, 12, 3, 15},
                 {5.0f, 75.0f, 24, 7, 33},
                 {2.0f, 100.0f, 40, 10, 76}}; // 61.8 pixels: the largest
    const int cx = testgl::kWidth / 2;
    const int cy = testgl::kHeight / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        view(c.distance);
        unit.m_health = c.health;
        draw();
        // The frame: corners in, one pixel beyond out.
        EXPECT_TRUE(white(testunits::pixelAt(cx - c.w, cy - c.h)));
        EXPECT_TRUE(white(testunits::pixelAt(cx + c.w - 1, cy + c.h - 1)));
        EXPECT_TRUE(black(testunits::pixelAt(cx - c.w - 1, cy)));
        EXPECT_TRUE(black(testunits::pixelAt(cx + c.w, cy)));
        EXPECT_TRUE(black(testunits::pixelAt(cx, cy - c.h - 1)));
        EXPECT_TRUE(black(testunits::pixelAt(cx, cy + c.h)));
        // The bar: from 2 pixels in, f pixels long, 2h - 4 high.
        const int left = cx - c.w + 2;
        EXPECT_TRUE(white(testunits::pixelAt(left - 1, cy)));
        EXPECT_TRUE(bar(testunits::pixelAt(left, cy)));
        EXPECT_TRUE(bar(testunits::pixelAt(left + c.f - 1, cy)));
        EXPECT_TRUE(white(testunits::pixelAt(left + c.f, cy)));
        EXPECT_TRUE(bar(testunits::pixelAt(left, cy - c.h + 2)));
        EXPECT_TRUE(white(testunits::pixelAt(left, cy - c.h + 1)));
        EXPECT_TRUE(bar(testunits::pixelAt(left, cy + c.h - 3)));
        EXPECT_TRUE(white(testunits::pixelAt(left, cy + c.h - 2)));
    }
}

TEST_F(LifeMeter, TheWindowHeightPlacesTheMeter)
{
    view(2.0f);
    winH = testgl::kHeight + 20; // the meter's centre row moves 20 pixels down
    draw();
    const int cx = testgl::kWidth / 2;
    const int cy = testgl::kHeight / 2 + 20;
    EXPECT_TRUE(white(testunits::pixelAt(cx - 40, cy - 10)));
    EXPECT_TRUE(black(testunits::pixelAt(cx - 40, cy - 11)));
}

TEST_F(LifeMeter, NothingForTheDeadOrWithMetersOff)
{
    camera.m_z = -25.0f;
    const int cx = testgl::kWidth / 2;
    const int cy = testgl::kHeight / 2;
    setup.m_lifeMeters = false;
    draw();
    EXPECT_TRUE(black(testunits::pixelAt(cx, cy)));
    setup.m_lifeMeters = true;
    unit.takeDamage(200.0f);
    draw();
    EXPECT_TRUE(black(testunits::pixelAt(cx, cy)));
}

}  // namespace
