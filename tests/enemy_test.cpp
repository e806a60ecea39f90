// enemy_test.cpp -- enemy soldiers: construction, the chain, the tactic window, the four tactics,
// heavy weapons, idling, skipping the dead, drawing inside a rectangle and long chains
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/cCamera.h"
#include "base/cGameSetup.h"
#include "base/mathUtil.h"
#include "platform/gameRandom.h"
#include "support/glContext.h"
#include "support/unitFixtures.h"
#include "terrain/cTerrain.h"
#include "terrainTestMaps.h"
#include "units/cBullet.h"
#include "units/cEnemy.h"
#include "units/cGrenade.h"
#include "units/cProjectileManager.h"
#include "units/cRocket.h"
#include "units/cUnitGrid.h"
#include "units/unitChain.h"

namespace
{

using Rows = std::vector<std::string>;

TEST(EnemyConstruction, FixedLooksAndRandomTimersAndAmmo)
{
    for (uint32_t seed : {2u, 50u, 999u}) {
        gameSrand(seed);
        for (int i = 0; i < 9; ++i)
            gameRand(); // the unit's own draws
        const int reload = 100 + gameRand() % 200;
        const int idle = 1000 + gameRand() % 1000;
        const int rockets = gameRand() % 10;
        const int grenades = gameRand() % 10;
        gameSrand(seed);
        cEnemy e(nullptr);
        EXPECT_EQ(e.m_reloadTime, reload);
        EXPECT_EQ(e.m_reloadLeft, reload);
        EXPECT_EQ(e.m_idleTimer, idle);
        EXPECT_EQ(e.getRockets(), rockets);
        EXPECT_EQ(e.getGrenades(), grenades);
    }
    cEnemy e(nullptr);
    EXPECT_FLOAT_EQ(e.m_bodyColor[0], 94 / 255.0f);
    EXPECT_FLOAT_EQ(e.m_bodyColor[1], 194 / 255.0f);
    EXPECT_FLOAT_EQ(e.m_bodyColor[2], 242 / 255.0f);
    EXPECT_FLOAT_EQ(e.m_lifeColor[0], 0.7f);
    EXPECT_FLOAT_EQ(e.m_speedPlain, 2.56f);
    EXPECT_FLOAT_EQ(e.m_speedGround4, 2.56f);
    EXPECT_FLOAT_EQ(e.m_speedGround3, 1.06f);
    EXPECT_FLOAT_EQ(e.m_speedWater, 1.56f);
    EXPECT_FALSE(e.isAlert());
    EXPECT_EQ(e.m_tactic, cEnemy::kTacticAim);
    EXPECT_TRUE(e.hasBazooka());
    EXPECT_EQ(e.m_sounds, nullptr);
}

TEST(EnemyChain, NewcomersGoRightAfterTheHeadAndTheHeadStays)
{
    cGameSetup setup;
    cEnemy* head = new cEnemy(nullptr);
    head->setSetup(&setup);
    head->addEnemy(3.0f, 4.0f);
    cEnemy* first = head->getNext();
    head->addEnemy(5.0f, 6.0f);
    cEnemy* second = head->getNext();
    EXPECT_EQ(second->getNext(), first);
    EXPECT_EQ(second->getX(), 5.0f);
    EXPECT_EQ(second->getY(), 6.0f);
    EXPECT_EQ(second->m_homeX, 5.0f);
    EXPECT_EQ(second->m_homeY, 6.0f);
    EXPECT_EQ(second->m_setup, &setup);
    EXPECT_FALSE(second->isMoving());
    EXPECT_TRUE(head->hasNext());

    head->removeLast();
    EXPECT_EQ(head->getNext(), second);
    EXPECT_FALSE(second->hasNext());
    head->removeLast();
    head->removeLast();
    EXPECT_EQ(unitchain::length(head), 1);

    head->addEnemy(1.0f, 1.0f);
    head->addEnemy(2.0f, 2.0f);
    head->getNext()->setAlert(true, true);
    EXPECT_FALSE(head->isAlert());
    EXPECT_TRUE(head->getNext()->getNext()->isAlert());
    head->setAlert(true, false);
    head->getNext()->setAlert(false, false);
    EXPECT_TRUE(head->isAlert());
    EXPECT_TRUE(head->getNext()->getNext()->isAlert());
    EXPECT_TRUE(head->damageById(head->getNext()->getNext()->getId(), 10.0f));
    EXPECT_EQ(head->getNext()->getNext()->getHealth(), 90.0f);
    EXPECT_FALSE(head->getNext()->damageById(head->getId(), 10.0f));
    EXPECT_TRUE(head->anyAlive());
    for (cEnemy* e = head; e; e = e->getNext())
        e->takeDamage(100.0f);
    EXPECT_FALSE(head->anyAlive());
    delete head;
}

// Enemies on 24 x 16 cells of plain ground; their eyelids and random faces are held still so
// that the tests can replay the update's own random draws.
class Enemies : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        testunits::makeTerrain(terrain, setup, testmaps::uniform(24, 16, '.'), 3);
        grid.resize(24, 16);
        head = new cEnemy(nullptr);
        head->setSetup(&setup);
        head->placeAt(12.5f, 8.5f);
        quiet(head);
    }
    void TearDown() override { delete head; }

    static void quiet(cEnemy* e)
    {
        e->m_blinkNext = 1 << 30;
        e->m_exprRandomAt = -1;
        e->m_idleTimer = 1 << 30;
    }
    // The head, alerted on a target, in tactic t, its clock at `clock` before the tick.
    void alert(int tactic, int clock, float tx = 16.0f, float ty = 8.5f)
    {
        head->setAlert(true, false);
        head->setTarget(tx, ty);
        head->m_tactic = tactic;
        head->m_clock = clock;
    }
    void tick(int dt = 10)
    {
        grid.clearAll();
        head->update(dt, &terrain, &projectiles, &grid);
    }

    cGameSetup setup;
    cTerrain terrain;
    cUnitGrid grid;
    cProjectileManager projectiles;
    cEnemy* head = nullptr;
};

constexpr int kNoTactic = 99; // not a tactic: shows whether the tick chose one

// The window is open when the clock, after the tick, modulo 5000 is at most 500. For example, 5300
// gives 300 and a choice is made, 5501 gives 501 and none is made, and 10000 gives 0 and a choice
// is made.
TEST_F(Enemies, TheTacticIsChosenOnlyInTheFirstHalfSecondOfFive)
{
    const struct {
        int clock; // after the tick
        bool chooses;
    } cases[] = {{5300, true},  {5500, true},   {5501, false}, {9990, false}, {10000, true},
                 {10500, true}, {10510, false}, {20, true},    {500, true},   {4999, false}};
    for (const auto& c : cases) {
        // The clock is set 10 below the case's value, so the 10 ms tick lands exactly on it.
        alert(kNoTactic, c.clock - 10);
        tick(10);
        if (c.chooses)
            EXPECT_LE(head->m_tactic, 3) << c.clock;
        else
            EXPECT_EQ(head->m_tactic, kNoTactic) << c.clock;
    }
    // Not alerted: no choice at all, and the reload is cleared.
    head->setAlert(false, false);
    head->m_tactic = kNoTactic;
    head->m_clock = 0;
    head->m_reloadLeft = 77;
    tick(10);
    EXPECT_EQ(head->m_tactic, kNoTactic);
    EXPECT_EQ(head->m_reloadLeft, 0);
}

// Replays the window's draws: one in 80 a heavy weapon (two offsets, then rocket or grenade), then
// the tactic with chances 1/15, then 1/4, then 1/2.
TEST_F(Enemies, TheWindowDrawsAHeavyWeaponNowAndThenAndTheTactic)
{
    int rockets = 0;
    int grenades = 0;
    // A heavy weapon comes once in 80 seeds, so about 50 are expected below 4000. The loop stops
    // early once two of each kind have been seen.
    for (uint32_t seed = 1; seed < 4000 && (rockets < 2 || grenades < 2); ++seed) {
        gameSrand(seed);
        // These draws mirror the update's own draws in order. Any extra draw in the update would
        // shift every later value and break the match.
        const bool heavy = gameRand() % 80 == 0;
        float u = 0.0f, v = 0.0f;
        bool rocket = false;
        if (heavy) {
            u = randomRange(-2.0f, 2.0f);
            v = randomRange(-2.0f, 2.0f);
            rocket = gameRand() % 2 == 0;
        }
        int tactic = cEnemy::kTacticAim;
        if (gameRand() % 15 == 0)
            tactic = cEnemy::kTacticAdvance;
        else if ((gameRand() & 3) == 0)
            tactic = cEnemy::kTacticBursts;
        else if ((gameRand() & 1) == 0)
            tactic = cEnemy::kTacticReposition;

        // The manager is emptied each round, so a rocket or grenade found afterwards can only come
        // from this tick.
        projectiles.freeAll();
        head->placeAt(12.5f, 8.5f);
        // The clock of 100 becomes 110 after the tick, which is inside the window, so the tactic
        // and the heavy-weapon draw both happen.
        alert(kNoTactic, 100, 16.0f, 8.5f);
        // The seed is reset right before the tick, so the update's first draws are the ones
        // replayed above. With eyelids and faces held still, nothing else draws first.
        gameSrand(seed);
        tick(10);
        ASSERT_EQ(head->m_tactic, tactic) << "seed " << seed;
        ASSERT_EQ(projectiles.getRockets() != nullptr, heavy && rocket) << "seed " << seed;
        ASSERT_EQ(projectiles.getGrenades() != nullptr, heavy && !rocket) << "seed " << seed;
        if (heavy && rocket) {
            ++rockets;
            // The target is offset by the two draws, each within plus or minus 2 of the alert
            // target.
            EXPECT_FLOAT_EQ(projectiles.getRockets()->m_targetX, 16.0f + u);
            EXPECT_FLOAT_EQ(projectiles.getRockets()->m_targetY, 8.5f + v);
            EXPECT_EQ(projectiles.getRockets()->m_startX, 12.5f);
        }
        if (heavy && !rocket) {
            ++grenades;
            EXPECT_FLOAT_EQ(projectiles.getGrenades()->m_targetX, 16.0f + u);
            EXPECT_FLOAT_EQ(projectiles.getGrenades()->m_targetY, 8.5f + v);
        }
    }
    EXPECT_GE(rockets, 2);
    EXPECT_GE(grenades, 2);
}

TEST_F(Enemies, BurstsWithReload200FireEvery800Ms)
{
    head->m_reloadTime = 200;
    // The first tick runs unalerted and clears the reload, so the first alerted tick at t = 10
    // fires at once.
    tick(); // not alerted yet: the reload is cleared
    // The clock starts at 600 and reaches only 4600 after 4000 ms. The next window at 5000 is
    // never reached, so the tactic stays at bursts throughout.
    alert(cEnemy::kTacticBursts, 600);
    int shots = 0;
    std::vector<int> at;
    for (int t = 10; t <= 4000; t += 10) {
        tick(10);
        // Bullets gather on the manager's chain, so any change in its length between ticks marks a
        // shot at that time.
        const int n = unitchain::length(projectiles.getBullets());
        if (n != shots)
            at.push_back(t);
        shots = n;
    }
    EXPECT_EQ(at, (std::vector<int>{10, 810, 1610, 2410, 3210}));
    // The bullet at the front of the chain is checked for enemy ownership and a speed of 40.
    const cBullet* b = projectiles.getBullets();
    EXPECT_EQ(b->getOwner(), cBullet::kOwnerEnemy);
    EXPECT_EQ(b->m_speed, 40.0f);
    EXPECT_EQ(head->m_expression, cUnit::kSmile) << "enemies make no face when they shoot";
}

TEST_F(Enemies, AdvanceFiresOnTheFirstAlertedTickAndWalksToTheTarget)
{
    head->m_reloadTime = 250;
    // This unalerted tick clears the reload left by construction, so the advance can fire on its
    // first alerted tick.
    tick();
    // The clock of 1000 becomes 1010, outside the window, so the set tactic is not replaced.
    alert(cEnemy::kTacticAdvance, 1000, 18.5f, 8.5f);
    tick(10);
    EXPECT_EQ(unitchain::length(projectiles.getBullets()), 1);
    EXPECT_EQ(head->m_destX, 18.5f);
    EXPECT_EQ(head->m_destY, 8.5f);
    EXPECT_TRUE(head->isMoving());
    // Aimed at the target within a unit of jitter: 6 units away, at most about 10 degrees off.
    EXPECT_LT(std::fabs(head->m_heading), 10.0f);
    // 24 more ticks make 240 ms since the shot, so no new bullet appears. The 25th tick reaches
    // the reload time of 250.
    for (int i = 0; i < 24; ++i)
        tick(10);
    EXPECT_EQ(unitchain::length(projectiles.getBullets()), 1);
    tick(10);
    EXPECT_EQ(unitchain::length(projectiles.getBullets()), 2) << "next shot after m_reloadTime";
}

TEST_F(Enemies, RepositionAndAimMoveAndTurn)
{
    // The clock of 1010 lies outside the window, so reposition stays in force. It picks a
    // destination within 5 units of the target on each axis and fires nothing.
    alert(cEnemy::kTacticReposition, 1000, 16.0f, 8.5f);
    tick(10);
    EXPECT_TRUE(head->isMoving());
    EXPECT_LE(std::fabs(head->m_destX - 16.0f), 5.0f);
    EXPECT_LE(std::fabs(head->m_destY - 8.5f), 5.0f);
    EXPECT_EQ(unitchain::length(projectiles.getBullets()), 0);

    head->placeAt(12.5f, 8.5f);
    // The target lies straight up the y axis, 6 units away, which yields a heading of -90 degrees.
    // Aim turns the unit but neither moves it nor fires on this tick.
    alert(cEnemy::kTacticAim, 1000, 12.5f, 2.5f);
    tick(10);
    EXPECT_FLOAT_EQ(head->m_heading, -90.0f);
    EXPECT_FALSE(head->isMoving());
    EXPECT_EQ(unitchain::length(projectiles.getBullets()), 0);
}

// Without a terrain, projectiles or grid the chain still runs on plain ground at height 0.
TEST_F(Enemies, UpdatesWithoutTheLevelsParts)
{
    // The second enemy is added only to show that the whole chain runs without the level's parts.
    head->addEnemy(3.0f, 3.0f);
    head->setAlert(true, true);
    head->m_tactic = cEnemy::kTacticAdvance;
    head->m_reloadLeft = 0;
    head->update(10, nullptr, nullptr, nullptr);
    // The clock goes from 0 to 10, which is inside the window, so the tactic is drawn again on
    // this tick.
    EXPECT_EQ(head->m_clock, 10);
    EXPECT_EQ(head->getZ(), 0.0f);
    EXPECT_TRUE(head->isMoving());
}

// A standing unit remembers the ground under it between ticks; it must still see a map generated
// anew under it (another seed, other heights), a map with another palette of cells, and water
// that moves with every tick. Two enemies on separate terrains, one standing still all along.
TEST_F(Enemies, StandingStillFollowsAMapGeneratedAnewAndMovingWater)
{
    // The 5 by 5 block of water covers the head's cell at (12, 8).
    Rows lake = testmaps::uniform(24, 16, '.');
    for (int y = 6; y <= 10; ++y)
        for (int x = 10; x <= 14; ++x)
            lake[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'W';
    struct Case {
        Rows rows;
        uint32_t seed;
    };
    // Seed 3 repeats the map from SetUp. The others change the heights, or the cells under the
    // standing head, from one case to the next.
    const Case cases[] = {{testmaps::uniform(24, 16, '.'), 3}, {testmaps::uniform(24, 16, '.'), 11},
                          {lake, 11}, {testmaps::uniform(24, 16, '.'), 4}};
    for (const Case& c : cases) {
        testunits::makeTerrain(terrain, setup, c.rows, c.seed);
        for (int i = 0; i < 3; ++i) {
            // The water is animated before each tick, so a stale height kept from the previous
            // tick would fail the check.
            terrain.animateWater(10);
            tick();
            ASSERT_FALSE(head->isMoving());
            const bool water = terrain.cellTypeAt(12.5f, 8.5f) == cTerrain::kWater;
            // On water the unit sits 0.5 below the surface height.
            const float sink = water ? 0.5f : 0.0f;
            EXPECT_EQ(head->getZ(), terrain.heightAt(12.5f, 8.5f) - sink) << "seed " << c.seed;
            EXPECT_EQ(head->m_ground, terrain.cellTypeAt(12.5f, 8.5f));
        }
    }
}

TEST_F(Enemies, IdleTimerCountsDownWhileStanding)
{
    // A timer of 25 minus a 10 ms tick leaves 15, with no random draw. The 20 ms tick that follows
    // crosses zero.
    head->m_idleTimer = 25;
    tick(10);
    EXPECT_EQ(head->m_idleTimer, 15);
    // When the timer runs out, the update's first draw decides a step with a chance of 1 in 8 (its
    // low three bits all zero). The timer is then redrawn in the range 1000 to 1999.
    gameSrand(61);
    const bool step = (gameRand() & 7) == 0;
    gameSrand(61);
    tick(20);
    EXPECT_GE(head->m_idleTimer, 1000);
    EXPECT_LT(head->m_idleTimer, 2000);
    EXPECT_EQ(head->isMoving(), step);
    // While walking the timer is drawn afresh every tick.
    head->moveTo(20.0f, 8.5f);
    head->m_idleTimer = 5;
    tick(10);
    EXPECT_GE(head->m_idleTimer, 1000);
}

TEST_F(Enemies, ARandomStepIntoTheForestIsUndone)
{
    // Only the centre cell (5, 5) is plain ground, and every neighbouring cell is forest.
    Rows rows = testmaps::uniform(11, 11, 'F');
    rows[5][5] = '.';
    testunits::makeTerrain(terrain, setup, rows, 3);
    head->placeAt(5.5f, 5.5f);
    // A seed whose idle draw is a step that leaves the cell.
    uint32_t seed = 1;
    for (;; ++seed) {
        gameSrand(seed);
        if ((gameRand() & 7) != 0)
            continue;
        const float u = randomRange(-5.0f, 5.0f);
        const float v = randomRange(-5.0f, 5.0f);
        // An offset beyond 1 on either axis, taken from the cell centre at 5.5, puts the
        // destination outside cell 5.
        if (std::fabs(u) > 1.0f || std::fabs(v) > 1.0f)
            break;
    }
    // A timer of 1 runs out on the next tick, so the replayed step is taken.
    head->m_idleTimer = 1;
    gameSrand(seed);
    tick(10);
    ASSERT_TRUE(head->isMoving());
    // The idle timer is pushed far out again, so no second step starts during the long tick.
    head->m_idleTimer = 1 << 30;
    // One 1000 ms tick is long enough for the step to be tried and undone. The unit ends at its
    // start with its destination reset and no longer moving.
    tick(1000);
    EXPECT_EQ(head->getX(), 5.5f);
    EXPECT_EQ(head->getY(), 5.5f);
    EXPECT_EQ(head->m_destX, 5.5f);
    EXPECT_EQ(head->m_destY, 5.5f);
    EXPECT_FALSE(head->isMoving());
}

TEST_F(Enemies, ADeadHeadIsSkippedButTheRestUpdateAndDraw)
{
    ASSERT_TRUE(testgl::available());
    head->addEnemy(4.5f, 3.5f);
    cEnemy* other = head->getNext();
    quiet(other);
    other->m_idleTimer = 500;
    // 100 damage kills the head. Its idle timer of 500 then shows whether it was updated.
    head->takeDamage(100.0f);
    head->m_idleTimer = 500;
    tick(10);
    // The dead head's clock still advances by dt, but its idle timer does not count down and it
    // takes no cell in the grid.
    EXPECT_EQ(head->m_clock, 10) << "the dead keep their clock";
    EXPECT_EQ(head->m_idleTimer, 500);
    EXPECT_EQ(grid.getCell(12, 8), 0);
    EXPECT_EQ(other->m_idleTimer, 490);
    // The living enemy at (4.5, 3.5) registers its id in grid cell (4, 3).
    EXPECT_EQ(grid.getCell(4, 3), other->getId());

    cCamera camera;
    camera.m_z = -5.0f;
    setup.m_camera = &camera;
    setup.m_autoLod = true;
    setup.m_miniMap = true;
    // Both enemies start at level of detail 3. Drawing one sets it to 0, so a value left at 3
    // shows the enemy was not drawn.
    head->m_lod = 3;
    other->m_lod = 3;
    testgl::resetState();
    head->draw(nullptr);
    EXPECT_EQ(head->getLod(), 3) << "not drawn";
    EXPECT_EQ(other->getLod(), 0) << "drawn";
    const cImage& map = setup.m_workImage;
    // The minimap work image has one pixel per cell, indexed as row times width plus column. The
    // living enemy's cell is marked red, and the dead head's cell (12, 8) is not.
    const cPixel& mark = map.getData()[3 * map.getWidth() + 4];
    EXPECT_EQ(mark.r, 255);
    EXPECT_EQ(mark.g, 0);
    EXPECT_EQ(mark.b, 0);
    const cPixel& none = map.getData()[8 * map.getWidth() + 12];
    EXPECT_FALSE(none.r == 255 && none.g == 0 && none.b == 0);
}

TEST_F(Enemies, DrawingIsLimitedToTheRectangle)
{
    ASSERT_TRUE(testgl::available());
    cCamera camera;
    camera.m_z = -5.0f;
    setup.m_camera = &camera;
    setup.m_autoLod = true;
    head->placeAt(10.0f, 10.0f);
    head->addEnemy(10.5f, 3.0f);
    head->addEnemy(0.0f, 0.0f); // right after the head: the chain runs (10, 10), (0, 0), (10.5, 3)
    // The enemy at (10, 10), on the rectangle's far corner, counts as inside. The one at x = 10.5
    // falls outside. A null rectangle draws all three.
    const float rect[4] = {0.0f, 0.0f, 10.0f, 10.0f};
    const struct {
        const float* rect;
        int lods[3];
    } cases[] = {{rect, {0, 0, 3}}, {nullptr, {0, 0, 0}}};
    testgl::resetState();
    for (const auto& c : cases) {
        // Each case starts from level 3 again, so the result of the previous draw cannot leak into
        // this one.
        for (cEnemy* e = head; e; e = e->getNext())
            e->m_lod = 3;
        head->draw(c.rect);
        int i = 0;
        for (cEnemy* e = head; e; e = e->getNext(), ++i)
            EXPECT_EQ(e->getLod(), c.lods[i]) << "enemy " << i << (c.rect ? " in rect" : "");
    }
}

// A chain of 100 000 enemies updates, draws, is searched and is deleted without deep recursion:
// everything but the drawing runs on a 1 MB stack, which one call per enemy would overflow.
TEST_F(Enemies, AHundredThousandEnemies)
{
    constexpr int kCount = 100000;
    // The positions cycle through 20 columns and 13 rows, starting at 1.5, so every enemy stays
    // inside the 24 by 16 map.
    for (int i = 1; i < kCount; ++i)
        head->addEnemy(1.5f + static_cast<float>(i % 20), 1.5f + static_cast<float>(i % 13));
    // The tail is found with a loop, so finding it takes no stack of its own.
    cEnemy* last = head;
    while (last->getNext())
        last = last->getNext();
    testunits::onSmallStack([&] {
        head->setAlert(true, true);
        head->setTarget(10.0f, 8.0f);
        tick(10);
        // A clock above 0 at the tail shows that the single update call reached the end of the
        // chain.
        EXPECT_GT(last->m_clock, 0);
    });
    testgl::resetState();
    head->draw(nullptr);
    testunits::onSmallStack([&] {
        // The search runs forward from the head to the tail. 200 damage kills the tail while the
        // head stays alive.
        EXPECT_TRUE(head->damageById(last->getId(), 200.0f));
        EXPECT_FALSE(last->isAlive());
        EXPECT_TRUE(head->anyAlive());
        // A false alert spread from the head clears every enemy down to the tail.
        head->setAlert(false, true);
        EXPECT_FALSE(last->isAlert());
        head->removeLast();
        EXPECT_EQ(unitchain::length(head), kCount - 1);
        projectiles.freeAll();
        // The head is deleted here, on the small stack, and then nulled, so the delete in TearDown
        // has nothing left to free.
        delete head;
        head = nullptr;
    });
}

}  // namespace
