// cMeshShadow.cpp -- the shadow volume a point light casts from a mesh, built from its silhouette
#include "assets/cMesh.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>

void cMesh::allocateShadowVolume()
{
    if (m_faceCount <= 0)
        return;
    delete[] m_shadowVolume;
    delete[] m_litFace;
    delete[] m_capIndex;
    delete[] m_neighbour;
    m_neighbour = nullptr;
    m_shadowCapacity = 12 * m_faceCount;
    m_shadowVolume = new (std::nothrow) float[static_cast<size_t>(m_shadowCapacity)][4];
    m_litFace = new (std::nothrow) bool[static_cast<size_t>(m_faceCount)];
    m_capIndex = new (std::nothrow) unsigned[static_cast<size_t>(3 * m_faceCount)];
    if (!m_shadowVolume || !m_litFace || !m_capIndex) {
        delete[] m_shadowVolume;
        delete[] m_litFace;
        delete[] m_capIndex;
        m_shadowVolume = nullptr;
        m_litFace = nullptr;
        m_capIndex = nullptr;
        m_shadowCapacity = 0;
    }
}


void cMesh::buildNeighbours()
{
    delete[] m_neighbour;
    m_neighbour = new (std::nothrow) int[static_cast<size_t>(3 * m_faceCount)];
    if (!m_neighbour)
        return;
    // Faces are stored unindexed, so an edge is known by its two corner positions. Each edge is
    // paired with at most one edge of another face running the other way.
    struct EdgeKey {
        cVec3 a, b;
        bool operator==(const EdgeKey& o) const
        {
            return a.x == o.a.x && a.y == o.a.y && a.z == o.a.z && b.x == o.b.x &&
                   b.y == o.b.y && b.z == o.b.z;
        }
    };
    struct EdgeHash {
        size_t operator()(const EdgeKey& k) const
        {
            const float f[6] = {k.a.x, k.a.y, k.a.z, k.b.x, k.b.y, k.b.z};
            size_t h = 1469598103934665603ull;
            for (float v : f) {
                uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
            return h;
        }
    };
    std::unordered_multimap<EdgeKey, int, EdgeHash> open;
    open.reserve(static_cast<size_t>(3 * m_faceCount));
    for (int e = 0; e < 3 * m_faceCount; ++e)
        m_neighbour[e] = -1;
    for (int i = 0; i < m_faceCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const cVec3& a = m_face[i].v[k];
            const cVec3& b = m_face[i].v[(k + 1) % 3];
            auto found = open.find(EdgeKey{b, a});
            if (found != open.end()) {
                m_neighbour[3 * i + k] = found->second / 3;
                m_neighbour[found->second] = i;
                open.erase(found);
            } else {
                open.emplace(EdgeKey{a, b}, 3 * i + k);
            }
        }
    }
}

void cMesh::drawShadowVolume(float lightX, float lightY, float lightZ, const float model[16],
                             float floorZ)
{
    if (m_faceCount <= 0 || !m_face || !m_faceTransformed || !m_faceNormal || !m_shadowVolume ||
        !model)
        return;
    if (!m_neighbour)
        buildNeighbours();
    if (!m_neighbour || !m_litFace)
        return;

    // Corners in world space, relative to the light.
    const float* M = model;
    for (int i = 0; i < m_faceCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const cVec3& p = m_face[i].v[k];
            m_faceTransformed[i].v[k] =
                cVec3(M[0] * p.x + M[1] * p.y + M[2] * p.z + M[3] - lightX,
                      M[4] * p.x + M[5] * p.y + M[6] * p.z + M[7] - lightY,
                      M[8] * p.x + M[9] * p.y + M[10] * p.z + M[11] - lightZ);
        }
        const cVec3& a = m_faceTransformed[i].v[0];
        const cVec3& b = m_faceTransformed[i].v[1];
        const cVec3& c = m_faceTransformed[i].v[2];
        const cVec3& n = m_faceNormal[i];
        // A face looks towards the light when its centre, seen from the light, runs against its
        // normal.
        m_litFace[i] = (a.x + b.x + c.x) * n.x + (a.y + b.y + c.y) * n.y +
                           (a.z + b.z + c.z) * n.z <
                       0.0f;
    }

    auto put = [this](int at, const cVec3& p, float w) {
        float* out = m_shadowVolume[at];
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        out[3] = w;
    };
    // A corner pushed away from the light: onto the floor plane when its ray comes down to it,
    // else to infinity. Nothing below the floor is ever seen, so the shorter volume shades the
    // same ground while filling far fewer pixels.
    const float floor = floorZ - lightZ;  // the floor's height seen from the light
    auto pushed = [&put, floor](int at, const cVec3& p) {
        constexpr float kLongest = 1e4f;  // a ray this much longer than its corner: infinity
        if (floor < p.z && p.z < 0.0f && floor > kLongest * p.z) {
            const float s = floor / p.z;
            put(at, cVec3(p.x * s, p.y * s, floor), 1);
        } else {
            put(at, p, 0);
        }
    };
    // The lit faces close the volume towards the light; every lit face's edge that does not
    // border another lit face is pushed to infinity away from the light (w = 0). Edges between
    // two lit faces would give two quads that cancel in the stencil count, so the volume is
    // built from the silhouette alone.
    int caps = 0;
    int quads = 0;
    for (int i = 0; i < m_faceCount; ++i) {
        if (!m_litFace[i])
            continue;
        for (int k = 0; k < 3; ++k)
            m_capIndex[3 * caps + k] = static_cast<unsigned>(3 * i + k);
        ++caps;
        for (int k = 0; k < 3; ++k) {
            const int other = m_neighbour[3 * i + k];
            if (other >= 0 && m_litFace[other])
                continue;
            // The edge runs against the face's winding, so the quad faces outwards.
            const cVec3& from = m_faceTransformed[i].v[(k + 1) % 3];
            const cVec3& to = m_faceTransformed[i].v[k];
            const int at = 4 * quads;
            put(at + 0, from, 1);
            put(at + 1, to, 1);
            pushed(at + 2, to);
            pushed(at + 3, from);
            ++quads;
        }
    }

    glPushMatrix();
    glTranslatef(lightX, lightY, lightZ);
    glColor3f(1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_faceTransformed);
    glDrawElements(GL_TRIANGLES, 3 * caps, GL_UNSIGNED_INT, m_capIndex);
    glVertexPointer(4, GL_FLOAT, 0, m_shadowVolume);
    glDrawArrays(GL_QUADS, 0, 4 * quads);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}
