// cPixel.h -- one RGBA pixel in the memory order OpenGL expects for GL_RGBA / GL_UNSIGNED_BYTE
#pragma once

#include <cmath>
#include <cstdint>

struct cPixel {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    cPixel() = default;
    cPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha)
    {
    }

    bool operator==(const cPixel& o) const
    {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    bool operator!=(const cPixel& o) const { return !(*this == o); }

    // Each component becomes value * 255 truncated toward zero, keeping the low 8 bits
    // (values outside 0..1 wrap rather than clamp).
    void setFromFloats(float red, float green, float blue, float alpha)
    {
        r = toByte(red);
        g = toByte(green);
        b = toByte(blue);
        a = toByte(alpha);
    }

private:
    static uint8_t toByte(float v)
    {
        const double scaled = std::trunc(static_cast<double>(v) * 255.0);
        // Out-of-range values (including NaN) have no meaningful low byte; use 0 rather than UB.
        if (!(scaled > -2147483648.0 && scaled < 2147483648.0))
            return 0;
        return static_cast<uint8_t>(static_cast<int64_t>(scaled) & 0xFF);
    }
};

static_assert(sizeof(cPixel) == 4, "cPixel must be four packed bytes for glTexImage2D");
