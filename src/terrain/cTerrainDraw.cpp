// cTerrainDraw.cpp -- the ground display list, the trees (or their shadow volumes) and the water
#include <cmath>

#include "app/mathUtil.h"
#include "assets/cMeshCont.h"
#include "terrain/cTerrain.h"

namespace {

constexpr float kWaterRed = 0.2f;
constexpr float kWaterGreen = 0.2f;
constexpr float kWaterAlpha = 0.8f;

void setMaterial(const float color[4])
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, color);
}

// First cell of a range starting at coordinate v: v truncated, 0 below the map, n past it.
int rangeStart(float v, int n)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= static_cast<float>(n))
        return n;
    return static_cast<int>(v);
}

// End (excluded) of a range reaching coordinate v: v + 1 truncated, at most n.
int rangeEnd(float v, int n)
{
    const float e = v + 1.0f;
    if (!(e > 0.0f))
        return 0;
    if (e >= static_cast<float>(n))
        return n;
    return static_cast<int>(e);
}

}  // namespace

void cTerrain::buildGroundList()
{
    m_groundList = glGenLists(1);
    const bool compile = m_groundList != 0;
    if (compile) {
        glNewList(m_groundList, GL_COMPILE);
        glBegin(GL_QUADS);
    }
    const int stride = m_width + 1;
    static const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            for (const auto& c : kCorner) {
                const int vx = x + c[0];
                const int vy = y + c[1];
                const int v = vy * stride + vx;
                // The texture coordinates are drawn t first; they are drawn even without a list
                // so the random sequence does not depend on the GL context.
                const float t = randomRange(0.0f, 1.0f);
                const float s = randomRange(0.0f, 1.0f);
                if (!compile)
                    continue;
                float n[3];
                vertexNormal(vx, vy, n);
                glNormal3fv(n);
                glColor3f(0.0f, m_shade[v], 0.0f);
                glTexCoord2f(s, t);
                glVertex3f(static_cast<float>(vx), static_cast<float>(vy), m_heights[v]);
            }
        }
    }
    if (compile) {
        glEnd();
        glEndList();
    }
}

void cTerrain::drawGround(const float* /*rect*/, bool plain)
{
    if (!m_types || m_groundList == 0)
        return;
    if (!plain)
        setMaterial(m_snow ? m_snowColor : m_groundColor);
    glCallList(m_groundList);
}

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

void cTerrain::drawTrees(const float* rect, const float* light, int step, bool shadowVolumes)
{
    if (!m_trees || m_treeCount == 0 || !m_meshes)
        return;
    if (!rect) {
        for (int i = 0; i < m_treeCount; ++i)
            drawTree(m_trees[i]);
        return;
    }
    // A step below 1 would divide by zero; it means every tree.
    if (step < 1)
        step = 1;
    for (int i = 0; i < m_treeCount; ++i) {
        const cTreeInstance& t = m_trees[i];
        if (!(rect[0] <= t.x && t.x <= rect[2] && rect[1] <= t.y && t.y <= rect[3]))
            continue;
        if (!shadowVolumes) {
            drawTree(t);
            continue;
        }
        if (i % step != 0 || !light)
            continue;
        // Row-major placement with the translation in elements 3, 7 and 11.
        const float model[16] = {1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, 0, 0, 0, 0, 1};
        cMeshCont::cTreeModel& tree = m_meshes->m_tree[t.kind];
        tree.m_stem.drawShadowVolume(light[0], light[1], light[2], model);
        tree.m_top.drawShadowVolume(light[0], light[1], light[2], model);
    }
}

void cTerrain::drawWater(const float* rect)
{
    if (!m_showWater || !m_water || !m_shade)
        return;
    int x0 = 0, y0 = 0, x1 = m_width, y1 = m_height;
    if (rect) {
        x0 = rangeStart(rect[0], m_width);
        y0 = rangeStart(rect[1], m_height);
        x1 = rangeEnd(rect[2], m_width);
        y1 = rangeEnd(rect[3], m_height);
    }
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
                glColor4f(kWaterRed, kWaterGreen, m_shade[cv], kWaterAlpha);
                glVertex3f(static_cast<float>(x + c[0]), static_cast<float>(y + c[1]), m_water[cv]);
            }
        }
    }
    glEnd();
    glDisable(GL_BLEND);
}
