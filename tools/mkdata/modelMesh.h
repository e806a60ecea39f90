// modelMesh.h -- a small kit for building the generated models: vectors, placements, closed meshes
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace model {

constexpr double kPi = 3.141592653589793;

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vec3() = default;
    Vec3(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, const Vec3& a) { return a * s; }
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const Vec3& a);
// a scaled to length 1; the zero vector stays zero.
Vec3 normalize(const Vec3& a);

// A 3 x 3 matrix acting on column vectors (row-major storage).
struct Mat3 {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static Mat3 identity() { return Mat3(); }
    static Mat3 scale(const Vec3& s);
    // Counter-clockwise about the axis (seen from its tip), as glRotate turns.
    static Mat3 rotation(const Vec3& axis, double radians);
    Mat3 transposed() const;
    Mat3 inverse() const;
};

Mat3 operator*(const Mat3& a, const Mat3& b);
Vec3 operator*(const Mat3& a, const Vec3& v);
// Axis and angle (radians, 0 ... pi) of a rotation matrix; the axis is (0, 0, 1) for no rotation.
void toAxisAngle(const Mat3& r, Vec3* axis, double* radians);

// An affine placement: p -> linear * p + offset.
struct Xform {
    Mat3 linear;
    Vec3 offset;

    static Xform translate(const Vec3& t);
    static Xform scale(const Vec3& s);
    static Xform rotate(const Vec3& axis, double radians);
    Vec3 apply(const Vec3& p) const { return linear * p + offset; }
};

// a after b: (a * b).apply(p) == a.apply(b.apply(p)).
Xform operator*(const Xform& a, const Xform& b);

// A triangle with position indices, texture-vertex indices and corner normals.
struct Face {
    int v[3] = {0, 0, 0};
    int t[3] = {0, 0, 0};
    Vec3 n[3];
    Vec3 normal;
};

// A triangle mesh with shared positions and a separate texture-vertex list, as an ASE object
// stores it. Faces run counter-clockwise seen from outside.
struct Mesh {
    std::vector<Vec3> verts;
    std::vector<Vec3> tverts;
    std::vector<Face> faces;

    void append(const Mesh& other);
    // Moves the positions; normals are recomputed afterwards by computeNormals.
    void transform(const Xform& x);
    // Moves each position through fn (for lumps and dents).
    void displace(const std::function<Vec3(const Vec3&)>& fn);
    // One texture vertex per position, from fn(position); replaces the old texture vertices.
    void mapTexture(const std::function<Vec3(const Vec3&)>& fn);
    // Face normals from the geometry; each corner normal is the area-weighted mean of the faces
    // around that position whose normals lie within creaseDegrees of the face's own.
    void computeNormals(double creaseDegrees);
    // Lowest and highest corner of the bounding box.
    void bounds(Vec3* lo, Vec3* hi) const;
    int triangleCount() const { return static_cast<int>(faces.size()); }
};

// Why a mesh is not a closed, consistently oriented surface; empty when it is. A solid must also
// face outwards (enclose a positive volume); a double-sided sheet encloses none.
std::string closureProblem(const Mesh& mesh, bool solid = true);
// Signed volume enclosed by the faces (positive when they face outwards).
double signedVolume(const Mesh& mesh);

// A profile point of a surface of revolution about the z axis: radius r at height z, and the v
// texture coordinate there (negative: by distance along the profile).
struct ProfilePoint {
    double r;
    double z;
    double v = -1.0;
};

// Revolves the profile (listed from the bottom pole or rim upwards, material on the left when
// walking along it in the r-z plane) about z in `slices` steps. Ends with r > 0 are closed with
// flat caps. A closed loop (first point joined to the last) makes a ring-shaped solid.
// Texture coordinates: u around (0 ... 1 from +x counter-clockwise), v along the profile.
Mesh makeRevolution(const std::vector<ProfilePoint>& profile, int slices, bool closedLoop = false,
                    double phase = 0.0);
// Unit sphere about the origin, poles on z; the texture seam lies at the angle phase.
Mesh makeSphere(int slices, int stacks, double phase = 0.0);
// Cylinder or cone frustum along z from z0 to z1 with radii r0 and r1 (0 makes a tip).
Mesh makeCylinder(double r0, double r1, double z0, double z1, int slices);
// Hollow tube along z: outer and inner radius, open bore through both ends.
Mesh makeTube(double outer, double inner, double z0, double z1, int slices);
// Ring about z: major radius (centre of the section), minor radius of the round section.
Mesh makeTorus(double major, double minor, int slices, int sides);
// Axis-aligned box from lo to hi, texture coordinates spanning each side.
Mesh makeBox(const Vec3& lo, const Vec3& hi);

}  // namespace model
