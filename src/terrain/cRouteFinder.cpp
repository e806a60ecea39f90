// cRouteFinder.cpp -- A* over a level's cells, the open areas, and the straightening of a way
#include "terrain/cRouteFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "terrain/cTerrain.h"

namespace {

// The eight steps: four straight ones, then the diagonals.
constexpr int kStepX[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int kStepY[8] = {0, 0, 1, -1, 1, -1, 1, -1};
constexpr int kStraightCost = 10;  // a straight step; a diagonal one is 14 (10 * sqrt 2)
constexpr int kDiagonalCost = 14;
constexpr int kFirstDiagonal = 4;

// Least cost from a cell to one dx, dy cells away on open ground.
int leastCost(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    const int diagonal = std::min(dx, dy);
    return kDiagonalCost * diagonal + kStraightCost * (std::max(dx, dy) - diagonal);
}

}  // namespace

void cRouteFinder::setMap(const int* types, int w, int h)
{
    const bool usable = types && w > 0 && h > 0;
    m_types = usable ? types : nullptr;
    m_w = usable ? w : 0;
    m_h = usable ? h : 0;
    m_prepared = false;
}

size_t cRouteFinder::workBytes() const
{
    size_t bytes = m_open.capacity() + m_label.capacity() * sizeof(int32_t) +
                   m_cost.capacity() * sizeof(int32_t) + m_stamp.capacity() * sizeof(uint32_t) +
                   m_step.capacity() + m_cells.capacity() * sizeof(int32_t) +
                   m_points.capacity() * sizeof(cWaypoint);
    for (const std::vector<int32_t>& bucket : m_bucket)
        bytes += bucket.capacity() * sizeof(int32_t);
    return bytes;
}

bool cRouteFinder::open(const int* types, int w, int h, int cx, int cy)
{
    if (cx < 0 || cy < 0 || cx >= w || cy >= h)
        return false;
    const int type = types[cy * w + cx];
    return type != cTerrain::kForest && type != cTerrain::kOutside;
}

bool cRouteFinder::cellOf(float x, float y, int& cx, int& cy) const
{
    // Compared as floats first, so huge or NaN coordinates never reach the integer conversion.
    if (!(x > 0.0f && y > 0.0f) || !(x < static_cast<float>(m_w)) ||
        !(y < static_cast<float>(m_h)))
        return false;
    cx = static_cast<int>(x);
    cy = static_cast<int>(y);
    return cx < m_w && cy < m_h;
}

namespace {

// Whether both points lie within a unit of a w x h map (false for not-a-number): farther off
// the segment is not clear anyway, and no loop runs over a huge range.
bool nearMap(int w, int h, float ax, float ay, float bx, float by)
{
    const float right = static_cast<float>(w) + 1.0f;
    const float top = static_cast<float>(h) + 1.0f;
    return ax >= -1.0f && ax <= right && ay >= -1.0f && ay <= top && bx >= -1.0f &&
           bx <= right && by >= -1.0f && by <= top;
}

}  // namespace

bool cRouteFinder::segmentOpen(const int* types, int w, int h, double sx, double sy, double ex,
                               double ey, double margin)
{
    const double runX = ex - sx;
    const double runY = ey - sy;
    const double minX = std::min(sx, ex);
    const double maxX = std::max(sx, ex);
    // Column by column: the stretch of the segment over the column (widened by the margin) and
    // the rows that stretch reaches (widened by the margin as well).
    const int firstColumn = static_cast<int>(std::ceil(minX - 1.0 - margin));
    const int lastColumn = static_cast<int>(std::floor(maxX + margin));
    // From the start's side: a way that is blocked is mostly blocked near where it leaves.
    const int columns = lastColumn - firstColumn + 1;
    for (int i = 0; i < columns; ++i) {
        const int cx = ex >= sx ? firstColumn + i : lastColumn - i;
        double y0 = sy, y1 = ey;
        if (runX != 0.0) {
            const double lo = std::max(minX, cx - margin);
            const double hi = std::min(maxX, cx + 1.0 + margin);
            const double t0 = std::clamp((lo - sx) / runX, 0.0, 1.0);
            const double t1 = std::clamp((hi - sx) / runX, 0.0, 1.0);
            y0 = sy + t0 * runY;
            y1 = sy + t1 * runY;
        }
        const int firstRow = static_cast<int>(std::ceil(std::min(y0, y1) - 1.0 - margin));
        const int lastRow = static_cast<int>(std::floor(std::max(y0, y1) + margin));
        for (int cy = firstRow; cy <= lastRow; ++cy) {
            if (!open(types, w, h, cx, cy))
                return false;
        }
    }
    return true;
}

bool cRouteFinder::lineClear(const int* types, int w, int h, float ax, float ay, float bx,
                             float by)
{
    if (!types || w < 1 || h < 1 || !nearMap(w, h, ax, ay, bx, by))
        return false;
    const double dx = static_cast<double>(bx) - ax;
    const double dy = static_cast<double>(by) - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length <= kStandingRoom)
        return segmentOpen(types, w, h, bx, by, bx, by, kTouch);
    return segmentOpen(types, w, h, ax + dx / length * kStandingRoom,
                       ay + dy / length * kStandingRoom, bx, by, kTouch);
}

bool cRouteFinder::wideLineClear(const int* types, int w, int h, float ax, float ay, float bx,
                                 float by)
{
    if (!lineClear(types, w, h, ax, ay, bx, by))
        return false;
    const double dx = static_cast<double>(bx) - ax;
    const double dy = static_cast<double>(by) - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double end = static_cast<double>(kClearance) + kStandingRoom;
    if (length <= 2.0 * end)
        return true;
    const double ux = dx / length * end;
    const double uy = dy / length * end;
    return segmentOpen(types, w, h, ax + ux, ay + uy, bx - ux, by - uy, kClearance);
}

bool cRouteFinder::find(float fromX, float fromY, float toX, float toY,
                        std::vector<cWaypoint>& route)
{
    route.clear();
    m_expanded = 0;
    if (!m_types)
        return false;
    int sx = 0, sy = 0, gx = 0, gy = 0;
    if (!cellOf(fromX, fromY, sx, sy) || !open(sx, sy) || !cellOf(toX, toY, gx, gy) ||
        lineClear(fromX, fromY, toX, toY))
        return false;

    prepare();
    const int32_t area = m_label[framed(sx, sy)];
    cWaypoint end;
    if (m_label[framed(gx, gy)] == area) {
        const float left = static_cast<float>(gx);
        const float bottom = static_cast<float>(gy);
        end.x = std::clamp(toX, left + kEndInside, left + 1.0f - kEndInside);
        end.y = std::clamp(toY, bottom + kEndInside, bottom + 1.0f - kEndInside);
    } else {
        nearestIn(area, gx, gy, toX, toY);
        end.x = static_cast<float>(gx) + 0.5f;
        end.y = static_cast<float>(gy) + 0.5f;
    }
    if (!search(framed(sx, sy), framed(gx, gy)))
        return false;  // cannot happen: the goal lies in the start's area

    m_points.clear();
    m_points.push_back(cWaypoint{fromX, fromY});
    auto add = [this](const cWaypoint& p) {
        const cWaypoint& last = m_points.back();
        if (p.x != last.x || p.y != last.y)
            m_points.push_back(p);
    };
    for (const int32_t cell : m_cells) {
        add(cWaypoint{static_cast<float>(cell % m_frameW - 1) + 0.5f,
                      static_cast<float>(cell / m_frameW - 1) + 0.5f});
    }
    add(end);
    straighten(route);
    if (route.empty())
        route.push_back(end);  // the walker already stands on the end
    return true;
}

void cRouteFinder::prepare()
{
    if (m_prepared)
        return;
    m_frameW = m_w + 2;
    const size_t cells = static_cast<size_t>(m_frameW) * static_cast<size_t>(m_h + 2);
    m_open.assign(cells, 0);
    for (int y = 0; y < m_h; ++y) {
        for (int x = 0; x < m_w; ++x)
            m_open[framed(x, y)] = open(x, y) ? 1 : 0;
    }
    m_cost.resize(cells);
    m_stamp.assign(cells, 0);
    m_step.resize(cells);
    m_round = 0;

    // Flood every open area in turn; straight steps only, since a diagonal step needs both cells
    // beside it open anyway.
    const int32_t around[4] = {1, -1, m_frameW, -m_frameW};
    m_label.assign(cells, -1);
    int32_t next = 0;
    for (size_t i = 0; i < cells; ++i) {
        if (!m_open[i] || m_label[i] >= 0)
            continue;
        m_cells.clear();
        m_cells.push_back(static_cast<int32_t>(i));
        m_label[i] = next;
        for (size_t head = 0; head < m_cells.size(); ++head) {
            for (const int32_t step : around) {
                const size_t n = static_cast<size_t>(m_cells[head] + step);
                if (m_open[n] && m_label[n] < 0) {
                    m_label[n] = next;
                    m_cells.push_back(static_cast<int32_t>(n));
                }
            }
        }
        ++next;
    }
    m_cells.clear();
    m_prepared = true;
}

void cRouteFinder::nearestIn(int32_t label, int& x, int& y, float px, float py) const
{
    const int nearX = x;
    const int nearY = y;
    double bestDist = std::numeric_limits<double>::max();
    bool found = false;
    const int rings = std::max(m_w, m_h);
    for (int r = 0; r <= rings; ++r) {
        // Every cell of ring r has its centre at least r - 0.5 away from a point of the centre
        // cell.
        const double reach = r - 0.5;
        if (found && reach > 0.0 && reach * reach > bestDist)
            break;
        for (int cy = std::max(nearY - r, 0); cy <= std::min(nearY + r, m_h - 1); ++cy) {
            const bool edgeRow = cy == nearY - r || cy == nearY + r;
            const int stride = edgeRow || r == 0 ? 1 : 2 * r;
            for (int cx = nearX - r; cx <= nearX + r; cx += stride) {
                if (cx < 0 || cx >= m_w || m_label[framed(cx, cy)] != label)
                    continue;
                const double dx = cx + 0.5 - px;
                const double dy = cy + 0.5 - py;
                const double d = dx * dx + dy * dy;
                if (d < bestDist) {
                    bestDist = d;
                    found = true;
                    x = cx;
                    y = cy;
                }
            }
        }
    }
}

int cRouteFinder::leastCostTo(size_t cell) const
{
    return leastCost(static_cast<int>(cell % static_cast<size_t>(m_frameW)) - m_goalX,
                     static_cast<int>(cell / static_cast<size_t>(m_frameW)) - m_goalY);
}

bool cRouteFinder::search(size_t start, size_t goal)
{
    // Stamps tell this search's reached and done cells from older ones without clearing them.
    if (m_round >= std::numeric_limits<uint32_t>::max() - 2) {
        std::fill(m_stamp.begin(), m_stamp.end(), 0u);
        m_round = 0;
    }
    m_round += 2;
    const uint32_t reached = m_round;
    const uint32_t done = m_round + 1;
    m_goalX = static_cast<int>(goal % static_cast<size_t>(m_frameW));
    m_goalY = static_cast<int>(goal / static_cast<size_t>(m_frameW));
    int32_t offset[8];
    for (int k = 0; k < 8; ++k)
        offset[k] = kStepX[k] + kStepY[k] * m_frameW;

    for (std::vector<int32_t>& bucket : m_bucket)
        bucket.clear();
    m_cost[start] = 0;
    m_stamp[start] = reached;
    int estimate = leastCostTo(start);
    m_bucket[estimate % kBuckets].push_back(static_cast<int32_t>(start));
    size_t queued = 1;

    // The estimates never fall (the least cost to go is consistent), so the queue is taken
    // bucket by bucket; within one, the cell reached last goes first, the deepest on the way.
    while (queued > 0) {
        std::vector<int32_t>& bucket = m_bucket[estimate % kBuckets];
        if (bucket.empty()) {
            ++estimate;
            continue;
        }
        const size_t c = static_cast<size_t>(bucket.back());
        bucket.pop_back();
        --queued;
        // A cell reached again more cheaply sits in an earlier bucket too: skip what is left.
        if (m_stamp[c] == done || m_cost[c] + leastCostTo(c) != estimate)
            continue;
        if (c == goal) {
            m_cells.clear();
            for (size_t at = goal; at != start;) {
                m_cells.push_back(static_cast<int32_t>(at));
                at = static_cast<size_t>(static_cast<int64_t>(at) - offset[m_step[at]]);
            }
            m_cells.push_back(static_cast<int32_t>(start));
            std::reverse(m_cells.begin(), m_cells.end());
            return true;
        }
        m_stamp[c] = done;
        ++m_expanded;
        const int32_t costHere = m_cost[c];
        for (int k = 0; k < 8; ++k) {
            const size_t n = static_cast<size_t>(static_cast<int64_t>(c) + offset[k]);
            if (!m_open[n] || m_stamp[n] == done)
                continue;
            // A diagonal step needs both cells beside it open: no cutting a forest corner.
            if (k >= kFirstDiagonal &&
                (!m_open[static_cast<size_t>(static_cast<int64_t>(c) + kStepX[k])] ||
                 !m_open[static_cast<size_t>(static_cast<int64_t>(c) + kStepY[k] * m_frameW)]))
                continue;
            const int32_t cost = costHere + (k >= kFirstDiagonal ? kDiagonalCost : kStraightCost);
            if (m_stamp[n] == reached && cost >= m_cost[n])
                continue;
            m_stamp[n] = reached;
            m_cost[n] = cost;
            m_step[n] = static_cast<uint8_t>(k);
            m_bucket[(cost + leastCostTo(n)) % kBuckets].push_back(static_cast<int32_t>(n));
            ++queued;
        }
    }
    return false;
}

void cRouteFinder::straighten(std::vector<cWaypoint>& route)
{
    // The points where the way turns (and its two ends); between two of them it runs straight.
    const size_t last = m_points.size() - 1;
    m_turns.clear();
    m_turns.push_back(0);
    for (size_t i = 1; i < last; ++i) {
        const cWaypoint& a = m_points[i - 1];
        const cWaypoint& b = m_points[i];
        const cWaypoint& c = m_points[i + 1];
        if (b.x - a.x != c.x - b.x || b.y - a.y != c.y - b.y)
            m_turns.push_back(i);
    }
    m_turns.push_back(last);

    // From each kept point, the farthest later point it sees straight with room to spare: first
    // among the turns, galloping out while the line stays clear and then halving the gap to the
    // first turn it does not see; then likewise along the straight run up to that turn. The turn
    // after a point is always kept apart from that test (the way there is clear, only perhaps not
    // wide), so every step moves on.
    const int* types = m_types;
    const int w = m_w;
    const int h = m_h;
    auto sees = [&](const cWaypoint& a, size_t i) {
        return wideLineClear(types, w, h, a.x, a.y, m_points[i].x, m_points[i].y);
    };
    size_t from = 0;
    size_t turn = 1;  // the first turn after `from`
    while (from < last) {
        const cWaypoint a = m_points[from];
        size_t seen = turn;
        size_t unseen = m_turns.size();
        size_t stride = 1;
        while (seen + 1 < m_turns.size()) {
            const size_t next = std::min(seen + stride, m_turns.size() - 1);
            if (!sees(a, m_turns[next])) {
                unseen = next;
                break;
            }
            seen = next;
            stride *= 2;
        }
        while (unseen - seen > 1) {
            const size_t mid = seen + (unseen - seen) / 2;
            if (sees(a, m_turns[mid]))
                seen = mid;
            else
                unseen = mid;
        }
        size_t keep = m_turns[seen];
        turn = seen + 1;
        if (unseen < m_turns.size()) {
            // Along the straight run towards the first turn out of sight.
            size_t lo = keep;
            size_t hi = m_turns[unseen];
            while (hi - lo > 1) {
                const size_t mid = lo + (hi - lo) / 2;
                if (sees(a, mid))
                    lo = mid;
                else
                    hi = mid;
            }
            keep = lo;
            turn = unseen;
        }
        route.push_back(m_points[keep]);
        from = keep;
    }

    // Last, any waypoint whose neighbours see each other goes.
    for (size_t i = 0; i + 1 < route.size();) {
        const cWaypoint& before = i == 0 ? m_points[0] : route[i - 1];
        const cWaypoint& after = route[i + 1];
        if (wideLineClear(types, w, h, before.x, before.y, after.x, after.y)) {
            route.erase(route.begin() + static_cast<std::ptrdiff_t>(i));
            if (i > 0)
                --i;
        } else {
            ++i;
        }
    }
}
