// modelMesh.cpp -- vectors, placements, closed primitives and checks for the generated models
#include "modelMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace model {

double length(const Vec3& a)
{
    return std::sqrt(dot(a, a));
}

// A zero vector comes back as the zero vector instead of dividing by zero.
Vec3 normalize(const Vec3& a)
{
    const double len = length(a);
    return len > 0.0 ? a * (1.0 / len) : Vec3();
}

Mat3 Mat3::scale(const Vec3& s)
{
    Mat3 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

// Rodrigues' formula with the axis normalised first, so any nonzero length works; a positive angle
// turns counter-clockwise seen from the axis tip, e.g. 90 degrees about z takes (1,0,0) to
// (0,1,0).
Mat3 Mat3::rotation(const Vec3& axis, double radians)
{
    const Vec3 u = normalize(axis);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double k = 1.0 - c;
    Mat3 r;
    r.m[0][0] = c + k * u.x * u.x;
    r.m[0][1] = k * u.x * u.y - s * u.z;
    r.m[0][2] = k * u.x * u.z + s * u.y;
    r.m[1][0] = k * u.y * u.x + s * u.z;
    r.m[1][1] = c + k * u.y * u.y;
    r.m[1][2] = k * u.y * u.z - s * u.x;
    r.m[2][0] = k * u.z * u.x - s * u.y;
    r.m[2][1] = k * u.z * u.y + s * u.x;
    r.m[2][2] = c + k * u.z * u.z;
    return r;
}

// For a rotation this is its inverse, which writeAnimation relies on.
Mat3 Mat3::transposed() const
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

// Adjugate divided by the determinant; a singular matrix returns a default-built Mat3.
Mat3 Mat3::inverse() const
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r;
    if (det == 0.0)
        return r;
    const double d = 1.0 / det;
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * d;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * d;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * d;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * d;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * d;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * d;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * d;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * d;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * d;
    return r;
}

// Applied to a vector, b acts first and then a.
Mat3 operator*(const Mat3& a, const Mat3& b)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

Vec3 operator*(const Mat3& a, const Vec3& v)
{
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
            a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

// The trace of a rotation is 1 + 2cos(angle); the clamp keeps rounding from pushing acos outside
// [-1, 1]. E.g. 90 degrees about z: trace 1, cos 0, angle pi/2, and the skew part (0, 0, 2)
// normalises to the z axis.
void toAxisAngle(const Mat3& r, Vec3* axis, double* radians)
{
    const double c = std::clamp((r.m[0][0] + r.m[1][1] + r.m[2][2] - 1.0) * 0.5, -1.0, 1.0);
    const double angle = std::acos(c);
    // A near-identity turn is reported as angle 0 about z, the same form writeAnimation writes for
    // frame 0.
    if (angle < 1e-12) {
        *axis = Vec3(0, 0, 1);
        *radians = 0.0;
        return;
    }
    Vec3 a(r.m[2][1] - r.m[1][2], r.m[0][2] - r.m[2][0], r.m[1][0] - r.m[0][1]);
    // Near a half turn the skew part is too small to trust; the diagonal holds 2u^2-1, giving each
    // |u| component, and signs come from off-diagonal products such as m[0][1] = 2*u.x*u.y.
    if (kPi - angle < 1e-6) {
        // Half turn: the skew part vanishes; the axis comes from the diagonal.
        a = Vec3(std::sqrt(std::max(0.0, (r.m[0][0] + 1.0) * 0.5)),
                 std::sqrt(std::max(0.0, (r.m[1][1] + 1.0) * 0.5)),
                 std::sqrt(std::max(0.0, (r.m[2][2] + 1.0) * 0.5)));
        if (a.x > 0.5) {
            a.y = std::copysign(a.y, r.m[0][1]);
            a.z = std::copysign(a.z, r.m[0][2]);
        } else if (a.y > 0.5) {
            a.z = std::copysign(a.z, r.m[1][2]);
        }
    }
    *axis = normalize(a);
    *radians = angle;
}

Xform Xform::translate(const Vec3& t)
{
    Xform x;
    x.offset = t;
    return x;
}

Xform Xform::scale(const Vec3& s)
{
    Xform x;
    x.linear = Mat3::scale(s);
    return x;
}

Xform Xform::rotate(const Vec3& axis, double radians)
{
    Xform x;
    x.linear = Mat3::rotation(axis, radians);
    return x;
}

// For maps of the form p to linear*p + offset, this is the map that applies b first and then a.
Xform operator*(const Xform& a, const Xform& b)
{
    Xform r;
    r.linear = a.linear * b.linear;
    r.offset = a.linear * b.offset + a.offset;
    return r;
}

// Indices of the appended faces are shifted past the existing entries; e.g. onto 8 vertices, face
// (0,1,2) becomes (8,9,10). Face and corner normals are copied unchanged.
void Mesh::append(const Mesh& other)
{
    const int vBase = static_cast<int>(verts.size());
    const int tBase = static_cast<int>(tverts.size());
    verts.insert(verts.end(), other.verts.begin(), other.verts.end());
    tverts.insert(tverts.end(), other.tverts.begin(), other.tverts.end());
    for (Face f : other.faces) {
        for (int k = 0; k < 3; ++k) {
            f.v[k] += vBase;
            f.t[k] += tBase;
        }
        faces.push_back(f);
    }
}

// Only positions change; face and corner normals stay as they were until computeNormals runs
// again.
void Mesh::transform(const Xform& x)
{
    for (Vec3& p : verts)
        p = x.apply(p);
}

void Mesh::displace(const std::function<Vec3(const Vec3&)>& fn)
{
    for (Vec3& p : verts)
        p = fn(p);
}

// Replaces every texture vertex with one per position, so each face corner takes the texture
// vertex with its vertex index.
void Mesh::mapTexture(const std::function<Vec3(const Vec3&)>& fn)
{
    tverts.clear();
    for (const Vec3& p : verts)
        tverts.push_back(fn(p));
    for (Face& f : faces)
        for (int k = 0; k < 3; ++k)
            f.t[k] = f.v[k];
}

// Uses the unnormalised cross product, whose length is twice the triangle's area, so corner
// normals are area-weighted sums over the faces at that vertex index. A face counts only when its
// normal lies within creaseDegrees of this face's; e.g. 60 gives minCos 0.5, so faces at 90
// degrees keep hard edges.
void Mesh::computeNormals(double creaseDegrees)
{
    std::vector<Vec3> area(faces.size());
    std::vector<std::vector<int>> around(verts.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        Face& f = faces[i];
        area[i] = cross(verts[f.v[1]] - verts[f.v[0]], verts[f.v[2]] - verts[f.v[0]]);
        f.normal = normalize(area[i]);
        for (int k = 0; k < 3; ++k)
            around[f.v[k]].push_back(static_cast<int>(i));
    }
    const double minCos = std::cos(creaseDegrees * kPi / 180.0);
    for (Face& f : faces) {
        for (int k = 0; k < 3; ++k) {
            Vec3 sum;
            for (int g : around[f.v[k]])
                if (dot(faces[g].normal, f.normal) >= minCos - 1e-9)
                    sum = sum + area[g];
            f.n[k] = normalize(sum);
        }
    }
}

// With no vertices lo stays at 1e30 and hi at -1e30, so lo above hi means empty.
void Mesh::bounds(Vec3* lo, Vec3* hi) const
{
    *lo = Vec3(1e30, 1e30, 1e30);
    *hi = Vec3(-1e30, -1e30, -1e30);
    for (const Vec3& p : verts) {
        lo->x = std::min(lo->x, p.x);
        lo->y = std::min(lo->y, p.y);
        lo->z = std::min(lo->z, p.z);
        hi->x = std::max(hi->x, p.x);
        hi->y = std::max(hi->y, p.y);
        hi->z = std::max(hi->z, p.z);
    }
}

// Returns "" for a closed, consistently wound surface: each face must have area, each directed
// edge must occur exactly once, and its reverse must exist. With solid, a nonpositive volume means
// the faces point inwards.
std::string closureProblem(const Mesh& mesh, bool solid)
{
    std::map<std::pair<int, int>, int> directed;
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        const Face& f = mesh.faces[i];
        const Vec3 a = cross(mesh.verts[f.v[1]] - mesh.verts[f.v[0]],
                             mesh.verts[f.v[2]] - mesh.verts[f.v[0]]);
        if (length(a) < 1e-12)
            return "face " + std::to_string(i) + " has no area";
        for (int k = 0; k < 3; ++k)
            ++directed[{f.v[k], f.v[(k + 1) % 3]}];
    }
    for (const auto& [edge, count] : directed) {
        if (count != 1)
            return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
                   " runs the same way in " + std::to_string(count) + " faces";
        if (directed.find({edge.second, edge.first}) == directed.end())
            return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
                   " has no face on its other side";
    }
    if (solid && signedVolume(mesh) <= 0.0)
        return "faces point inwards";
    return "";
}

// Sums signed tetrahedra from the origin; for a closed mesh the origin does not matter, and
// outward faces give a positive value, e.g. 1 for a unit makeBox.
double signedVolume(const Mesh& mesh)
{
    double sum = 0.0;
    for (const Face& f : mesh.faces)
        sum += dot(mesh.verts[f.v[0]], cross(mesh.verts[f.v[1]], mesh.verts[f.v[2]]));
    return sum / 6.0;
}

// Turns (r, z) profile points about the z axis, starting at angle phase. An open profile gets pole
// points added at its ends so it closes; closedLoop joins the last point back to the first
// instead. Fewer than 2 points or 3 slices give an empty mesh.
Mesh makeRevolution(const std::vector<ProfilePoint>& input, int slices, bool closedLoop,
                    double phase)
{
    constexpr double kPole = 1e-9;
    std::vector<ProfilePoint> profile = input;
    if (!closedLoop && !profile.empty()) {
        // E.g. the cylinder's two points become (0,z0), (r0,z0), (r1,z1), (0,z1), which gives flat
        // caps; each added pole copies its neighbour's v.
        if (profile.front().r > kPole)
            profile.insert(profile.begin(), {0.0, profile.front().z, profile.front().v});
        if (profile.back().r > kPole)
            profile.push_back({0.0, profile.back().z, profile.back().v});
    }
    const int n = static_cast<int>(profile.size());
    Mesh mesh;
    if (n < 2 || slices < 3)
        return mesh;

    // Distance along the profile gives the v texture coordinate.
    std::vector<double> along(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        const ProfilePoint& a = profile[i - 1];
        const ProfilePoint& b = profile[i % n];
        along[i] = along[i - 1] + std::hypot(b.r - a.r, b.z - a.z);
    }
    const double total = closedLoop ? along[n] : along[n - 1];

    std::vector<int> vBase(n), tBase(n + 1);
    std::vector<bool> pole(n);
    for (int i = 0; i < n; ++i) {
        // A pole is a single vertex; each ring has slices vertices with none repeated at the seam.
        pole[i] = profile[i].r <= kPole;
        vBase[i] = static_cast<int>(mesh.verts.size());
        const int count = pole[i] ? 1 : slices;
        for (int j = 0; j < count; ++j) {
            const double a = phase + 2.0 * kPi * j / slices;
            mesh.verts.emplace_back(profile[i].r * std::cos(a), profile[i].r * std::sin(a),
                                    profile[i].z);
        }
    }
    // A ring row has slices+1 texture vertices, so the seam gets both u 0 and u 1; a pole row has
    // one per slice at its centre. A closed loop adds row n, whose v is 1 when derived.
    for (int i = 0; i <= n; ++i) {
        if (i == n && !closedLoop)
            break;
        tBase[i] = static_cast<int>(mesh.tverts.size());
        double v = total > 0.0 ? along[i] / total : 0.0;
        // A nonnegative v set in the profile overrides the derived one.
        if (profile[i % n].v >= 0.0)
            v = profile[i % n].v;
        if (pole[i % n]) {
            for (int j = 0; j < slices; ++j)
                mesh.tverts.emplace_back((j + 0.5) / slices, v, 0.0);
        } else {
            for (int j = 0; j <= slices; ++j)
                mesh.tverts.emplace_back(static_cast<double>(j) / slices, v, 0.0);
        }
    }

    // j % slices wraps position indices around the seam, while texture indices go up to ti+slices.
    auto vert = [&](int i, int j) { return pole[i] ? vBase[i] : vBase[i] + j % slices; };
    auto addFace = [&](int a, int b, int c, int ta, int tb, int tc) {
        Face f;
        f.v[0] = a;
        f.v[1] = b;
        f.v[2] = c;
        f.t[0] = ta;
        f.t[1] = tb;
        f.t[2] = tc;
        mesh.faces.push_back(f);
    };
    const int segments = closedLoop ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        const int i1 = (i + 1) % n;
        const int ti = tBase[i];
        const int ti1 = tBase[i + 1];
        for (int j = 0; j < slices; ++j) {
            // Two poles in a row give no faces.
            if (pole[i] && pole[i1])
                continue;
            if (pole[i]) {
                addFace(vert(i, j), vert(i1, j + 1), vert(i1, j), ti + j, ti1 + j + 1, ti1 + j);
            } else if (pole[i1]) {
                addFace(vert(i, j), vert(i, j + 1), vert(i1, j), ti + j, ti + j + 1, ti1 + j);
            } else {
                // Each quad is split into two triangles; for a segment running up in z, both face
                // away from the axis.
                addFace(vert(i, j), vert(i, j + 1), vert(i1, j + 1), ti + j, ti + j + 1,
                        ti1 + j + 1);
                addFace(vert(i, j), vert(i1, j + 1), vert(i1, j), ti + j, ti1 + j + 1, ti1 + j);
            }
        }
    }
    // 60 degrees keeps the sharp edges between caps and walls while smoothing the curved sides.
    mesh.computeNormals(60.0);
    return mesh;
}

Mesh makeSphere(int slices, int stacks, double phase)
{
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= stacks; ++i) {
        const double t = kPi * i / stacks;
        profile.push_back({std::sin(t), -std::cos(t)});
    }
    // The ends are set to exactly zero so they are always taken as poles.
    profile.front().r = 0.0;
    profile.back().r = 0.0;
    return makeRevolution(profile, slices, false, phase);
}

Mesh makeCylinder(double r0, double r1, double z0, double z1, int slices)
{
    return makeRevolution({{r0, z0}, {r1, z1}}, slices);
}

Mesh makeTube(double outer, double inner, double z0, double z1, int slices)
{
    // A closed loop of four corners, up the outer wall, in across the top, down the inner wall and
    // out across the bottom, with no poles.
    return makeRevolution({{outer, z0}, {outer, z1}, {inner, z1}, {inner, z0}}, slices, true);
}

Mesh makeTorus(double major, double minor, int slices, int sides)
{
    std::vector<ProfilePoint> profile;
    for (int i = 0; i < sides; ++i) {
        // Starts at the bottom of the minor circle; the closed loop joins the last side back to
        // the first.
        const double a = -kPi / 2.0 + 2.0 * kPi * i / sides;
        profile.push_back({major + minor * std::cos(a), minor * std::sin(a)});
    }
    return makeRevolution(profile, slices, true);
}

Mesh makeBox(const Vec3& lo, const Vec3& hi)
{
    Mesh mesh;
    for (int ix = 0; ix < 8; ++ix)
        mesh.verts.emplace_back(ix & 1 ? hi.x : lo.x, ix & 2 ? hi.y : lo.y, ix & 4 ? hi.z : lo.z);
    const int bit[3] = {1, 2, 4};
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            const int base = side ? bit[axis] : 0;
            // Corners counter-clockwise about the outward direction (axis u x v = axis).
            int quad[4] = {base, base | bit[u], base | bit[u] | bit[v], base | bit[v]};
            const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            // On the low side the winding is reversed so the face points along -axis; e.g. for x,
            // {0,2,6,4} becomes {0,4,6,2}.
            if (!side) {
                std::swap(quad[1], quad[3]);
            }
            const int t = static_cast<int>(mesh.tverts.size());
            for (int k = 0; k < 4; ++k) {
                // Texture corners 1 and 3 are swapped the same way, so each corner keeps its own
                // uv.
                const int src = side ? k : (k == 1 ? 3 : (k == 3 ? 1 : k));
                mesh.tverts.emplace_back(uv[src][0], uv[src][1], 0.0);
            }
            for (int tri = 0; tri < 2; ++tri) {
                Face f;
                // The quad is fanned from corner 0 into (0,1,2) and (0,2,3).
                const int c[3] = {0, tri + 1, tri + 2};
                for (int k = 0; k < 3; ++k) {
                    f.v[k] = quad[c[k]];
                    f.t[k] = t + c[k];
                }
                mesh.faces.push_back(f);
            }
        }
    }
    // Neighbouring sides meet at 90 degrees, beyond the 60-degree crease, so each side stays flat,
    // while the two coplanar triangles of a side smooth together.
    mesh.computeNormals(60.0);
    return mesh;
}

}  // namespace model
