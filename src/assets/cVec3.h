// cVec3.h -- three floats: a position, a direction or a texture coordinate (u, v, w)
#pragma once

struct cVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    cVec3() = default;
    cVec3(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
};
