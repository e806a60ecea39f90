// cMatrix4.h -- a 4x4 float matrix that composes translations and rotations the way OpenGL does
#pragma once

// Column-major (OpenGL order): element (row r, column c) is m[c * 4 + r].
class cMatrix4 {
public:
    // The identity.
    cMatrix4();

    // this = this * T(x, y, z), with the same arithmetic as glTranslatef.
    void translate(float x, float y, float z);
    // this = this * R(angle, axis), with the rotation matrix of glRotatef (degrees; an axis
    // shorter than 1e-4 means no rotation).
    void rotate(float angleDegrees, float x, float y, float z);
    // this = this * other.
    void multiply(const cMatrix4& other);
    // this = other * this.
    void preMultiply(const cMatrix4& other);

    // The matrix that glRotatef multiplies by.
    static cMatrix4 rotation(float angleDegrees, float x, float y, float z);
    // a * b.
    static cMatrix4 product(const cMatrix4& a, const cMatrix4& b);

    float m[16];
};
