// projectile_test.cpp -- bullets, grenades and rockets in flight, the manager's update and
// removal, the hit-and-blast pass, the unit grid, drawing and long chains
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/cGameSetup.h"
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
#include "units/cSoldier.h"
#include "units/cUnitGrid.h"
#include "units/unitChain.h"

namespace
{

TEST(BulletFlight, FliesEighteenUnitsThenStopsWhereItWas)
{
    const struct {
        int dt;
        float x;
        bool alive;
    } steps[] = {{200, 8.0f, true},
                 {200, 16.0f, true},
                 {50, 18.0f, true},
                 {10, 18.0f, false},
                 {100, 18.0f, false}};
    cBullet b(0.0f, 0.0f, 0.0f, 40.0f, cBullet::kOwnerSquad, nullptr);
    for (const auto& s : steps) {
        b.fly(s.dt);
        EXPECT_FLOAT_EQ(b.getX(), s.x) << b.m_elapsed;
        EXPECT_EQ(b.getY(), 0.0f);
        EXPECT_EQ(b.isAlive(), s.alive) << b.m_elapsed;
    }
    cBullet up(2.0f, 3.0f, 90.0f, 40.0f, cBullet::kOwnerEnemy, nullptr);
    up.fly(100);
    EXPECT_NEAR(up.getX(), 2.0f, 1e-5f);
    EXPECT_NEAR(up.getY(), 7.0f, 1e-5f);
    EXPECT_EQ(up.getOwner(), cBullet::kOwnerEnemy);
}

TEST(BulletFlight, TheManagerRemovesABulletOnTheTickItStops)
{
    cProjectileManager p;
    p.addBullet(0.0f, 0.0f, 0.0f, 40.0f, cBullet::kOwnerSquad);
    for (int t = 10; t <= 450; t += 10)
        p.updateAll(10);
    ASSERT_NE(p.getBullets(), nullptr);
    EXPECT_FLOAT_EQ(p.getBullets()->getX(), 18.0f);
    p.updateAll(10);
    EXPECT_EQ(p.getBullets(), nullptr);
}

TEST(GrenadeFlight, ATenUnitThrowLandsOnTheTargetAfterAbout1point43Seconds)
{
    cGrenade g(1.0f, 2.0f, 7.0f, 10.0f, nullptr, nullptr); // 10 units away
    EXPECT_NEAR(g.m_launchSpeed, std::sqrt(98.1f), 1e-4f);
    EXPECT_NEAR(g.m_heading, std::atan2(8.0f, 6.0f) * 180.0f / 3.14159265f, 1e-4f);
    EXPECT_EQ(g.getZ(), 0.5f);
    int t = 0;
    float highest = 0.0f;
    while (g.getState() == cGrenade::kFlying && t < 5000) {
        g.fly(10);
        t += 10;
        highest = std::max(highest, g.getZ());
    }
    EXPECT_EQ(t, 1430);
    EXPECT_EQ(g.getState(), cGrenade::kBurst);
    EXPECT_EQ(g.getX(), 7.0f);
    EXPECT_EQ(g.getY(), 10.0f);
    EXPECT_NEAR(g.getZ(), 0.5f, 0.05f);
    EXPECT_NEAR(highest, 0.5f + 2.5f, 0.05f) << "a 45-degree throw rises a quarter of its range";
}

TEST(GrenadeFlight, AThrowBeyondTwentyLandsTwentyAwayOnTheSameLine)
{
    cGrenade g(0.0f, 0.0f, 18.0f, 24.0f, nullptr, nullptr); // 30 units away
    EXPECT_FLOAT_EQ(g.m_range, 20.0f);
    EXPECT_FLOAT_EQ(g.m_targetX, 12.0f);
    EXPECT_FLOAT_EQ(g.m_targetY, 16.0f);
    int guard = 0;
    while (g.getState() == cGrenade::kFlying && ++guard < 1000)
        g.fly(10);
    EXPECT_FLOAT_EQ(g.getX(), 12.0f);
    EXPECT_FLOAT_EQ(g.getY(), 16.0f);
}

TEST(GrenadeFlight, AGrenadeDroppedAtTheFeetBurstsAtOnce)
{
    cGrenade g(4.0f, 4.0f, 4.0f, 4.0f, nullptr, nullptr);
    g.fly(10);
    EXPECT_EQ(g.getState(), cGrenade::kBurst);
    EXPECT_EQ(g.getX(), 4.0f);
    EXPECT_EQ(g.getY(), 4.0f);
}

TEST(RocketFlight, BurstsAtItsRangeOnTheFirstTickPastIt)
{
    const struct {
        float targetX;
        int flying; // ms still in flight
        float burstX;
    } cases[] = {{50.0f, 2000, 40.0f}, {5.0f, 250, 5.0f}, {40.0f, 2000, 40.0f}};
    for (const auto& c : cases) {
        cRocket r(0.0f, 1.0f, c.targetX, 1.0f, nullptr, nullptr);
        EXPECT_EQ(r.m_targetX, c.targetX) << "the target itself is not moved";
        for (int t = 10; t <= c.flying; t += 10)
            r.fly(10);
        EXPECT_EQ(r.getState(), cRocket::kFlying) << c.targetX;
        EXPECT_FLOAT_EQ(r.getX(), c.burstX);
        r.fly(10);
        EXPECT_EQ(r.getState(), cRocket::kBurst) << c.targetX;
        EXPECT_FLOAT_EQ(r.getX(), c.burstX);
        EXPECT_FLOAT_EQ(r.getY(), 1.0f);
    }
}

// Burst, blast for 100 ms, finished: the manager removes a rocket or a grenade on the tick its
// blast ends.
template <typename T>
void expectBlastOfOneHundredMs(cProjectileManager& p, T* (cProjectileManager::*head)() const)
{
    cTerrain terrain;
    cUnitGrid grid;
    int guard = 0;
    while ((p.*head)()->getState() == T::kFlying && ++guard < 100)
        p.updateAll(10);
    ASSERT_EQ((p.*head)()->getState(), T::kBurst);
    p.updateAll(10);
    EXPECT_EQ((p.*head)()->getState(), T::kBurst) << "waits for the blast pass";
    p.applyHits(terrain, grid, nullptr, nullptr, false);
    EXPECT_EQ((p.*head)()->getState(), T::kBlast);
    for (int i = 0; i < 10; ++i)
        p.updateAll(10);
    ASSERT_NE((p.*head)(), nullptr);
    EXPECT_EQ((p.*head)()->m_blastTime, 100);
    p.updateAll(10);
    EXPECT_EQ((p.*head)(), nullptr);
}

TEST(Blast, ShowsForOneHundredMillisecondsThenTheProjectileIsGone)
{
    cProjectileManager p;
    p.addRocket(0.0f, 0.0f, 1.0f, 0.0f, 15.0f);
    expectBlastOfOneHundredMs(p, &cProjectileManager::getRockets);
    p.addGrenade(0.0f, 0.0f, 1.0f, 0.0f, 15.0f);
    expectBlastOfOneHundredMs(p, &cProjectileManager::getGrenades);
}

TEST(ProjectileManager, EveryFinishedProjectileGoesInTheSameCallAndTheRestKeepTheirOrder)
{
    cProjectileManager p;
    for (int i = 0; i < 6; ++i)
        p.addBullet(static_cast<float>(i), 0.0f, 0.0f, 40.0f, cBullet::kOwnerSquad);
    // The chain runs from the newest (x 5) to the oldest (x 0); stop the head, a middle one and
    // the end.
    int i = 0;
    for (cBullet* b = p.getBullets(); b; b = b->getNext(), ++i) {
        if (i == 0 || i == 2 || i == 5)
            b->stop();
    }
    p.updateAll(0);
    std::vector<float> left;
    for (cBullet* b = p.getBullets(); b; b = b->getNext())
        left.push_back(b->m_startX);
    EXPECT_EQ(left, (std::vector<float>{4.0f, 2.0f, 1.0f}));

    for (int k = 0; k < 3; ++k)
        p.addGrenade(0.0f, 0.0f, 5.0f, 0.0f, 15.0f);
    p.getGrenades()->getNext()->setState(cGrenade::kFinished);
    p.getGrenades()->setState(cGrenade::kBlast);
    p.getGrenades()->m_blastTime = 95;
    p.updateAll(10);
    EXPECT_EQ(unitchain::length(p.getGrenades()), 1) << "finished before and during the call";
    p.freeAll();
    EXPECT_EQ(p.getBullets(), nullptr);
    EXPECT_EQ(p.getGrenades(), nullptr);
    EXPECT_EQ(p.getRockets(), nullptr);
}

// A clear empties every cell written since the last one, whether it remembers each write (few
// units) or clears the whole grid (more writes than it keeps): counts around the limit, a cell
// written twice and one reset to 0 and written again, on a grid of 9 x 7 cells.
TEST(UnitGrid, ClearEmptiesEveryCellWrittenHoweverMany)
{
    cUnitGrid g;
    ASSERT_TRUE(g.resize(9, 7));
    const int kept = 9 * 7 / static_cast<int>(cUnitGrid::kListedShare) + 1;
    for (int writes : {0, 1, kept - 1, kept, kept + 1, 9 * 7, 3 * 9 * 7}) {
        for (int i = 0; i < writes; ++i) {
            const int cell = (i * 5) % (9 * 7);  // every cell in turn, some more than once
            g.setCell(cell % 9, cell / 9, 100 + i);
            if (i == 2) {
                g.setCell(cell % 9, cell / 9, 0);
                g.setCell(cell % 9, cell / 9, 7);
            }
        }
        g.clearAll();
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(g.getCell(x, y), 0) << writes << " writes, cell " << x << "," << y;
        // The next round starts from a clean list too.
        g.setCell(8, 6, 3);
        g.clearAll();
        ASSERT_EQ(g.getCell(8, 6), 0) << writes;
    }
}

// The unit grid: sizes, bounds and the truncation units write with.
TEST(UnitGrid, SizesBoundsAndCells)
{
    cUnitGrid g;
    EXPECT_EQ(g.getWidth(), 1);
    EXPECT_EQ(g.getHeight(), 1);
    EXPECT_EQ(g.getCell(0, 0), 0);
    EXPECT_TRUE(g.resize(5, 3));
    g.setCell(4, 2, 17);
    g.setCell(0, 0, 3);
    EXPECT_EQ(g.getCell(4, 2), 17);
    EXPECT_EQ(g.getCell(0, 0), 3);
    const int outside[][2] = {{-1, 0}, {5, 0}, {0, -1}, {0, 3}, {5, 3}};
    for (const auto& o : outside) {
        g.setCell(o[0], o[1], 9);
        EXPECT_EQ(g.getCell(o[0], o[1]), -1) << o[0] << "," << o[1];
    }
    EXPECT_TRUE(g.resize(0, 4));
    EXPECT_EQ(g.getWidth(), 5);
    EXPECT_EQ(g.getHeight(), 4);
    EXPECT_EQ(g.getCell(4, 2), 0) << "resizing clears";
    EXPECT_TRUE(g.resize(-3, -3));
    EXPECT_EQ(g.getWidth(), 5);
    EXPECT_EQ(g.getHeight(), 4);
    g.setCell(1, 1, 5);
    g.clearAll();
    EXPECT_EQ(g.getCell(1, 1), 0);
    EXPECT_FALSE(g.resize(cUnitGrid::kMaxSide + 1, 2));
    EXPECT_EQ(g.getWidth(), 1);
    EXPECT_EQ(g.getHeight(), 1);
    EXPECT_EQ(g.getCell(0, 0), 0);

    const struct {
        float v;
        int cell;
    } cells[] = {{2.9f, 2},
                 {0.0f, 0},
                 {-0.5f, 0},
                 {-1.5f, -1},
                 {3.0e9f, -1},
                 {-3.0e9f, -1},
                 {std::numeric_limits<float>::quiet_NaN(), -1}};
    for (const auto& c : cells)
        EXPECT_EQ(cUnitGrid::toCell(c.v), c.cell) << c.v;
}

// The hit-and-blast pass on 20 x 10 cells of plain ground with forest in column 15, rows 0 .. 4.
class Hits : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::vector<std::string> rows = testmaps::uniform(20, 10, '.');
        for (int y = 0; y <= 4; ++y)
            rows[y][15] = 'F';
        testunits::makeTerrain(terrain, setup, rows, 11);
        grid.resize(20, 10);
        squad = new cSoldier(true);
        squad->placeAt(5.5f, 5.5f);
        enemies = new cEnemy(nullptr);
        enemies->placeAt(8.5f, 5.5f);
    }
    void TearDown() override
    {
        delete squad;
        delete enemies;
    }
    void writeGrid()
    {
        grid.clearAll();
        for (cSoldier* s = squad; s; s = s->getNext())
            grid.setCell(cUnitGrid::toCell(s->getX()), cUnitGrid::toCell(s->getY()), s->getId());
        for (cEnemy* e = enemies; e; e = e->getNext())
            grid.setCell(cUnitGrid::toCell(e->getX()), cUnitGrid::toCell(e->getY()), e->getId());
    }
    cBullet* shootAt(float x, float y, int owner)
    {
        projectiles.addBullet(x, y, 0.0f, 40.0f, owner);
        return projectiles.getBullets();
    }
    void hits(bool god = false) { projectiles.applyHits(terrain, grid, squad, enemies, god); }

    cGameSetup setup;
    cTerrain terrain;
    cUnitGrid grid;
    cProjectileManager projectiles;
    cSoldier* squad = nullptr;
    cEnemy* enemies = nullptr;
};

TEST_F(Hits, BulletsHitTheOtherSideThroughTheGrid)
{
    writeGrid();
    const struct {
        float x, y;
        int owner;
        bool god;
        float squadHealth, enemyHealth;
        bool stops;
    } cases[] = {
        {5.2f, 5.9f, cBullet::kOwnerEnemy, false, 90.0f, 100.0f, true},    // hits the squad
        {5.2f, 5.9f, cBullet::kOwnerEnemy, true, 100.0f, 100.0f, false},   // god mode
        {5.2f, 5.9f, cBullet::kOwnerSquad, false, 100.0f, 100.0f, false},  // own side
        {8.9f, 5.1f, cBullet::kOwnerSquad, false, 100.0f, 75.0f, true},    // hits the enemy
        {8.9f, 5.1f, cBullet::kOwnerSquad, true, 100.0f, 75.0f, true},     // god spares no enemy
        {8.9f, 5.1f, cBullet::kOwnerEnemy, false, 100.0f, 100.0f, false},  // own side
        {3.5f, 5.5f, cBullet::kOwnerEnemy, false, 100.0f, 100.0f, false},  // nobody there
        {-3.0f, 5.5f, cBullet::kOwnerEnemy, false, 100.0f, 100.0f, false}, // off the grid
        {15.5f, 2.5f, cBullet::kOwnerSquad, false, 100.0f, 100.0f, true},  // forest
    };
    for (const auto& c : cases) {
        squad->revive();
        enemies->revive();
        projectiles.freeAll();
        cBullet* b = shootAt(c.x, c.y, c.owner);
        hits(c.god);
        EXPECT_EQ(squad->getHealth(), c.squadHealth) << c.x << "," << c.y << " god " << c.god;
        EXPECT_EQ(enemies->getHealth(), c.enemyHealth) << c.x << "," << c.y << " god " << c.god;
        EXPECT_EQ(b->isAlive(), !c.stops) << c.x << "," << c.y << " god " << c.god;
    }
    // A stopped bullet hits nothing more.
    projectiles.freeAll();
    squad->revive();
    shootAt(5.2f, 5.9f, cBullet::kOwnerEnemy)->stop();
    hits();
    EXPECT_EQ(squad->getHealth(), 100.0f);
}

TEST_F(Hits, ASquadMemberSharingAnEnemysCellCannotBeHitThere)
{
    squad->placeAt(8.2f, 5.8f); // the enemy's cell; the enemies write the grid after the squad
    writeGrid();
    cBullet* b = shootAt(8.5f, 5.5f, cBullet::kOwnerEnemy);
    hits();
    EXPECT_EQ(squad->getHealth(), 100.0f);
    EXPECT_TRUE(b->isAlive());
}

TEST_F(Hits, BlastsReachThreeUnitsInclusiveOnce)
{
    // A burst grenade at (10, 5); squad members and enemies at 3.0 and 3.01, one enemy dead.
    cSoldier* at3 = squad;
    at3->placeAt(13.0f, 5.0f);
    squad->setNext(new cSoldier(false));
    cSoldier* beyond = squad->getNext();
    beyond->placeAt(10.0f, 8.01f);
    enemies->placeAt(7.0f, 5.0f);
    enemies->addEnemy(10.0f, 1.99f);
    cEnemy* enemyBeyond = enemies->getNext();
    enemies->addEnemy(10.0f, 6.0f);
    cEnemy* dead = enemies->getNext();
    dead->takeDamage(100.0f);
    dead->m_clock = 700;

    const struct {
        bool god;
        float squadAt3, squadBeyond, enemyAt3;
    } cases[] = {{false, 75.0f, 100.0f, 50.0f}, {true, 100.0f, 100.0f, 50.0f}};
    for (const auto& c : cases) {
        for (cSoldier* s = squad; s; s = s->getNext())
            s->revive();
        enemies->revive();
        enemyBeyond->revive();
        projectiles.freeAll();
        projectiles.addGrenade(10.0f, 5.0f, 10.0f, 5.0f, 15.0f);
        projectiles.getGrenades()->setState(cGrenade::kBurst);
        hits(c.god);
        EXPECT_EQ(at3->getHealth(), c.squadAt3) << "god " << c.god;
        EXPECT_EQ(beyond->getHealth(), c.squadBeyond);
        EXPECT_EQ(enemies->getHealth(), c.enemyAt3);
        EXPECT_EQ(enemyBeyond->getHealth(), 100.0f);
        EXPECT_EQ(dead->m_clock, 700) << "the dead enemy is not hurt again";
        EXPECT_EQ(projectiles.getGrenades()->getState(), cGrenade::kBlast);
        hits(c.god);
        EXPECT_EQ(enemies->getHealth(), c.enemyAt3) << "one blast only";
    }

    // A rocket blasts alike.
    enemies->revive();
    projectiles.freeAll();
    projectiles.addRocket(10.0f, 5.0f, 20.0f, 5.0f, 15.0f);
    projectiles.getRockets()->setState(cRocket::kBurst);
    hits();
    EXPECT_EQ(enemies->getHealth(), 50.0f);
    EXPECT_EQ(projectiles.getRockets()->getState(), cRocket::kBlast);
}

// Along row 2.5 a rocket flies east into the forest column at x = 15 and bursts in its first cell
// there, without a second sound, blasting once.
TEST_F(Hits, ARocketCrossingTheForestBurstsThere)
{
    enemies->placeAt(14.5f, 5.0f);
    squad->placeAt(1.5f, 8.5f);
    projectiles.addRocket(10.5f, 2.5f, 19.5f, 2.5f, 15.0f);
    cRocket* r = projectiles.getRockets();
    int t = 0;
    while (r->getState() == cRocket::kFlying && t < 1000) {
        projectiles.updateAll(10);
        hits();
        t += 10;
    }
    EXPECT_EQ(r->getState(), cRocket::kBlast);
    EXPECT_GE(r->getX(), 15.0f);
    EXPECT_LT(r->getX(), 15.2f + 1e-4f);
    EXPECT_EQ(enemies->getHealth(), 50.0f);
    for (int i = 0; i < 5; ++i) {
        projectiles.updateAll(10);
        hits();
    }
    EXPECT_EQ(enemies->getHealth(), 50.0f);
    // Grenades fly over the forest.
    projectiles.addGrenade(10.5f, 2.5f, 19.5f, 2.5f, 15.0f);
    projectiles.updateAll(500);
    hits();
    EXPECT_EQ(projectiles.getGrenades()->getState(), cGrenade::kFlying);
}

// Drawing, seen from 10 units above with one white light from the viewer and no ambient light.
class ProjectileDrawing : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testunits::sceneAbove(10.0f);
        glEnable(GL_LIGHTING);
        // Whatever the drawing before left as the diffuse colour.
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, blue);
    }
    void TearDown() override { testunits::cleanUpScene(); }
    static testgl::Rgba centre()
    {
        return testgl::readPixel(testgl::kWidth / 2, testgl::kHeight / 2);
    }
    static testgl::Rgba atOffset(int dx)
    {
        return testgl::readPixel(testgl::kWidth / 2 + dx, testgl::kHeight / 2);
    }

    cProjectileManager projectiles;
};

TEST_F(ProjectileDrawing, ABulletIsAGreySphereInItsOwnColour)
{
    projectiles.addBullet(0.0f, 0.0f, 0.0f, 40.0f, cBullet::kOwnerSquad);
    projectiles.drawAll();
    const testgl::Rgba p = centre();
    EXPECT_NEAR(p.r, 128, 6);
    EXPECT_NEAR(p.g, 128, 6);
    EXPECT_NEAR(p.b, 128, 6);
    EXPECT_EQ(atOffset(10).r, 0) << "radius 0.1: about 3 pixels here";

    testgl::resetState();
    glEnable(GL_LIGHTING);
    projectiles.getBullets()->stop();
    projectiles.drawAll();
    EXPECT_EQ(centre().r, 0) << "a stopped bullet is not drawn";
}

TEST_F(ProjectileDrawing, FlyingGrenadeAndRocketInTheirColours)
{
    projectiles.addGrenade(0.0f, 0.0f, 10.0f, 0.0f, 15.0f);
    projectiles.drawAll();
    const testgl::Rgba g = centre();
    EXPECT_LT(g.r, 60);
    EXPECT_GT(g.g, 120);
    EXPECT_GT(g.b, 120);

    projectiles.freeAll();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    projectiles.addRocket(0.0f, 0.0f, 10.0f, 0.0f, 15.0f);
    projectiles.drawAll();
    // The cone lies from the nose at the rocket's point back along -x.
    const testgl::Rgba r = atOffset(-8);
    EXPECT_GT(r.r, 100);
    EXPECT_LT(r.g, 60);
    EXPECT_GT(r.b, 100);
    EXPECT_EQ(atOffset(8).r, 0);
}

// The blast sphere grows from radius 0.5 by one unit every 80 ms. Its centre is 9.5 units from
// the eye, so a unit of radius shows as about 128 / tan(22.5 degrees) / 9.5 = 32.6 pixels.
TEST_F(ProjectileDrawing, TheBlastSphereGrows)
{
    const struct {
        int blastTime;
        float radius;
    } cases[] = {{0, 0.5f}, {40, 1.0f}, {80, 1.5f}, {100, 1.75f}};
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        projectiles.freeAll();
        projectiles.addRocket(0.0f, 0.0f, 10.0f, 0.0f, 15.0f);
        projectiles.getRockets()->setState(cRocket::kBlast);
        projectiles.getRockets()->m_blastTime = c.blastTime;
        projectiles.drawAll();
        int lit = 0;
        while (lit < testgl::kWidth / 2 && atOffset(lit).r > 0)
            ++lit;
        EXPECT_NEAR(lit, c.radius * 32.6f, 3.0f) << c.blastTime;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    projectiles.getRockets()->setState(cRocket::kFinished);
    projectiles.drawAll();
    EXPECT_EQ(centre().r, 0);
}

// 100 000 projectiles of each kind fly, are hit-tested, drawn and freed without deep recursion:
// everything but the drawing runs on a 1 MB stack, which one call per projectile would overflow.
TEST_F(ProjectileDrawing, AHundredThousandOfEachKind)
{
    constexpr int kCount = 100000;
    cTerrain terrain;
    cUnitGrid grid;
    cSoldier squad(true);
    cEnemy enemies(nullptr);
    testunits::onSmallStack([&] {
        for (int i = 0; i < kCount; ++i) {
            const float y = static_cast<float>(i % 50) * 0.1f;
            projectiles.addBullet(0.0f, y, 0.0f, 40.0f, i % 2);
            projectiles.addRocket(0.0f, y, 30.0f, y, 15.0f);
            projectiles.addGrenade(0.0f, y, 5.0f, y, 15.0f);
        }
        projectiles.updateAll(10);
        projectiles.applyHits(terrain, grid, &squad, &enemies, false);
        EXPECT_EQ(unitchain::length(projectiles.getBullets()), kCount);
        EXPECT_EQ(unitchain::length(projectiles.getRockets()), kCount);
        EXPECT_EQ(unitchain::length(projectiles.getGrenades()), kCount);
        // Grenades draw a teapot each, too many triangles for a software renderer: only the
        // bullets and rockets are drawn in this number, into a single pixel.
        for (cGrenade* g = projectiles.getGrenades(); g; g = g->getNext())
            g->setState(cGrenade::kFinished);
    });
    glViewport(0, 0, 1, 1);
    projectiles.drawAll();
    testunits::onSmallStack([&] {
        projectiles.updateAll(10);
        EXPECT_EQ(projectiles.getGrenades(), nullptr);
        projectiles.freeAll();
        EXPECT_EQ(projectiles.getBullets(), nullptr);
    });
}

}  // namespace
