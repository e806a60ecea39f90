// routeFinder_test.cpp -- routes around forest and the map's edges, on terrains made from map
// pictures, checked against geometry worked out here: which cells a segment touches, which cells
// the start can reach
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/cGameSetup.h"
#include "support/unitFixtures.h"
#include "terrain/cRouteFinder.h"
#include "terrain/cTerrain.h"
#include "routeGeometry.h"
#include "terrainTestMaps.h"

namespace {

using Rows = std::vector<std::string>;

using routegeo::fillCells;

class RouteFinderTest : public ::testing::Test {
protected:
    void build(const Rows& rows)
    {
        testunits::makeTerrain(terrain, setup, rows, 3);
        w = static_cast<int>(terrain.getWidth());
        h = static_cast<int>(terrain.getHeight());
        finder.setMap(terrain.getTypes(), w, h);
    }

    std::string blockedOn(cWaypoint a, cWaypoint b, double margin = 0.0) const
    {
        return routegeo::blockedOn(terrain, a.x, a.y, b.x, b.y, margin);
    }

    cWaypoint nearestReachable(cWaypoint start, cWaypoint p) const
    {
        const auto best = routegeo::nearestReachable(terrain, start.x, start.y, p.x, p.y);
        return {best.first, best.second};
    }

    // What every route must be: turns at cell centres, every segment clear of forest and of the
    // map's edges (the start's own standing room aside), no turn its neighbours could do without.
    void expectSound(cWaypoint from, const std::vector<cWaypoint>& route) const
    {
        ASSERT_FALSE(route.empty());
        for (size_t i = 0; i + 1 < route.size(); ++i) {
            EXPECT_EQ(route[i].x - std::floor(route[i].x), 0.5f) << "turn " << i;
            EXPECT_EQ(route[i].y - std::floor(route[i].y), 0.5f) << "turn " << i;
        }
        cWaypoint a = from;
        for (size_t i = 0; i < route.size(); ++i) {
            cWaypoint s = a;
            if (i == 0) {
                const double len = std::hypot(route[0].x - a.x, route[0].y - a.y);
                const double room = cRouteFinder::kStandingRoom / len;
                s.x = static_cast<float>(a.x + (route[0].x - a.x) * room);
                s.y = static_cast<float>(a.y + (route[0].y - a.y) * room);
            }
            EXPECT_EQ(blockedOn(s, route[i]), "") << "segment " << i;
            a = route[i];
        }
        // Between two turns the way keeps its clearance from the trees (near the turns
        // themselves, at cell centres, it has half a unit).
        for (size_t i = 0; i + 2 < route.size(); ++i) {
            const cWaypoint a0 = route[i], b0 = route[i + 1];
            const double len = std::hypot(b0.x - a0.x, b0.y - a0.y);
            const double trim = (cRouteFinder::kClearance + cRouteFinder::kStandingRoom) / len;
            if (trim >= 0.5)
                continue;
            EXPECT_EQ(blockedOn({static_cast<float>(a0.x + (b0.x - a0.x) * trim),
                                 static_cast<float>(a0.y + (b0.y - a0.y) * trim)},
                                {static_cast<float>(b0.x - (b0.x - a0.x) * trim),
                                 static_cast<float>(b0.y - (b0.y - a0.y) * trim)},
                                cRouteFinder::kClearance * 0.999),
                      "")
                << "segment " << i + 1 << " brushes the trees";
        }
        // Dropping a turn would bring the way within the clearance of a blocked cell (away from
        // the turn's neighbours themselves; a way right at the clearance counts as within).
        for (size_t i = 0; i + 1 < route.size(); ++i) {
            const cWaypoint before = i == 0 ? from : route[i - 1];
            const cWaypoint after = route[i + 1];
            const double len = std::hypot(after.x - before.x, after.y - before.y);
            const double trim = (cRouteFinder::kClearance + cRouteFinder::kStandingRoom) / len;
            const cWaypoint s{static_cast<float>(before.x + (after.x - before.x) * trim),
                              static_cast<float>(before.y + (after.y - before.y) * trim)};
            const cWaypoint e{static_cast<float>(after.x - (after.x - before.x) * trim),
                              static_cast<float>(after.y - (after.y - before.y) * trim)};
            EXPECT_TRUE(trim >= 0.5 || blockedOn(before, after) != "" ||
                        blockedOn(s, e, cRouteFinder::kClearance * 1.001) != "")
                << "turn " << i << " at " << route[i].x << "," << route[i].y
                << " could be dropped";
        }
    }

    cGameSetup setup;
    cTerrain terrain;
    cRouteFinder finder;
    int w = 0;
    int h = 0;
};

struct RouteCase {
    const char* name;
    int width, height;
    void (*paint)(Rows&);
    cWaypoint from, to;
    bool reachable;   // else the route ends on the nearest reachable cell's centre
    size_t maxPoints; // the route's points, its end included (a thin wall's end takes two turns)
};

void wallWithGap(Rows& r)
{
    fillCells(r, 0, 10, 29, 10, 'F');
    r[10][22] = '.';
}
void forestBlock(Rows& r)
{
    fillCells(r, 10, 5, 19, 14, 'F');
}
void walledMeadow(Rows& r)
{
    fillCells(r, 19, 7, 28, 16, 'F');
    fillCells(r, 20, 8, 27, 15, '.');
}
void diagonalPair(Rows& r)
{
    r[10][10] = 'F';
    r[11][11] = 'F';
}
void corners(Rows& r)
{
    // Two blocks that meet at one corner point (10, 10): no way between them.
    fillCells(r, 10, 0, 19, 9, 'F');
    fillCells(r, 0, 10, 9, 19, 'F');
}
void lShape(Rows& r)
{
    fillCells(r, 8, 4, 9, 15, 'F');
    fillCells(r, 8, 14, 20, 15, 'F');
}
void walls(Rows& r)
{
    // Three walls across a wide, low map, their gaps at alternate ends.
    fillCells(r, 10, 0, 10, 9, 'F');
    fillCells(r, 20, 2, 20, 11, 'F');
    fillCells(r, 30, 0, 30, 9, 'F');
}
void wallsOnATallMap(Rows& r)
{
    fillCells(r, 0, 10, 6, 10, 'F');
    fillCells(r, 2, 20, 8, 20, 'F');
}
void edgeWall(Rows& r)
{
    // A wall from the bottom edge up to one cell short of the top edge.
    fillCells(r, 8, 0, 8, 13, 'F');
}

const RouteCase kRouteCases[] = {
    {"ThroughTheGapOfAWall", 30, 20, wallWithGap, {5.5f, 3.5f}, {8.5f, 16.5f}, true, 3},
    {"AroundAForestBlock", 30, 20, forestBlock, {3.5f, 10.2f}, {26.3f, 9.7f}, true, 3},
    {"IntoAForestBlockEndsOnItsNearestOpenCell", 30, 20, forestBlock, {3.5f, 10.5f},
     {17.2f, 9.6f}, false, 4},
    {"IntoAWalledMeadowEndsOutsideTheWall", 30, 20, walledMeadow, {3.5f, 3.5f}, {24.2f, 11.7f},
     false, 3},
    {"NeverBetweenTwoCornersThatMeet", 20, 20, corners, {5.5f, 5.5f}, {15.5f, 15.5f}, false, 2},
    {"RoundTwoTreesTouchingAtACorner", 24, 24, diagonalPair, {5.5f, 5.5f}, {16.5f, 16.5f}, true,
     3},
    {"RoundAnLShapedWood", 24, 20, lShape, {4.5f, 9.5f}, {14.5f, 9.5f}, true, 4},
    {"ThreeWallsOnAWideMap", 40, 12, walls, {2.5f, 1.5f}, {37.5f, 1.5f}, true, 7},
    {"AlongTheMapEdge", 16, 15, edgeWall, {3.5f, 2.5f}, {13.5f, 2.5f}, true, 4},
    {"TwoWallsOnATallMap", 9, 33, wallsOnATallMap, {1.5f, 1.5f}, {1.5f, 31.5f}, true, 5},
};

class RouteCaseTest : public RouteFinderTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteCaseTest, WalksClearToTheEndWithFewTurns)
{
    const RouteCase& c = GetParam();
    Rows rows = testmaps::uniform(c.width, c.height, '.');
    c.paint(rows);
    build(rows);
    std::vector<cWaypoint> route;
    ASSERT_TRUE(finder.find(c.from.x, c.from.y, c.to.x, c.to.y, route));
    expectSound(c.from, route);
    const cWaypoint end = c.reachable ? c.to : nearestReachable(c.from, c.to);
    EXPECT_EQ(route.back().x, end.x);
    EXPECT_EQ(route.back().y, end.y);
    EXPECT_LE(route.size(), c.maxPoints);
    EXPECT_GT(finder.lastExpanded(), 0);
    EXPECT_LE(finder.lastExpanded(), c.width * c.height);
}

INSTANTIATE_TEST_SUITE_P(Maps, RouteCaseTest, ::testing::ValuesIn(kRouteCases),
                         [](const ::testing::TestParamInfo<RouteCase>& i) {
                             return std::string(i.param.name);
                         });

// Woods of random blocks and thin walls on maps of random size, orders from anywhere to anywhere:
// every route keeps every rule above.
TEST_F(RouteFinderTest, RandomWoodsKeepEveryRule)
{
    uint32_t state = 12345;
    auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
    };
    int routes = 0;
    for (int map = 0; map < 200; ++map) {
        const int mw = 16 + next(30), mh = 16 + next(30);
        Rows rows = testmaps::uniform(mw, mh, '.');
        for (int b = 5 + next(20); b > 0; --b) {
            const int x0 = next(mw), y0 = next(mh);
            int bw = 1 + next(6), bh = 1 + next(6);
            if (next(2))
                (next(2) ? bw : bh) = 1;
            fillCells(rows, x0, y0, std::min(mw - 1, x0 + bw - 1), std::min(mh - 1, y0 + bh - 1),
                      'F');
        }
        build(rows);
        for (int k = 0; k < 4; ++k) {
            const cWaypoint from{1.0f + next(mw - 2) + next(100) / 100.0f,
                                 1.0f + next(mh - 2) + next(100) / 100.0f};
            const cWaypoint to{1.0f + next(mw - 2) + 0.37f, 1.0f + next(mh - 2) + 0.61f};
            std::vector<cWaypoint> route;
            if (terrain.cellTypeAt(from.x, from.y) == cTerrain::kForest) {
                EXPECT_FALSE(finder.find(from.x, from.y, to.x, to.y, route));
                continue;
            }
            if (!finder.find(from.x, from.y, to.x, to.y, route)) {
                // Straight, then: clear beyond the walker's standing room.
                const double room = cRouteFinder::kStandingRoom / std::hypot(to.x - from.x, to.y - from.y);
                const cWaypoint s{static_cast<float>(from.x + (to.x - from.x) * room),
                                  static_cast<float>(from.y + (to.y - from.y) * room)};
                EXPECT_EQ(blockedOn(s, to), "") << "map " << map << " order " << k;
                continue;
            }
            ++routes;
            SCOPED_TRACE("map " + std::to_string(map) + " order " + std::to_string(k));

            expectSound(from, route);
            const cWaypoint near = nearestReachable(from, to);
            const bool reachable = terrain.cellTypeAt(to.x, to.y) != cTerrain::kForest &&
                                   static_cast<int>(near.x) == static_cast<int>(to.x) &&
                                   static_cast<int>(near.y) == static_cast<int>(to.y);
            EXPECT_EQ(route.back().x, reachable ? to.x : near.x);
            EXPECT_EQ(route.back().y, reachable ? to.y : near.y);
        }
    }
    EXPECT_GT(routes, 300);
}

TEST_F(RouteFinderTest, AClearLineNeedsNoRoute)
{
    Rows rows = testmaps::uniform(30, 20, '.');
    fillCells(rows, 10, 10, 14, 14, 'F');
    build(rows);
    std::vector<cWaypoint> route{{1.0f, 1.0f}};
    // Past the wood, and right by its corner (10, 10): the line keeps 0.07 off it.
    const cWaypoint lines[][2] = {{{2.5f, 2.5f}, {25.5f, 4.5f}},
                                  {{5.0f, 14.9f}, {14.9f, 5.0f}},
                                  {{3.3f, 17.2f}, {28.9f, 18.8f}}};
    for (const auto& line : lines) {
        EXPECT_FALSE(finder.find(line[0].x, line[0].y, line[1].x, line[1].y, route));
        EXPECT_TRUE(route.empty());
        EXPECT_EQ(finder.lastExpanded(), 0);
    }
    // Through the wood's corner itself: a route.
    EXPECT_TRUE(finder.find(5.0f, 5.0f, 15.0f, 15.5f, route));
}

TEST_F(RouteFinderTest, PointsOffTheMapOrOnForestGetNoRoute)
{
    Rows rows = testmaps::uniform(20, 12, '.');
    fillCells(rows, 8, 0, 8, 10, 'F');
    build(rows);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    const cWaypoint cases[][2] = {
        {{3.5f, 3.5f}, {-3.0f, 5.0f}},   // beyond the left edge
        {{3.5f, 3.5f}, {15.5f, 40.0f}},  // beyond the top edge
        {{3.5f, 3.5f}, {0.0f, 5.0f}},    // on the edge: 0 counts as outside
        {{3.5f, 3.5f}, {huge, huge}},
        {{3.5f, 3.5f}, {nan, 5.0f}},
        {{8.5f, 3.5f}, {15.5f, 3.5f}},   // the walker stands on forest
        {{0.0f, 3.5f}, {15.5f, 3.5f}},   // or off the map
        {{-40.0f, 3.5f}, {15.5f, 3.5f}},
        {{nan, nan}, {15.5f, 3.5f}},
    };
    for (const auto& c : cases) {
        std::vector<cWaypoint> route;
        EXPECT_FALSE(finder.find(c[0].x, c[0].y, c[1].x, c[1].y, route))
            << c[0].x << "," << c[0].y << " -> " << c[1].x << "," << c[1].y;
        EXPECT_TRUE(route.empty());
    }
    // Without a map, nothing at all.
    cRouteFinder none;
    std::vector<cWaypoint> route;
    EXPECT_FALSE(none.find(3.5f, 3.5f, 15.5f, 3.5f, route));
    EXPECT_FALSE(none.lineClear(3.5f, 3.5f, 4.5f, 3.5f));
}

TEST_F(RouteFinderTest, AWalkerRightAgainstTheForestGetsAway)
{
    // The squad starts on cell corners; this one touches the wall's corner cell (7, 9).
    Rows rows = testmaps::uniform(20, 16, '.');
    fillCells(rows, 0, 9, 7, 9, 'F');
    fillCells(rows, 9, 9, 19, 9, 'F');
    build(rows);
    const cWaypoint starts[] = {{8.0f, 10.0f}, {8.0f, 8.0f}, {8.999f, 8.5f}};
    for (const cWaypoint& from : starts) {
        std::vector<cWaypoint> route;
        const cWaypoint to = from.y > 9.0f ? cWaypoint{15.5f, 3.5f} : cWaypoint{2.5f, 14.5f};
        ASSERT_TRUE(finder.find(from.x, from.y, to.x, to.y, route)) << from.x << "," << from.y;
        expectSound(from, route);
        EXPECT_EQ(route.back().x, to.x);
        EXPECT_EQ(route.back().y, to.y);
    }
}

TEST_F(RouteFinderTest, AnEndByTheForestStaysInsideItsCell)
{
    Rows rows = testmaps::uniform(20, 16, '.');
    fillCells(rows, 10, 0, 10, 12, 'F');
    build(rows);
    std::vector<cWaypoint> route;
    // Just right of the wall, 0.001 from its cells: the end is moved a hundredth into its cell.
    ASSERT_TRUE(finder.find(3.5f, 3.5f, 11.001f, 5.5f, route));
    expectSound({3.5f, 3.5f}, route);
    EXPECT_EQ(route.back().x, 11.0f + cRouteFinder::kEndInside);
    EXPECT_EQ(route.back().y, 5.5f);
}

TEST_F(RouteFinderTest, ANewMapForgetsTheOldOne)
{
    Rows first = testmaps::uniform(30, 20, '.');
    wallWithGap(first);
    build(first);
    std::vector<cWaypoint> route;
    ASSERT_TRUE(finder.find(5.5f, 3.5f, 8.5f, 16.5f, route));
    EXPECT_NE(blockedOn({21.5f, 9.5f}, {23.5f, 11.5f}), "");

    // Same size, the gap moved to the left end, and a wood where the old gap was.
    Rows second = testmaps::uniform(30, 20, '.');
    fillCells(second, 1, 10, 29, 10, 'F');
    fillCells(second, 20, 5, 25, 15, 'F');
    build(second);
    ASSERT_TRUE(finder.find(5.5f, 3.5f, 8.5f, 16.5f, route));
    expectSound({5.5f, 3.5f}, route);
    EXPECT_EQ(route.back().x, 8.5f);
    // And a point in the new wood ends on its nearest open cell.
    ASSERT_TRUE(finder.find(5.5f, 3.5f, 23.2f, 12.4f, route));
    const cWaypoint end = nearestReachable({5.5f, 3.5f}, {23.2f, 12.4f});
    EXPECT_EQ(route.back().x, end.x);
    EXPECT_EQ(route.back().y, end.y);
}

}  // namespace
