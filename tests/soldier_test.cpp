// soldier_test.cpp -- the player's squad: names, the chain, fire orders, following (round the
// forest too), the bazooka hand-over, alerting enemies, dying, victory jumps, aiming, minimap
// marks and long chains
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/cCamera.h"
#include "base/cGameSetup.h"
#include "base/mathUtil.h"
#include "platform/gameRandom.h"
#include "routeGeometry.h"
#include "support/glContext.h"
#include "support/unitFixtures.h"
#include "terrain/cTerrain.h"
#include "terrainTestMaps.h"
#include "units/cBullet.h"
#include "units/cEnemy.h"
#include "units/cProjectileManager.h"
#include "units/cSoldier.h"
#include "units/cUnitGrid.h"
#include "units/unitChain.h"

namespace
{

using Rows = std::vector<std::string>;

TEST(SoldierNames, FortyShortDistinctNamesThenTheEndMarker)
{
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        const char* name = g_soldierNames[i];
        ASSERT_NE(name, nullptr) << i;
        const size_t n = std::strlen(name);
        EXPECT_GE(n, 2u) << name;
        EXPECT_LE(n, 6u) << name;
        for (size_t k = 0; k < n; ++k)
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(name[k]))) << name;
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_STREQ(g_soldierNames[40], "_");
    for (int i = 41; i < kSoldierNameSlots; ++i)
        EXPECT_TRUE(!g_soldierNames[i] || g_soldierNames[i][0] == '\0') << i;
}

TEST(SoldierNames, TheFortyFirstSoldierTakesTheFirstNameAgain)
{
    g_nextName = 0;
    std::vector<std::unique_ptr<cSoldier>> squad;
    for (int i = 0; i < 41; ++i)
        squad.push_back(std::make_unique<cSoldier>(i == 0));
    for (int i = 0; i < 40; ++i)
        EXPECT_STREQ(squad[i]->getName(), g_soldierNames[i]);
    EXPECT_STREQ(squad[40]->getName(), g_soldierNames[0]);
    EXPECT_EQ(g_nextName, 1);

    // Names run on from wherever the index stands; a broken index starts again at the first.
    g_nextName = 39;
    cSoldier last(false);
    EXPECT_STREQ(last.getName(), g_soldierNames[39]);
    EXPECT_EQ(g_nextName, 0);
    g_nextName = 40;
    cSoldier marker(false);
    EXPECT_STREQ(marker.getName(), g_soldierNames[0]);
    g_nextName = -3;
    cSoldier negative(false);
    EXPECT_STREQ(negative.getName(), g_soldierNames[0]);
}

TEST(SoldierConstruction, LeaderCarriesTheBazookaAndAHundredOfEach)
{
    gameSrand(21);
    for (int i = 0; i < 9; ++i)
        gameRand(); // the unit's own draws
    const int reload = 100 + gameRand() % 200;
    gameSrand(21);
    cSoldier leader(true);
    EXPECT_TRUE(leader.hasBazooka());
    EXPECT_EQ(leader.m_reloadTime, reload);
    EXPECT_EQ(leader.m_reloadLeft, reload);
    EXPECT_EQ(leader.getRockets(), 100);
    EXPECT_EQ(leader.getGrenades(), 100);
    EXPECT_EQ(leader.getMood(), cSoldier::kMoodFighting);
    EXPECT_EQ(leader.getNext(), nullptr);
    EXPECT_FLOAT_EQ(leader.m_speedPlain, 7.12f);
    EXPECT_FLOAT_EQ(leader.m_speedGround4, 5.12f);
    EXPECT_FLOAT_EQ(leader.m_speedGround3, 2.12f);
    EXPECT_FLOAT_EQ(leader.m_speedWater, 3.12f);
    EXPECT_FLOAT_EQ(leader.m_lifeColor[1], 0.7f);
    cSoldier follower(false);
    EXPECT_FALSE(follower.hasBazooka());
}

// A squad on a small map: 24 x 16 cells of plain ground with a column of forest at x = 12
// (rows 0 .. 5) and a pond at x 2 .. 4, y 12 .. 14.
class Squad : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Rows rows = testmaps::uniform(24, 16, '.');
        for (int y = 0; y <= 5; ++y)
            rows[y][12] = 'F';
        for (int y = 12; y <= 14; ++y)
            for (int x = 2; x <= 4; ++x)
                rows[y][x] = 'W';
        testunits::makeTerrain(terrain, setup, rows, 5);
        grid.resize(24, 16);
        gameSrand(77);
        leader = new cSoldier(true);
        leader->setSetup(&setup);
        leader->placeAt(10.0f, 10.0f);
    }
    void TearDown() override
    {
        delete leader;
        delete enemies;
    }

    // Members 2, 3, ... placed exactly where the test wants them, standing.
    cSoldier* addAt(float x, float y)
    {
        leader->addMember();
        cSoldier* s = leader;
        while (s->getNext())
            s = s->getNext();
        s->placeAt(x, y);
        return s;
    }
    cEnemy* enemyAt(float x, float y)
    {
        if (!enemies) {
            enemies = new cEnemy(nullptr);
            enemies->placeAt(x, y);
            return enemies;
        }
        enemies->addEnemy(x, y);
        return enemies->getNext();
    }
    void tick(int dt = 10)
    {
        grid.clearAll();
        leader->update(dt, &terrain, &projectiles, enemies, &grid);
    }

    cGameSetup setup;
    cTerrain terrain;
    cUnitGrid grid;
    cProjectileManager projectiles;
    cSoldier* leader = nullptr;
    cEnemy* enemies = nullptr;
};

TEST_F(Squad, NewcomerStartsOnTheLastMemberAndWalksBesideItsDestination)
{
    leader->moveTo(14.0f, 10.0f);
    leader->addMember();
    cSoldier* second = leader->getNext();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getX(), 10.0f);
    EXPECT_EQ(second->getY(), 10.0f);
    EXPECT_EQ(second->m_destX, 13.0f);
    EXPECT_EQ(second->m_destY, 10.0f);
    EXPECT_EQ(second->m_homeX, 10.0f);
    EXPECT_EQ(second->m_homeY, 10.0f);
    EXPECT_EQ(second->m_setup, &setup);
    EXPECT_FALSE(second->hasBazooka());
    EXPECT_TRUE(second->isMoving());

    leader->addMember();
    cSoldier* third = second->getNext();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->m_destX, 12.0f);
    EXPECT_EQ(unitchain::length(leader), 3);
}

TEST_F(Squad, RemoveLastNeverRemovesTheLeader)
{
    leader->addMember();
    leader->addMember();
    cSoldier* second = leader->getNext();
    leader->removeLast();
    EXPECT_EQ(unitchain::length(leader), 2);
    EXPECT_EQ(leader->getNext(), second);
    leader->removeLast();
    EXPECT_EQ(unitchain::length(leader), 1);
    leader->removeLast();
    EXPECT_EQ(unitchain::length(leader), 1);
}

// The first shot goes on the first tick, then one every reload time: at 10, 160, ... 910 ms.
TEST_F(Squad, AFireOrderHeldForOneSecondFiresSevenShots)
{
    leader->m_reloadTime = 150;
    leader->m_heading = 30.0f;
    tick(); // standing without an order: the reload is cleared
    EXPECT_EQ(leader->m_reloadLeft, 0);
    leader->fireOn(0.0f, 0.0f);
    tick();
    EXPECT_EQ(unitchain::length(projectiles.getBullets()), 1);
    const cBullet* first = projectiles.getBullets();
    EXPECT_EQ(first->getX(), 10.0f);
    EXPECT_EQ(first->getY(), 10.0f);
    EXPECT_EQ(first->m_heading, 30.0f);
    EXPECT_EQ(first->m_speed, 40.0f);
    EXPECT_EQ(first->getOwner(), cBullet::kOwnerSquad);
    EXPECT_EQ(leader->m_expression, cUnit::kAngry);
    EXPECT_EQ(leader->m_flash, 0);
    std::vector<int> shots = {10};
    for (int t = 20; t <= 1000; t += 10) {
        const int before = unitchain::length(projectiles.getBullets());
        tick();
        if (unitchain::length(projectiles.getBullets()) != before)
            shots.push_back(t);
    }
    EXPECT_EQ(shots, (std::vector<int>{10, 160, 310, 460, 610, 760, 910}));

    leader->fireOff();
    tick();
    EXPECT_EQ(leader->m_reloadLeft, 0);
    EXPECT_EQ(unitchain::length(projectiles.getBullets()), 7);
}

TEST_F(Squad, AFollowerIsKeptBetweenThreeQuartersAndThreeUnits)
{
    const struct {
        float fx, fy;       // follower's position
        float destX, destY; // where it is sent
    } cases[] = {
        {6.0f, 7.0f, 8.8f, 9.1f},    // 5 behind: 1.5 from the leader on the line towards it
        {10.5f, 10.0f, 8.5f, 10.0f}, // too close, on the far side: still 1.5 in -x
        {8.0f, 10.0f, 8.0f, 10.0f},  // 2 away: keeps its own destination
    };
    for (const auto& c : cases) {
        leader->removeLast();
        cSoldier* f = addAt(c.fx, c.fy);
        tick(0);
        EXPECT_NEAR(f->m_destX, c.destX, 1e-4f) << c.fx << "," << c.fy;
        EXPECT_NEAR(f->m_destY, c.destY, 1e-4f) << c.fx << "," << c.fy;
    }
}

TEST_F(Squad, EveryMemberCarriesTheFirstFightersMoving)
{
    cSoldier* second = addAt(8.0f, 10.0f);
    cSoldier* third = addAt(6.0f, 10.0f);
    leader->moveTo(20.0f, 10.0f);
    third->moveTo(6.0f, 3.0f);
    tick();
    EXPECT_TRUE(leader->isMoving());
    EXPECT_TRUE(second->isMoving()) << "standing, but it carries the leader's value";
    EXPECT_EQ(second->getX(), 8.0f);
    EXPECT_TRUE(third->isMoving());

    // A dead leader hands nothing on: the second member's value reaches the third.
    leader->takeDamage(500.0f);
    second->placeAt(8.0f, 10.0f);
    third->moveTo(6.0f, 1.0f);
    tick();
    EXPECT_FALSE(second->isMoving());
    EXPECT_FALSE(third->isMoving());
    EXPECT_LT(third->getY(), 10.0f) << "it did walk";
}

TEST_F(Squad, TheBazookaAndTheCountsPassToTheNextMemberOnce)
{
    cSoldier* second = addAt(8.0f, 10.0f);
    cSoldier* third = addAt(6.0f, 10.0f);
    leader->setRockets(3);
    leader->setGrenades(7);
    second->setRockets(0);
    second->setGrenades(0);
    leader->takeDamage(100.0f);
    tick();
    EXPECT_FALSE(leader->hasBazooka());
    EXPECT_TRUE(second->hasBazooka());
    EXPECT_EQ(second->getRockets(), 3);
    EXPECT_EQ(second->getGrenades(), 7);
    second->setRockets(1);
    tick();
    EXPECT_EQ(second->getRockets(), 1) << "the dead leader has nothing left to give";
    EXPECT_FALSE(third->hasBazooka());

    // A lone carrier that dies just loses it.
    cSoldier lone(true);
    lone.takeDamage(100.0f);
    lone.update(10, &terrain, &projectiles, nullptr, &grid);
    EXPECT_FALSE(lone.hasBazooka());
}

TEST_F(Squad, TheBodySinksForTwoSecondsThenSettlesOnTheGround)
{
    const float ground = terrain.heightAt(10.0f, 10.0f);
    leader->takeDamage(100.0f);
    tick(1000);
    EXPECT_NEAR(leader->getZ(), ground - 1.0f - 0.5f, 1e-5f);
    EXPECT_EQ(leader->m_deathState, cUnit::kDead);
    tick(1000);
    EXPECT_NEAR(leader->getZ(), ground - 2.0f, 1e-5f);
    EXPECT_EQ(leader->m_deathState, cUnit::kDead) << "settles only past 2000 ms";
    tick(1);
    EXPECT_EQ(leader->m_deathState, cUnit::kSettled);
    tick(10);
    EXPECT_FLOAT_EQ(leader->getZ(), ground);
    EXPECT_EQ(grid.getCell(10, 10), 0) << "the dead are not in the grid";
}

TEST_F(Squad, WalkingWritesTheGridAndStandsOnTheGround)
{
    leader->placeAt(5.5f, 7.25f);
    tick();
    EXPECT_EQ(grid.getCell(5, 7), leader->getId());
    EXPECT_FLOAT_EQ(leader->getZ(), terrain.heightAt(5.5f, 7.25f));
    leader->placeAt(3.5f, 13.5f); // in the pond
    tick();
    EXPECT_EQ(leader->m_ground, cUnit::kGroundWater);
    EXPECT_FLOAT_EQ(leader->getZ(), terrain.heightAt(3.5f, 13.5f) - 0.5f);
}

TEST_F(Squad, AStepIntoTheForestIsTakenBack)
{
    leader->placeAt(11.5f, 3.5f);
    leader->moveTo(14.5f, 3.5f);
    tick(100); // 0.712 units east: into the forest column
    EXPECT_EQ(leader->getX(), 11.5f);
    EXPECT_EQ(leader->getY(), 3.5f);
    EXPECT_EQ(leader->m_destX, 11.5f);
    EXPECT_FALSE(leader->isMoving());
    leader->moveTo(-3.0f, 3.5f); // off the map's edge
    leader->placeAt(0.5f, 3.5f);
    leader->moveTo(-3.0f, 3.5f);
    tick(100);
    EXPECT_EQ(leader->getX(), 0.5f);
}

TEST_F(Squad, TheCarrierAlertsEnemiesWithinTwentyAndCalmsTheRest)
{
    cEnemy* near = enemyAt(29.9f, 10.0f);  // 19.9 away
    cEnemy* edge = enemyAt(10.0f, 30.0f);  // 20.0
    cEnemy* far = enemyAt(10.0f, -10.01f); // 20.01
    cEnemy* dead = enemyAt(12.0f, 10.0f);
    far->setAlert(true, false);
    dead->takeDamage(100.0f);
    tick();
    EXPECT_TRUE(near->isAlert());
    EXPECT_TRUE(edge->isAlert());
    EXPECT_FALSE(far->isAlert());
    EXPECT_FALSE(dead->isAlert()) << "the dead are not visited";
    EXPECT_EQ(near->m_targetX, 10.0f);
    EXPECT_EQ(near->m_targetY, 10.0f);
    // Only the carrier alerts.
    leader->setBazooka(false);
    far->placeAt(10.0f, 11.0f);
    tick();
    EXPECT_FALSE(far->isAlert());
}

// Two carriers: the head alerts last, so its verdict and its position stand.
TEST_F(Squad, WithTwoCarriersTheHeadAlertsLast)
{
    cSoldier* second = addAt(4.0f, 2.0f);
    second->giveBazooka();
    cEnemy* both = enemyAt(8.0f, 4.0f);          // within 20 of both
    cEnemy* second_only = enemyAt(-14.0f, 2.0f); // 18 from the second, 25 from the leader
    tick(0);
    EXPECT_TRUE(both->isAlert());
    EXPECT_EQ(both->m_targetX, 10.0f);
    EXPECT_EQ(both->m_targetY, 10.0f);
    EXPECT_FALSE(second_only->isAlert());
}

// The level hands the carriers' alerts to the enemies' own tick instead of a walk along the
// enemies of its own: each enemy must end its tick as it would after the squad's separate pass,
// with two carriers (the head's verdict last), a dead enemy, enemies just inside and outside 20
// units, and, after a lost level, every enemy calmed.
TEST_F(Squad, EnemiesTakeTheCarriersAlertsInTheirTickAsTheSquadsOwnPassWouldGive)
{
    cSoldier* second = addAt(4.0f, 2.0f);
    second->giveBazooka();
    addAt(7.0f, 13.0f);  // no bazooka: alerts nobody
    const float spots[][2] = {{8.0f, 4.0f},   {-14.0f, 2.0f}, {23.9f, 10.0f}, {10.0f, -10.01f},
                              {10.0f, 30.0f}, {20.0f, 15.0f}, {2.0f, 15.5f},  {16.0f, 1.0f}};
    // Two enemy chains as alike as the random generator can make them.
    auto chain = [&] {
        gameSrand(91);
        cEnemy* head = nullptr;
        for (const auto& p : spots) {
            if (!head) {
                head = new cEnemy(nullptr);
                head->placeAt(p[0], p[1]);
            } else {
                head->addEnemy(p[0], p[1]);
            }
        }
        head->setSetup(&setup);
        head->getNext()->getNext()->setAlert(true, false);  // alerted before, far from both now
        head->getNext()->getNext()->setTarget(1.0f, 1.0f);
        for (cEnemy* e = head; e; e = e->getNext())
            e->setSetup(&setup);
        head->getNext()->takeDamage(500.0f);
        return std::unique_ptr<cEnemy>(head);
    };
    for (bool calm : {false, true}) {
        std::unique_ptr<cEnemy> separate = chain();
        std::unique_ptr<cEnemy> fused = chain();
        grid.clearAll();
        leader->update(10, &terrain, &projectiles, separate.get(), &grid);
        std::vector<cAlertSource> sources;
        leader->collectAlerts(sources);
        ASSERT_EQ(sources.size(), 2u);
        EXPECT_EQ(sources[0].x, second->getX()) << "the member behind alerts first";
        EXPECT_EQ(sources[1].x, leader->getX()) << "the head alerts last";
        if (calm)
            separate->setAlert(false, true);
        gameSrand(5);
        separate->update(10, &terrain, &projectiles, &grid);
        gameSrand(5);
        fused->update(10, &terrain, &projectiles, &grid, sources.data(),
                      static_cast<int>(sources.size()), calm);
        int alerted = 0;
        for (cEnemy *a = separate.get(), *b = fused.get(); a && b; a = a->getNext(), b = b->getNext()) {
            EXPECT_EQ(a->isAlert(), b->isAlert()) << a->getX() << "," << a->getY() << " calm " << calm;
            EXPECT_EQ(a->m_targetX, b->m_targetX) << a->getX() << "," << a->getY();
            EXPECT_EQ(a->m_targetY, b->m_targetY) << a->getX() << "," << a->getY();
            EXPECT_EQ(a->m_tactic, b->m_tactic);
            EXPECT_EQ(a->getX(), b->getX());
            EXPECT_EQ(a->getY(), b->getY());
            alerted += a->isAlert() ? 1 : 0;
        }
        EXPECT_EQ(alerted > 0, !calm);
    }
}

TEST_F(Squad, VictoryJumpsExceptInWater)
{
    cSoldier* second = addAt(8.0f, 10.0f);
    cSoldier* swimmer = addAt(3.5f, 13.5f);
    tick();
    const float swimZ = swimmer->getZ();
    gameSrand(400);
    std::vector<bool> laughs;
    std::vector<float> jumps;
    for (int i = 0; i < 3; ++i) {
        laughs.push_back(gameRand() & 1);
        jumps.push_back(randomRange(5.0f, 7.0f));
    }
    gameSrand(400);
    leader->celebrate();
    int i = 0;
    for (cSoldier* s = leader; s; s = s->getNext(), ++i) {
        EXPECT_EQ(s->getMood(), cSoldier::kMoodCelebrating);
        EXPECT_EQ(s->m_jumpSpeed, jumps[i]);
        EXPECT_EQ(s->m_clock, 0);
        EXPECT_EQ(s->m_expression, laughs[i] ? cUnit::kLaugh : cUnit::kSmile) << i;
        if (laughs[i]) {
            EXPECT_EQ(s->m_exprLength, 150);
        }
    }

    const float g = terrain.heightAt(8.0f, 10.0f);
    const float v = second->m_jumpSpeed;
    grid.clearAll();
    tick(100);
    EXPECT_NEAR(second->getZ(), v * 0.1f + g - 9.81f * 0.01f / 2.0f, 1e-5f);
    EXPECT_EQ(grid.getCell(8, 10), 0) << "celebrating members leave the grid alone";
    EXPECT_EQ(swimmer->getZ(), swimZ);
    // Back below the ground: a new jump starts from it.
    tick(2000);
    EXPECT_LT(second->getZ(), g);
    tick(10);
    EXPECT_EQ(second->getZ(), g);
    EXPECT_EQ(second->m_clock, 0);
    EXPECT_NE(second->m_jumpSpeed, v);
    EXPECT_GE(second->m_jumpSpeed, 5.0f);
    EXPECT_LE(second->m_jumpSpeed, 7.0f);
    EXPECT_EQ(swimmer->getZ(), swimZ);
}

// Every jump restarts the soldier's clock, yet a laugh runs its 150 steps of 80 ms.
TEST_F(Squad, AVictoryLaughLastsTwelveSeconds)
{
    tick();
    uint32_t seed = 1;
    while (true) {
        gameSrand(seed);
        if (gameRand() & 1)
            break;
        ++seed;
    }
    leader->m_exprRandomAt = -1;  // no random face due in between
    gameSrand(seed);
    leader->celebrate();
    ASSERT_EQ(leader->m_expression, cUnit::kLaugh);
    int endedAt = -1;
    int jumps = 0;
    for (int t = 10; t <= 13000 && endedAt < 0; t += 10) {
        const int clock = leader->m_clock;
        tick();
        jumps += leader->m_clock < clock ? 1 : 0;
        if (leader->m_expression != cUnit::kLaugh)
            endedAt = t;
    }
    EXPECT_GT(jumps, 3);
    EXPECT_GE(endedAt, 11900);
    EXPECT_LE(endedAt, 12000);
}

TEST_F(Squad, AimingWhileWalkingOrStanding)
{
    cSoldier* second = addAt(7.0f, 10.0f);
    // Standing: everybody looks at the pointer.
    leader->aim(10.0f, 20.0f);
    EXPECT_FLOAT_EQ(leader->m_heading, 90.0f);
    EXPECT_NEAR(second->m_heading, std::atan2(10.0f, 3.0f) * 180.0f / 3.14159265f, 1e-4f);
    // Walking: the leader looks where it goes, the follower at the leader.
    leader->moveTo(10.0f, 0.0f);
    second->m_moving = true;
    leader->aim(10.0f, 20.0f);
    EXPECT_FLOAT_EQ(leader->m_heading, -90.0f);
    EXPECT_FLOAT_EQ(second->m_heading, 0.0f);
    // Firing: the pointer again, walking or not.
    leader->fireOn(0.0f, 0.0f);
    leader->aim(10.0f, 20.0f);
    EXPECT_FLOAT_EQ(leader->m_heading, 90.0f);
    EXPECT_TRUE(second->m_firing);
}

TEST_F(Squad, DamageStocksAndAppending)
{
    cSoldier* second = addAt(8.0f, 10.0f);
    EXPECT_TRUE(leader->damageById(second->getId(), 30.0f));
    EXPECT_EQ(second->getHealth(), 70.0f);
    EXPECT_FALSE(leader->damageById(-1, 30.0f));
    EXPECT_FALSE(second->damageById(leader->getId(), 30.0f)) << "searches from this member on";

    leader->setRockets(1);
    EXPECT_TRUE(leader->useRocket());
    EXPECT_FALSE(leader->useRocket());
    EXPECT_EQ(leader->getRockets(), 0);
    leader->setGrenades(0);
    EXPECT_FALSE(leader->useGrenade());

    cSoldier* fallen = new cSoldier(false);
    fallen->setNext(new cSoldier(false));
    leader->append(fallen);
    EXPECT_EQ(unitchain::length(leader), 4);
    leader->append(second); // already in the chain: no loop
    leader->append(nullptr);
    EXPECT_EQ(unitchain::length(leader), 4);
}

TEST_F(Squad, DrawingMarksTheAliveOnTheMinimap)
{
    ASSERT_TRUE(testgl::available());
    cCamera camera;
    camera.m_z = -5.0f;
    setup.m_camera = &camera;
    setup.m_miniMap = true;
    setup.m_autoLod = true;
    cImage& map = setup.m_workImage;
    ASSERT_EQ(map.getWidth(), 24);
    leader->placeAt(5.5f, 7.2f);
    cSoldier* dead = addAt(20.5f, 3.5f);
    cSoldier* corner = addAt(0.3f, 0.3f);
    dead->takeDamage(100.0f);
    for (cSoldier* s = leader; s; s = s->getNext())
        s->m_lod = 3;
    testgl::resetState();
    leader->draw();
    auto marked = [&](int x, int y) {
        const cPixel& p = map.getData()[y * map.getWidth() + x];
        return p.r == 0 && p.g == 255 && p.b == 30 && p.a == 255;
    };
    const int cross[5][2] = {{5, 7}, {4, 7}, {6, 7}, {5, 6}, {5, 8}};
    for (const auto& c : cross)
        EXPECT_TRUE(marked(c[0], c[1])) << c[0] << "," << c[1];
    EXPECT_FALSE(marked(4, 6));
    EXPECT_FALSE(marked(20, 3)) << "the dead leave no mark";
    EXPECT_TRUE(marked(0, 0));
    EXPECT_TRUE(marked(1, 0));
    EXPECT_TRUE(marked(0, 1));
    // Every body was drawn, the dead one too (it took its detail from the camera).
    for (cSoldier* s = leader; s; s = s->getNext())
        EXPECT_EQ(s->getLod(), 0);
    (void)corner;
}

// A squad of 100 000 updates, aims, fires, draws and is deleted without deep recursion: everything
// but the drawing runs on a 1 MB stack, which one call per member would overflow.
TEST_F(Squad, AHundredThousandMembers)
{
    constexpr int kCount = 100000;
    cSoldier* last = leader;
    for (int i = 1; i < kCount; ++i) {
        cSoldier* s = new cSoldier(false);
        s->placeAt(10.0f + (i % 7) * 0.5f, 10.0f);
        last->setNext(s);
        last = s;
    }
    enemyAt(15.0f, 10.0f);
    leader->moveTo(14.0f, 10.0f);
    leader->fireOn(0.0f, 0.0f);
    testunits::onSmallStack([&] {
        tick();
        EXPECT_TRUE(last->isMoving());
        EXPECT_TRUE(enemies->isAlert());
        leader->aim(0.0f, 0.0f);
        EXPECT_TRUE(leader->damageById(last->getId(), 1.0f));
        EXPECT_EQ(last->getHealth(), 99.0f);
    });
    testgl::resetState();
    leader->draw();
    testunits::onSmallStack([&] {
        leader->fireOff();
        leader->celebrate();
        tick();
        leader->removeLast();
        EXPECT_EQ(unitchain::length(leader), kCount - 1);
        projectiles.freeAll();
        delete leader;
        leader = nullptr;
    });
}

// The leader walks up close beside the forest column (x 12 .. 13, y 0 .. 6), across just above
// its top and down its far side: the two followers lose sight of the member ahead behind the
// column, the second even while close to it.
TEST_F(Squad, FollowersRoundTheForestToTheMemberAhead)
{
    leader->placeAt(11.9f, 1.5f);
    addAt(11.5f, 0.2f);
    addAt(10.5f, 0.2f);
    const std::vector<cSoldier*> squad = {leader, leader->getNext(), leader->getNext()->getNext()};
    const float legs[][2] = {{11.9f, 6.1f}, {13.1f, 6.1f}, {13.1f, 0.5f}};
    int leg = 0;
    leader->moveTo(legs[0][0], legs[0][1]);
    for (int t = 0; t < 2000; ++t) {
        if (!leader->isMoving() && leg < 2) {
            ++leg;
            leader->moveTo(legs[leg][0], legs[leg][1]);
        }
        float was[3][2];
        for (int i = 0; i < 3; ++i) {
            was[i][0] = squad[i]->getX();
            was[i][1] = squad[i]->getY();
        }
        tick(16);
        for (int i = 1; i < 3; ++i) {
            ASSERT_EQ(routegeo::blockedOn(terrain, was[i][0], was[i][1], squad[i]->getX(),
                                          squad[i]->getY()),
                      "")
                << "member " << i << " tick " << t;
        }
    }
    EXPECT_EQ(leader->getX(), 13.1f);
    EXPECT_EQ(leader->getY(), 0.5f);
    for (int i = 1; i < 3; ++i) {
        EXPECT_GT(squad[i]->getX(), 13.0f) << "member " << i << " stayed behind the column";
        EXPECT_LE(distance2D(squad[i]->getX(), squad[i]->getY(), squad[i - 1]->getX(),
                             squad[i - 1]->getY()),
                  3.0f);
        EXPECT_EQ(routegeo::blockedOn(terrain, squad[i]->getX(), squad[i]->getY(),
                                      squad[i - 1]->getX(), squad[i - 1]->getY()),
                  "")
            << "member " << i << " out of sight";
    }
}

TEST_F(Squad, AFollowerCloseByButBehindTheForestWalksRound)
{
    // Two units apart, the forest column (x 12 .. 13, y 0 .. 6) between them.
    leader->placeAt(13.5f, 3.0f);
    cSoldier* f = addAt(11.5f, 3.0f);
    for (int t = 0; t < 600; ++t)
        tick(16);
    EXPECT_GT(f->getX(), 13.0f) << "it never went round the column";
    EXPECT_EQ(routegeo::blockedOn(terrain, f->getX(), f->getY(), leader->getX(), leader->getY()),
              "");
    EXPECT_LE(distance2D(f->getX(), f->getY(), leader->getX(), leader->getY()), 3.0f);
}

TEST_F(Squad, AFollowerTooCloseIsNotSentIntoTheForest)
{
    // Right of the column (x 12 .. 13): 1.5 in -x of the leader lies in the forest.
    leader->placeAt(13.6f, 3.0f);
    cSoldier* f = addAt(14.0f, 3.2f);
    f->moveTo(14.0f, 3.2f);
    tick(0);
    EXPECT_EQ(f->m_destX, 14.0f);
    EXPECT_EQ(f->m_destY, 3.2f);
    // Clear of it, the follower is sent there as always.
    leader->placeAt(16.6f, 3.0f);
    f->placeAt(17.0f, 3.2f);
    tick(0);
    EXPECT_FLOAT_EQ(f->m_destX, 15.1f);
    EXPECT_FLOAT_EQ(f->m_destY, 3.0f);
}

}  // namespace
