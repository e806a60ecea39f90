// cMatrix4.cpp -- OpenGL-style matrix composition without a GL context
#include "assets/cMatrix4.h"

#include <cmath>
#include <cstring>

namespace {
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr double kPi = 3.14159265358979323846;
// Axes shorter than this leave the matrix unchanged, as in the GL implementation.
constexpr float kMinAxisLength = 1.0e-4f;
}  // namespace

cMatrix4::cMatrix4()
{
    // The class starts as the identity, like a freshly loaded GL matrix.
    std::memcpy(m, kIdentity, sizeof m);
}

void cMatrix4::translate(float x, float y, float z)
{
    // Adds x·column0 + y·column1 + z·column2 to column 3, which is right-multiplying by a
    // translation. For example, the identity with translate(1, 2, 3) gets m[12..14] = 1, 2, 3.
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

cMatrix4 cMatrix4::rotation(float angleDegrees, float x, float y, float z)
{
    cMatrix4 r;
    // The angle is turned into radians in double precision, then sine and cosine are taken
    // in single precision, as the GL implementation does.
    const float radians = static_cast<float>(angleDegrees * kPi / 180.0);
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    float* M = r.m;
    // at(row, col) hides the column-major index arithmetic.
    auto at = [M](int row, int col) -> float& { return M[col * 4 + row]; };

    // Rotations about a principal axis are built directly, as the GL implementation does.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        at(0, 0) = c;
        at(1, 1) = c;
        // For z > 0, a 90° turn gives s = 1 and c close to 0, so at(0,1) = -1 and at(1,0) = 1,
        // mapping the x axis onto y.
        at(0, 1) = z < 0.0f ? s : -s;
        at(1, 0) = z < 0.0f ? -s : s;
        return r;
    }
    if (x == 0.0f && z == 0.0f && y != 0.0f) {
        at(0, 0) = c;
        at(2, 2) = c;
        at(0, 2) = y < 0.0f ? -s : s;
        at(2, 0) = y < 0.0f ? s : -s;
        return r;
    }
    if (y == 0.0f && z == 0.0f && x != 0.0f) {
        at(1, 1) = c;
        at(2, 2) = c;
        at(1, 2) = x < 0.0f ? s : -s;
        at(2, 1) = x < 0.0f ? -s : s;
        return r;
    }

    const float mag = std::sqrt(x * x + y * y + z * z);
    // The negated test also returns the identity when mag is NaN.
    if (!(mag > kMinAxisLength))
        return r;
    x /= mag;
    y /= mag;
    z /= mag;
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, yz = y * z, zx = z * x;
    const float xs = x * s, ys = y * s, zs = z * s;
    const float oneC = 1.0f - c;
    // The general axis-angle rotation on the normalized axis, written into the upper 3×3; the rest
    // stays identity.
    at(0, 0) = (oneC * xx) + c;
    at(0, 1) = (oneC * xy) - zs;
    at(0, 2) = (oneC * zx) + ys;
    at(1, 0) = (oneC * xy) + zs;
    at(1, 1) = (oneC * yy) + c;
    at(1, 2) = (oneC * yz) - xs;
    at(2, 0) = (oneC * zx) - ys;
    at(2, 1) = (oneC * yz) + xs;
    at(2, 2) = (oneC * zz) + c;
    return r;
}

cMatrix4 cMatrix4::product(const cMatrix4& a, const cMatrix4& b)
{
    // The result is built in a fresh matrix, so a and b may be the same object, or the target of
    // the caller's assignment.
    cMatrix4 p;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Element (row, col) is the dot product of row `row` of a with column `col` of b,
            // using the column-major indexing of both.
            p.m[col * 4 + row] = a.m[0 * 4 + row] * b.m[col * 4 + 0] +
                                 a.m[1 * 4 + row] * b.m[col * 4 + 1] +
                                 a.m[2 * 4 + row] * b.m[col * 4 + 2] +
                                 a.m[3 * 4 + row] * b.m[col * 4 + 3];
        }
    }
    return p;
}

void cMatrix4::rotate(float angleDegrees, float x, float y, float z)
{
    // The rotation is applied on the right, so it acts on points before any earlier transforms, as
    // with glRotatef.
    multiply(rotation(angleDegrees, x, y, z));
}

void cMatrix4::multiply(const cMatrix4& other)
{
    *this = product(*this, other);
}

void cMatrix4::preMultiply(const cMatrix4& other)
{
    *this = product(other, *this);
}
