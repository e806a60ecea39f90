// routeBench.cpp -- times the routes of move orders on maps of the largest size a level may have
// (1,024 x 1,024 cells) and of the campaign's largest (128 x 128), worst cases first
//
// usage: routeBench [REPS]   (no window needed; each figure is the median of REPS runs, 5 unless
// given)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "terrain/cRouteFinder.h"
#include "terrain/cTerrain.h"

namespace {

using Clock = std::chrono::steady_clock;
int kSide = 1024;  // side of the maps being measured

struct Map {
    std::string name;
    std::vector<int> types;
    float fromX, fromY, toX, toY;
};

std::vector<int> open()
{
    return std::vector<int>(static_cast<size_t>(kSide) * kSide, cTerrain::kPlain);
}

void forest(std::vector<int>& t, int x, int y)
{
    t[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)] = cTerrain::kForest;
}

// The cases: what makes the search, the areas or the straightening work hardest.
std::vector<Map> maps()
{
    std::vector<Map> out;
    const float far = kSide - 2.5f;
    {
        // A wall across the middle with its one gap at the far end: half the map is searched.
        Map m{"wall, gap at the far end", open(), 2.5f, 2.5f, 2.5f, far};
        for (int x = 0; x < kSide - 2; ++x)
            forest(m.types, x, kSide / 2);
        out.push_back(m);
    }
    {
        // Walls every other row, open at alternate ends: the way winds over the whole map.
        Map m{"winding maze", open(), 2.5f, 0.5f, 2.5f, kSide - 0.5f};
        for (int y = 1; y < kSide; y += 2) {
            const bool gapRight = (y / 2) % 2 == 0;
            for (int x = 0; x < kSide; ++x) {
                if (gapRight ? x != kSide - 1 : x != 0)
                    forest(m.types, x, y);
            }
        }
        out.push_back(m);
    }
    {
        // A third of the cells forest, at random: corner to corner.
        Map m{"random forest, 33 %", open(), 1.5f, 1.5f, far, far};
        std::srand(7);
        for (size_t i = 0; i < m.types.size(); ++i) {
            if (std::rand() % 3 == 0)
                m.types[i] = cTerrain::kForest;
        }
        // Clearings at both corners, so both lie in the one big open area.
        const int clearing = std::max(8, kSide / 64);
        for (int y = 0; y < clearing; ++y) {
            for (int x = 0; x < clearing; ++x) {
                m.types[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)] = cTerrain::kPlain;
                m.types[static_cast<size_t>(kSide - 1 - y) * kSide +
                        static_cast<size_t>(kSide - 1 - x)] = cTerrain::kPlain;
            }
        }
        out.push_back(m);
    }
    {
        // A click deep inside a forest that covers most of the map: the nearest open cell is
        // 40 % of the side off.
        Map m{"click in a forest block", open(), 2.5f, 2.5f, kSide / 2.0f, kSide / 2.0f};
        const int margin = kSide / 10;
        for (int y = margin; y < kSide - margin; ++y) {
            for (int x = margin; x < kSide - margin; ++x)
                forest(m.types, x, y);
        }
        out.push_back(m);
    }
    {
        // A click into a meadow walled in by forest: unreachable, the order ends at the wall.
        Map m{"click into a walled meadow", open(), 2.5f, 2.5f, far, far};
        const int corner = kSide - kSide * 3 / 10;
        for (int i = corner; i < kSide; ++i) {
            forest(m.types, i, corner);
            forest(m.types, corner, i);
        }
        out.push_back(m);
    }
    {
        // Open ground: the straight walk, no search at all.
        Map m{"open ground (straight walk)", open(), 2.5f, 2.5f, far, far};
        out.push_back(m);
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void measure(int reps)
{
    std::printf("Routes on %d x %d cells, median of %d runs\n\n", kSide, kSide, reps);
    std::printf("%-30s %12s %12s %10s %10s %10s\n", "case", "first ms", "again ms", "expanded",
                "waypoints", "work MB");
    for (const Map& m : maps()) {
        std::vector<double> first, again;
        int expanded = 0;
        size_t waypoints = 0;
        size_t bytes = 0;
        for (int r = 0; r < reps; ++r) {
            // First click on a new map: the open areas are labelled as well.
            cRouteFinder finder;
            finder.setMap(m.types.data(), kSide, kSide);
            std::vector<cWaypoint> route;
            const auto t0 = Clock::now();
            finder.find(m.fromX, m.fromY, m.toX, m.toY, route);
            const auto t1 = Clock::now();
            finder.find(m.fromX, m.fromY, m.toX, m.toY, route);
            const auto t2 = Clock::now();
            first.push_back(ms(t0, t1));
            again.push_back(ms(t1, t2));
            expanded = finder.lastExpanded();
            waypoints = route.size();
            bytes = finder.workBytes();
        }
        std::printf("%-30s %12.2f %12.2f %10d %10zu %10.1f\n", m.name.c_str(), median(first),
                    median(again), expanded, waypoints, static_cast<double>(bytes) / 1048576.0);
    }
    std::printf("\n");
}

}  // namespace

// A follower that has lost sight of the member ahead searches a window of at most 80 x 80 cells
// round the two, every tick until it sees it again: the map of the window is set anew each time.
void followerSearch(int reps)
{
    kSide = 80;
    const std::vector<Map> cases = maps();
    std::vector<double> times;
    for (int r = 0; r < reps; ++r) {
        cRouteFinder finder;
        std::vector<cWaypoint> route;
        const auto t0 = Clock::now();
        constexpr int kSearches = 100;
        for (int i = 0; i < kSearches; ++i) {
            const Map& m = cases[static_cast<size_t>(i) % 2];  // the wall and the maze
            finder.setMap(m.types.data(), kSide, kSide);
            finder.find(m.fromX, m.fromY, m.toX, m.toY, route);
        }
        times.push_back(ms(t0, Clock::now()) * 1000.0 / kSearches);
    }
    std::printf("A follower's search round the forest, 80 x 80 window: %.0f us (median of %d)\n\n",
                median(times), reps);
}

int main(int argc, char** argv)
{
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    for (const int side : {cTerrain::kMaxMapSide, 128}) {
        kSide = side;
        measure(reps);
    }
    followerSearch(reps);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident: %.0f MB (each 1,024 x 1,024 map itself takes 4 MB)\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
