// cTerrain.cpp -- terrain generation from the map picture, tree placement, queries and waves
#include "terrain/cTerrain.h"

#include <cmath>
#include <new>

#include "assets/cMeshCont.h"
#include "base/cGameSetup.h"
#include "base/cImage.h"
#include "base/mathUtil.h"
#include "platform/gameRandom.h"

float g_wavePhase = 0.0f;

namespace {

// Map palette: exact colours, alpha included.
const cPixel kForestPixel(0, 0, 0, 255);
const cPixel kWaterPixel(0, 0, 255, 255);
const cPixel kSnowPixel(255, 255, 255, 255);

constexpr float kLandBumpMax = 0.4f;   // land vertex heights 0..0.4
constexpr float kLakeBedTop = -1.0f;   // lake-bed heights -1.0..-0.6
constexpr float kLakeBedBumpMax = 0.4f;
constexpr float kLakeTintMin = 0.9f;   // lake-bed green 0.9..1.0
constexpr float kLakeTintMax = 1.0f;
constexpr float kWaveRadiansPerMs = 0.01f / 10.0f;  // one radian per second

void setColor(float out[4], int r, int g, int b)
{
    out[0] = static_cast<float>(r) / 255.0f;
    out[1] = static_cast<float>(g) / 255.0f;
    out[2] = static_cast<float>(b) / 255.0f;
    out[3] = 1.0f;
}

template <typename T>
std::unique_ptr<T[]> allocate(size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

cTerrain::cTerrain()
{
    setColor(m_trunkColor, 165, 121, 78);
    setColor(m_forestColor, 58, 167, 31);
    setColor(m_snowColor, 232, 232, 255);
    setColor(m_groundColor, 138, 198, 57);
    setColor(m_waterColor, 22, 15, 220);
}

cTerrain::~cTerrain()
{
    release();
    releaseGroundList();
}

// Every terrain takes its generations from one counter, so no two maps share one.
static unsigned g_terrainGenerations = 0;

void cTerrain::release()
{
    m_generation = ++g_terrainGenerations;
    m_heights = nullptr;
    m_heightBuf.reset();
    m_shade.reset();
    m_water.reset();
    m_types.reset();
    m_cells.reset();
    m_waterVertices.clear();
    m_trees.reset();
    m_treeCount = 0;
    m_shadows.clear();
    m_width = 0;
    m_height = 0;
    m_snow = false;
}

bool cTerrain::fail(const std::string& reason)
{
    release();
    m_error = reason;
    return false;
}

bool cTerrain::generate(const cImage& map)
{
    m_error.clear();
    releaseGroundList();
    if (!readMap(map))
        return false;
    if (!indexCells())
        return false;
    if (!placeTrees())
        return false;
    buildGroundList();
    m_generation = ++g_terrainGenerations;
    return true;
}

bool cTerrain::readMap(const cImage& map)
{
    const int w = map.getWidth();
    const int h = map.getHeight();
    release();
    if (!map.getData() || w < 1 || h < 1)
        return fail("the map picture is empty");
    if (w > kMaxMapSide || h > kMaxMapSide)
        return fail("map of " + std::to_string(w) + " x " + std::to_string(h) +
                    " cells is larger than the limit of " + std::to_string(kMaxMapSide) + " x " +
                    std::to_string(kMaxMapSide));
    if (m_setup && !m_setup->m_workImage.create(w, h))
        return fail("out of memory for the minimap picture");

    const cPixel* pixels = map.getData();
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t vertices = static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1);
    m_snow = pixels[static_cast<size_t>(w) * static_cast<size_t>(h - 1)] == kSnowPixel;

    // The height field sits inside a zero margin so that the normals' neighbour reads by flat
    // index, which run one row past either end, stay inside the buffer.
    const size_t bufSize = static_cast<size_t>(w + 3) * static_cast<size_t>(h + 3);
    m_heightBuf = allocate<float>(bufSize);
    m_shade = allocate<float>(vertices);
    m_water = allocate<float>(vertices);
    m_types = allocate<int>(cells);
    if (!m_heightBuf || !m_shade || !m_water || !m_types)
        return fail("out of memory for the terrain of " + std::to_string(w) + " x " +
                    std::to_string(h) + " cells");
    for (size_t i = 0; i < bufSize; ++i)
        m_heightBuf[i] = 0.0f;
    m_heights = m_heightBuf.get() + (w + 4);
    m_width = w;
    m_height = h;

    for (size_t v = 0; v < vertices; ++v) {
        m_heights[v] = randomRange(0.0f, kLandBumpMax);
        m_shade[v] = 1.0f - m_heights[v];
        m_water[v] = kNoWater;
    }

    cPixel* work = m_setup ? m_setup->m_workImage.getData() : nullptr;
    const float* plainColor = m_snow ? m_snowColor : m_groundColor;
    const int stride = w + 1;
    for (size_t i = 0; i < cells; ++i) {
        // Both values are drawn for every cell so the sequence of draws does not depend on colours.
        const float depth = kLakeBedTop + randomRange(0.0f, kLakeBedBumpMax);
        const float tint = randomRange(kLakeTintMin, kLakeTintMax);
        const cPixel& p = pixels[i];
        const int x = static_cast<int>(i % static_cast<size_t>(w));
        const int y = static_cast<int>(i / static_cast<size_t>(w));
        const float* color = plainColor;
        m_types[i] = kPlain;
        if (p == kForestPixel) {
            m_types[i] = kForest;
            color = m_forestColor;
        } else if (p == kWaterPixel) {
            m_types[i] = kWater;
            color = m_waterColor;
            const int v = y * stride + x;
            m_water[v] = 0.0f;
            m_water[v + 1] = 0.0f;
            m_water[v + stride] = 0.0f;
            m_water[v + stride + 1] = 0.0f;

            // Lake bed: this cell supplies depth and tint to its lower-left vertex, and on the
            // right and top edges to the edge vertices beside it. Every cell touching those
            // vertices has a lower index, so its type is already known.
            auto allWater = [&](int vx, int vy) {
                for (int cy = vy - 1; cy <= vy; ++cy) {
                    for (int cx = vx - 1; cx <= vx; ++cx) {
                        if (cx < 0 || cy < 0 || cx >= w || cy >= h)
                            continue;
                        if (m_types[static_cast<size_t>(cy) * w + cx] != kWater)
                            return false;
                    }
                }
                return true;
            };
            auto lower = [&](int vx, int vy) {
                if (!allWater(vx, vy))
                    return;
                const int lv = vy * stride + vx;
                m_heights[lv] = depth;
                m_shade[lv] = tint;
            };
            lower(x, y);
            if (x == w - 1)
                lower(w, y);
            if (y == h - 1)
                lower(x, h);
            if (x == w - 1 && y == h - 1)
                lower(w, h);
        }
        if (work)
            work[i].setFromFloats(color[0], color[1], color[2], color[3]);
    }
    return true;
}

bool cTerrain::placeTrees()
{
    const size_t cells = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    size_t forest = 0;
    for (size_t i = 0; i < cells; ++i) {
        if (m_types[i] == kForest)
            ++forest;
    }
    if (forest == 0)
        return true;
    m_trees = allocate<cTreeInstance>(forest);
    if (!m_trees)
        return fail("out of memory for the trees of " + std::to_string(forest) + " forest cells");
    int count = 0;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (m_types[static_cast<size_t>(y) * m_width + x] != kForest)
                continue;
            // One forest cell in four grows a tree.
            if ((gameRand() & 3) != 0)
                continue;
            cTreeInstance& t = m_trees[count++];
            t.kind = gameRand() % cMeshCont::kTreeKinds;
            t.x = static_cast<float>(x);
            t.y = static_cast<float>(y);
        }
    }
    // Shift each model so that its stem, not its origin, stands on the cell's corner.
    for (int i = 0; i < count; ++i) {
        if (!m_meshes)
            break;
        const cVec3& p = m_meshes->m_tree[m_trees[i].kind].m_stem.m_position;
        m_trees[i].x -= p.x;
        m_trees[i].y -= p.y;
    }
    m_treeCount = count;
    return true;
}

void cTerrain::vertexNormal(int x, int y, float out[3]) const
{
    // Neighbour heights are read by flat index: past the left or right edge that is the row
    // below's last or the row above's first vertex, before or after the field a margin zero.
    out[0] = out[1] = out[2] = 0.0f;
    if (!m_heights || x < 0 || y < 0 || x > m_width || y > m_height)
        return;
    const ptrdiff_t stride = m_width + 1;
    const ptrdiff_t v = static_cast<ptrdiff_t>(y) * stride + x;
    const float h = m_heights[v];
    const float e[4][3] = {
        {1.0f, 0.0f, m_heights[v + 1] - h},        // right
        {0.0f, 1.0f, m_heights[v + stride] - h},   // up
        {-1.0f, 0.0f, m_heights[v - 1] - h},       // left
        {0.0f, -1.0f, m_heights[v - stride] - h},  // down
    };
    for (int k = 0; k < 4; ++k) {
        const float* a = e[k];
        const float* b = e[(k + 1) % 4];
        float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
        const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (len > 0.0f) {
            for (float& f : c)
                f /= len;
        }
        for (int j = 0; j < 3; ++j)
            out[j] += c[j];
    }
    for (int j = 0; j < 3; ++j)
        out[j] /= 4.0f;
}

bool cTerrain::indexCells()
{
    const size_t cells = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    m_cells = allocate<cCellInfo>(cells);
    if (!m_cells)
        return fail("out of memory for the terrain of " + std::to_string(m_width) + " x " +
                    std::to_string(m_height) + " cells");
    const int stride = m_width + 1;
    for (size_t cell = 0; cell < cells; ++cell) {
        const int c = static_cast<int>(cell);
        const int v = c + c / m_width;
        const float* f = m_heights;
        m_cells[cell].type = m_types[cell];
        m_cells[cell].height = (f[v] + f[v + 1] + f[v + stride] + f[v + stride + 1]) / 4.0f;
    }
    m_waterVertices.clear();
    const size_t vertices = static_cast<size_t>(m_width + 1) * static_cast<size_t>(m_height + 1);
    for (size_t v = 0; v < vertices; ++v) {
        if (m_water[v] < kWaterLimit)
            m_waterVertices.push_back(static_cast<int>(v));
    }
    return true;
}

void cTerrain::animateWater(int dt)
{
    if (!m_water)
        return;
    // Only water vertices move; the rest of the map never changes.
    for (int v : m_waterVertices) {
        // The phase follows the flat vertex index, so the waves run along the rows.
        m_water[v] = std::sin(static_cast<float>(v) / 100.0f + g_wavePhase) / 5.0f - 0.2f;
    }
    g_wavePhase += static_cast<float>(dt) * kWaveRadiansPerMs;
}
