// cBorderLand.cpp -- the scenery beyond the map's edges: the ring's display lists, the far land
#include "terrain/cBorderLand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "assets/cMeshCont.h"
#include "terrain/cTerrain.h"
#include "terrain/cTreeShape.h"
#include "terrain/viewVolume.h"

namespace {

constexpr int R = cBorderLand::kRingWidth;
// A far quad can hold at most one corner of the ring (the code relies on it).
static_assert(2 * cBorderLand::kRingWidth + 1 > cBorderLand::kFarCell,
              "the ring must be wider than a far quad");
// Land bumps and lake beds as the map draws them.
constexpr float kBumpLow = 0.0f;
constexpr float kBumpHigh = 0.4f;
constexpr float kBedLow = -1.0f;
constexpr float kBedHigh = -0.6f;
// The bumps keep their full size over the ring's inner half and flatten out over the outer half.
constexpr int kCalmFrom = R / 2;
// One forest cell in four grows a tree, as on the map.
constexpr uint32_t kTreeOdds = 3;
// The water as the map draws it: red, green, a blue tint in this range, and this opacity.
constexpr float kWaterRed = 0.2f;
constexpr float kWaterGreen = 0.2f;
constexpr float kWaterTintLow = 0.9f;
constexpr float kWaterTintHigh = 1.0f;
constexpr float kWaterAlpha = 0.8f;
constexpr float kSeaTint = 0.95f;  // the far sea's blue
// Display lists per tile: the ground and the water.
constexpr int kListsPerTile = 2;
// Far quads per side at most, for any window shape.
constexpr int kMaxFarCells = 512;
const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void setMaterial(const float color[4])
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, color);
}

void copyColor(float out[4], const float* in)
{
    for (int i = 0; i < 4; ++i)
        out[i] = in[i];
}

// How far a cell or vertex coordinate lies beyond the span 0 .. last (0 inside it).
int outside(int v, int last)
{
    return v < 0 ? -v : (v > last ? v - last : 0);
}

}  // namespace

struct cBorderLand::cGrid {
    const cTerrain* terrain = nullptr;
    int w = 0;  // the map
    int h = 0;
    int extW = 0;  // the map and the ring
    int extH = 0;
    int farType = cTerrain::kPlain;
    std::vector<uint8_t> types;   // extW * extH cells
    std::vector<float> heights;   // (extW + 1) * (extH + 1) vertices
    std::mt19937 random;

    // A number in [a, b] from the ring's own generator, which leaves the game's sequence alone.
    float range(float a, float b)
    {
        return a + (b - a) * static_cast<float>(random()) / 4294967295.0f;
    }

    int type(int ex, int ey) const
    {
        if (ex < 0 || ey < 0 || ex >= extW || ey >= extH)
            return farType;
        return types[static_cast<size_t>(ey) * extW + ex];
    }
    float farHeight() const { return farType == cTerrain::kWater ? kSeaBed : kLandLevel; }
    float height(int vx, int vy) const
    {
        if (vx < 0 || vy < 0 || vx > extW || vy > extH)
            return farHeight();
        return heights[static_cast<size_t>(vy) * (extW + 1) + vx];
    }
    // Whether a vertex (on the edge too) or a cell belongs to the map.
    bool mapVertex(int vx, int vy) const
    {
        return vx >= R && vy >= R && vx <= R + w && vy <= R + h;
    }
    bool mapCell(int ex, int ey) const { return ex >= R && ey >= R && ex < R + w && ey < R + h; }
    // The normal at a vertex as the map makes it: the mean of the unit normals of the four
    // triangles fanned around it. The map's own vertices keep the map's normals, so lighting runs
    // on across the edge.
    void normal(int vx, int vy, float out[3]) const
    {
        if (mapVertex(vx, vy)) {
            terrain->vertexNormal(vx - R, vy - R, out);
            return;
        }
        const float c = height(vx, vy);
        const float e[4][3] = {{1.0f, 0.0f, height(vx + 1, vy) - c},
                               {0.0f, 1.0f, height(vx, vy + 1) - c},
                               {-1.0f, 0.0f, height(vx - 1, vy) - c},
                               {0.0f, -1.0f, height(vx, vy - 1) - c}};
        out[0] = out[1] = out[2] = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float* a = e[k];
            const float* b = e[(k + 1) % 4];
            float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                          a[0] * b[1] - a[1] * b[0]};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (int j = 0; j < 3; ++j)
                out[j] += len > 0.0f ? n[j] / len / 4.0f : 0.0f;
        }
    }
};

cBorderLand::~cBorderLand()
{
    release();
}

void cBorderLand::release()
{
    if (m_lists != 0)
        glDeleteLists(m_lists, static_cast<GLsizei>(kListsPerTile * m_tiles.size()));
    m_lists = 0;
    m_tiles.clear();
    m_trees.clear();
    m_treeVisible.clear();
    m_meshes = nullptr;
    m_built = false;
    m_sea = false;
}

void cBorderLand::build(const cTerrain& terrain, cMeshCont* meshes)
{
    release();
    const int* mapTypes = terrain.getTypes();
    const float* mapHeights = terrain.getHeights();
    const int w = static_cast<int>(terrain.getWidth());
    const int h = static_cast<int>(terrain.getHeight());
    if (!mapTypes || !mapHeights || w < 1 || h < 1)
        return;
    m_width = w;
    m_height = h;
    m_ring[0] = -R;
    m_ring[1] = -R;
    m_ring[2] = w + R;
    m_ring[3] = h + R;
    copyColor(m_groundColor, terrain.getGroundColor());
    copyColor(m_trunkColor, terrain.getTrunkColor());
    copyColor(m_topColor, terrain.getTreeTopColor());

    cGrid grid;
    grid.terrain = &terrain;
    grid.w = w;
    grid.h = h;
    grid.extW = w + 2 * R;
    grid.extH = h + 2 * R;
    grid.random.seed(static_cast<uint32_t>(w) * 7919u + static_cast<uint32_t>(h));

    // The far land is sea when most edge cells are water.
    int edgeCells = 0;
    int edgeWater = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x != 0 && y != 0 && x != w - 1 && y != h - 1)
                continue;
            ++edgeCells;
            edgeWater += mapTypes[static_cast<size_t>(y) * w + x] == cTerrain::kWater ? 1 : 0;
        }
    }
    m_sea = 2 * edgeWater > edgeCells;
    grid.farType = m_sea ? cTerrain::kWater : cTerrain::kPlain;

    // Cells: the map's own; beyond it, each ring cell goes on as the nearest edge cell (forest
    // only for a few cells), and the outermost band takes the far land's kind.
    grid.types.resize(static_cast<size_t>(grid.extW) * grid.extH);
    for (int ey = 0; ey < grid.extH; ++ey) {
        for (int ex = 0; ex < grid.extW; ++ex) {
            const int x = ex - R;
            const int y = ey - R;
            const int edge = mapTypes[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w +
                                      std::clamp(x, 0, w - 1)];
            const int d = std::max(outside(x, w - 1), outside(y, h - 1));
            int type = edge;
            if (d > R - kFarBand)
                type = grid.farType;
            else if (edge == cTerrain::kForest && d > kForestDepth)
                type = cTerrain::kPlain;
            grid.types[static_cast<size_t>(ey) * grid.extW + ex] = static_cast<uint8_t>(type);
        }
    }

    // Vertices: the map's own; beyond it random bumps, or lake beds where only water touches,
    // calming down to the far land's height at the ring's outer edge.
    grid.heights.resize(static_cast<size_t>(grid.extW + 1) * (grid.extH + 1));
    for (int vy = 0; vy <= grid.extH; ++vy) {
        for (int vx = 0; vx <= grid.extW; ++vx) {
            float& out = grid.heights[static_cast<size_t>(vy) * (grid.extW + 1) + vx];
            const int x = vx - R;
            const int y = vy - R;
            const int d = std::max(outside(x, w), outside(y, h));
            if (d == 0) {
                out = mapHeights[static_cast<size_t>(y) * (w + 1) + x];
                continue;
            }
            const float bump = grid.range(kBumpLow, kBumpHigh);
            const float bed = grid.range(kBedLow, kBedHigh);
            const bool lowered = grid.type(vx - 1, vy - 1) == cTerrain::kWater &&
                                 grid.type(vx, vy - 1) == cTerrain::kWater &&
                                 grid.type(vx - 1, vy) == cTerrain::kWater &&
                                 grid.type(vx, vy) == cTerrain::kWater;
            const float calm = d <= kCalmFrom ? 1.0f
                                              : static_cast<float>(R - d) / (R - kCalmFrom);
            const float flat = lowered ? kSeaBed : kLandLevel;
            out = flat + ((lowered ? bed : bump) - flat) * calm;
        }
    }

    placeTrees(grid, meshes);

    // Tiles of kTile x kTile grid cells that hold some ring.
    const int tilesX = (grid.extW + kTile - 1) / kTile;
    const int tilesY = (grid.extH + kTile - 1) / kTile;
    std::vector<int> tileIndex(static_cast<size_t>(tilesX) * tilesY, -1);
    for (int ty = 0; ty < tilesY; ++ty) {
        for (int tx = 0; tx < tilesX; ++tx) {
            const int x0 = tx * kTile, x1 = std::min(grid.extW, x0 + kTile);
            const int y0 = ty * kTile, y1 = std::min(grid.extH, y0 + kTile);
            if (x0 >= R && x1 <= R + w && y0 >= R && y1 <= R + h)
                continue;  // map only
            tileIndex[static_cast<size_t>(ty) * tilesX + tx] = static_cast<int>(m_tiles.size());
            cTile tile;
            tile.lo[0] = static_cast<float>(x0 - R);
            tile.lo[1] = static_cast<float>(y0 - R);
            tile.lo[2] = cTerrain::kLowestGround;
            tile.hi[0] = static_cast<float>(x1 - R);
            tile.hi[1] = static_cast<float>(y1 - R);
            tile.hi[2] = cTerrain::kHighestGround;
            tile.water = false;
            m_tiles.push_back(tile);
        }
    }
    m_lists = glGenLists(static_cast<GLsizei>(kListsPerTile * m_tiles.size()));
    if (m_lists == 0) {
        m_tiles.clear();
        m_trees.clear();
        return;
    }
    for (int ty = 0; ty < tilesY; ++ty) {
        for (int tx = 0; tx < tilesX; ++tx) {
            const int index = tileIndex[static_cast<size_t>(ty) * tilesX + tx];
            if (index >= 0)
                compileTile(grid, index, tx, ty);
        }
    }
    m_meshes = m_trees.empty() ? nullptr : meshes;
    static_assert(kTreeKinds == cMeshCont::kTreeKinds, "one pair of flags per tree kind");
    for (int k = 0; k < kTreeKinds; ++k) {
        for (int p = 0; p < 2; ++p) {
            cTreeShape shape;
            m_closed[k][p] = m_meshes &&
                             shape.build(p == 0 ? m_meshes->m_tree[k].m_stem
                                                : m_meshes->m_tree[k].m_top) &&
                             shape.isClosed();
        }
    }
    m_visible.assign(m_tiles.size(), 0);
    m_treeVisible.assign(m_trees.size(), 0);
    m_built = true;
}

void cBorderLand::placeTrees(cGrid& grid, cMeshCont* meshes)
{
    if (!meshes)
        return;
    // Each model's box, relative to its origin, from its faces (empty at the origin without any).
    float lo[cMeshCont::kTreeKinds][3];
    float hi[cMeshCont::kTreeKinds][3];
    for (int k = 0; k < cMeshCont::kTreeKinds; ++k) {
        for (int a = 0; a < 3; ++a) {
            lo[k][a] = HUGE_VALF;
            hi[k][a] = -HUGE_VALF;
        }
        const cMeshCont::cTreeModel& model = meshes->m_tree[k];
        for (const cMesh* mesh : {&model.m_stem, &model.m_top}) {
            for (int f = 0; mesh->m_face && f < mesh->m_faceCount; ++f) {
                for (const cVec3& p : mesh->m_face[f].v) {
                    const float c[3] = {p.x, p.y, p.z};
                    for (int a = 0; a < 3; ++a) {
                        lo[k][a] = std::min(lo[k][a], c[a]);
                        hi[k][a] = std::max(hi[k][a], c[a]);
                    }
                }
            }
        }
        for (int a = 0; a < 3; ++a) {
            if (lo[k][a] > hi[k][a])
                lo[k][a] = hi[k][a] = 0.0f;
        }
    }
    // As on the map: the stem stands on the forest cell's corner. Trees that would reach over the
    // map's edge are left out, so the border never hides the map's own ground from above.
    for (int ey = 0; ey < grid.extH; ++ey) {
        for (int ex = 0; ex < grid.extW; ++ex) {
            const int x = ex - R;
            const int y = ey - R;
            if (grid.mapCell(ex, ey) || grid.type(ex, ey) != cTerrain::kForest)
                continue;
            const uint32_t draw = grid.random();
            const int kind = static_cast<int>(grid.random() % cMeshCont::kTreeKinds);
            if ((draw & kTreeOdds) != 0)
                continue;
            const cVec3& stem = meshes->m_tree[kind].m_stem.m_position;
            cTree tree;
            tree.kind = kind;
            tree.x = static_cast<float>(x) - stem.x;
            tree.y = static_cast<float>(y) - stem.y;
            const float at[3] = {tree.x, tree.y, 0.0f};
            for (int a = 0; a < 3; ++a) {
                tree.lo[a] = at[a] + lo[kind][a];
                tree.hi[a] = at[a] + hi[kind][a];
            }
            const bool overMap = tree.hi[0] > 0.0f && tree.lo[0] < static_cast<float>(grid.w) &&
                                 tree.hi[1] > 0.0f && tree.lo[1] < static_cast<float>(grid.h);
            if (!overMap)
                m_trees.push_back(tree);
        }
    }
}

void cBorderLand::compileTile(cGrid& grid, int index, int tx, int ty)
{
    cTile& tile = m_tiles[static_cast<size_t>(index)];
    const GLuint list = m_lists + kListsPerTile * static_cast<GLuint>(index);
    const int x0 = tx * kTile, x1 = std::min(grid.extW, x0 + kTile);
    const int y0 = ty * kTile, y1 = std::min(grid.extH, y0 + kTile);
    static const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

    // The ground, with random texture coordinates at every corner as the map has them.
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    for (int ey = y0; ey < y1; ++ey) {
        for (int ex = x0; ex < x1; ++ex) {
            if (grid.mapCell(ex, ey))
                continue;
            if (grid.type(ex, ey) == cTerrain::kWater)
                tile.water = true;
            for (const auto& c : kCorner) {
                const int vx = ex + c[0];
                const int vy = ey + c[1];
                float n[3];
                grid.normal(vx, vy, n);
                glNormal3fv(n);
                const float t = grid.range(0.0f, 1.0f);
                const float s = grid.range(0.0f, 1.0f);
                glTexCoord2f(s, t);
                glVertex3f(static_cast<float>(vx - R), static_cast<float>(vy - R),
                           grid.height(vx, vy));
            }
        }
    }
    glEnd();
    glEndList();

    // The water surface over the water cells, level and still.
    if (tile.water) {
        glNewList(list + 1, GL_COMPILE);
        glBegin(GL_QUADS);
        for (int ey = y0; ey < y1; ++ey) {
            for (int ex = x0; ex < x1; ++ex) {
                if (grid.mapCell(ex, ey) || grid.type(ex, ey) != cTerrain::kWater)
                    continue;
                for (const auto& c : kCorner) {
                    glColor4f(kWaterRed, kWaterGreen, grid.range(kWaterTintLow, kWaterTintHigh),
                              kWaterAlpha);
                    glVertex3f(static_cast<float>(ex + c[0] - R),
                               static_cast<float>(ey + c[1] - R), kSeaLevel);
                }
            }
        }
        glEnd();
        glEndList();
    }
}

void cBorderLand::cFarMesh::clear()
{
    vertices.clear();
    coords.clear();
}

void cBorderLand::cFarMesh::add(float x, float y, float z, int cellX, int cellY)
{
    vertices.push_back(x);
    vertices.push_back(y);
    vertices.push_back(z);
    coords.push_back((x - static_cast<float>(cellX)) / kFarCell);
    coords.push_back((y - static_cast<float>(cellY)) / kFarCell);
}

bool cBorderLand::cDepth::fades(const float lo[3], const float hi[3]) const
{
    // Depth grows along -row: the deepest corner is the one farthest against it.
    float deepest = -row[3];
    for (int a = 0; a < 3; ++a)
        deepest -= row[a] * (row[a] < 0.0f ? hi[a] : lo[a]);
    return deepest >= fadeStart;
}

int cBorderLand::draw(bool cull, bool cullBackFaces)
{
    if (!m_built)
        return 0;
    float planes[6][4];
    viewVolume::planes(planes);
    // The far plane's distance from a perspective projection: the border fades out before it.
    float projection[16], model[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, model);
    const float farDistance = projection[11] != 0.0f && projection[10] != -1.0f
                                  ? projection[14] / (projection[10] + 1.0f)
                                  : 0.0f;
    cDepth depth;
    for (int k = 0; k < 4; ++k)
        depth.row[k] = model[4 * k + 2];
    depth.fadeStart = farDistance > 0.0f ? kFadeFrom * farDistance : HUGE_VALF;

    glPushAttrib(GL_ENABLE_BIT | GL_FOG_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT |
                 GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, depth.fadeStart);
    glFogf(GL_FOG_END, farDistance);
    glFogfv(GL_FOG_COLOR, kBlack);
    glDisable(GL_FOG);
    // Every pass draws the tiles in view in two rounds: those that stay nearer than the fade,
    // then, fogged, those that reach into it.
    auto tiles = [this](int list) {
        for (int fade = 1; fade <= 2; ++fade) {
            if (fade == 2)
                glEnable(GL_FOG);
            for (size_t i = 0; i < m_tiles.size(); ++i) {
                if (m_visible[i] == fade && (list == 0 || m_tiles[i].water))
                    glCallList(m_lists + static_cast<GLuint>(kListsPerTile * i + list));
            }
            glDisable(GL_FOG);
        }
    };

    int drawn = 0;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const cTile& t = m_tiles[i];
        m_visible[i] = 0;
        if (!cull || viewVolume::boxReaches(planes, t.lo, t.hi)) {
            m_visible[i] = depth.fades(t.lo, t.hi) ? 2 : 1;
            ++drawn;
        }
    }

    // Trees untextured, as the map's, lit; first, so that the ground they hide is not shaded.
    glEnable(GL_LIGHTING);
    const GLboolean textured = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_2D);
    drawTrees(cull, planes, depth, cullBackFaces);

    // Ground, as textured as the caller has it.
    if (textured)
        glEnable(GL_TEXTURE_2D);
    setMaterial(m_groundColor);
    tiles(0);
    makeFarLand(m_sea ? kSeaBed : kLandLevel, planes, depth);
    drawFarLand(true);
    glDisable(GL_TEXTURE_2D);

    // Water unlit and translucent, as the map's.
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    tiles(1);
    if (m_sea) {
        glColor4f(kWaterRed, kWaterGreen, kSeaTint, kWaterAlpha);
        makeFarLand(kSeaLevel, planes, depth);
        drawFarLand(false);
    }
    glPopClientAttrib();
    glPopAttrib();
    return drawn;
}

void cBorderLand::drawTrees(bool cull, const float planes[6][4], const cDepth& depth,
                            bool cullBackFaces)
{
    if (!m_meshes)
        return;
    // Tree by tree, as the map's own: each costs far more than a tile of ground.
    for (size_t i = 0; i < m_trees.size(); ++i) {
        const cTree& t = m_trees[i];
        m_treeVisible[i] = 0;
        if (!cull || viewVolume::boxReaches(planes, t.lo, t.hi))
            m_treeVisible[i] = depth.fades(t.lo, t.hi) ? 2 : 1;
    }
    // Stems, then tops: one material each; closed models without their back faces, which their
    // front faces always hide.
    glCullFace(GL_BACK);
    for (int fade = 1; fade <= 2; ++fade) {
        if (fade == 2)
            glEnable(GL_FOG);
        for (int part = 0; part < 2; ++part) {
            setMaterial(part == 0 ? m_trunkColor : m_topColor);
            for (size_t i = 0; i < m_trees.size(); ++i) {
                if (m_treeVisible[i] != fade)
                    continue;
                const cTree& t = m_trees[i];
                if (cullBackFaces && m_closed[t.kind][part])
                    glEnable(GL_CULL_FACE);
                else
                    glDisable(GL_CULL_FACE);
                cMeshCont::cTreeModel& model = m_meshes->m_tree[t.kind];
                glPushMatrix();
                glTranslatef(t.x, t.y, 0.0f);
                (part == 0 ? model.m_stem : model.m_top).draw(0);
                glPopMatrix();
            }
        }
        glDisable(GL_CULL_FACE);
        glDisable(GL_FOG);
    }
}

void cBorderLand::drawFarLand(bool coords)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (coords)
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    else
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (int fade = 0; fade < 2; ++fade) {
        const cFarMesh& mesh = m_far[fade];
        if (mesh.count() == 0)
            continue;
        if (fade == 1)
            glEnable(GL_FOG);
        glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.data());
        if (coords)
            glTexCoordPointer(2, GL_FLOAT, 0, mesh.coords.data());
        glDrawArrays(GL_TRIANGLES, 0, mesh.count());
        glDisable(GL_FOG);
    }
}

void cBorderLand::outlineEdge(int ax, int ay, int bx, int by)
{
    m_outline.push_back(ax);
    m_outline.push_back(ay);
    // Which ring edge the edge lies on, if any, and the ring's extent along it.
    const bool horizontal = ay == by;
    const int line = horizontal ? ay : ax;
    const bool onRing = horizontal ? (line == m_ring[1] || line == m_ring[3])
                                   : (line == m_ring[0] || line == m_ring[2]);
    if (!onRing)
        return;
    const int a = horizontal ? ax : ay;
    const int b = horizontal ? bx : by;
    const int lo = horizontal ? m_ring[0] : m_ring[1];
    const int hi = horizontal ? m_ring[2] : m_ring[3];
    const int step = b > a ? 1 : -1;
    for (int v = a + step; v != b; v += step) {
        if (v < lo || v > hi)
            continue;
        m_outline.push_back(horizontal ? v : line);
        m_outline.push_back(horizontal ? line : v);
    }
}

void cBorderLand::fanOutline(cFarMesh& mesh, float apexX, float apexY, float z, int cellX,
                             int cellY)
{
    const size_t n = m_outline.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const float ax = static_cast<float>(m_outline[2 * i]);
        const float ay = static_cast<float>(m_outline[2 * i + 1]);
        const float bx = static_cast<float>(m_outline[2 * j]);
        const float by = static_cast<float>(m_outline[2 * j + 1]);
        if ((ax == apexX && ay == apexY) || (bx == apexX && by == apexY))
            continue;  // an edge from the apex itself: no area
        mesh.add(apexX, apexY, z, cellX, cellY);
        mesh.add(ax, ay, z, cellX, cellY);
        mesh.add(bx, by, z, cellX, cellY);
    }
}

void cBorderLand::makeFarLand(float z, const float planes[6][4], const cDepth& depth)
{
    m_far[0].clear();
    m_far[1].clear();
    float box[4];
    if (!viewVolume::footprint(z, z, box))
        return;
    // The far quads' grid starts at the ring's lower-left corner, so only the ring's right and
    // top edges may cross a quad.
    const double limit = 1e6;
    auto cell = [&](float v, int origin) {
        return static_cast<int>(std::floor((std::clamp(static_cast<double>(v), -limit, limit) -
                                            origin) / kFarCell));
    };
    const int i0 = cell(box[0], m_ring[0]);
    const int j0 = cell(box[1], m_ring[1]);
    const int i1 = std::min(cell(box[2], m_ring[0]), i0 + kMaxFarCells - 1);
    const int j1 = std::min(cell(box[3], m_ring[1]), j0 + kMaxFarCells - 1);
    const int rx1 = m_ring[2];
    const int ry1 = m_ring[3];
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            const int x0 = m_ring[0] + i * kFarCell, x1 = x0 + kFarCell;
            const int y0 = m_ring[1] + j * kFarCell, y1 = y0 + kFarCell;
            const bool overlaps = x0 < rx1 && x1 > m_ring[0] && y0 < ry1 && y1 > m_ring[1];
            if (overlaps && x1 <= rx1 && y1 <= ry1)
                continue;  // under the ring
            const float lo[3] = {static_cast<float>(x0), static_cast<float>(y0), z};
            const float hi[3] = {static_cast<float>(x1), static_cast<float>(y1), z};
            if (!viewVolume::boxReaches(planes, lo, hi))
                continue;
            cFarMesh& mesh = m_far[depth.fades(lo, hi) ? 1 : 0];
            m_outline.clear();
            if (overlaps && x1 > rx1 && y1 > ry1) {
                // The quad holds the ring's upper-right corner: an L around it, fanned from the
                // quad's far corner, which sees all of it.
                outlineEdge(rx1, y0, x1, y0);
                outlineEdge(x1, y0, x1, y1);
                outlineEdge(x1, y1, x0, y1);
                outlineEdge(x0, y1, x0, ry1);
                outlineEdge(x0, ry1, rx1, ry1);
                outlineEdge(rx1, ry1, rx1, y0);
                fanOutline(mesh, static_cast<float>(x1), static_cast<float>(y1), z, x0, y0);
                continue;
            }
            // A rectangle: the whole quad, or its part right of or above the ring.
            const int px0 = overlaps && x1 > rx1 ? rx1 : x0;
            const int py0 = overlaps && y1 > ry1 ? ry1 : y0;
            outlineEdge(px0, py0, x1, py0);
            outlineEdge(x1, py0, x1, y1);
            outlineEdge(x1, y1, px0, y1);
            outlineEdge(px0, y1, px0, py0);
            if (m_outline.size() == 8) {
                // No ring corners along it: two triangles.
                const int* o = m_outline.data();
                for (int k : {0, 1, 2, 0, 2, 3})
                    mesh.add(static_cast<float>(o[2 * k]), static_cast<float>(o[2 * k + 1]), z,
                             x0, y0);
                continue;
            }
            fanOutline(mesh, (px0 + x1) / 2.0f, (py0 + y1) / 2.0f, z, x0, y0);
        }
    }
}
