// cTreeShape.cpp -- tree models as closed solids and as casters of shadow volumes
#include "terrain/cTreeShape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

// A frame matrix that leaves the mesh where it is.
bool isIdentity(const float m[16])
{
    for (int i = 0; i < 16; ++i) {
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    }
    return true;
}

uint32_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Hashes a run of floats by their bits, so that only exactly equal values meet.
size_t hashFloats(const float* f, int n)
{
    size_t h = 1469598103934665603ull;
    for (int i = 0; i < n; ++i)
        h = (h ^ bitsOf(f[i])) * 1099511628211ull;
    return h;
}

}  // namespace

cTreeShape::~cTreeShape()
{
    release();
}

void cTreeShape::release()
{
    m_faceCount = 0;
    m_corner.clear();
    m_faceNormal.clear();
    m_neighbour.clear();
    m_closed = false;
}

bool cTreeShape::build(const cMesh& mesh)
{
    release();
    if (mesh.m_faceCount <= 0 || !mesh.m_face || !mesh.m_faceNormal)
        return false;
    for (int f = 0; mesh.m_anim && f < mesh.m_frames; ++f) {
        if (!isIdentity(mesh.m_anim[f].matrix))
            return false;
    }
    m_faceCount = mesh.m_faceCount;
    const size_t n = static_cast<size_t>(m_faceCount);
    m_corner.resize(3 * n);
    m_faceNormal.assign(mesh.m_faceNormal, mesh.m_faceNormal + n);
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k)
            m_corner[3 * i + k] = mesh.m_face[i].v[k];
    }
    pairEdges();
    return true;
}

void cTreeShape::pairEdges()
{
    // Faces are stored unindexed, so an edge is known by its two corner positions; each edge is
    // paired with at most one edge of another face running the other way.
    struct cKey {
        float v[6];
        bool operator==(const cKey& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
    };
    struct cHash {
        size_t operator()(const cKey& k) const { return hashFloats(k.v, 6); }
    };
    auto key = [](const cVec3& a, const cVec3& b) { return cKey{{a.x, a.y, a.z, b.x, b.y, b.z}}; };
    std::unordered_multimap<cKey, int, cHash> open;
    open.reserve(3 * static_cast<size_t>(m_faceCount));
    m_neighbour.assign(3 * static_cast<size_t>(m_faceCount), -1);
    for (int i = 0; i < m_faceCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const cVec3& a = m_corner[3 * i + k];
            const cVec3& b = m_corner[3 * i + (k + 1) % 3];
            auto found = open.find(key(b, a));
            if (found != open.end()) {
                m_neighbour[3 * i + k] = found->second / 3;
                m_neighbour[found->second] = i;
                open.erase(found);
            } else {
                open.emplace(key(a, b), 3 * i + k);
            }
        }
    }
    m_closed = open.empty();
}

void cTreeShape::castShadow(float x, float y, const float light[3], float floorZ, bool caps,
                            std::vector<float>& sides, std::vector<float>& capFaces) const
{
    if (m_faceCount == 0)
        return;
    const float lx = light[0], ly = light[1], lz = light[2];
    auto relative = [&](const cVec3& p) { return cVec3(p.x + x - lx, p.y + y - ly, p.z - lz); };
    m_lit.resize(static_cast<size_t>(m_faceCount));
    for (int i = 0; i < m_faceCount; ++i) {
        const cVec3 a = relative(m_corner[3 * i]);
        const cVec3 b = relative(m_corner[3 * i + 1]);
        const cVec3 c = relative(m_corner[3 * i + 2]);
        const cVec3& n = m_faceNormal[static_cast<size_t>(i)];
        // A face looks towards the light when its centre, seen from the light, runs against its
        // normal.
        m_lit[static_cast<size_t>(i)] =
            (a.x + b.x + c.x) * n.x + (a.y + b.y + c.y) * n.y + (a.z + b.z + c.z) * n.z < 0.0f;
    }
    auto put = [](std::vector<float>& out, const cVec3& p, float w) {
        out.insert(out.end(), {p.x, p.y, p.z, w});
    };
    // A corner pushed away from the light: onto the floor plane when its ray comes down to it,
    // else to infinity.
    const float floor = floorZ - lz;
    auto pushed = [&](const cVec3& p) {
        constexpr float kLongest = 1e4f;  // a ray this much longer than its corner: infinity
        if (floor < p.z && p.z < 0.0f && floor > kLongest * p.z) {
            const float s = floor / p.z;
            put(sides, cVec3(p.x * s, p.y * s, floor), 1);
        } else {
            put(sides, p, 0);
        }
    };
    for (int i = 0; i < m_faceCount; ++i) {
        if (!m_lit[static_cast<size_t>(i)])
            continue;
        if (caps) {
            for (int k = 0; k < 3; ++k)
                put(capFaces, relative(m_corner[3 * i + k]), 1);
        }
        for (int k = 0; k < 3; ++k) {
            const int other = m_neighbour[3 * i + k];
            if (other >= 0 && m_lit[static_cast<size_t>(other)])
                continue;
            // The edge runs against the face's winding, so the quad faces outwards.
            const cVec3 from = relative(m_corner[3 * i + (k + 1) % 3]);
            const cVec3 to = relative(m_corner[3 * i + k]);
            put(sides, from, 1);
            put(sides, to, 1);
            pushed(to);
            pushed(from);
        }
    }
}
