// cTerrainDraw.cpp -- the ground display list, the trees (or their shadow volumes) and the water
#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/cMeshCont.h"
#include "base/mathUtil.h"
#include "terrain/cTerrain.h"
#include "terrain/viewVolume.h"

namespace {

// Fixed red, green and alpha of the water colour; the blue channel comes per vertex from m_shade
// in drawWater, and the alpha of 0.8 lets the ground show through the blend.
constexpr float kWaterRed = 0.2f;
constexpr float kWaterGreen = 0.2f;
constexpr float kWaterAlpha = 0.8f;

// Sets ambient and diffuse together for both faces, so color must hold four floats (RGBA); with
// lighting on, it tints everything drawn until the next call.
void setMaterial(const float color[4])
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, color);
}

// First cell of a range starting at coordinate v: v truncated, 0 below the map, n past it.
int rangeStart(float v, int n)
{
    // The negated test also sends NaN to 0. For example, rangeStart(3.7, 10) is 3, rangeStart(-2,
    // 10) is 0 and rangeStart(12, 10) is 10.
    if (!(v > 0.0f))
        return 0;
    if (v >= static_cast<float>(n))
        return n;
    return static_cast<int>(v);
}

// End (excluded) of a range reaching coordinate v: v + 1 truncated, at most n.
int rangeEnd(float v, int n)
{
    // Adding 1 before truncating keeps the cell that v lies in: v = 3.2 gives 4, so cells up to 3
    // are included; v = 9.5 with n = 10 gives 10.
    const float e = v + 1.0f;
    if (!(e > 0.0f))
        return 0;
    if (e >= static_cast<float>(n))
        return n;
    return static_cast<int>(e);
}

// A sphere is rejected only when its centre lies more than radius on the negative side of one
// plane, so the test is conservative: a sphere near a corner of the volume can pass without being
// visible.
bool sphereInView(const float planes[6][4], float x, float y, float z, float radius)
{
    for (int i = 0; i < 6; ++i) {
        if (planes[i][0] * x + planes[i][1] * y + planes[i][2] * z + planes[i][3] < -radius)
            return false;
    }
    return true;
}

}  // namespace

// Tile counts round up, so with a tile side of 32 a width of 100 gives 4 tile columns, the last
// only 4 cells wide. The number of display lists is tile columns times tile rows.
void cTerrain::buildGroundList()
{
    m_tilesX = (m_width + kGroundTile - 1) / kGroundTile;
    m_tilesY = (m_height + kGroundTile - 1) / kGroundTile;
    m_groundList = glGenLists(m_tilesX * m_tilesY);
    // glGenLists returns 0 when it cannot reserve the lists. The texture coordinates are still
    // drawn from randomRange below, so the random sequence advances the same either way.
    const bool compile = m_groundList != 0;
    // Heights and shade are stored per vertex, with m_width + 1 vertices to a row, so vertex (vx,
    // vy) is at vy * stride + vx.
    const int stride = m_width + 1;
    // Corners of a cell in counter-clockwise order seen from above (+z), which GL_QUADS needs for
    // consistent facing.
    static const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The texture coordinates of one row of tiles: drawn in map order (t first, then s, for
    // every corner of every cell, row by row), whatever the order the tiles are compiled in.
    std::vector<float> coords(static_cast<size_t>(kGroundTile) * m_width * 4 * 2);
    // The whole map width is filled for each row of tiles before any of its tiles is compiled, so
    // every cell gets the same random coordinates whatever the tile layout.
    for (int ty = 0; ty < m_tilesY; ++ty) {
        const int y0 = ty * kGroundTile;
        const int y1 = std::min(m_height, y0 + kGroundTile);
        float* c = coords.data();
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < m_width; ++x) {
                for (int k = 0; k < 4; ++k) {
                    *c++ = randomRange(0.0f, 1.0f);  // t
                    *c++ = randomRange(0.0f, 1.0f);  // s
                }
            }
        }
        if (!compile)
            continue;
        for (int tx = 0; tx < m_tilesX; ++tx) {
            const int x0 = tx * kGroundTile;
            const int x1 = std::min(m_width, x0 + kGroundTile);
            // Lists are numbered row-major from m_groundList (ty * m_tilesX + tx); drawTiles and
            // the m_shadedTiles mask use the same index.
            glNewList(m_groundList + ty * m_tilesX + tx, GL_COMPILE);
            glBegin(GL_QUADS);
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    // Eight floats per cell (four corners, two each), indexed by the cell's row
                    // within this tile row and its column across the whole map.
                    const float* tc = &coords[(static_cast<size_t>(y - y0) * m_width + x) * 8];
                    for (int k = 0; k < 4; ++k) {
                        const int vx = x + kCorner[k][0];
                        const int vy = y + kCorner[k][1];
                        const int v = vy * stride + vx;
                        float n[3];
                        vertexNormal(vx, vy, n);
                        glNormal3fv(n);
                        // The shade value goes into the green channel only, so the ground colour
                        // is green scaled by shade.
                        glColor3f(0.0f, m_shade[v], 0.0f);
                        // Stored as t then s, so the s coordinate is read from the odd slot.
                        glTexCoord2f(tc[2 * k + 1], tc[2 * k]);
                        glVertex3f(static_cast<float>(vx), static_cast<float>(vy), m_heights[v]);
                    }
                }
            }
            glEnd();
            glEndList();
        }
    }
}

void cTerrain::releaseGroundList()
{
    // Deletes exactly as many lists as buildGroundList reserved; the zeroed counts and id make
    // drawTiles and drawShadedGround return 0 until the next build.
    if (m_groundList != 0)
        glDeleteLists(m_groundList, m_tilesX * m_tilesY);
    m_groundList = 0;
    m_tilesX = m_tilesY = 0;
}

int cTerrain::drawGround(const float* rect, bool plain)
{
    return drawTiles(rect, plain, nullptr);
}

// Returns the number of display lists called. With plain, no material is set and the caller's
// material stays. A non-null only is a row-major mask of tiles, where zero skips the tile; it is
// consulted only when rect is given.
int cTerrain::drawTiles(const float* rect, bool plain, const char* only)
{
    if (!m_types || m_groundList == 0)
        return 0;
    if (!plain)
        setMaterial(m_snow ? m_snowColor : m_groundColor);
    // With no rectangle, every tile is drawn without view culling and without the mask.
    if (!rect) {
        for (int t = 0; t < m_tilesX * m_tilesY; ++t)
            glCallList(m_groundList + t);
        return m_tilesX * m_tilesY;
    }
    // Only the tiles under the rectangle (cells are kGroundTile to a tile) that reach into the
    // view volume of the current matrices.
    const int tx0 = rangeStart(rect[0], m_width) / kGroundTile;
    const int ty0 = rangeStart(rect[1], m_height) / kGroundTile;
    const int tx1 = (rangeEnd(rect[2], m_width) + kGroundTile - 1) / kGroundTile;
    const int ty1 = (rangeEnd(rect[3], m_height) + kGroundTile - 1) / kGroundTile;
    float planes[6][4];
    viewVolume::planes(planes);
    int drawn = 0;
    for (int ty = ty0; ty < ty1; ++ty) {
        for (int tx = tx0; tx < tx1; ++tx) {
            if (only && !only[ty * m_tilesX + tx])
                continue;
            // The box spans the full possible height from kLowestGround to kHighestGround, so the
            // test does not depend on the heights inside the tile.
            const float lo[3] = {static_cast<float>(tx * kGroundTile),
                                 static_cast<float>(ty * kGroundTile), kLowestGround};
            const float hi[3] = {static_cast<float>(std::min(m_width, (tx + 1) * kGroundTile)),
                                 static_cast<float>(std::min(m_height, (ty + 1) * kGroundTile)),
                                 kHighestGround};
            if (viewVolume::boxReaches(planes, lo, hi)) {
                glCallList(m_groundList + ty * m_tilesX + tx);
                ++drawn;
            }
        }
    }
    return drawn;
}

// Trees stand at z 0 at their map position. The stem uses the trunk colour and the top uses the
// snow or forest colour, drawn in that order.
void cTerrain::drawTree(const cTreeInstance& tree) const
{
    cMeshCont::cTreeModel& model = m_meshes->m_tree[tree.kind];
    glPushMatrix();
    glTranslatef(tree.x, tree.y, 0.0f);
    setMaterial(m_trunkColor);
    model.m_stem.draw(-1);
    setMaterial(m_snow ? m_snowColor : m_forestColor);
    model.m_top.draw(-1);
    glPopMatrix();
}

// For each tree kind, finds the axis-aligned box over every vertex of the stem and top faces, and
// a radius equal to half its diagonal. A kind with no faces leaves lo above hi and gets a zero box
// and radius. Example: x -1..1, y -1..1, z 0..4 gives centre (0, 0, 2) and radius sqrt(1 + 1 + 4),
// about 2.45.
void cTerrain::measureTreeModels()
{
    for (int k = 0; k < cMeshCont::kTreeKinds; ++k) {
        const cMeshCont::cTreeModel& model = m_meshes->m_tree[k];
        float lo[3] = {1e30f, 1e30f, 1e30f};
        float hi[3] = {-1e30f, -1e30f, -1e30f};
        for (const cMesh* mesh : {&model.m_stem, &model.m_top}) {
            for (int f = 0; mesh->m_face && f < mesh->m_faceCount; ++f) {
                for (const cVec3& p : mesh->m_face[f].v) {
                    const float c[3] = {p.x, p.y, p.z};
                    for (int a = 0; a < 3; ++a) {
                        lo[a] = std::min(lo[a], c[a]);
                        hi[a] = std::max(hi[a], c[a]);
                    }
                }
            }
        }
        cTreeBounds& b = m_treeBounds[k];
        b.radius = 0.0f;
        for (int a = 0; a < 3; ++a) {
            b.lo[a] = lo[a] <= hi[a] ? lo[a] : 0.0f;
            b.hi[a] = lo[a] <= hi[a] ? hi[a] : 0.0f;
        }
        for (int a = 0; a < 3; ++a) {
            b.centre[a] = lo[a] <= hi[a] ? (lo[a] + hi[a]) / 2.0f : 0.0f;
            const float half = lo[a] <= hi[a] ? (hi[a] - lo[a]) / 2.0f : 0.0f;
            b.radius += half * half;
        }
        b.radius = std::sqrt(b.radius);
    }
    // Records which mesh container was measured; drawTrees and markShadedTiles measure again
    // whenever m_meshes differs.
    m_treeBoundsMeshes = m_meshes;
}

// Returns the lowest vertex height over every vertex of the cells the box touches. It returns
// kShadowFloor when there are no heights, when the box is inverted or when it lies off the map.
float cTerrain::lowestGround(float x0, float y0, float x1, float y1) const
{
    if (!m_heights || !(x0 <= x1 && y0 <= y1))
        return kShadowFloor;
    // Vertex ranges: every vertex of every cell the box touches.
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    if (x1 < 0.0f || y1 < 0.0f || x0 > w || y0 > h)
        return kShadowFloor;
    // floor and ceil widen the box to whole vertices: x from 2.3 to 4.1 covers vertices 2 to 5.
    // The clamp to the map size keeps every index inside the vertex grid.
    const int vx0 = static_cast<int>(std::floor(std::max(0.0f, x0)));
    const int vy0 = static_cast<int>(std::floor(std::max(0.0f, y0)));
    const int vx1 = static_cast<int>(std::ceil(std::min(w, x1)));
    const int vy1 = static_cast<int>(std::ceil(std::min(h, y1)));
    float lowest = m_heights[vy0 * (m_width + 1) + vx0];
    for (int y = vy0; y <= vy1; ++y)
        for (int x = vx0; x <= vx1; ++x)
            lowest = std::min(lowest, m_heights[y * (m_width + 1) + x]);
    return lowest;
}

// Fills lo and hi with the x-y box covering the tree's eight box corners and their projections
// from the light onto the plane z = kShadowFloor. Returns false for an unknown kind or when any
// corner's projection is unbounded.
bool cTerrain::shadowReach(const cTreeInstance& tree, const float light[3], float lo[2],
                           float hi[2]) const
{
    if (tree.kind < 0 || tree.kind >= kTreeKinds)
        return false;
    // The volume lies under the tree's box and under that box's shadow on the lowest floor; a
    // corner the light does not shine down past could reach anywhere.
    const cTreeBounds& b = m_treeBounds[tree.kind];
    constexpr float kLongest = 1e4f;  // as the volume pushes a corner: beyond is infinity
    lo[0] = lo[1] = 1e30f;
    hi[0] = hi[1] = -1e30f;
    for (int c = 0; c < 8; ++c) {
        // Bits 0, 1 and 2 of c choose the high or low side in x, y and z, so the loop visits all
        // eight corners. Only x and y are offset by the tree's position.
        const float p[3] = {tree.x + ((c & 1) ? b.hi[0] : b.lo[0]),
                            tree.y + ((c & 2) ? b.hi[1] : b.lo[1]), (c & 4) ? b.hi[2] : b.lo[2]};
        const float down = p[2] - light[2];
        const float floor = kShadowFloor - light[2];
        // This passes only when the corner is below the light and the stretch factor floor / down
        // stays under kLongest. Because down is negative, comparing against kLongest * down avoids
        // a division that could overflow.
        if (!(down < 0.0f && floor > kLongest * down))
            return false;
        // If the floor is ten times as far below the light as the corner, s is 10, and the
        // corner's shadow lands ten times as far from the light horizontally.
        const float s = floor / down;
        const float q[2] = {light[0] + (p[0] - light[0]) * s, light[1] + (p[1] - light[1]) * s};
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min({lo[a], p[a], q[a]});
            hi[a] = std::max({hi[a], p[a], q[a]});
        }
    }
    return true;
}

// Without fitted, or when the reach is unbounded, volumes go down to kShadowFloor. Otherwise the
// floor is raised to just under the lowest ground the shadow can reach, but never below
// kShadowFloor, so the volumes get shorter.
float cTerrain::shadowFloor(const cTreeInstance& tree, const float light[3], bool fitted) const
{
    float lo[2], hi[2];
    if (!fitted || !shadowReach(tree, light, lo, hi))
        return kShadowFloor;
    return std::max(kShadowFloor, lowestGround(lo[0], lo[1], hi[0], hi[1]) - kShadowFloorMargin);
}

// Marks every ground tile that the shadow reach of any step-th tree inside rect overlaps. It
// returns false as soon as one tree's reach is unbounded, and the caller then draws the ground
// unmasked.
bool cTerrain::markShadedTiles(const float* rect, const float light[3], int step)
{
    if (m_treeBoundsMeshes != m_meshes)
        measureTreeModels();
    m_shadedTiles.assign(static_cast<size_t>(m_tilesX) * m_tilesY, 0);
    // A little beyond each box: a volume ending on a tile's edge still marks both tiles.
    constexpr float kMargin = 0.01f;
    const float side = static_cast<float>(kGroundTile);
    for (int i = 0; i < m_treeCount; i += step) {
        const cTreeInstance& t = m_trees[i];
        if (!(rect[0] <= t.x && t.x <= rect[2] && rect[1] <= t.y && t.y <= rect[3]))
            continue;
        float lo[2], hi[2];
        if (!shadowReach(t, light, lo, hi))
            return false;
        // Tile indices use the ground tile side, so they match the display list numbering. For
        // example, with a side of 32, hi[0] = 64.0 becomes 64.01, which marks tile 2 as well as
        // tile 1.
        const int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - kMargin) / side)));
        const int y0 = std::max(0, static_cast<int>(std::floor((lo[1] - kMargin) / side)));
        const int x1 = std::min(m_tilesX - 1, static_cast<int>(std::floor((hi[0] + kMargin) / side)));
        const int y1 = std::min(m_tilesY - 1, static_cast<int>(std::floor((hi[1] + kMargin) / side)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                m_shadedTiles[static_cast<size_t>(y) * m_tilesX + x] = 1;
    }
    return true;
}

// Returns the number of ground tiles drawn. When a rectangle and a light are given, the option is
// on and trees and meshes exist, only the tiles that tree shadows can reach are drawn. Every other
// case draws all the tiles under rect.
int cTerrain::drawShadedGround(const float* rect, const float light[3], int step)
{
    if (!m_types || m_groundList == 0)
        return 0;
    if (!rect || !light || !m_options.m_shadedTilesOnly || !m_trees || !m_meshes)
        return drawGround(rect, false);
    // A step below 1 would divide by zero; it means every tree.
    if (!markShadedTiles(rect, light, std::max(1, step)))
        return drawGround(rect, false);
    return drawTiles(rect, false, m_shadedTiles.data());
}

// Rebuilds every kind's stem and top shapes when any part's face array or face count differs from
// the one recorded. Otherwise it returns the earlier result. The result is true only when every
// build succeeded.
bool cTerrain::prepareTreeShapes()
{
    static_assert(kTreeKinds == cMeshCont::kTreeKinds, "one shape pair per tree kind");
    bool changed = false;
    for (int k = 0; k < kTreeKinds; ++k) {
        const cMesh* parts[2] = {&m_meshes->m_tree[k].m_stem, &m_meshes->m_tree[k].m_top};
        for (int p = 0; p < 2; ++p) {
            const cShapeSource from{parts[p]->m_face, parts[p]->m_faceCount};
            if (from.faces != m_shapesFrom[k][p].faces || from.count != m_shapesFrom[k][p].count)
                changed = true;
        }
    }
    if (!changed)
        return m_shapesReady;
    // Kept shadow volumes were built from the old shapes, so they are discarded before the shapes
    // are rebuilt.
    m_shadows.clear();
    m_shapesReady = true;
    for (int k = 0; k < kTreeKinds; ++k) {
        const cMesh* parts[2] = {&m_meshes->m_tree[k].m_stem, &m_meshes->m_tree[k].m_top};
        for (int p = 0; p < 2; ++p) {
            m_shapesFrom[k][p] = {parts[p]->m_face, parts[p]->m_faceCount};
            if (!m_shapes[k][p].build(*parts[p]))
                m_shapesReady = false;
        }
    }
    return m_shapesReady;
}

// Draws every listed stem first, then every top, so the material changes twice rather than once
// per tree. Back-face culling is on only for parts whose shape reports isClosed, and the caller's
// culling state and face mode are restored afterwards.
void cTerrain::drawTreesCulled(const std::vector<int>& trees)
{
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    GLint cullMode = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullMode);
    glCullFace(GL_BACK);
    const float* topColor = m_snow ? m_snowColor : m_forestColor;
    for (int part = 0; part < 2; ++part) {
        setMaterial(part == 0 ? m_trunkColor : topColor);
        for (int i : trees) {
            const cTreeInstance& t = m_trees[i];
            if (m_shapes[t.kind][part].isClosed())
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            cMeshCont::cTreeModel& model = m_meshes->m_tree[t.kind];
            glPushMatrix();
            glTranslatef(t.x, t.y, 0.0f);
            (part == 0 ? model.m_stem : model.m_top).draw(-1);
            glPopMatrix();
        }
    }
    if (culling)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glCullFace(static_cast<GLenum>(cullMode));
}

// Returns the number of trees drawn or casting. Without rect, every tree is drawn. With
// shadowVolumes, the volumes of every step-th tree inside rect are drawn. Otherwise, the trees
// inside rect whose bounding spheres reach the view are drawn.
int cTerrain::drawTrees(const float* rect, const float* light, int step, bool shadowVolumes)
{
    if (!m_trees || m_treeCount == 0 || !m_meshes)
        return 0;
    if (m_treeBoundsMeshes != m_meshes)
        measureTreeModels();
    // Shapes must be built even when culling is off, because the kept-volume path below checks
    // m_shapesReady.
    const bool shaped =
        prepareTreeShapes() && m_options.m_cullBackFaces;
    if (!rect) {
        if (shaped) {
            m_visibleTrees.resize(static_cast<size_t>(m_treeCount));
            for (int i = 0; i < m_treeCount; ++i)
                m_visibleTrees[static_cast<size_t>(i)] = i;
            drawTreesCulled(m_visibleTrees);
        } else {
            for (int i = 0; i < m_treeCount; ++i)
                drawTree(m_trees[i]);
        }
        return m_treeCount;
    }
    // A step below 1 would divide by zero; it means every tree.
    if (step < 1)
        step = 1;
    if (shadowVolumes) {
        // Every step-th tree of the rectangle casts, seen or not: an unseen tree may still shade
        // the ground in view.
        if (!light)
            return 0;
        // Any of these options selects m_shadows, which builds volumes from the prepared shapes.
        // Otherwise each mesh draws its own volume down to the fixed kShadowFloor.
        if (m_shapesReady && (m_options.m_keptShadows || m_options.m_shadowSidesOnly ||
                              m_options.m_fittedShadowFloor))
            return m_shadows.draw(*this, rect, light, step, m_options.m_shadowSidesOnly,
                                  m_options.m_fittedShadowFloor, m_options.m_keptShadows);
        int drawn = 0;
        for (int i = 0; i < m_treeCount; i += step) {
            const cTreeInstance& t = m_trees[i];
            if (!(rect[0] <= t.x && t.x <= rect[2] && rect[1] <= t.y && t.y <= rect[3]))
                continue;
            // Row-major placement with the translation in elements 3, 7 and 11.
            const float model[16] = {1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, 0, 0, 0, 0, 1};
            cMeshCont::cTreeModel& tree = m_meshes->m_tree[t.kind];
            tree.m_stem.drawShadowVolume(light[0], light[1], light[2], model, kShadowFloor);
            tree.m_top.drawShadowVolume(light[0], light[1], light[2], model, kShadowFloor);
            ++drawn;
        }
        return drawn;
    }
    // Trees the camera cannot see are left out: their bounding spheres lie wholly outside the
    // view volume of the current matrices.
    float planes[6][4];
    viewVolume::planes(planes);
    // Refilled on each call, so afterwards it lists the trees drawn, by rising index.
    m_visibleTrees.clear();
    for (int i = 0; i < m_treeCount; ++i) {
        const cTreeInstance& t = m_trees[i];
        if (!(rect[0] <= t.x && t.x <= rect[2] && rect[1] <= t.y && t.y <= rect[3]))
            continue;
        const cTreeBounds& b = m_treeBounds[t.kind];
        // The sphere's centre is the kind's box centre moved to the tree's x and y; z is not
        // offset because trees stand at 0.
        if (sphereInView(planes, t.x + b.centre[0], t.y + b.centre[1], b.centre[2], b.radius))
            m_visibleTrees.push_back(i);
    }
    if (shaped) {
        drawTreesCulled(m_visibleTrees);
    } else {
        for (int i : m_visibleTrees)
            drawTree(m_trees[i]);
    }
    return static_cast<int>(m_visibleTrees.size());
}

void cTerrain::drawWater(const float* rect)
{
    // The four corners are read from m_water and m_shade at vertex indices, so rangeEnd's limit of
    // m_width keeps v + stride + 1 inside the grid.
    if (!m_showWater || !m_water || !m_shade)
        return;
    int x0 = 0, y0 = 0, x1 = m_width, y1 = m_height;
    if (rect) {
        x0 = rangeStart(rect[0], m_width);
        y0 = rangeStart(rect[1], m_height);
        x1 = rangeEnd(rect[2], m_width);
        y1 = rangeEnd(rect[3], m_height);
    }
    // Lighting is left disabled on return. Blending is switched off again at the end.
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const int stride = m_width + 1;
    static const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int v = y * stride + x;
            // A cell is covered when all four corners touch water, which includes one-cell islands.
            if (m_water[v] > kWaterLimit || m_water[v + 1] > kWaterLimit ||
                m_water[v + stride] > kWaterLimit || m_water[v + stride + 1] > kWaterLimit)
                continue;
            for (const auto& c : kCorner) {
                const int cv = (y + c[1]) * stride + x + c[0];
                // Each corner sits at its own water level, and its blue channel is taken from that
                // vertex's shade.
                glColor4f(kWaterRed, kWaterGreen, m_shade[cv], kWaterAlpha);
                glVertex3f(static_cast<float>(x + c[0]), static_cast<float>(y + c[1]), m_water[cv]);
            }
        }
    }
    glEnd();
    glDisable(GL_BLEND);
}
