// cTreeShape.cpp -- welded tree models: display lists, shadow volumes and coarser copies
#include "terrain/cTreeShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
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

cVec3 sub(const cVec3& a, const cVec3& b)
{
    return cVec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

cVec3 cross(const cVec3& a, const cVec3& b)
{
    return cVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double dot(const cVec3& a, const cVec3& b)
{
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
           static_cast<double>(a.z) * b.z;
}

double length(const cVec3& a)
{
    return std::sqrt(dot(a, a));
}

// Distance from p to the triangle a, b, c.
double pointTriangleDistance(const cVec3& p, const cVec3& a, const cVec3& b, const cVec3& c)
{
    // The closest point by regions (Ericson, Real-Time Collision Detection, 5.1.5).
    const cVec3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return length(ap);
    const cVec3 bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return length(bp);
    const double vc = d1 * d4 - d3 * d2;
    auto along = [&p](const cVec3& from, const cVec3& dir, double t) {
        const cVec3 q(static_cast<float>(from.x + dir.x * t), static_cast<float>(from.y + dir.y * t),
                      static_cast<float>(from.z + dir.z * t));
        return length(sub(p, q));
    };
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return along(a, ab, d1 / (d1 - d3));
    const cVec3 cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return length(cp);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return along(a, ac, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return along(b, sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const cVec3 n = cross(ab, ac);
    const double len = length(n);
    return len > 0 ? std::fabs(dot(n, ap)) / len : length(ap);
}

// The symmetric 4 x 4 matrix of a sum of squared distances to planes, upper triangle.
struct cQuadric {
    double q[10] = {};

    void addPlane(double a, double b, double c, double d, double weight)
    {
        const double p[4] = {a, b, c, d};
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j)
                q[k++] += weight * p[i] * p[j];
    }
    void add(const cQuadric& o)
    {
        for (int i = 0; i < 10; ++i)
            q[i] += o.q[i];
    }
    // The point where the sum is least; false when the planes leave it undecided.
    bool minimum(cVec3& out) const
    {
        // Solve A p = -b with A the upper 3 x 3 block and b the last column, by Cramer's rule.
        const double a[3][3] = {{q[0], q[1], q[2]}, {q[1], q[4], q[5]}, {q[2], q[5], q[7]}};
        const double b[3] = {-q[3], -q[6], -q[8]};
        auto det3 = [](const double m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const double d = det3(a);
        double scale = 0;
        for (const auto& row : a)
            for (double v : row)
                scale = std::max(scale, std::fabs(v));
        if (!(std::fabs(d) > 1e-9 * scale * scale * scale))
            return false;
        double p[3];
        for (int c = 0; c < 3; ++c) {
            double m[3][3];
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    m[r][k] = k == c ? b[r] : a[r][k];
            p[c] = det3(m) / d;
        }
        out = cVec3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        return true;
    }
    double at(const cVec3& v) const
    {
        const double x = v.x, y = v.y, z = v.z;
        return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
               2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
    }
};

}  // namespace

cTreeShape::~cTreeShape()
{
    release();
}

void cTreeShape::release()
{
    if (m_list != 0)
        glDeleteLists(m_list, 1);
    m_list = 0;
    m_faceCount = 0;
    m_corner.clear();
    m_normal.clear();
    m_faceNormal.clear();
    m_neighbour.clear();
    m_vertices.clear();
    m_indices.clear();
    m_closed = false;
    m_error = 0.0f;
}

bool cTreeShape::build(const cMesh& mesh)
{
    release();
    if (mesh.m_faceCount <= 0 || !mesh.m_face || !mesh.m_normal || !mesh.m_faceNormal)
        return false;
    for (int f = 0; mesh.m_anim && f < mesh.m_frames; ++f) {
        if (!isIdentity(mesh.m_anim[f].matrix))
            return false;
    }
    m_faceCount = mesh.m_faceCount;
    const size_t n = static_cast<size_t>(m_faceCount);
    m_corner.resize(3 * n);
    m_normal.resize(3 * n);
    m_faceNormal.assign(mesh.m_faceNormal, mesh.m_faceNormal + n);
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            m_corner[3 * i + k] = mesh.m_face[i].v[k];
            m_normal[3 * i + k] = mesh.m_normal[i].v[k];
        }
    }
    pairEdges();
    weld();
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

void cTreeShape::weld()
{
    struct cHash {
        size_t operator()(const std::array<float, 6>& k) const { return hashFloats(k.data(), 6); }
    };
    std::unordered_map<std::array<float, 6>, GLuint, cHash> seen;
    m_vertices.clear();
    m_indices.clear();
    for (size_t c = 0; c < m_corner.size(); ++c) {
        const cVec3& p = m_corner[c];
        const cVec3& n = m_normal[c];
        const std::array<float, 6> corner = {p.x, p.y, p.z, n.x, n.y, n.z};
        auto found = seen.find(corner);
        if (found == seen.end()) {
            const GLuint id = static_cast<GLuint>(m_vertices.size() / 6);
            m_vertices.insert(m_vertices.end(), corner.begin(), corner.end());
            found = seen.emplace(corner, id).first;
        }
        m_indices.push_back(found->second);
    }
}

void cTreeShape::draw()
{
    if (m_faceCount == 0)
        return;
    if (m_list == 0) {
        m_list = glGenLists(1);
        if (m_list != 0)
            glNewList(m_list, GL_COMPILE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), m_vertices.data());
        glNormalPointer(GL_FLOAT, 6 * sizeof(float), m_vertices.data() + 3);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_INT,
                       m_indices.data());
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        if (m_list == 0)
            return;
        glEndList();
    }
    glCallList(m_list);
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

bool cTreeShape::simplify(const cTreeShape& from, int maxFaces)
{
    release();
    if (!from.m_closed || from.m_faceCount <= maxFaces || maxFaces < 4)
        return false;
    // Corners welded by position alone: the surface's vertices.
    struct cHash {
        size_t operator()(const std::array<float, 3>& k) const { return hashFloats(k.data(), 3); }
    };
    std::unordered_map<std::array<float, 3>, int, cHash> ids;
    std::vector<cVec3> pos;
    std::vector<std::array<int, 3>> faces(static_cast<size_t>(from.m_faceCount));
    std::vector<std::vector<int>> cornersAt;  // per vertex: the original corners there
    for (size_t c = 0; c < from.m_corner.size(); ++c) {
        const cVec3& p = from.m_corner[c];
        auto found = ids.find({p.x, p.y, p.z});
        if (found == ids.end()) {
            found = ids.emplace(std::array<float, 3>{p.x, p.y, p.z}, static_cast<int>(pos.size()))
                        .first;
            pos.push_back(p);
            cornersAt.emplace_back();
        }
        faces[c / 3][c % 3] = found->second;
        cornersAt[static_cast<size_t>(found->second)].push_back(static_cast<int>(c));
    }
    const size_t vertexCount = pos.size();
    std::vector<cQuadric> quadric(vertexCount);
    std::vector<std::vector<int>> facesAt(vertexCount);
    std::vector<char> alive(faces.size(), 1);
    for (size_t f = 0; f < faces.size(); ++f) {
        const cVec3& a = pos[static_cast<size_t>(faces[f][0])];
        const cVec3 n = cross(sub(pos[static_cast<size_t>(faces[f][1])], a),
                              sub(pos[static_cast<size_t>(faces[f][2])], a));
        const double area2 = length(n);
        if (area2 > 0) {
            const double nx = n.x / area2, ny = n.y / area2, nz = n.z / area2;
            const double d = -(nx * a.x + ny * a.y + nz * a.z);
            for (int v : faces[f])
                quadric[static_cast<size_t>(v)].addPlane(nx, ny, nz, d, area2 / 2);
        }
        for (int v : faces[f])
            facesAt[static_cast<size_t>(v)].push_back(static_cast<int>(f));
    }

    auto faceNormal = [&](const std::array<int, 3>& f, int moved, const cVec3& to) {
        cVec3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = f[k] == moved ? to : pos[static_cast<size_t>(f[k])];
        return cross(sub(p[1], p[0]), sub(p[2], p[0]));
    };
    // Whether collapsing vertex v into u (u moving to `to`) keeps a closed surface without folds.
    auto canCollapse = [&](int u, int v, const cVec3& to) {
        // Link condition: u and v share exactly the two neighbours of the faces on their edge.
        std::vector<int> nu, nv;
        for (int f : facesAt[static_cast<size_t>(u)])
            for (int w : faces[static_cast<size_t>(f)])
                if (w != u)
                    nu.push_back(w);
        for (int f : facesAt[static_cast<size_t>(v)])
            for (int w : faces[static_cast<size_t>(f)])
                if (w != v)
                    nv.push_back(w);
        std::sort(nu.begin(), nu.end());
        nu.erase(std::unique(nu.begin(), nu.end()), nu.end());
        std::sort(nv.begin(), nv.end());
        nv.erase(std::unique(nv.begin(), nv.end()), nv.end());
        std::vector<int> common;
        std::set_intersection(nu.begin(), nu.end(), nv.begin(), nv.end(),
                              std::back_inserter(common));
        if (common.size() != 2)
            return false;
        // No face around either end turns over or shrinks to nothing.
        for (int end : {u, v}) {
            for (int f : facesAt[static_cast<size_t>(end)]) {
                const std::array<int, 3>& face = faces[static_cast<size_t>(f)];
                if (std::count(face.begin(), face.end(), u) + std::count(face.begin(), face.end(), v) ==
                    2)
                    continue;  // one of the two faces that go
                const cVec3 before = faceNormal(face, -1, to);
                const cVec3 after = faceNormal(face, end, to);
                const double la = length(after), lb = length(before);
                if (la <= 1e-12 || dot(before, after) < 0.5 * la * lb)
                    return false;
            }
        }
        return true;
    };

    int faceCount = from.m_faceCount;
    while (faceCount > maxFaces) {
        // Every edge once, cheapest collapse first.
        struct cCandidate {
            double cost;
            int u, v;  // v goes into u, which moves to `to`
            cVec3 to;
        };
        std::vector<cCandidate> candidates;
        for (size_t f = 0; f < faces.size(); ++f) {
            if (!alive[f])
                continue;
            for (int k = 0; k < 3; ++k) {
                const int a = faces[f][static_cast<size_t>(k)];
                const int b = faces[f][static_cast<size_t>((k + 1) % 3)];
                if (a > b)
                    continue;  // the face across holds the edge the other way round
                cQuadric q = quadric[static_cast<size_t>(a)];
                q.add(quadric[static_cast<size_t>(b)]);
                const cVec3& pa = pos[static_cast<size_t>(a)];
                const cVec3& pb = pos[static_cast<size_t>(b)];
                cCandidate best{q.at(pa), a, b, pa};
                auto consider = [&](const cVec3& to) {
                    const double cost = q.at(to);
                    if (cost < best.cost) {
                        // The end nearer the new point keeps its id and its normals.
                        const bool nearA = dot(sub(to, pa), sub(to, pa)) <= dot(sub(to, pb), sub(to, pb));
                        best = nearA ? cCandidate{cost, a, b, to} : cCandidate{cost, b, a, to};
                    }
                };
                consider(pb);
                const cVec3 mid((pa.x + pb.x) / 2, (pa.y + pb.y) / 2, (pa.z + pb.z) / 2);
                consider(mid);
                cVec3 optimal;
                if (q.minimum(optimal)) {
                    // Only a point near the edge: far off, the planes meet where no surface was.
                    const double reach = dot(sub(pb, pa), sub(pb, pa));
                    if (dot(sub(optimal, mid), sub(optimal, mid)) <= reach)
                        consider(optimal);
                }
                candidates.push_back(best);
            }
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const cCandidate& l, const cCandidate& r) { return l.cost < r.cost; });
        bool collapsed = false;
        for (const cCandidate& c : candidates) {
            if (!canCollapse(c.u, c.v, c.to))
                continue;
            const std::vector<int> around = facesAt[static_cast<size_t>(c.v)];
            for (int f : around) {
                std::array<int, 3>& face = faces[static_cast<size_t>(f)];
                if (std::find(face.begin(), face.end(), c.u) != face.end()) {
                    alive[static_cast<size_t>(f)] = 0;
                    --faceCount;
                    for (int w : face) {
                        std::vector<int>& at = facesAt[static_cast<size_t>(w)];
                        at.erase(std::remove(at.begin(), at.end(), f), at.end());
                    }
                    continue;
                }
                std::replace(face.begin(), face.end(), c.v, c.u);
                facesAt[static_cast<size_t>(c.u)].push_back(f);
            }
            facesAt[static_cast<size_t>(c.v)].clear();
            quadric[static_cast<size_t>(c.u)].add(quadric[static_cast<size_t>(c.v)]);
            pos[static_cast<size_t>(c.u)] = c.to;
            std::vector<int>& corners = cornersAt[static_cast<size_t>(c.u)];
            const std::vector<int>& gone = cornersAt[static_cast<size_t>(c.v)];
            corners.insert(corners.end(), gone.begin(), gone.end());
            collapsed = true;
            break;
        }
        if (!collapsed)
            break;
    }

    // The coarser faces; each corner takes the original normal at its vertex that best matches
    // the new face, so creases stay sharp and smooth parts stay smooth.
    for (size_t f = 0; f < faces.size(); ++f) {
        if (!alive[f])
            continue;
        const cVec3 n = faceNormal(faces[f], -1, cVec3());
        const double len = length(n);
        const cVec3 unit = len > 0 ? cVec3(static_cast<float>(n.x / len), static_cast<float>(n.y / len),
                                           static_cast<float>(n.z / len))
                                   : cVec3(0, 0, 1);
        m_faceNormal.push_back(unit);
        for (int v : faces[f]) {
            m_corner.push_back(pos[static_cast<size_t>(v)]);
            const std::vector<int>& corners = cornersAt[static_cast<size_t>(v)];
            int best = corners.front();
            for (int c : corners) {
                if (dot(from.m_normal[static_cast<size_t>(c)], unit) >
                    dot(from.m_normal[static_cast<size_t>(best)], unit))
                    best = c;
            }
            m_normal.push_back(from.m_normal[static_cast<size_t>(best)]);
        }
    }
    m_faceCount = static_cast<int>(m_faceNormal.size());
    pairEdges();
    weld();

    // How far the original surface lies from the coarser one: its corners and face centres.
    double worst = 0;
    auto measure = [&](const cVec3& p) {
        double nearest = 1e30;
        for (int f = 0; f < m_faceCount; ++f)
            nearest = std::min(nearest, pointTriangleDistance(p, m_corner[3 * f], m_corner[3 * f + 1],
                                                              m_corner[3 * f + 2]));
        worst = std::max(worst, nearest);
    };
    for (int f = 0; f < from.m_faceCount; ++f) {
        const cVec3& a = from.m_corner[3 * f];
        const cVec3& b = from.m_corner[3 * f + 1];
        const cVec3& c = from.m_corner[3 * f + 2];
        measure(a);
        measure(cVec3((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3));
    }
    m_error = static_cast<float>(worst);
    return true;
}
