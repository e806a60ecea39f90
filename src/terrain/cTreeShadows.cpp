// cTreeShadows.cpp -- tree shadow volumes kept per tile and drawn in as few calls as they allow
#include "terrain/cTreeShadows.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "terrain/cTerrain.h"
#include "terrain/cTreeShape.h"

namespace {

// Both edges are inclusive, which matches the rectangle tests in cTerrain, so both sides select
// the same trees.
bool inside(const float* rect, const cTreeInstance& t)
{
    return rect[0] <= t.x && t.x <= rect[2] && rect[1] <= t.y && t.y <= rect[3];
}

// Tile index of coordinate v from origin, or a value outside 0 .. n-1 when v lies beyond.
int tileOf(float v, float origin, int n)
{
    const float t = std::floor((v - origin) / cTreeShadows::kTileSide);
    if (!(t >= 0.0f))
        return -1;
    if (t >= static_cast<float>(n))
        return n;
    return static_cast<int>(t);
}

// Each vertex is four floats, matching the size passed to glVertexPointer. Vertex counts are array
// sizes divided by this.
constexpr int kFloatsPerVertex = 4;

}  // namespace

// Also resets the scratch tile and the float count. The next sortTrees call therefore lays out the
// tiles again.
void cTreeShadows::clear()
{
    m_tiles.clear();
    m_trees = nullptr;
    m_count = 0;
    m_step = 0;
    m_tilesX = m_tilesY = 0;
    m_floats = 0;
    m_scratch = cTile();
}

// Only the pointer, count and step are compared, so trees moved in place keep their old tiles. The
// grid starts at the lowest caster position. Example: x from 10 to 50 gives 40 / 16 + 1 = 3 tile
// columns. Trees are appended in rising index, which keeps each tile's list ordered.
bool cTreeShadows::sortTrees(const cTreeInstance* trees, int count, int step)
{
    if (trees == m_trees && count == m_count && step == m_step)
        return !m_tiles.empty();
    clear();
    m_trees = trees;
    m_count = count;
    m_step = step;
    float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
    bool any = false;
    for (int i = 0; i < count; i += step) {
        const cTreeInstance& t = trees[i];
        if (!any) {
            lo[0] = hi[0] = t.x;
            lo[1] = hi[1] = t.y;
            any = true;
        }
        lo[0] = std::min(lo[0], t.x);
        lo[1] = std::min(lo[1], t.y);
        hi[0] = std::max(hi[0], t.x);
        hi[1] = std::max(hi[1], t.y);
    }
    if (!any)
        return false;
    m_originX = lo[0];
    m_originY = lo[1];
    m_tilesX = static_cast<int>((hi[0] - lo[0]) / kTileSide) + 1;
    m_tilesY = static_cast<int>((hi[1] - lo[1]) / kTileSide) + 1;
    m_tiles.resize(static_cast<size_t>(m_tilesX) * static_cast<size_t>(m_tilesY));
    for (int i = 0; i < count; i += step) {
        // The clamp keeps a tree on the far edge inside the grid whatever the rounding.
        const int tx = std::min(m_tilesX - 1, std::max(0, tileOf(trees[i].x, m_originX, m_tilesX)));
        const int ty = std::min(m_tilesY - 1, std::max(0, tileOf(trees[i].y, m_originY, m_tilesY)));
        m_tiles[static_cast<size_t>(ty) * m_tilesX + tx].trees.push_back(i);
    }
    return true;
}

// Swapping with empty vectors releases the memory, which clear() would keep. The tile keeps its
// tree list and is rebuilt when it is next drawn.
void cTreeShadows::dropTile(cTile& tile)
{
    m_floats -= tile.sides.capacity() + tile.caps.capacity();
    tile.built = false;
    std::vector<float>().swap(tile.sides);
    std::vector<float>().swap(tile.caps);
    std::vector<cCaster>().swap(tile.casters);
}

// castShadow appends each tree's vertices, and cCaster records where they start and how many there
// are. Caps are left out only for closed shapes with sidesOnly. Scratch builds do not count toward
// m_floats. Since clear() keeps capacity, the added difference is the new room only: for example,
// 1000 floats before and 1200 after adds 200.
void cTreeShadows::buildTile(cTile& tile, const cTerrain& terrain, const float light[3],
                             bool sidesOnly, bool fittedFloor)
{
    const cTreeInstance* trees = terrain.getTrees();
    // The arrays keep their room from the last build: a light that moves every frame rebuilds
    // every frame without allocating.
    const size_t before = tile.sides.capacity() + tile.caps.capacity();
    tile.sides.clear();
    tile.caps.clear();
    tile.casters.clear();
    for (int i : tile.trees) {
        const cTreeInstance& t = trees[i];
        cCaster c{i, static_cast<int>(tile.sides.size() / kFloatsPerVertex), 0,
                  static_cast<int>(tile.caps.size() / kFloatsPerVertex), 0};
        const float floorZ = terrain.shadowFloor(t, light, fittedFloor);
        for (int part = 0; part < 2; ++part) {
            const cTreeShape& shape = terrain.getTreeShape(t.kind, part);
            shape.castShadow(t.x, t.y, light, floorZ, !(sidesOnly && shape.isClosed()), tile.sides,
                             tile.caps);
        }
        c.sides = static_cast<int>(tile.sides.size() / kFloatsPerVertex) - c.firstSide;
        c.caps = static_cast<int>(tile.caps.size() / kFloatsPerVertex) - c.firstCap;
        tile.casters.push_back(c);
    }
    tile.built = true;
    if (&tile != &m_scratch)
        m_floats += tile.sides.capacity() + tile.caps.capacity() - before;
}

// Tiles below the origin map to 0 and tiles beyond map to m_tilesX or m_tilesY. A rect ending
// below the origin gives x1 = -1 + 1 = 0, which is an empty range.
bool cTreeShadows::tileRange(const float* rect, int& x0, int& y0, int& x1, int& y1) const
{
    x0 = std::max(0, tileOf(rect[0], m_originX, m_tilesX));
    y0 = std::max(0, tileOf(rect[1], m_originY, m_tilesY));
    x1 = std::min(m_tilesX, tileOf(rect[2], m_originX, m_tilesX) + 1);
    y1 = std::min(m_tilesY, tileOf(rect[3], m_originY, m_tilesY) + 1);
    return x0 < x1 && y0 < y1;
}

// Casters sit in the order their vertices were appended, so a run of consecutive casters inside
// rect covers one contiguous range, drawn with one call for caps and one for sides. For example,
// casters 0, 1 and 3 inside give two runs. This needs the vertex array client state that draw
// enables.
int cTreeShadows::drawTile(const cTile& tile, const cTreeInstance* trees, const float* rect) const
{
    int drawn = 0;
    const size_t n = tile.casters.size();
    for (size_t i = 0; i < n;) {
        if (!inside(rect, trees[tile.casters[i].tree])) {
            ++i;
            continue;
        }
        // A run of casters inside the rectangle: their vertices follow one another.
        size_t end = i + 1;
        while (end < n && inside(rect, trees[tile.casters[end].tree]))
            ++end;
        const cCaster& first = tile.casters[i];
        const cCaster& last = tile.casters[end - 1];
        const int caps = last.firstCap + last.caps - first.firstCap;
        const int sides = last.firstSide + last.sides - first.firstSide;
        if (caps > 0) {
            glVertexPointer(kFloatsPerVertex, GL_FLOAT, 0, tile.caps.data());
            glDrawArrays(GL_TRIANGLES, first.firstCap, caps);
        }
        if (sides > 0) {
            glVertexPointer(kFloatsPerVertex, GL_FLOAT, 0, tile.sides.data());
            glDrawArrays(GL_QUADS, first.firstSide, sides);
        }
        drawn += static_cast<int>(end - i);
        i = end;
    }
    return drawn;
}

int cTreeShadows::draw(const cTerrain& terrain, const float* rect, const float light[3], int step,
                       bool sidesOnly, bool fittedFloor, bool keep)
{
    const cTreeInstance* trees = terrain.getTrees();
    const int count = terrain.getTreeCount();
    if (!trees || count <= 0 || !rect || !light)
        return 0;
    if (step < 1)
        step = 1;
    // Every vertex drawn here goes through a modelview translated to the light position. The
    // colour stays white after return.
    glPushMatrix();
    glTranslatef(light[0], light[1], light[2]);
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    // A light that moves every frame (the day cycle) makes kept tiles a loss: whole tiles would
    // be built each frame where only the rectangle's trees are drawn. The tiles are kept once the
    // light has stood still since the last frame (both stencil passes see the same light).
    const bool sameLight = light[0] == m_light[0] && light[1] == m_light[1] &&
                           light[2] == m_light[2] && sidesOnly == m_sidesOnly &&
                           fittedFloor == m_fittedFloor;
    // Comparisons are exact. Any change marks every tile unbuilt but keeps its arrays, so the
    // rebuild reuses their room.
    if (sameLight) {
        ++m_stillDraws;
    } else {
        for (cTile& tile : m_tiles)
            tile.built = false;
        m_scratch.built = false;
        std::copy(light, light + 3, m_light);
        m_sidesOnly = sidesOnly;
        m_fittedFloor = fittedFloor;
        m_stillDraws = 0;
    }
    int drawn = 0;
    // With kStillDraws at 2, the first and second draws at a new light use the scratch tile, and
    // the third draws kept tiles.
    if (!keep || m_stillDraws < kStillDraws) {
        // The rectangle's casters, built once for the passes that share the light and the view.
        const bool same = m_scratch.built && trees == m_scratchTrees && count == m_scratchCount &&
                          step == m_scratchStep && std::equal(rect, rect + 4, m_scratchRect);
        if (!same) {
            m_scratch.trees.clear();
            for (int i = 0; i < count; i += step) {
                if (inside(rect, trees[i]))
                    m_scratch.trees.push_back(i);
            }
            buildTile(m_scratch, terrain, light, sidesOnly, fittedFloor);
            m_scratchTrees = trees;
            m_scratchCount = count;
            m_scratchStep = step;
            std::copy(rect, rect + 4, m_scratchRect);
        }
        drawn = drawTile(m_scratch, trees, rect);
    } else if (sortTrees(trees, count, step)) {
        int x0, y0, x1, y1;
        if (tileRange(rect, x0, y0, x1, y1)) {
            // Over the budget, the tiles outside the range are dropped before those inside are
            // built. The tiles inside are kept even if the total stays over.
            if (m_floats > kKeptFloats) {
                for (int ty = 0; ty < m_tilesY; ++ty)
                    for (int tx = 0; tx < m_tilesX; ++tx)
                        if (tx < x0 || tx >= x1 || ty < y0 || ty >= y1)
                            dropTile(m_tiles[static_cast<size_t>(ty) * m_tilesX + tx]);
            }
            for (int ty = y0; ty < y1; ++ty) {
                for (int tx = x0; tx < x1; ++tx) {
                    cTile& tile = m_tiles[static_cast<size_t>(ty) * m_tilesX + tx];
                    if (tile.trees.empty())
                        continue;
                    // Only tiles under the rectangle that hold casters are ever built.
                    if (!tile.built)
                        buildTile(tile, terrain, light, sidesOnly, fittedFloor);
                    drawn += drawTile(tile, trees, rect);
                }
            }
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    return drawn;
}
