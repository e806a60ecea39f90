// terrainDraw_test.cpp -- the ground, trees, shadow volumes and water drawn in the real GL context
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>
#include <GL/glu.h>

#include "assets/cMeshCont.h"
#include "base/cGameSetup.h"
#include "base/mathUtil.h"
#include "platform/gameRandom.h"
#include "support/glContext.h"
#include "support/meshFixtures.h"
#include "support/unitFixtures.h"
#include "terrain/cTerrain.h"
#include "terrainTestMaps.h"

namespace {

using Rows = std::vector<std::string>;


class TerrainDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
        // Every tree kind: a stem square 0.1..0.9 of its cell, a top square 0.3..0.7 above it.
        for (auto& tree : meshes.m_tree) {
            testmesh::makeSquare(tree.m_stem, 0.1f, 0.9f, 1.0f, 1);
            testmesh::makeSquare(tree.m_top, 0.3f, 0.7f, 2.0f, 1);
        }
        terrain.setSetup(&setup);
        terrain.setMeshes(&meshes);
    }

    void TearDown() override
    {
        const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
    }

    void build(const Rows& rows, uint32_t seed = 99)
    {
        testmaps::fill(map, rows);
        gameSrand(seed);
        ASSERT_TRUE(terrain.generate(map));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, terrain.getWidth(), 0, terrain.getHeight(), -20, 20);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // Lighting with only a white ambient term: a surface shows exactly its material colour.
    void materialColoursOnly()
    {
        const float ambient[4] = {1, 1, 1, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        for (int i = 0; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
        glEnable(GL_LIGHTING);
    }

    // The pixel over map point (x, y).
    testgl::Rgba at(float x, float y) const
    {
        return testgl::readPixel(static_cast<int>(x / terrain.getWidth() * testgl::kWidth),
                                 static_cast<int>(y / terrain.getHeight() * testgl::kHeight));
    }
    static bool blank(const testgl::Rgba& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

    // Trees of a sparse forest: every third cell in both directions.
    Rows sparseForest(int size) const
    {
        Rows rows = testmaps::uniform(size, size, '.');
        for (int y = 0; y < size; y += 3)
            for (int x = 0; x < size; x += 3)
                rows[y][x] = 'F';
        return rows;
    }

    cGameSetup setup;
    cMeshCont meshes;
    cTerrain terrain;
    cImage map;
};

void expectColour(const testgl::Rgba& p, int r, int g, int b, const char* what)
{
    EXPECT_NEAR(p.r, r, 2) << what;
    EXPECT_NEAR(p.g, g, 2) << what;
    EXPECT_NEAR(p.b, b, 2) << what;
}

TEST_F(TerrainDrawTest, GroundListCarriesTheShadesWithoutLighting)
{
    build({"...", "...", "..."});
    terrain.drawGround(nullptr, false);
    // Unlit, every corner shows (0, shade, 0) with shade 0.6 .. 1.0.
    for (float y : {0.5f, 1.5f, 2.5f}) {
        for (float x : {0.5f, 1.5f, 2.5f}) {
            const testgl::Rgba p = at(x, y);
            EXPECT_EQ(p.r, 0);
            EXPECT_EQ(p.b, 0);
            EXPECT_GE(p.g, 150);
        }
    }
}

// One vertex of the ground list as OpenGL's feedback mode reports it.
struct FeedbackVertex {
    float x, y, z;    // window coordinates
    float colour[4];  // after lighting, when it is on
    float tex[4];
};

// The polygons drawn by call(), in order, each as its vertices.
template <typename Call>
std::vector<std::vector<FeedbackVertex>> feedback(Call call)
{
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    call();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<std::vector<FeedbackVertex>> polygons;
    EXPECT_GT(used, 0) << "feedback buffer overflow or nothing drawn";
    constexpr int kFloats = 11;
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const int count = static_cast<int>(buffer[i++]);
        std::vector<FeedbackVertex> polygon;
        for (int k = 0; k < count; ++k, i += kFloats) {
            FeedbackVertex v;
            std::memcpy(&v, &buffer[i], sizeof v);
            polygon.push_back(v);
        }
        polygons.push_back(polygon);
    }
    return polygons;
}

// The ground list read back vertex by vertex through feedback mode, from a camera straight above
// (glOrtho over the map with a margin of one cell, so nothing is clipped), against values worked
// out without the list: the heights and shades, the texture coordinates replayed from the seed,
// the vertex normals through three single-colour lights. Lake vertices make the normals differ.
TEST_F(TerrainDrawTest, GroundListVerticesNormalsColoursAndTextureCoordinates)
{
    const uint32_t seed = 321;
    build({"WW.", "WW."}, seed);
    const int w = 3, h = 2;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, w + 1, -1, h + 1, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glShadeModel(GL_SMOOTH);

    // Texture coordinates: after one height per vertex and two draws per cell, every corner
    // draws t and then s.
    gameSrand(seed);
    for (int i = 0; i < (w + 1) * (h + 1) + 2 * w * h; ++i)
        randomRange(0.0f, 1.0f);
    float texS[w * h][4], texT[w * h][4];
    for (int cell = 0; cell < w * h; ++cell) {
        for (int k = 0; k < 4; ++k) {
            texT[cell][k] = randomRange(0.0f, 1.0f);
            texS[cell][k] = randomRange(0.0f, 1.0f);
        }
    }

    // Which vertex a feedback vertex is, and which corner of its cell.
    const float unitX = testgl::kWidth / (w + 2.0f), unitY = testgl::kHeight / (h + 2.0f);
    auto gridX = [&](const FeedbackVertex& v) {
        return static_cast<int>(std::lround(v.x / unitX)) - 1;
    };
    auto gridY = [&](const FeedbackVertex& v) {
        return static_cast<int>(std::lround(v.y / unitY)) - 1;
    };
    const int cornerOf[2][2] = {{0, 3}, {1, 2}};  // [dx][dy]: (0,0), (1,0), (1,1), (0,1)

    const auto plain = feedback([&] { terrain.drawGround(nullptr, true); });

    // Lit: light 0 red along (1, 0, 1), light 1 green along (0, 1, 1), light 2 blue along z, on
    // a white material with no ambient term; each channel is the normal dotted with its light.
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    const float lightColour[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const float lightDir[3][4] = {{1, 0, 1, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    for (int i = 0; i < 3; ++i) {
        glLightfv(GL_LIGHT0 + i, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0 + i, GL_SPECULAR, black);
        glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, lightColour[i]);
        glLightfv(GL_LIGHT0 + i, GL_POSITION, lightDir[i]);
        glEnable(GL_LIGHT0 + i);
    }
    glEnable(GL_LIGHTING);
    const auto lit = feedback([&] { terrain.drawGround(nullptr, true); });
    for (int i = 0; i < 3; ++i)
        glDisable(GL_LIGHT0 + i);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);

    ASSERT_EQ(lit.size(), plain.size());
    const float* heights = terrain.getHeights();
    const float* shade = terrain.getShade();
    const float root2 = std::sqrt(2.0f);
    int lastCell = 0;
    std::vector<std::set<int>> corners(w * h);
    for (size_t p = 0; p < plain.size(); ++p) {
        const auto& poly = plain[p];
        ASSERT_GE(poly.size(), 3u);
        ASSERT_EQ(lit[p].size(), poly.size());
        // The cell is the polygon's lower-left vertex; cells come row by row.
        int cx = w, cy = h;
        for (const FeedbackVertex& v : poly) {
            cx = std::min(cx, gridX(v));
            cy = std::min(cy, gridY(v));
        }
        const int cell = cy * w + cx;
        EXPECT_GE(cell, lastCell) << "polygon " << p;
        lastCell = cell;
        // Corners counter-clockwise seen from above: a positive area.
        double area = 0;
        for (size_t k = 0; k < poly.size(); ++k) {
            const FeedbackVertex& a = poly[k];
            const FeedbackVertex& b = poly[(k + 1) % poly.size()];
            area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        EXPECT_GT(area, 0.0) << "cell " << cx << ", " << cy;

        for (size_t k = 0; k < poly.size(); ++k) {
            const FeedbackVertex& v = poly[k];
            const int vx = gridX(v), vy = gridY(v);
            ASSERT_TRUE(vx - cx >= 0 && vx - cx <= 1 && vy - cy >= 0 && vy - cy <= 1);
            const int corner = cornerOf[vx - cx][vy - cy];
            corners[cell].insert(corner);
            const int vertex = vy * (w + 1) + vx;
            const std::string where = "cell " + std::to_string(cx) + ", " + std::to_string(cy) +
                                      " corner " + std::to_string(corner);
            EXPECT_NEAR(v.x, (vx + 1) * unitX, 1e-3f) << where;
            EXPECT_NEAR(v.y, (vy + 1) * unitY, 1e-3f) << where;
            EXPECT_NEAR((0.5f - v.z) * 40.0f, heights[vertex], 1e-4f) << where;
            EXPECT_NEAR(v.colour[0], 0.0f, 1e-5f) << where;
            EXPECT_NEAR(v.colour[1], shade[vertex], 1e-5f) << where;
            EXPECT_NEAR(v.colour[2], 0.0f, 1e-5f) << where;
            EXPECT_NEAR(v.tex[0], texS[cell][corner], 1e-6f) << where;
            EXPECT_NEAR(v.tex[1], texT[cell][corner], 1e-6f) << where;

            float n[3];
            terrain.vertexNormal(vx, vy, n);
            const float* c = lit[p][k].colour;
            EXPECT_NEAR(c[0], std::max(0.0f, (n[0] + n[2]) / root2), 1e-4f) << where;
            EXPECT_NEAR(c[1], std::max(0.0f, (n[1] + n[2]) / root2), 1e-4f) << where;
            EXPECT_NEAR(c[2], std::max(0.0f, n[2]), 1e-4f) << where;
        }
    }
    for (int cell = 0; cell < w * h; ++cell)
        EXPECT_EQ(corners[cell].size(), 4u) << "cell " << cell;
}

TEST_F(TerrainDrawTest, GroundMaterialFollowsThePalette)
{
    struct Case {
        Rows rows;
        int r, g, b;
    };
    for (const Case& c : {Case{{"..", ".."}, 138, 198, 57}, Case{{"..", "S."}, 232, 232, 255}}) {
        build(c.rows);
        testgl::resetState();
        glOrtho(0, 2, 0, 2, -20, 20);
        materialColoursOnly();
        terrain.drawGround(nullptr, false);
        expectColour(at(1.5f, 0.5f), c.r, c.g, c.b, "ground material");
        TearDown();
    }
}

TEST_F(TerrainDrawTest, PlainGroundKeepsTheCurrentMaterial)
{
    build({"..", ".."});
    materialColoursOnly();
    const float red[4] = {1, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
    terrain.drawGround(nullptr, true);
    expectColour(at(0.5f, 1.5f), 255, 0, 0, "plain ground");
}

TEST_F(TerrainDrawTest, NothingIsDrawnWithoutAMap)
{
    cTerrain empty;
    empty.setMeshes(&meshes);
    const float rect[4] = {-100, -100, 100, 100};
    const float light[3] = {0, 0, 10};
    empty.drawGround(nullptr, false);
    empty.drawTrees(nullptr, light, 1, false);
    empty.drawTrees(rect, light, 1, true);
    empty.drawWater(nullptr);
    empty.drawWater(rect);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    for (int y = 0; y < testgl::kHeight; y += 16)
        for (int x = 0; x < testgl::kWidth; x += 16)
            EXPECT_TRUE(blank(testgl::readPixel(x, y)));
}

TEST_F(TerrainDrawTest, TreesShowTrunkAndTopColours)
{
    for (bool snow : {false, true}) {
        Rows rows = testmaps::uniform(4, 4, 'F');
        rows[3][0] = snow ? 'S' : '.';
        build(rows, 7);
        ASSERT_GT(terrain.getTreeCount(), 0);
        testgl::resetState();
        glOrtho(0, 4, 0, 4, -20, 20);
        materialColoursOnly();
        terrain.drawTrees(nullptr, nullptr, 1, false);
        const cTreeInstance& t = terrain.getTrees()[0];
        expectColour(at(t.x + 0.5f, t.y + 0.5f), snow ? 232 : 58, snow ? 232 : 167,
                     snow ? 255 : 31, "top");
        expectColour(at(t.x + 0.15f, t.y + 0.5f), 165, 121, 78, "stem");
        TearDown();
    }
}

TEST_F(TerrainDrawTest, TreesInsideTheRectangleOnly)
{
    build(sparseForest(24), 5);
    const int n = terrain.getTreeCount();
    ASSERT_GE(n, 6);
    glColor3f(1, 1, 1);
    const float rect[4] = {5.5f, 2.5f, 16.5f, 20.0f};
    terrain.drawTrees(rect, nullptr, 1, false);
    int inside = 0;
    for (int i = 0; i < n; ++i) {
        const cTreeInstance& t = terrain.getTrees()[i];
        const bool in = t.x >= rect[0] && t.x <= rect[2] && t.y >= rect[1] && t.y <= rect[3];
        inside += in;
        EXPECT_EQ(!blank(at(t.x + 0.5f, t.y + 0.5f)), in) << "tree " << i;
    }
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, n);
}

TEST_F(TerrainDrawTest, TreeOnTheRectanglesBorderIsDrawn)
{
    build(sparseForest(12), 5);
    ASSERT_GT(terrain.getTreeCount(), 0);
    const cTreeInstance t = terrain.getTrees()[0];
    struct Case {
        float rect[4];
        bool drawn;
    };
    const Case cases[] = {
        {{t.x, t.y, t.x, t.y}, true},                 // a rectangle of one point
        {{t.x - 1, t.y - 1, t.x, t.y}, true},         // on the upper corner
        {{t.x, t.y, t.x + 1, t.y + 1}, true},         // on the lower corner
        {{t.x + 0.01f, t.y, t.x + 1, t.y + 1}, false},
        {{t.x - 1, t.y - 1, t.x, t.y - 0.01f}, false},
    };
    for (const Case& c : cases) {
        testgl::resetState();
        glOrtho(0, 12, 0, 12, -20, 20);
        glColor3f(1, 1, 1);
        terrain.drawTrees(c.rect, nullptr, 1, false);
        EXPECT_EQ(!blank(at(t.x + 0.5f, t.y + 0.5f)), c.drawn)
            << c.rect[0] << " " << c.rect[1] << " " << c.rect[2] << " " << c.rect[3];
    }
}

// The step counts by index in the tree array, not among the trees inside the rectangle: with a
// rectangle that leaves the first trees out, the first tree inside need not cast a volume.
TEST_F(TerrainDrawTest, ShadowVolumesOfEveryStepthTree)
{
    build(sparseForest(30), 5);
    const int n = terrain.getTreeCount();
    ASSERT_GE(n, 10);
    const float whole[4] = {-1, -1, 31, 31};
    const float part[4] = {4.5f, 7.5f, 25.5f, 31};
    for (const float* rect : {whole, part}) {
        int inside = 0;
        for (int step : {3, 1, 4, 0, -2}) {
            testgl::resetState();
            glOrtho(0, 30, 0, 30, -20, 20);
            // A light far above, so each volume covers little more than its tree's own square.
            const float light[3] = {15, 15, 10000};
            terrain.drawTrees(rect, light, step, true);
            const int every = step < 1 ? 1 : step;
            inside = 0;
            for (int i = 0; i < n; ++i) {
                const cTreeInstance& t = terrain.getTrees()[i];
                const bool in =
                    rect[0] <= t.x && t.x <= rect[2] && rect[1] <= t.y && t.y <= rect[3];
                inside += in;
                EXPECT_EQ(!blank(at(t.x + 0.5f, t.y + 0.5f)), in && i % every == 0)
                    << "step " << step << " tree " << i << " rectangle from " << rect[0];
            }
        }
        EXPECT_GT(inside, 0);
        if (rect == part) {
            EXPECT_LT(inside, n);
        }
    }
}

// The ground's depth, then the tree shadow volumes counted into the stencil buffer as the level
// counts them (z-pass: front faces add, back faces take away); colours and depth left unwritten.
void countTreeVolumes(cTerrain& terrain, const float* rect, const float light[3], int step)
{
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    terrain.drawGround(nullptr, true);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    terrain.drawTrees(rect, light, step, true);
    glCullFace(GL_FRONT);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    terrain.drawTrees(rect, light, step, true);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

TEST_F(TerrainDrawTest, ShadowVolumesFillTheStencilLikeTheLevelDoes)
{
    build(sparseForest(30), 5);
    const int n = terrain.getTreeCount();
    ASSERT_GE(n, 10);
    const float rect[4] = {0, 0, 30, 30};
    const float light[3] = {15, 15, 10000};
    // Ground at the depth far below the trees.
    countTreeVolumes(terrain, rect, light, 3);
    for (int i = 0; i < n; ++i) {
        const cTreeInstance& t = terrain.getTrees()[i];
        const int sx = static_cast<int>((t.x + 0.5f) / 30 * testgl::kWidth);
        const int sy = static_cast<int>((t.y + 0.5f) / 30 * testgl::kHeight);
        EXPECT_EQ(testgl::readStencil(sx, sy) != 0, i % 3 == 0) << "tree " << i;
    }
}

TEST_F(TerrainDrawTest, WithoutARectangleEveryTreeIsDrawnNormally)
{
    build(sparseForest(24), 5);
    ASSERT_GE(terrain.getTreeCount(), 2);
    const float light[3] = {12, 12, 10000};
    materialColoursOnly();
    terrain.drawTrees(nullptr, light, 3, true);
    for (int i = 0; i < terrain.getTreeCount(); ++i) {
        const cTreeInstance& t = terrain.getTrees()[i];
        expectColour(at(t.x + 0.5f, t.y + 0.5f), 58, 167, 31, "top of a normally drawn tree");
    }
}

TEST_F(TerrainDrawTest, WaterIsBlendedOverTheGround)
{
    build({".....", ".WWW.", ".WWW.", "....."});
    terrain.animateWater(40);
    terrain.drawGround(nullptr, false);
    const float points[][2] = {{0.5f, 0.5f}, {1.5f, 1.5f}, {2.5f, 1.5f}, {3.5f, 2.5f},
                               {2.5f, 2.5f}, {4.5f, 3.5f}};
    std::vector<testgl::Rgba> ground;
    for (const auto& pt : points)
        ground.push_back(at(pt[0], pt[1]));
    glEnable(GL_LIGHTING);
    terrain.drawWater(nullptr);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    for (size_t i = 0; i < ground.size(); ++i) {
        const testgl::Rgba p = at(points[i][0], points[i][1]);
        const bool lake = terrain.cellTypeAt(points[i][0], points[i][1]) == cTerrain::kWater;
        if (!lake) {
            EXPECT_EQ(p.r, ground[i].r) << i;
            EXPECT_EQ(p.g, ground[i].g) << i;
            EXPECT_EQ(p.b, ground[i].b) << i;
            continue;
        }
        // 0.8 of (0.2, 0.2, shade) over 0.2 of the ground's (0, green, 0); shore vertices keep
        // their land shade (0.6 .. 1.0).
        EXPECT_NEAR(p.r, 41, 2) << i;
        EXPECT_NEAR(p.g, 41 + 0.2 * ground[i].g, 2) << i;
        EXPECT_GE(p.b, 0.8 * 0.6 * 255 - 2) << i;
        EXPECT_LE(p.b, 0.8 * 1.0 * 255 + 2) << i;
    }
}

TEST_F(TerrainDrawTest, WaterCoversCellsWhoseCornersAllTouchWater)
{
    // The island in the middle has water on every corner; the shore cells do not.
    build({"WWW..", "W.W..", "WWW.."});
    glColor3f(0, 0, 0);
    terrain.drawWater(nullptr);
    EXPECT_FALSE(blank(at(1.5f, 1.5f)));
    EXPECT_FALSE(blank(at(0.5f, 0.5f)));
    EXPECT_TRUE(blank(at(3.5f, 1.5f)));
    EXPECT_TRUE(blank(at(4.5f, 0.5f)));
}

TEST_F(TerrainDrawTest, WaterRangeFromTheRectangle)
{
    build({"WWWWWWWW", "WWWWWWWW"});
    struct Case {
        float rect[4];
        int x0, x1;  // columns drawn, x1 excluded
    };
    const Case cases[] = {
        {{2.0f, 0.0f, 3.0f, 1.0f}, 2, 4},
        {{2.7f, -5.0f, 3.2f, 0.5f}, 2, 4},
        {{-3.0f, -3.0f, 0.5f, 9.0f}, 0, 1},
        {{6.5f, 0.0f, 100.0f, 1e30f}, 6, 8},
        {{-1e30f, -1e30f, 1e30f, 1e30f}, 0, 8},
        {{9.0f, 0.0f, 12.0f, 2.0f}, 0, 0},
        {{3.0f, 0.0f, -2.0f, 2.0f}, 0, 0},
    };
    for (const Case& c : cases) {
        testgl::resetState();
        glOrtho(0, 8, 0, 2, -20, 20);
        terrain.drawWater(c.rect);
        for (int x = 0; x < 8; ++x) {
            const bool drawn = x >= c.x0 && x < c.x1;
            EXPECT_EQ(!blank(at(x + 0.5f, 0.5f)), drawn)
                << "column " << x << " rect " << c.rect[0] << " .. " << c.rect[2];
        }
    }
    // Rows follow ymin and ymax the same way.
    testgl::resetState();
    glOrtho(0, 8, 0, 2, -20, 20);
    const float rows[4] = {0.0f, 1.0f, 8.0f, 1.9f};
    terrain.drawWater(rows);
    EXPECT_TRUE(blank(at(3.5f, 0.5f)));
    EXPECT_FALSE(blank(at(3.5f, 1.5f)));
}

TEST_F(TerrainDrawTest, HiddenWaterLeavesTheStateAlone)
{
    build({"WW", "WW"});
    terrain.setShowWater(false);
    for (bool on : {true, false}) {
        if (on) {
            glEnable(GL_BLEND);
            glEnable(GL_LIGHTING);
            glBlendFunc(GL_ONE, GL_ONE);
        } else {
            glDisable(GL_BLEND);
            glDisable(GL_LIGHTING);
            glBlendFunc(GL_ONE, GL_ZERO);
        }
        terrain.drawWater(nullptr);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, on);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, on);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_ONE);
        EXPECT_EQ(dst, on ? GL_ONE : GL_ZERO);
        EXPECT_TRUE(blank(at(1.0f, 1.0f)));
    }
    terrain.setShowWater(true);
    glDisable(GL_LIGHTING);
    terrain.drawWater(nullptr);
    EXPECT_FALSE(blank(at(1.0f, 1.0f)));
}

}  // namespace

namespace {

TEST_F(TerrainDrawTest, GroundTilesUnderTheRectangleAndInViewOnly)
{
    // 40 x 36 cells: tiles of 8, 5 columns and 5 rows, the last row 4 cells high.
    static_assert(cTerrain::kGroundTile == 8, "the counts below are for tiles of 8 cells");
    build(testmaps::uniform(40, 36, '.'));
    EXPECT_EQ(terrain.drawGround(nullptr, true), 25);
    const float firstTile[4] = {0.5f, 0.5f, 6.0f, 6.0f};
    EXPECT_EQ(terrain.drawGround(firstTile, true), 1);
    const float middle[4] = {7.5f, 7.5f, 10.0f, 17.0f};
    EXPECT_EQ(terrain.drawGround(middle, true), 6);  // columns 0, 1 and rows 0 .. 2
    const float whole[4] = {-1.0f, -1.0f, 41.0f, 41.0f};
    EXPECT_EQ(terrain.drawGround(whole, true), 25);

    // A view of x 0 .. 15 and y 6 .. 40 only: whatever the rectangle, the tiles it cannot show
    // are left out.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 15, 6, 40, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(terrain.drawGround(whole, true), 10);  // columns 0, 1 and rows 0 .. 4
    EXPECT_EQ(terrain.drawGround(firstTile, true), 1);
    EXPECT_EQ(terrain.drawGround(nullptr, true), 25);  // without a rectangle: everything
}

// Tiles are compiled one at a time, but the random texture coordinates are still drawn in map
// order: every corner of every cell, row by row, across the whole map.
TEST_F(TerrainDrawTest, TiledGroundDrawsTextureCoordinatesInMapOrder)
{
    const uint32_t seed = 77;
    const int w = 20, h = 2;  // three tiles side by side
    build(testmaps::uniform(w, h, '.'), seed);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, w + 1, -1, h + 1, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    gameSrand(seed);
    for (int i = 0; i < (w + 1) * (h + 1) + 2 * w * h; ++i)
        randomRange(0.0f, 1.0f);
    std::vector<float> texS(static_cast<size_t>(w * h * 4)), texT(texS.size());
    for (size_t i = 0; i < texS.size(); ++i) {
        texT[i] = randomRange(0.0f, 1.0f);
        texS[i] = randomRange(0.0f, 1.0f);
    }
    const float unitX = testgl::kWidth / (w + 2.0f), unitY = testgl::kHeight / (h + 2.0f);
    const int cornerOf[2][2] = {{0, 3}, {1, 2}};  // [dx][dy]
    int checked = 0;
    for (const auto& poly : feedback([&] { terrain.drawGround(nullptr, true); })) {
        int cx = w, cy = h;
        for (const FeedbackVertex& v : poly) {
            cx = std::min(cx, static_cast<int>(std::lround(v.x / unitX)) - 1);
            cy = std::min(cy, static_cast<int>(std::lround(v.y / unitY)) - 1);
        }
        for (const FeedbackVertex& v : poly) {
            const int dx = static_cast<int>(std::lround(v.x / unitX)) - 1 - cx;
            const int dy = static_cast<int>(std::lround(v.y / unitY)) - 1 - cy;
            const size_t at = static_cast<size_t>((cy * w + cx) * 4 + cornerOf[dx][dy]);
            EXPECT_NEAR(v.tex[0], texS[at], 1e-5f) << cx << "," << cy;
            EXPECT_NEAR(v.tex[1], texT[at], 1e-5f) << cx << "," << cy;
            ++checked;
        }
    }
    EXPECT_GE(checked, w * h * 4);
}

TEST_F(TerrainDrawTest, TreesOutOfViewAreLeftOutButStillCastShadows)
{
    Rows rows = testmaps::uniform(40, 12, '.');
    for (std::string& row : rows)
        for (int x : {2, 5, 8, 25, 30})
            row[static_cast<size_t>(x)] = 'F';
    build(rows);
    const cTreeInstance* trees = terrain.getTrees();
    int near = 0, far = 0;
    for (int i = 0; i < terrain.getTreeCount(); ++i)
        (trees[i].x < 15.0f ? near : far) += 1;
    ASSERT_GT(near, 0);
    ASSERT_GT(far, 0);
    const float light[3] = {20.0f, 6.0f, 30.0f};
    const float whole[4] = {-1.0f, -1.0f, 41.0f, 41.0f};
    EXPECT_EQ(terrain.drawTrees(whole, light, 1, false), near + far);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 15, 0, 12, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(terrain.drawTrees(whole, light, 1, false), near);
    // Each fixture tree is two squares of two faces: what is sent is what is seen.
    EXPECT_EQ(feedback([&] { terrain.drawTrees(whole, light, 1, false); }).size(),
              static_cast<size_t>(4 * near));
    // Every tree of the rectangle still casts, seen or not.
    EXPECT_EQ(terrain.drawTrees(whole, light, 1, true), near + far);
    EXPECT_EQ(terrain.drawTrees(whole, light, 2, true), (near + far + 1) / 2);
}

// The stencil a tree shadow pass leaves on the ground, as the level counts it (z-pass, front faces
// add, back faces take away), seen at a slant over the whole map so that the volumes' sides
// show; 0 where no ground is seen.
std::vector<GLubyte> shadowStencil(cTerrain& terrain, const float* rect, const float light[3],
                                   int step)
{
    glViewport(0, 0, testgl::kWidth, testgl::kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float w = terrain.getWidth(), h = terrain.getHeight();
    gluLookAt(w / 2, -0.6 * h, 0.9 * h, w / 2, h / 2, 0.0, 0.0, 0.0, 1.0);
    glClearStencil(15);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    countTreeVolumes(terrain, rect, light, step);
    std::vector<GLubyte> stencil(static_cast<size_t>(testgl::kWidth) * testgl::kHeight);
    std::vector<GLfloat> depth(stencil.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, testgl::kWidth, testgl::kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE,
                 stencil.data());
    glReadPixels(0, 0, testgl::kWidth, testgl::kHeight, GL_DEPTH_COMPONENT, GL_FLOAT,
                 depth.data());
    // Only ground is shaded: where the map shows no ground the count means nothing.
    for (size_t i = 0; i < stencil.size(); ++i)
        if (depth[i] >= 1.0f)
            stencil[i] = 0;
    return stencil;
}

// Pixels on a volume's edge may round the other way when the same edge is drawn from other
// corners along it.
constexpr int kEdgePixels = 12;

int countDifferent(const std::vector<GLubyte>& a, const std::vector<GLubyte>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

int countShaded(const std::vector<GLubyte>& a)
{
    int n = 0;
    for (GLubyte v : a)
        n += v != 15 && v != 0 ? 1 : 0;
    return n;
}

// A wood of the game's own trees on 32 x 24 cells with a lake in its middle, so that shadows
// fall on lake beds as well as on land.
class TreeShadowTest : public TerrainDrawTest {
protected:
    void SetUp() override
    {
        TerrainDrawTest::SetUp();
        terrain.setMeshes(&testunits::realMeshes(KOBBS_GAME_DIR));
        Rows rows = testmaps::uniform(32, 24, '.');
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                if ((x + 2 * y) % 3 != 0)
                    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'F';
        for (int y = 9; y <= 14; ++y)
            for (int x = 12; x <= 19; ++x)
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'W';
        build(rows, 12);
        ASSERT_GT(terrain.getTreeCount(), 60);
    }
    void TearDown() override
    {
        terrain.setDrawOptions(cTerrain::cDrawOptions{});
        TerrainDrawTest::TearDown();
    }
};

// The kept arrays hold the very volumes the meshes build themselves (caps and all, down to the
// deepest floor), for a light high above, a low one beyond the map's corner, one below the
// crowns' tops (whose rays go up to infinity) and one at the other side.
TEST_F(TreeShadowTest, KeptVolumesAreTheMeshesOwn)
{
    const float whole[4] = {-1, -1, 33, 25};
    const float lights[][3] = {{16, 12, 30}, {50, 45, 9}, {16, 12, 2.5f}, {-6, 3, 14}};
    for (const auto& light : lights) {
        terrain.setDrawOptions({true, false, false, false});
        const std::vector<GLubyte> meshes = shadowStencil(terrain, whole, light, 1);
        terrain.setDrawOptions({true, true, false, false});
        const std::vector<GLubyte> kept = shadowStencil(terrain, whole, light, 1);
        EXPECT_GT(countShaded(meshes), 2000) << light[0] << "," << light[1] << "," << light[2];
        EXPECT_LE(countDifferent(meshes, kept), kEdgePixels)
            << light[0] << "," << light[1] << "," << light[2];
    }
}

// Kept volumes follow every change: the light, the step, the rectangle, a light going back to
// an earlier place. Each draw leaves the stencil a fresh build leaves.
TEST_F(TreeShadowTest, KeptVolumesFollowTheLightTheStepAndTheRectangle)
{
    const float whole[4] = {-1, -1, 33, 25};
    const float part[4] = {3.5f, 2.0f, 20.5f, 17.0f};
    // c differs from a in its height only, d from c in y only.
    const float a[3] = {40, 30, 12}, b[3] = {-8, 20, 10}, c[3] = {40, 30, 20}, d[3] = {40, 5, 20};
    struct Case {
        const float* rect;
        const float* light;
        int step;
    } cases[] = {{whole, a, 3}, {whole, a, 3}, {part, a, 3},  {part, b, 3},  {whole, b, 1},
                 {part, b, 2},  {whole, a, 2}, {whole, c, 2}, {whole, d, 2}, {whole, a, 3}};
    for (const Case& k : cases) {
        terrain.setDrawOptions({true, true, true, true});
        const std::vector<GLubyte> kept = shadowStencil(terrain, k.rect, k.light, k.step);
        terrain.setDrawOptions({true, false, true, true});
        const std::vector<GLubyte> fresh = shadowStencil(terrain, k.rect, k.light, k.step);
        EXPECT_GT(countShaded(fresh), 1000);
        EXPECT_LE(countDifferent(kept, fresh), kEdgePixels)
            << "light " << k.light[0] << "," << k.light[1] << "," << k.light[2] << ", step "
            << k.step << ", rect from " << k.rect[0];
    }
}

// Under a light that stays, the volumes built for one view serve the next draws only while the
// rectangle and the step stay too: each view matches the meshes' own volumes (caps drawn, so
// that the ground alone shows every volume).
TEST_F(TreeShadowTest, VolumesOfOneViewFollowTheNextRectangleAndStep)
{
    const float whole[4] = {-1, -1, 33, 25};
    const float part[4] = {3.5f, 2.0f, 20.5f, 17.0f};
    const float light[3] = {40, 30, 12};
    struct Case {
        const float* rect;
        int step;
    } cases[] = {{whole, 3}, {part, 3}, {part, 2}, {whole, 2}, {whole, 1}};
    for (bool keep : {false, true}) {
        for (const Case& k : cases) {
            terrain.setDrawOptions({true, keep, false, true});
            const std::vector<GLubyte> built = shadowStencil(terrain, k.rect, light, k.step);
            terrain.setDrawOptions({true, false, false, false});
            const std::vector<GLubyte> meshes = shadowStencil(terrain, k.rect, light, k.step);
            EXPECT_GT(countShaded(meshes), 1000);
            EXPECT_LE(countDifferent(built, meshes), kEdgePixels)
                << (keep ? "kept" : "built") << ", step " << k.step << ", rect from " << k.rect[0];
        }
    }
}

// A volume reaching down just below the ground it can shade counts the same ground as one
// reaching below the deepest lake bed: with the light at several places, lake beds included.
// The fitted floor lies below the lake beds only for trees whose shadow can reach the lake.
TEST_F(TreeShadowTest, FittedFloorsShadeTheSameGround)
{
    const float whole[4] = {-1, -1, 33, 25};
    const float lights[][3] = {{16, 12, 30}, {50, 45, 9}, {-6, 3, 14}, {16, -20, 6}};
    for (const auto& light : lights) {
        terrain.setDrawOptions({true, true, true, false});
        const std::vector<GLubyte> deep = shadowStencil(terrain, whole, light, 1);
        terrain.setDrawOptions({true, true, true, true});
        const std::vector<GLubyte> fitted = shadowStencil(terrain, whole, light, 1);
        EXPECT_GT(countShaded(deep), 2000);
        EXPECT_LE(countDifferent(deep, fitted), kEdgePixels)
            << light[0] << "," << light[1] << "," << light[2];
    }
    const float high[3] = {16, 12, 30};
    int nearLake = 0, onLand = 0;
    for (int i = 0; i < terrain.getTreeCount(); ++i) {
        const cTreeInstance& t = terrain.getTrees()[i];
        EXPECT_EQ(terrain.shadowFloor(t, high, false), cTerrain::kShadowFloor);
        const float floor = terrain.shadowFloor(t, high, true);
        EXPECT_GE(floor, cTerrain::kShadowFloor);
        if (floor < -0.6f)
            ++nearLake;
        if (floor > -0.1f)
            ++onLand;
    }
    EXPECT_GT(nearLake, 0);
    EXPECT_GT(onLand, 0);
    // A light below a tree's top may send rays up to infinity: no floor is fitted.
    const float low[3] = {16, 12, 1.5f};
    EXPECT_EQ(terrain.shadowFloor(terrain.getTrees()[0], low, true), cTerrain::kShadowFloor);
    EXPECT_EQ(terrain.lowestGround(40, 40, 50, 50), cTerrain::kShadowFloor) << "off the map";
}

// The shadow pass draws the ground again only on the tiles that a casting tree's volume can
// reach. Under the shadow stencil, with the trees drawn over it as the level draws them, that
// gives the very pixels of drawing every tile: for a high sun, a slanting one and one below the
// crowns, whose rays go up without end.
TEST_F(TerrainDrawTest, ShadedGroundIsDrawnOnlyWhereVolumesReach)
{
    terrain.setMeshes(&testunits::realMeshes(KOBBS_GAME_DIR));
    // 40 x 28 cells, two copses: one near the lower left corner, one near the upper right.
    Rows rows = testmaps::uniform(40, 28, '.');
    for (int y = 2; y <= 6; ++y)
        for (int x = 1; x <= 6; ++x)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'F';
    for (int y = 19; y <= 23; ++y)
        for (int x = 29; x <= 35; ++x)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'F';
    build(rows, 3);
    ASSERT_GT(terrain.getTreeCount(), 10);
    const float whole[4] = {-1, -1, 41, 29};
    // Volumes built afresh for every draw, so that both pictures count the very same volumes.
    terrain.setDrawOptions({true, false, true, true, true});
    // The shadowed ground drawn again in the ground's material (then, withTrees, the trees in
    // theirs); also how many tiles were drawn and how many ground pixels the stencil shades.
    struct Picture {
        std::vector<GLubyte> rgb;
        int tiles, shaded;
    };
    auto shadedPicture = [&](const float light[3], int step, bool onlyShaded, bool withTrees) {
        Picture out;
        out.shaded = countShaded(shadowStencil(terrain, whole, light, step));
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_NOTEQUAL, 15, 15);
        materialColoursOnly();
        out.tiles = onlyShaded ? terrain.drawShadedGround(whole, light, step)
                               : terrain.drawGround(whole, false);
        glDisable(GL_STENCIL_TEST);
        if (withTrees)
            terrain.drawTrees(whole, light, step, false);
        glDisable(GL_LIGHTING);
        glDepthFunc(GL_LESS);
        out.rgb.resize(static_cast<size_t>(testgl::kWidth) * testgl::kHeight * 3);
        glReadPixels(0, 0, testgl::kWidth, testgl::kHeight, GL_RGB, GL_UNSIGNED_BYTE,
                     out.rgb.data());
        return out;
    };
    struct Case {
        float light[3];
        int step;
        bool fewer;  // false: a volume reaches without end, every tile is drawn
    } cases[] = {{{20, 14, 30}, 1, true},  {{-10, 40, 40}, 2, true}, {{-10, 40, 22}, 1, true},
                 {{60, -6, 35}, 3, true},  {{60, -6, 18}, 1, true},  {{8, 20, 26}, 2, true},
                 {{20, 14, 1.5f}, 1, false}};
    for (const Case& c : cases) {
        const Picture all = shadedPicture(c.light, c.step, false, true);
        const Picture only = shadedPicture(c.light, c.step, true, true);
        EXPECT_GT(all.shaded, 300) << c.light[0];
        EXPECT_TRUE(all.rgb == only.rgb) << c.light[0];
        if (c.fewer) {
            EXPECT_GT(only.tiles, 0) << c.light[0];
            EXPECT_LE(2 * only.tiles, all.tiles) << c.light[0];
        } else {
            EXPECT_EQ(only.tiles, all.tiles) << c.light[0];
        }
    }
    // With the caps the stencil counts only ground inside a volume, so the ground alone must
    // match: the sun swept across the sky moves the shadows' edges over the tiles' edges.
    terrain.setDrawOptions({true, false, false, true, true});
    for (float x = -30.0f; x <= 70.0f; x += 2.5f) {
        const float light[3] = {x, 0.3f * x + 4.0f, 24.0f};
        EXPECT_TRUE(shadedPicture(light, 1, false, false).rgb ==
                    shadedPicture(light, 1, true, false).rgb)
            << "sun at x " << x;
    }

    // Switched off, every tile is drawn again.
    terrain.setDrawOptions({true, true, true, true, false});
    const float high[3] = {20, 14, 30};
    EXPECT_EQ(terrain.drawShadedGround(whole, high, 1), terrain.drawGround(whole, false));
    terrain.setDrawOptions(cTerrain::cDrawOptions{});
}

// Closed tree models are drawn without their back faces, open ones (the fixture's squares) with
// all of theirs; the face culling state is left as it was found, whatever it was.
TEST_F(TreeShadowTest, BackFacesOfClosedModelsOnlyAndTheCullStateKept)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(16, -20, 30, 16, 12, 0, 0, 0, 1);
    const float few[4] = {-1, -1, 5, 3};
    auto faces = [&](bool cull) {
        terrain.setDrawOptions({cull, true, true, true});
        return feedback([&] { terrain.drawTrees(few, nullptr, 1, false); }).size();
    };
    const size_t all = faces(false);
    const size_t front = faces(true);
    EXPECT_GT(all, 200u);
    EXPECT_GT(front, all / 4);
    EXPECT_LT(front, all * 2 / 3) << "about half the faces of a closed model face away";

    struct State {
        bool enabled;
        GLenum mode;
    } states[] = {{false, GL_BACK}, {true, GL_FRONT}, {true, GL_BACK}, {false, GL_FRONT}};
    for (const State& st : states) {
        if (st.enabled)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        glCullFace(st.mode);
        terrain.drawTrees(few, nullptr, 1, false);
        terrain.drawTrees(nullptr, nullptr, 1, false);
        GLint mode = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, st.enabled);
        EXPECT_EQ(static_cast<GLenum>(mode), st.mode);
    }
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // The fixture's open squares keep every face.
    terrain.setMeshes(&meshes);
    build(sparseForest(24), 5);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(2, -4, 8, 2, 2, 0, 0, 0, 1);
    const size_t squares = faces(false);
    EXPECT_GT(squares, 0u);
    EXPECT_EQ(faces(true), squares);
}

}  // namespace
