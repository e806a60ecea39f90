// routeGeometry.h -- geometry the route tests check walks against, worked out independently of the
// game's own: which blocked cells a segment meets, which cells a walker can reach
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "terrain/cTerrain.h"

namespace routegeo {

// Whether the segment a-b meets the square [x0, x1] x [y0, y1] (edges included): the segment
// clipped to the square's slab in x, then in y.
inline bool meets(double ax, double ay, double bx, double by, double x0, double y0, double x1,
                  double y1)
{
    double t0 = 0.0, t1 = 1.0;
    const double d[2] = {bx - ax, by - ay};
    const double a[2] = {ax, ay};
    const double lo[2] = {x0, y0};
    const double hi[2] = {x1, y1};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0.0) {
            if (a[k] < lo[k] || a[k] > hi[k])
                return false;
            continue;
        }
        double ta = (lo[k] - a[k]) / d[k];
        double tb = (hi[k] - a[k]) / d[k];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Forest, or outside the map.
inline bool blocked(const cTerrain& t, int cx, int cy)
{
    const int w = static_cast<int>(t.getWidth());
    const int h = static_cast<int>(t.getHeight());
    return cx < 0 || cy < 0 || cx >= w || cy >= h || t.getTypes()[cy * w + cx] == cTerrain::kForest;
}

// The first blocked cell ("x,y") whose square, widened by margin, the segment a-b meets; "" if
// none.
inline std::string blockedOn(const cTerrain& t, double ax, double ay, double bx, double by,
                             double margin = 0.0)
{
    const int w = static_cast<int>(t.getWidth());
    const int h = static_cast<int>(t.getHeight());
    for (int cy = -1; cy <= h; ++cy) {
        for (int cx = -1; cx <= w; ++cx) {
            if (blocked(t, cx, cy) &&
                meets(ax, ay, bx, by, cx - margin, cy - margin, cx + 1 + margin, cy + 1 + margin))
                return std::to_string(cx) + "," + std::to_string(cy);
        }
    }
    return "";
}

// The centre of the cell a walker at (sx, sy) can reach (straight steps over open cells) that is
// nearest to (px, py).
inline std::pair<float, float> nearestReachable(const cTerrain& t, float sx, float sy, float px,
                                                float py)
{
    const int w = static_cast<int>(t.getWidth());
    const int h = static_cast<int>(t.getHeight());
    std::vector<char> seen(static_cast<size_t>(w * h), 0);
    std::queue<std::pair<int, int>> todo;
    todo.push({static_cast<int>(sx), static_cast<int>(sy)});
    seen[static_cast<size_t>(todo.front().second * w + todo.front().first)] = 1;
    std::pair<float, float> best{0.0f, 0.0f};
    double bestDist = std::numeric_limits<double>::max();
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop();
        const double d = std::hypot(x + 0.5 - px, y + 0.5 - py);
        if (d < bestDist) {
            bestDist = d;
            best = {x + 0.5f, y + 0.5f};
        }
        const int dx[4] = {1, -1, 0, 0};
        const int dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (!blocked(t, nx, ny) && !seen[static_cast<size_t>(ny * w + nx)]) {
                seen[static_cast<size_t>(ny * w + nx)] = 1;
                todo.push({nx, ny});
            }
        }
    }
    return best;
}

// rows[y][x] = kind over x0..x1, y0..y1.
inline void fillCells(std::vector<std::string>& rows, int x0, int y0, int x1, int y1, char kind)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = kind;
}

}  // namespace routegeo
