// levelRoute_test.cpp -- move orders on a real level: the leader's route round forest walked
// through the real update loop, the squad following, new orders, and the key that finds the squad
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/cImage.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "routeGeometry.h"
#include "support/gameFolder.h"
#include "support/glContext.h"
#include "support/testUtil.h"
#include "terrainTestMaps.h"

namespace {

using Rows = std::vector<std::string>;
using routegeo::fillCells;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr int kWinW = 800;
constexpr int kWinH = 600;
constexpr int kTick = 16;         // ms
constexpr int kTickBound = 4000;  // some 64 s of play: every walk here takes a fraction of that

std::vector<cSoldier*> members(cSoldier* chain)
{
    std::vector<cSoldier*> out;
    for (cSoldier* s = chain; s; s = s->getNext())
        out.push_back(s);
    return out;
}

// A map of w x h plain cells, the squad at (gx, gy), one enemy in the far corner (so that the
// level is not won at once) and forest painted by the caller.
Rows field(int w, int h, int gx, int gy)
{
    Rows rows = testmaps::uniform(w, h, '.');
    rows[static_cast<size_t>(gy)][static_cast<size_t>(gx)] = 'G';
    rows[static_cast<size_t>(h - 1)][static_cast<size_t>(w - 1)] = 'R';
    return rows;
}

class LevelRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
    }

    // Sets up a level of the rows (rows[0] is the picture's bottom row) and runs it.
    cLevel& play(const Rows& rows, uint32_t seed = 11)
    {
        gameSrand(seed);
        cImage picture;
        testmaps::fill(picture, rows);
        EXPECT_TRUE(picture.saveBmp(folder.file("maps/map.bmp").c_str()));
        level = std::make_unique<cLevel>(1);
        level->setFileName("map.bmp");
        level->setContext(nullptr, nullptr, nullptr);
        level->reshape(kWinW, kWinH);
        CaptureStdout();
        const bool ok = level->setUp();
        GetCapturedStdout();
        EXPECT_TRUE(ok);
        level->update(60);  // the title ends in the 2-D pass once 50 ms have gone by
        level->drawTexts(kWinW, kWinH);
        EXPECT_EQ(level->getState(), cLevel::kRunning);
        return *level;
    }

    // A left click on map point (x, y): the view is put over it first, so that it lies under the
    // window's centre. Returns the point the level picked.
    cWaypoint click(float x, float y)
    {
        cCamera& cam = level->getCamera();
        cam.setPosition(level->getTerrain().getWidth() / 2.0f - x,
                        level->getTerrain().getHeight() / 2.0f - y);
        level->mouseButton(cLevel::kButtonLeft, kWinW / 2, kWinH / 2);
        level->mouseButton(0, kWinW / 2, kWinH / 2);
        // The camera glides to the picked point: its target tells where that was.
        return {level->getTerrain().getWidth() / 2.0f - cam.m_targetX,
                level->getTerrain().getHeight() / 2.0f - cam.m_targetY};
    }

    // Ticks until the leader has walked his route out and the whole squad stands, at most
    // kTickBound ticks; checks every tick that the leader never stands on forest and that no step
    // of his crosses a forest cell. Returns the ticks taken.
    int walkOut()
    {
        const cTerrain& t = level->getTerrain();
        int ticks = 0;
        for (; ticks < kTickBound; ++ticks) {
            cSoldier* leader = level->getSquad();
            const float x = leader->getX(), y = leader->getY();
            level->update(kTick);
            EXPECT_EQ(routegeo::blockedOn(t, x, y, leader->getX(), leader->getY()), "")
                << "tick " << ticks << " from " << x << "," << y;
            bool standing = level->getRouteGiven() == 0;
            for (cSoldier* s : members(level->getSquad()))
                standing = standing && s->getX() == s->m_destX && s->getY() == s->m_destY;
            if (standing)
                break;
        }
        EXPECT_LT(ticks, kTickBound) << "the squad never came to a stand";
        return ticks;
    }

    // Every follower stands within the follow distance of the member ahead of it, on open ground
    // that the line from that member reaches.
    void expectChainClosed()
    {
        const std::vector<cSoldier*> squad = members(level->getSquad());
        ASSERT_EQ(squad.size(), 4u);
        for (size_t i = 1; i < squad.size(); ++i) {
            const float d = std::hypot(squad[i]->getX() - squad[i - 1]->getX(),
                                       squad[i]->getY() - squad[i - 1]->getY());
            EXPECT_LE(d, 3.0f + 0.2f) << "member " << i;
            EXPECT_EQ(routegeo::blockedOn(level->getTerrain(), squad[i]->getX(), squad[i]->getY(),
                                          squad[i - 1]->getX(), squad[i - 1]->getY()),
                      "")
                << "member " << i;
        }
    }

    testgame::GameFolder folder;
    testutil::ScopedChdir cd{folder.path()};
    std::unique_ptr<cLevel> level;
};

TEST_F(LevelRouteTest, ThroughTheGapOfAWallTheSquadReachesTheFarSide)
{
    // 40 x 30: a wall across row 15, open only at x = 20.
    Rows rows = field(40, 30, 10, 5);
    fillCells(rows, 0, 15, 39, 15, 'F');
    rows[15][20] = '.';
    cLevel& l = play(rows);
    const cWaypoint target = click(30.3f, 25.6f);
    cSoldier* leader = l.getSquad();
    ASSERT_FALSE(l.getRoute().empty());
    EXPECT_EQ(l.getRouteGiven(), 1u);
    EXPECT_EQ(leader->m_destX, l.getRoute()[0].x);
    EXPECT_EQ(leader->m_destY, l.getRoute()[0].y);
    EXPECT_FLOAT_EQ(l.getRoute().back().x, target.x);
    EXPECT_FLOAT_EQ(l.getRoute().back().y, target.y);

    walkOut();
    EXPECT_FLOAT_EQ(leader->getX(), target.x);
    EXPECT_FLOAT_EQ(leader->getY(), target.y);
    EXPECT_TRUE(l.getRoute().empty());
    for (cSoldier* s : members(l.getSquad()))
        EXPECT_GT(s->getY(), 16.0f) << "a member stayed behind the wall";
    expectChainClosed();
}

TEST_F(LevelRouteTest, RoundAWoodTheFollowersTurnItsCornersBehindTheLeader)
{
    // A wood of 10 x 20 cells between the squad and the point: the way turns round two corners.
    Rows rows = field(40, 30, 5, 15);
    fillCells(rows, 15, 5, 24, 24, 'F');
    cLevel& l = play(rows);
    const cWaypoint target = click(35.2f, 14.7f);
    ASSERT_GE(l.getRoute().size(), 3u);
    walkOut();
    EXPECT_FLOAT_EQ(l.getSquad()->getX(), target.x);
    EXPECT_FLOAT_EQ(l.getSquad()->getY(), target.y);
    for (cSoldier* s : members(l.getSquad()))
        EXPECT_GT(s->getX(), 25.0f) << "a member stayed at the wood";
    expectChainClosed();
}

struct UnreachableCase {
    const char* name;
    int w, h;
    int gx, gy;
    int x0, y0, x1, y1;   // a wood
    int mx0, my0, mx1, my1;  // a meadow cut out of it (empty when mx1 < mx0)
    float clickX, clickY;
};

class UnreachableTest : public LevelRouteTest,
                        public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(UnreachableTest, TheLeaderEndsOnTheNearestCellHeCanReach)
{
    const UnreachableCase& c = GetParam();
    Rows rows = field(c.w, c.h, c.gx, c.gy);
    fillCells(rows, c.x0, c.y0, c.x1, c.y1, 'F');
    if (c.mx1 >= c.mx0)
        fillCells(rows, c.mx0, c.my0, c.mx1, c.my1, '.');
    cLevel& l = play(rows);
    const cWaypoint p = click(c.clickX, c.clickY);
    const auto end = routegeo::nearestReachable(l.getTerrain(), l.getSquad()->getX(),
                                                l.getSquad()->getY(), p.x, p.y);
    ASSERT_FALSE(l.getRoute().empty());
    EXPECT_EQ(l.getRoute().back().x, end.first);
    EXPECT_EQ(l.getRoute().back().y, end.second);
    walkOut();
    EXPECT_EQ(l.getSquad()->getX(), end.first);
    EXPECT_EQ(l.getSquad()->getY(), end.second);
    expectChainClosed();
}

INSTANTIATE_TEST_SUITE_P(
    Maps, UnreachableTest,
    ::testing::Values(
        // Deep in a wood: the nearest open cell lies on its far side.
        UnreachableCase{"IntoAWood", 36, 24, 3, 12, 10, 4, 21, 19, 1, 1, 0, 0, 19.3f, 11.6f},
        // Into a meadow that a ring of forest walls in, on a tall map.
        UnreachableCase{"IntoAWalledMeadow", 20, 44, 4, 4, 6, 24, 17, 37, 8, 26, 15, 35, 12.2f,
                        31.4f}),
    [](const ::testing::TestParamInfo<UnreachableCase>& i) { return std::string(i.param.name); });

TEST_F(LevelRouteTest, OnOpenGroundAClickIsTheStraightWalkOfOldToTheTick)
{
    // A wood beside the way, not on it: the order needs no route, and the level with routes plays
    // exactly as one without, to the last position and random draw.
    Rows rows = field(40, 30, 5, 5);
    fillCells(rows, 20, 18, 26, 24, 'F');
    struct Run {
        std::vector<float> trace;
        int nextDraw = 0;
        cWaypoint dest{};
    };
    auto run = [&](bool routes) {
        cLevel& l = play(rows, 23);
        if (!routes)
            l.getRouteFinder().setMap(nullptr, 0, 0);
        Run r;
        click(31.7f, 12.4f);
        r.dest = {l.getSquad()->m_destX, l.getSquad()->m_destY};
        EXPECT_TRUE(l.getRoute().empty());
        for (int t = 0; t < 400; ++t) {
            l.update(kTick);
            for (cSoldier* s : members(l.getSquad())) {
                r.trace.push_back(s->getX());
                r.trace.push_back(s->getY());
                r.trace.push_back(s->m_destX);
            }
        }
        r.nextDraw = gameRand();
        return r;
    };
    const Run with = run(true);
    const Run without = run(false);
    EXPECT_EQ(with.dest.x, without.dest.x);
    EXPECT_EQ(with.dest.y, without.dest.y);
    EXPECT_NEAR(with.dest.x, 31.7f, 0.05f);
    EXPECT_NEAR(with.dest.y, 12.4f, 0.05f);
    EXPECT_EQ(with.trace, without.trace);
    EXPECT_EQ(with.nextDraw, without.nextDraw);
}

TEST_F(LevelRouteTest, TwoTreesTouchingAtACornerAreWalkedRoundNotBetween)
{
    // The straight line runs through the point where the two trees' cells touch.
    Rows rows = field(30, 30, 6, 6);
    rows[12][12] = 'F';
    rows[13][13] = 'F';
    cLevel& l = play(rows);
    const cWaypoint target = click(19.5f, 19.5f);
    ASSERT_FALSE(l.getRoute().empty());
    walkOut();  // checks every step of the leader against the trees' squares
    EXPECT_FLOAT_EQ(l.getSquad()->getX(), target.x);
    EXPECT_FLOAT_EQ(l.getSquad()->getY(), target.y);
}

TEST_F(LevelRouteTest, ANewClickReplacesTheRoute)
{
    Rows rows = field(40, 30, 10, 5);
    fillCells(rows, 0, 15, 39, 15, 'F');
    rows[15][30] = '.';
    cLevel& l = play(rows);
    click(8.4f, 25.3f);  // beyond the wall: by the gap at x = 30
    const std::vector<cWaypoint> first = l.getRoute();
    ASSERT_GE(first.size(), 2u);
    for (int t = 0; t < 40; ++t)
        l.update(kTick);
    ASSERT_EQ(l.getRouteGiven(), 1u);

    // Another point beyond the wall: a route of its own, from where the leader stands now.
    const cWaypoint second = click(36.6f, 26.2f);
    ASSERT_FALSE(l.getRoute().empty());
    EXPECT_EQ(l.getRouteGiven(), 1u);
    EXPECT_FLOAT_EQ(l.getRoute().back().x, second.x);
    EXPECT_EQ(l.getSquad()->m_destX, l.getRoute()[0].x);

    // A point on this side in the open: no route, straight there.
    for (int t = 0; t < 20; ++t)
        l.update(kTick);
    const cWaypoint third = click(17.2f, 9.1f);
    EXPECT_TRUE(l.getRoute().empty());
    EXPECT_EQ(l.getSquad()->m_destX, third.x);
    EXPECT_EQ(l.getSquad()->m_destY, third.y);
    walkOut();
    EXPECT_EQ(l.getSquad()->getX(), third.x);
    EXPECT_EQ(l.getSquad()->getY(), third.y);
}

TEST_F(LevelRouteTest, FireOrdersAndPausesLeaveTheRouteAlone)
{
    Rows rows = field(40, 30, 10, 5);
    fillCells(rows, 0, 15, 39, 15, 'F');
    rows[15][20] = '.';
    cLevel& l = play(rows);
    const cWaypoint target = click(30.3f, 25.6f);
    const std::vector<cWaypoint> route = l.getRoute();
    for (int t = 0; t < 30; ++t)
        l.update(kTick);
    l.mouseButton(cLevel::kButtonRight, kWinW / 2, kWinH / 2);
    EXPECT_TRUE(l.getSquad()->m_firing);
    EXPECT_EQ(l.getRoute().size(), route.size());

    l.keyUp('p');
    const float x = l.getSquad()->getX();
    for (int t = 0; t < 30; ++t)
        l.update(kTick);
    EXPECT_EQ(l.getSquad()->getX(), x);
    EXPECT_EQ(l.getRoute().size(), route.size());
    l.keyUp('p');
    l.mouseButton(0, kWinW / 2, kWinH / 2);
    walkOut();
    EXPECT_FLOAT_EQ(l.getSquad()->getX(), target.x);
    EXPECT_FLOAT_EQ(l.getSquad()->getY(), target.y);
}

TEST_F(LevelRouteTest, ARouteEndsWithTheLeaderItWasGivenTo)
{
    Rows rows = field(40, 30, 10, 5);
    fillCells(rows, 0, 15, 39, 15, 'F');
    rows[15][20] = '.';
    cLevel& l = play(rows);
    click(30.3f, 25.6f);
    const std::vector<cWaypoint> route = l.getRoute();
    ASSERT_GE(route.size(), 2u);
    for (int t = 0; t < 30; ++t)
        l.update(kTick);
    cSoldier* second = l.getSquad()->getNext();
    l.getSquad()->takeDamage(1000.0f);
    l.update(kTick);  // the fallen pass hands the lead on
    ASSERT_EQ(l.getSquad(), second);
    l.update(kTick);
    EXPECT_EQ(l.getRouteGiven(), 0u);
    EXPECT_TRUE(l.getRoute().empty());
    // The new leader is sent nowhere on the old route.
    for (int t = 0; t < 600; ++t) {
        l.update(kTick);
        for (const cWaypoint& w : route)
            ASSERT_FALSE(second->m_destX == w.x && second->m_destY == w.y) << "tick " << t;
    }
}

// Beyond the map's edges lies scenery: a click there gives no order, so no route either.
TEST_F(LevelRouteTest, AClickBeyondTheMapsEdgeGivesNoRoute)
{
    Rows rows = field(30, 20, 5, 10);
    fillCells(rows, 10, 0, 10, 8, 'F');
    cLevel& l = play(rows);
    const float destX = l.getSquad()->m_destX;
    const float destY = l.getSquad()->m_destY;
    const cWaypoint p = click(-6.0f, 11.0f);
    EXPECT_LT(p.x, 0.0f);
    EXPECT_TRUE(l.getRoute().empty());
    EXPECT_EQ(l.getSquad()->m_destX, destX);
    EXPECT_EQ(l.getSquad()->m_destY, destY);
}

TEST_F(LevelRouteTest, TheKeyHGlidesTheViewBackToTheLeader)
{
    // A wide map, the leader off its centre.
    Rows rows = field(60, 40, 7, 6);
    cLevel& l = play(rows);
    cCamera& cam = l.getCamera();
    // A click away from the window's centre: the view glides off to where it points.
    l.mouseButton(cLevel::kButtonLeft, 610, 170);
    l.mouseButton(0, 610, 170);
    for (int t = 0; t < 60; ++t)
        l.update(kTick);
    cSoldier* leader = l.getSquad();
    ASSERT_TRUE(leader->isMoving());
    EXPECT_FLOAT_EQ(cam.m_targetX, 30.0f - leader->m_destX);
    EXPECT_FLOAT_EQ(cam.m_targetY, 20.0f - leader->m_destY);

    l.keyDown('h');
    l.keyUp('h');
    EXPECT_FLOAT_EQ(cam.m_targetX, 30.0f - leader->getX());
    EXPECT_FLOAT_EQ(cam.m_targetY, 20.0f - leader->getY());
    l.keyUp('p');  // the view glides on while paused
    for (int t = 0; t < 2000 && (cam.m_x != cam.m_targetX || cam.m_y != cam.m_targetY); ++t)
        l.update(kTick);
    EXPECT_EQ(cam.m_x, 30.0f - leader->getX());
    EXPECT_EQ(cam.m_y, 20.0f - leader->getY());

    // Without a squad the key does nothing.
    l.keyUp('p');
    for (cSoldier* s : members(l.getSquad()))
        s->takeDamage(1000.0f);
    for (int t = 0; t < 10 && l.getSquad(); ++t)
        l.update(kTick);
    ASSERT_EQ(l.getState(), cLevel::kLost);
    cam.setTarget(3.0f, -4.0f);
    l.keyDown('h');
    l.keyUp('h');
    EXPECT_EQ(cam.m_targetX, 3.0f);
    EXPECT_EQ(cam.m_targetY, -4.0f);
}

}  // namespace
