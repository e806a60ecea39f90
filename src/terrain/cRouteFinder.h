// cRouteFinder.h -- routes for move orders: around forest and the map's edges, over a level's cells
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One point of a route, in map coordinates.
struct cWaypoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Finds where a walker must turn to get from one point to another without a step onto forest or
// off the map. Forest cells and everything outside the map are blocked; every other cell is open
// (water too: the walk there is slower, but the route does not weigh it). A cell holds the
// points x..x+1, y..y+1, and a coordinate of 0 or below counts as outside, as the terrain's
// queries have it.
//
// The search is A* over the cells with diagonal steps that never cut a corner, on top of a
// labelling of the open areas (made once per map), so a point that cannot be reached costs no
// search of its own. The work arrays grow to the map's size on the first search that needs them
// (some 14 bytes a cell, 15 MB for 1,024 x 1,024 cells, plus the queue) and are reused after
// that.
class cRouteFinder {
public:
    // A walker standing at a point is not held to the cells within this distance of it (units):
    // it may stand right against the forest it was stopped by.
    static constexpr float kStandingRoom = 0.01f;
    // A segment passing within this distance of a blocked cell touches it (units): the walk's
    // steps are floats, and this keeps them off the cell.
    static constexpr float kTouch = 0.001f;
    // A route's last point lies at least this far inside its cell (units).
    static constexpr float kEndInside = 0.01f;
    // Where a route cuts across, it keeps this far from blocked cells (units), so that it does
    // not brush the trees at their corners; through gaps and around corners it follows the cell
    // centres, half a unit off.
    static constexpr float kClearance = 0.3f;

    // The map the routes are searched on: w x h cell types, row-major, as the terrain keeps them;
    // not copied, so they must stay valid until the next setMap. Null or an empty size: no map,
    // and every find answers false.
    void setMap(const int* types, int w, int h);

    // The route of a walker at `from` sent to `to`. False when the walker should simply walk
    // straight: the straight line is clear, or the walker does not stand on an open cell, or
    // `to` is outside the map (or not a number). Otherwise true, and route holds the points to
    // walk to one after another (at least one; the start is not among them): cell centres where
    // the walker turns, and last either `to` (kept kEndInside inside its cell) or, when `to`
    // cannot be reached (forest, or open ground walled off from the walker), the centre of the
    // reachable cell nearest to it. Every segment of the route, from `from` on, is clear.
    bool find(float fromX, float fromY, float toX, float toY, std::vector<cWaypoint>& route);

    // Whether a walker at a can walk straight to b over the w x h cells `types`: no cell that the
    // segment touches (corners included, within kTouch) is blocked, apart from those within
    // kStandingRoom of a. Never clear without cells.
    static bool lineClear(const int* types, int w, int h, float ax, float ay, float bx, float by);
    // The same over the map of setMap.
    bool lineClear(float ax, float ay, float bx, float by) const
    {
        return lineClear(m_types, m_w, m_h, ax, ay, bx, by);
    }
    // lineClear, and away from its ends (kClearance and kStandingRoom at either end) the segment
    // keeps kClearance from every blocked cell.
    static bool wideLineClear(const int* types, int w, int h, float ax, float ay, float bx,
                              float by);

    // Cells the last find took off its open list (0 when it needed no search).
    int lastExpanded() const { return m_expanded; }
    // Bytes the work arrays hold (some 14 a cell once a route was searched on the map).
    size_t workBytes() const;

private:
    static constexpr int kBuckets = 32;  // more than the widest spread of estimates in the queue

    static bool open(const int* types, int w, int h, int cx, int cy);
    bool open(int cx, int cy) const { return open(m_types, m_w, m_h, cx, cy); }
    // Whether the segment from s to e, coming no nearer than margin to a blocked cell, stays
    // clear; the end points lie within a unit of the map.
    static bool segmentOpen(const int* types, int w, int h, double sx, double sy, double ex,
                            double ey, double margin);
    // The map cell under a point, false outside the map.
    bool cellOf(float x, float y, int& cx, int& cy) const;
    // The search works on the map framed by a ring of blocked cells, so that no step needs a
    // bounds check: index of map cell (x, y) there.
    size_t framed(int x, int y) const
    {
        return static_cast<size_t>(y + 1) * static_cast<size_t>(m_frameW) +
               static_cast<size_t>(x + 1);
    }
    // Builds the framed grid and labels its open areas (4-connected), once per map.
    void prepare();
    // The cell of area `label` whose centre is nearest to (px, py), searched in growing rings
    // around map cell (x, y); its map coordinates go to x and y.
    void nearestIn(int32_t label, int& x, int& y, float px, float py) const;
    // A* from framed cell start to framed cell goal; fills m_cells with the way, start first.
    bool search(size_t start, size_t goal);
    int leastCostTo(size_t cell) const;
    // Keeps the fewest points of m_points whose segments stay clear; the first point is left out.
    void straighten(std::vector<cWaypoint>& route);

    const int* m_types = nullptr;
    int m_w = 0;
    int m_h = 0;
    int m_frameW = 0;  // m_w + 2
    bool m_prepared = false;
    // Per framed cell:
    std::vector<uint8_t> m_open;    // 1 open, 0 blocked (the frame too)
    std::vector<int32_t> m_label;   // open area number, -1 blocked
    std::vector<int32_t> m_cost;    // way so far, 10 a straight step, 14 a diagonal one
    std::vector<uint32_t> m_stamp;  // m_round reached, m_round + 1 done, anything else unseen
    std::vector<uint8_t> m_step;    // the step (0..7) that reached it
    // Reached cells by estimate (way so far plus least cost to go), modulo kBuckets: the
    // estimates of the queue never spread wider than two steps' costs, so each bucket holds one.
    std::vector<int32_t> m_bucket[kBuckets];
    uint32_t m_round = 0;
    int m_goalX = 0;  // framed coordinates of the goal
    int m_goalY = 0;
    int m_expanded = 0;
    std::vector<int32_t> m_cells;     // the way the last search found (framed cells)
    std::vector<cWaypoint> m_points;  // the way as points, before straightening
    std::vector<size_t> m_turns;      // where m_points turns, its ends included
};
