// terrain_test.cpp -- terrain generation from map pictures, lake beds, trees, queries and waves
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "assets/cMeshCont.h"
#include "base/cGameSetup.h"
#include "base/mathUtil.h"
#include "platform/gameRandom.h"
#include "terrain/cTerrain.h"
#include "terrainTestMaps.h"

namespace {

using Rows = std::vector<std::string>;
// Every build and every replay seeds the game generator with this value, so the numbers that
// generation draws can be reproduced draw for draw and compared value for value.
constexpr uint32_t kSeed = 4711;

// Fixture that hands one terrain its setup and mesh container and builds it from character rows;
// minimap checks later read setup.m_workImage, and tree positions read the stem offsets in meshes.
class TerrainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Seeds before anything else runs, so tests that call generate directly instead of build
        // still start from a known sequence.
        gameSrand(kSeed);
        terrain.setSetup(&setup);
        terrain.setMeshes(&meshes);
    }

    // Returns generate's result so callers can assert on it; the fill happens before the reseed
    // because the generator must be at kSeed exactly when generate starts.
    bool build(const Rows& rows)
    {
        testmaps::fill(map, rows);
        // Reseeding here, not only in SetUp, matters when a test builds twice: each generation
        // then draws the same sequence that replayDraws assumes.
        gameSrand(kSeed);
        return terrain.generate(map);
    }

    int width() const { return static_cast<int>(terrain.getWidth()); }
    // Vertices form a (w + 1) x (h + 1) grid stored row by row; on a 4-wide map vertex (1, 2) is 2
    // * 5 + 1 = 11.
    int vertex(int x, int y) const { return y * (width() + 1) + x; }
    // A 4 x 3 map has 5 * 4 = 20 vertices.
    int vertexCount() const { return (width() + 1) * (static_cast<int>(terrain.getHeight()) + 1); }

    cGameSetup setup;
    cMeshCont meshes;
    cTerrain terrain;
    cImage map;
};

// The values generation draws before the trees, replayed from the same seed.
struct Draws {
    // Raw ground heights in [0, 0.4], one per grid vertex in flat index order.
    std::vector<float> height;  // per vertex
    // Lake bed depths, -1 plus a draw in [0, 0.4], so they lie in [-1, -0.6].
    std::vector<float> depth;   // per cell
    std::vector<float> tint;    // per cell
};

// Replays the order in which the tests require generation to draw: all vertex heights first, then
// a depth and a tint interleaved for each cell; a 4 x 3 map takes 20 height draws followed by 12
// pairs, and any change to that order shifts every later value.
Draws replayDraws(int w, int h)
{
    Draws d;
    gameSrand(kSeed);
    for (int v = 0; v < (w + 1) * (h + 1); ++v)
        d.height.push_back(randomRange(0.0f, 0.4f));
    for (int i = 0; i < w * h; ++i) {
        d.depth.push_back(-1.0f + randomRange(0.0f, 0.4f));
        d.tint.push_back(randomRange(0.9f, 1.0f));
    }
    return d;
}

// Shared by the default-constructed terrain and the failed generations, so a failed generate must
// leave no arrays, trees or ground list from an earlier map.
void expectNoMap(const cTerrain& t)
{
    EXPECT_EQ(t.getHeights(), nullptr);
    EXPECT_EQ(t.getShade(), nullptr);
    EXPECT_EQ(t.getWater(), nullptr);
    EXPECT_EQ(t.getTypes(), nullptr);
    EXPECT_EQ(t.getTrees(), nullptr);
    EXPECT_EQ(t.getTreeCount(), 0);
    EXPECT_EQ(t.getGroundList(), 0u);
    // (0.5, 0.5) lies inside the first cell, so this 0 comes from there being no map, not from the
    // rule that x = 0 counts as outside.
    EXPECT_EQ(t.heightAt(0.5f, 0.5f), 0.0f);
    EXPECT_EQ(t.cellTypeAt(0.5f, 0.5f), cTerrain::kPlain);
    int type = -1;
    float height = -1.0f;
    t.cellAt(0.5f, 0.5f, type, height);
    EXPECT_EQ(type, cTerrain::kPlain);
    EXPECT_EQ(height, 0.0f);
}

TEST(TerrainEmpty, QueriesAnswerAsWithoutAMap)
{
    cTerrain t;
    expectNoMap(t);
    EXPECT_EQ(t.getWidth(), 0.0f);
    // Calling animateWater without a map must neither crash nor turn off the water display.
    t.animateWater(100);  // nothing to move, nothing to crash
    EXPECT_TRUE(t.getShowWater());
}

TEST_F(TerrainTest, SizeHeightsAndShadesOfLand)
{
    // All cells are land ('R', 'G', 'S' and grey 'x' count as plain), so no vertex is lowered into
    // a lake and every height is the raw draw.
    ASSERT_TRUE(build({"....", "..RG", "S.x."}));
    EXPECT_EQ(terrain.getWidth(), 4.0f);
    EXPECT_EQ(terrain.getHeight(), 3.0f);
    const Draws d = replayDraws(4, 3);
    for (int v = 0; v < vertexCount(); ++v) {
        EXPECT_EQ(terrain.getHeights()[v], d.height[v]) << v;
        EXPECT_GE(terrain.getHeights()[v], 0.0f);
        EXPECT_LE(terrain.getHeights()[v], 0.4f);
        // Land shade is one minus the height: a height of 0.25 gives a shade of 0.75.
        EXPECT_FLOAT_EQ(terrain.getShade()[v], 1.0f - d.height[v]);
        EXPECT_EQ(terrain.getWater()[v], cTerrain::kNoWater);
    }
}

TEST_F(TerrainTest, CellTypesFromThePalette)
{
    ASSERT_TRUE(build({"FW.RGSx"}));
    // Forest maps to 2, water to 1, and plain, the marker colours, white and any other colour all
    // map to 0.
    const int expected[] = {2, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(terrain.getTypes()[i], expected[i]) << i;
}

TEST_F(TerrainTest, OnlyExactPaletteColoursCount)
{
    // Filled as plain, then three pixels are overwritten, so each cell's type tests one exact
    // colour.
    testmaps::fill(map, {"..."});
    // One blue unit off black is enough to make the cell plain instead of forest.
    map.setPixel(0, 0, 0, 0, 1, 255);    // almost black
    // Pure blue with alpha 254 is not water: the alpha must match too.
    map.setPixel(1, 0, 0, 0, 255, 254);  // blue with another alpha
    map.setPixel(2, 0, 0, 0, 0, 255);
    ASSERT_TRUE(terrain.generate(map));
    EXPECT_EQ(terrain.getTypes()[0], cTerrain::kPlain);
    EXPECT_EQ(terrain.getTypes()[1], cTerrain::kPlain);
    EXPECT_EQ(terrain.getTypes()[2], cTerrain::kForest);
}

// Expected minimap colour of a cell, as bytes.
struct MiniMapCase {
    const char* name;
    Rows rows;
    int x, y;
    // Expected byte colour of the work image pixel at (x, y), checked within 1 to allow for
    // rounding.
    int r, g, b;
};

class TerrainMiniMap : public TerrainTest, public ::testing::WithParamInterface<MiniMapCase> {};

TEST_P(TerrainMiniMap, CellColour)
{
    const MiniMapCase& c = GetParam();
    ASSERT_TRUE(build(c.rows));
    const cImage& work = setup.m_workImage;
    ASSERT_EQ(work.getWidth(), static_cast<int>(c.rows[0].size()));
    ASSERT_EQ(work.getHeight(), static_cast<int>(c.rows.size()));
    // The work image is stored row-major with the map's own size, so cell (x, y) is pixel y *
    // width + x.
    const cPixel& p = work.getData()[c.y * work.getWidth() + c.x];
    EXPECT_NEAR(p.r, c.r, 1);
    EXPECT_NEAR(p.g, c.g, 1);
    EXPECT_NEAR(p.b, c.b, 1);
    EXPECT_NEAR(p.a, 255, 1);
}

// Markers and a white pixel away from the snow spot show as plain ground; once the first pixel of
// the last row is white, plain ground and that white pixel take the snow colour, while forest and
// water keep their own colours.
INSTANTIATE_TEST_SUITE_P(
    Palette, TerrainMiniMap,
    ::testing::Values(MiniMapCase{"plain", {"..", ".."}, 0, 0, 138, 198, 57},
                      MiniMapCase{"forest", {"F.", ".."}, 0, 0, 58, 167, 31},
                      MiniMapCase{"water", {".W", ".."}, 1, 0, 22, 15, 220},
                      MiniMapCase{"enemy", {"R.", ".."}, 0, 0, 138, 198, 57},
                      MiniMapCase{"squad", {"G.", ".."}, 0, 0, 138, 198, 57},
                      MiniMapCase{"whiteElsewhere", {"S.", ".."}, 0, 0, 138, 198, 57},
                      MiniMapCase{"snowGround", {"..", "S."}, 1, 0, 232, 232, 255},
                      MiniMapCase{"snowMarker", {"..", "S."}, 0, 1, 232, 232, 255},
                      MiniMapCase{"snowForest", {"F.", "S."}, 0, 0, 58, 167, 31},
                      MiniMapCase{"snowWater", {"W.", "S."}, 0, 0, 22, 15, 220}),
    [](const ::testing::TestParamInfo<MiniMapCase>& i) { return std::string(i.param.name); });

struct SnowCase {
    const char* name;
    Rows rows;
    bool snow;
};

class TerrainSnow : public TerrainTest, public ::testing::WithParamInterface<SnowCase> {};

// Because rows[0] is image row 0, rows.back()[0] is the first pixel of the last stored row; only
// white there makes the map snowy, and a 1 x 1 white map qualifies because its only pixel is in
// both the first and the last row.
TEST_P(TerrainSnow, OnlyTheFirstPixelOfTheLastRowCounts)
{
    ASSERT_TRUE(build(GetParam().rows));
    EXPECT_EQ(terrain.isSnow(), GetParam().snow);
}

INSTANTIATE_TEST_SUITE_P(
    Palette, TerrainSnow,
    ::testing::Values(SnowCase{"firstOfLastRow", {"...", "...", "S.."}, true},
                      SnowCase{"firstPixel", {"S..", "...", "..."}, false},
                      SnowCase{"secondOfLastRow", {"...", "...", ".S."}, false},
                      SnowCase{"lastPixel", {"...", "...", "..S"}, false},
                      SnowCase{"firstOfMiddleRow", {"...", "S..", "..."}, false},
                      SnowCase{"oneByOne", {"S"}, true},
                      SnowCase{"greyMarker", {"..", "x."}, false}),
    [](const ::testing::TestParamInfo<SnowCase>& i) { return std::string(i.param.name); });

struct LakeCase {
    const char* name;
    Rows rows;
    // Vertices expected at lake bed depth: exactly those whose neighbouring cells inside the map
    // are all water, so a vertex on the map edge needs only its in-map cells to be water.
    std::set<std::pair<int, int>> lowered;  // vertices (x, y)
};

class TerrainLake : public TerrainTest, public ::testing::WithParamInterface<LakeCase> {};

TEST_P(TerrainLake, LowersExactlyTheVerticesSurroundedByWater)
{
    const LakeCase& c = GetParam();
    ASSERT_TRUE(build(c.rows));
    const int w = width();
    const int h = static_cast<int>(terrain.getHeight());
    const Draws d = replayDraws(w, h);
    for (int y = 0; y <= h; ++y) {
        for (int x = 0; x <= w; ++x) {
            const int v = vertex(x, y);
            const float height = terrain.getHeights()[v];
            const float shade = terrain.getShade()[v];
            // Unlowered vertices must keep the raw height and land shade even when they touch
            // water cells.
            if (c.lowered.count({x, y})) {
                // Depth and tint of the cell up and to the right, or the nearest one in the map.
                const int cell = std::min(y, h - 1) * w + std::min(x, w - 1);
                EXPECT_EQ(height, d.depth[cell]) << x << "," << y;
                EXPECT_EQ(shade, d.tint[cell]) << x << "," << y;
                EXPECT_GE(height, -1.0f);
                EXPECT_LE(height, -0.6f);
                EXPECT_GE(shade, 0.9f);
                EXPECT_LE(shade, 1.0f);
            } else {
                EXPECT_EQ(height, d.height[v]) << x << "," << y;
                EXPECT_FLOAT_EQ(shade, 1.0f - d.height[v]) << x << "," << y;
            }
        }
    }
    // Every corner of a water cell carries water, land-only vertices none.
    for (int y = 0; y <= h; ++y) {
        for (int x = 0; x <= w; ++x) {
            bool touchesWater = false;
            // Checks the up to four cells that share vertex (x, y), skipping cells outside the
            // map; rows[cy][cx] works because row index equals cell y.
            for (int cy = y - 1; cy <= y; ++cy)
                for (int cx = x - 1; cx <= x; ++cx)
                    if (cx >= 0 && cy >= 0 && cx < w && cy < h && c.rows[cy][cx] == 'W')
                        touchesWater = true;
            // Right after generation, before any animation, every water vertex sits at level 0 and
            // all others hold kNoWater.
            EXPECT_EQ(terrain.getWater()[vertex(x, y)], touchesWater ? 0.0f : cTerrain::kNoWater)
                << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Beds, TerrainLake,
    ::testing::Values(
        LakeCase{"singleCell", {"...", ".W.", "..."}, {}},
        LakeCase{"threeByThree",
                 {".....", ".WWW.", ".WWW.", ".WWW.", "....."},
                 {{2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        LakeCase{"lowerLeftCorner",
                 {"WW..", "WW..", "....", "...."},
                 {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        LakeCase{"upperRightCorner",
                 {"....", "....", "..WW", "..WW"},
                 {{3, 3}, {4, 3}, {3, 4}, {4, 4}}},
        LakeCase{"rightEdge", {"..W", "..W", "..W"}, {{3, 1}, {3, 2}, {3, 3}, {3, 0}}},
        LakeCase{"wholeMap", {"WWW", "WWW"},
                 {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1},
                  {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        LakeCase{"oneByOne", {"W"}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        LakeCase{"island",
                 {"WWW", "W.W", "WWW"},
                 {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {3, 2},
                  {0, 3}, {1, 3}, {2, 3}, {3, 3}}}),
    [](const ::testing::TestParamInfo<LakeCase>& i) { return std::string(i.param.name); });

// Cell queries on a fixed 4 x 3 map: water at (2, 1), forest at (1, 2).
struct QueryCase {
    const char* name;
    float x, y;
    // Cell expected under the point; -1 means the query must report kOutside and a height of 0.
    int cellX, cellY;  // -1: outside
};

class TerrainQuery : public TerrainTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(TerrainQuery, HeightAndTypeOfTheCellUnderAPoint)
{
    ASSERT_TRUE(build({"....", "..W.", ".F.."}));
    // Advancing the waves makes the water corners differ from 0, so the water average cannot be
    // confused with the 0 returned outside the map.
    terrain.animateWater(130);  // give the water corners distinct values
    const QueryCase& c = GetParam();
    float expectedHeight = 0.0f;
    int expectedType = cTerrain::kOutside;
    if (c.cellX >= 0) {
        expectedType = terrain.getTypes()[c.cellY * 4 + c.cellX];
        const bool water = expectedType == cTerrain::kWater;
        // Water cells are averaged from the water level array, all other cells from the ground
        // heights.
        const float* f = water ? terrain.getWater() : terrain.getHeights();
        const int v = vertex(c.cellX, c.cellY);
        // With 5 vertices per row, +1, +5 and +6 reach the right, upper and upper-right corners:
        // cell (2, 1) has v = 7 and corners 7, 8, 12 and 13.
        expectedHeight = (f[v] + f[v + 1] + f[v + 5] + f[v + 6]) / 4.0f;
    }
    EXPECT_FLOAT_EQ(terrain.heightAt(c.x, c.y), expectedHeight);
    EXPECT_EQ(terrain.cellTypeAt(c.x, c.y), expectedType);
    int type = -1;
    float height = -1.0f;
    terrain.cellAt(c.x, c.y, type, height);
    EXPECT_EQ(type, expectedType);
    EXPECT_FLOAT_EQ(height, expectedHeight);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Points, TerrainQuery,
    ::testing::Values(QueryCase{"xZeroIsOutside", 0.0f, 0.5f, -1, -1},
                      QueryCase{"yZeroIsOutside", 0.5f, 0.0f, -1, -1},
                      QueryCase{"firstCell", 0.5f, 0.5f, 0, 0},
                      QueryCase{"cellCornerTruncates", 1.0f, 1.0f, 1, 1},
                      QueryCase{"constantOverCell", 1.99f, 0.01f, 1, 0},
                      QueryCase{"water", 2.5f, 1.5f, 2, 1},
                      QueryCase{"waterOtherPoint", 2.1f, 1.9f, 2, 1},
                      QueryCase{"forest", 1.2f, 2.7f, 1, 2},
                      QueryCase{"lastCell", 3.999f, 2.999f, 3, 2},
                      QueryCase{"rightEdge", 4.0f, 1.0f, -1, -1},
                      QueryCase{"topEdge", 1.0f, 3.0f, -1, -1},
                      QueryCase{"negative", -0.5f, 1.0f, -1, -1},
                      QueryCase{"huge", 1e30f, 1.0f, -1, -1},
                      QueryCase{"hugeNegative", 1.0f, -1e30f, -1, -1},
                      QueryCase{"infinite", kInf, 1.0f, -1, -1},
                      QueryCase{"notANumber", kNaN, 1.0f, -1, -1}),
    [](const ::testing::TestParamInfo<QueryCase>& i) { return std::string(i.param.name); });

TEST_F(TerrainTest, HeightAtIsTheMeanOfTheCornersOnLand)
{
    ASSERT_TRUE(build({"..", ".."}));
    const float* h = terrain.getHeights();
    // A 2 x 2 map has 3 vertices per row, so the first cell's corners are 0, 1, 3 and 4.
    EXPECT_FLOAT_EQ(terrain.heightAt(0.5f, 0.5f), (h[0] + h[1] + h[3] + h[4]) / 4.0f);
    EXPECT_EQ(terrain.heightAt(0.0f, 0.5f), 0.0f);
}

TEST_F(TerrainTest, WavesKeepWaterInRangeAndLeaveLandAlone)
{
    ASSERT_TRUE(build({"WW...", "WW.W.", ".....", "..WWW"}));
    const std::vector<float> before(terrain.getWater(), terrain.getWater() + vertexCount());
    // dt = 0 recomputes the waves without moving the phase; 77777 drives the phase near 78 in
    // float, hence the looser phase tolerance below.
    for (int dt : {0, 16, 1000, 3141, 77777}) {
        const float phase = g_wavePhase;
        terrain.animateWater(dt);
        // The phase advances by dt / 1000: a dt of 1000 adds 1.
        EXPECT_NEAR(g_wavePhase, phase + dt * 0.001f, 1e-3f);
        for (int v = 0; v < vertexCount(); ++v) {
            const float water = terrain.getWater()[v];
            if (before[v] == cTerrain::kNoWater) {
                EXPECT_EQ(water, cTerrain::kNoWater) << v;
                continue;
            }
            EXPECT_GE(water, -0.4f) << v;
            EXPECT_LE(water, 0.0f) << v;
            // The wave follows the flat vertex index and the phase before this step.
            EXPECT_NEAR(water, std::sin(v / 100.0f + phase) / 5.0f - 0.2f, 1e-5f) << v;
        }
    }
}

TEST_F(TerrainTest, WavePhaseIsSharedByAllTerrains)
{
    ASSERT_TRUE(build({"W"}));
    cTerrain other;
    const float phase = g_wavePhase;
    // The phase is shared through g_wavePhase, yet a terrain without a map must leave it
    // untouched.
    other.animateWater(500);  // no map: nothing happens, not even to the phase
    EXPECT_EQ(g_wavePhase, phase);

    cImage lake;
    testmaps::fill(lake, {"WW"});
    ASSERT_TRUE(other.generate(lake));
    other.animateWater(500);
    EXPECT_NEAR(g_wavePhase, phase + 0.5f, 1e-4f);
    terrain.animateWater(0);
    // animateWater(0) on the first terrain picks up the phase moved by the other one; vertex 0 has
    // flat index 0, so its level is sin(phase) / 5 - 0.2.
    EXPECT_NEAR(terrain.getWater()[0], std::sin(g_wavePhase) / 5.0f - 0.2f, 1e-5f);
}

TEST_F(TerrainTest, NoForestNoTrees)
{
    ASSERT_TRUE(build({"..W", "RGS"}));
    EXPECT_EQ(terrain.getTreeCount(), 0);
    // Without forest the tree array stays null rather than becoming an empty allocation.
    EXPECT_EQ(terrain.getTrees(), nullptr);
}

TEST_F(TerrainTest, TreesGrowInOneForestCellInFourWithTheStemOffset)
{
    // Distinct stem offsets per model make each tree's position reveal which model was chosen.
    meshes.m_tree[0].m_stem.m_position = cVec3(0.25f, 0.5f, 3.0f);
    meshes.m_tree[1].m_stem.m_position = cVec3(-1.0f, 2.0f, 0.0f);
    meshes.m_tree[2].m_stem.m_position = cVec3(0.0f, -0.75f, 1.0f);
    Rows rows = testmaps::uniform(16, 12, 'F');
    // A plain row and a water cell check that only forest cells spend a draw on growth.
    rows[3] = std::string(16, '.');
    rows[5][7] = 'W';
    ASSERT_TRUE(build(rows));

    // Replay: after the height and cell draws, one draw per forest cell, and a kind draw for
    // every cell that grows a tree; then the ground list's texture coordinates.
    replayDraws(16, 12);
    std::vector<cTreeInstance> expected;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            // A forest cell grows a tree when the low two bits of its draw are zero, roughly one
            // cell in four, and the kind draw follows immediately.
            if (rows[y][x] != 'F' || (gameRand() & 3) != 0)
                continue;
            cTreeInstance t;
            t.kind = gameRand() % 3;
            const cVec3& p = meshes.m_tree[t.kind].m_stem.m_position;
            // A tree stands at the cell corner minus the stem's x and y, while z is ignored: cell
            // (5, 2) with model 0 gives 4.75, 1.5.
            t.x = x - p.x;
            t.y = y - p.y;
            expected.push_back(t);
        }
    }
    // Two draws for each of the four corners of every cell, consumed by the ground list's texture
    // coordinates.
    for (int i = 0; i < 16 * 12 * 4 * 2; ++i)
        gameRand();
    const int next = gameRand();

    ASSERT_EQ(terrain.getTreeCount(), static_cast<int>(expected.size()));
    // More than 20 trees make it likely that all three kinds appear, which the kinds check relies
    // on.
    ASSERT_GT(expected.size(), 20u);
    std::set<int> kinds;
    for (size_t i = 0; i < expected.size(); ++i) {
        const cTreeInstance& t = terrain.getTrees()[i];
        EXPECT_EQ(t.kind, expected[i].kind) << i;
        EXPECT_EQ(t.x, expected[i].x) << i;
        EXPECT_EQ(t.y, expected[i].y) << i;
        kinds.insert(t.kind);
    }
    EXPECT_EQ(kinds.size(), 3u);
    // Generation drew exactly as many numbers as the replay.
    gameSrand(kSeed);
    // The map still holds the same rows, so regenerating from kSeed must leave the generator
    // exactly at next.
    ASSERT_TRUE(terrain.generate(map));
    EXPECT_EQ(gameRand(), next);
}

TEST_F(TerrainTest, GenerationDrawsTheSameNumbersWithoutTrees)
{
    ASSERT_TRUE(build({"..W.", "R..G", "...."}));
    replayDraws(4, 3);
    // With no forest there are no tree draws, so the texture coordinate draws directly follow the
    // cell draws.
    for (int i = 0; i < 4 * 3 * 4 * 2; ++i)
        gameRand();
    const int next = gameRand();
    gameSrand(kSeed);
    ASSERT_TRUE(terrain.generate(map));
    EXPECT_EQ(gameRand(), next);
}

// Normal of the ground at vertex (x, y) computed independently: neighbour heights by flat index,
// zero before the first and after the last vertex.
std::array<float, 3> expectedNormal(const cTerrain& t, int x, int y)
{
    const int w = static_cast<int>(t.getWidth());
    const int h = static_cast<int>(t.getHeight());
    const int count = (w + 1) * (h + 1);
    // Out-of-range flat indices read as height 0, and neighbours are found by flat index, so at x
    // = w the right neighbour is the next row's first vertex.
    auto at = [&](int flat) { return flat >= 0 && flat < count ? t.getHeights()[flat] : 0.0f; };
    const int v = y * (w + 1) + x;
    const float p = at(v);
    // Edge vectors to the right, up, left and down neighbours, with height differences as z.
    const float e[4][3] = {{1, 0, at(v + 1) - p},
                           {0, 1, at(v + w + 1) - p},
                           {-1, 0, at(v - 1) - p},
                           {0, -1, at(v - w - 1) - p}};
    std::array<float, 3> sum{};
    for (int k = 0; k < 4; ++k) {
        const float* a = e[k];
        const float* b = e[(k + 1) % 4];
        // Cross product of consecutive edges; for right and up with rises dzr and dzu it is (-dzr,
        // -dzu, 1), so z stays positive.
        const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                            a[0] * b[1] - a[1] * b[0]};
        const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        for (int j = 0; j < 3; ++j)
            sum[j] += c[j] / len;
    }
    // Averaging four unit vectors without renormalising gives a length of at most 1, and exactly
    // (0, 0, 1) on flat ground.
    for (float& s : sum)
        s /= 4.0f;
    return sum;
}

TEST_F(TerrainTest, VertexNormalsReadNeighboursByFlatIndex)
{
    // Each map holds water, so lake beds create slopes for the normals to follow.
    for (const Rows& rows : {Rows{"W"}, Rows{"..W", "FW."}, Rows{"WWWW", "W..W", "WWWW"}}) {
        ASSERT_TRUE(build(rows));
        const int w = width();
        const int h = static_cast<int>(terrain.getHeight());
        for (int y = 0; y <= h; ++y) {
            for (int x = 0; x <= w; ++x) {
                float n[3];
                terrain.vertexNormal(x, y, n);
                const auto e = expectedNormal(terrain, x, y);
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(n[j], e[j], 1e-5f) << x << "," << y << " component " << j;
                // Not rescaled: the mean of unit vectors is at most 1 long, and points up.
                EXPECT_LE(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f + 1e-5f);
                EXPECT_GT(n[2], 0.0f);
            }
        }
    }
    // Preset to ones, so a zero length proves that a vertex outside the grid overwrites the normal
    // with zeros.
    float n[3] = {1, 1, 1};
    terrain.vertexNormal(-1, 0, n);
    EXPECT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 0.0f);
}

TEST_F(TerrainTest, NormalOfAVertexPastTheRowEndUsesTheNextRowsFirstVertex)
{
    // On a 1 x 1 map the right neighbour of vertex (1, 0) is vertex (0, 1); lowering both left
    // vertices by a lake must tilt the normal at (1, 0) as that neighbour dictates.
    ASSERT_TRUE(build({"W"}));
    const float* h = terrain.getHeights();
    float n[3];
    terrain.vertexNormal(1, 0, n);
    // r = (1, 0, h(0,1) - h(1,0)), u = (0, 1, h(1,1) - h(1,0)), l = (-1, 0, h(0,0) - h(1,0)),
    // d = (0, -1, 0 - h(1,0)) from the margin.
    const auto e = expectedNormal(terrain, 1, 0);
    EXPECT_NEAR(n[0], e[0], 1e-6f);
    EXPECT_NEAR(n[1], e[1], 1e-6f);
    EXPECT_NEAR(n[2], e[2], 1e-6f);
    // All four vertices are lake bed (-1 .. -0.6) while the margin below reads 0: the ground
    // seems to rise towards -y, so the normal leans towards +y.
    EXPECT_LT(h[1], -0.5f);
    EXPECT_GT(n[1], 0.0f);
}

TEST_F(TerrainTest, TooLargeMapFailsCleanly)
{
    // A real map is built first, so the failures below must also discard it.
    ASSERT_TRUE(build({"F.W", "..."}));
    for (auto size : {std::pair<int, int>{cTerrain::kMaxMapSide + 1, 1},
                      std::pair<int, int>{1, cTerrain::kMaxMapSide + 1}}) {
        cImage big(size.first, size.second);
        EXPECT_FALSE(terrain.generate(big));
        const std::string tooBig = std::to_string(cTerrain::kMaxMapSide + 1);
        // The message must name the rejected side length and mention the limit.
        EXPECT_NE(terrain.getError().find(tooBig), std::string::npos)
            << terrain.getError();
        EXPECT_NE(terrain.getError().find("limit"), std::string::npos);
        expectNoMap(terrain);
        EXPECT_EQ(terrain.getWidth(), 0.0f);
        EXPECT_FALSE(terrain.isSnow());
    }
    // The terrain is usable again afterwards.
    EXPECT_TRUE(build({"F.W", "..."}));
    EXPECT_EQ(terrain.cellTypeAt(2.5f, 0.5f), cTerrain::kWater);
}

TEST_F(TerrainTest, EmptyPictureFails)
{
    cImage empty;
    empty.clear();
    EXPECT_FALSE(terrain.generate(empty));
    // Generation from an empty picture must fail with a non-empty error message.
    EXPECT_FALSE(terrain.getError().empty());
    expectNoMap(terrain);
}

TEST_F(TerrainTest, LargestMapSideIsAccepted)
{
    cImage strip(1024, 1);
    ASSERT_TRUE(terrain.generate(strip));
    EXPECT_EQ(terrain.getWidth(), 1024.0f);
    // The per-side bound is checked on each side separately: 1024 x 1 and 1 x 1024 pass while 1025
    // x 1 fails.
    EXPECT_EQ(terrain.cellTypeAt(1023.5f, 0.5f), cTerrain::kForest);  // black picture
    cImage tall(1, 1024);
    EXPECT_TRUE(terrain.generate(tall));
    cImage over(1025, 1);
    EXPECT_FALSE(terrain.generate(over));
}

TEST_F(TerrainTest, RegeneratingReplacesEverything)
{
    ASSERT_TRUE(build(testmaps::uniform(8, 8, 'F')));
    const GLuint firstList = terrain.getGroundList();
    // A forest map produces trees and a ground list, so the second build has something to replace.
    EXPECT_NE(firstList, 0u);
    EXPECT_GT(terrain.getTreeCount(), 0);
    ASSERT_TRUE(build({"S."}));
    EXPECT_EQ(terrain.getTreeCount(), 0);
    EXPECT_EQ(terrain.getWidth(), 2.0f);
    EXPECT_TRUE(terrain.isSnow());
    EXPECT_NE(terrain.getGroundList(), 0u);
    // The minimap work image follows the new map's size of 2 x 1.
    EXPECT_EQ(setup.m_workImage.getWidth(), 2);
    EXPECT_EQ(setup.m_workImage.getHeight(), 1);
}

TEST_F(TerrainTest, WorksWithoutSettingsOrMeshes)
{
    // No setup and no meshes are attached, yet a forest map must still generate.
    cTerrain bare;
    testmaps::fill(map, {"FFFF", "FFFF", "FFFF", "FFFF"});
    ASSERT_TRUE(bare.generate(map));
    EXPECT_EQ(bare.cellTypeAt(0.5f, 0.5f), cTerrain::kForest);
    for (int i = 0; i < bare.getTreeCount(); ++i) {
        // Without tree models there is no stem offset: trees stand on whole cell corners.
        EXPECT_EQ(bare.getTrees()[i].x, std::floor(bare.getTrees()[i].x));
    }
}

}  // namespace
