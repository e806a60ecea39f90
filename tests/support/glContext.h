// glContext.h -- the real OpenGL context that every test program opens once
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace testgl {

// Size of the test window in pixels.
constexpr int kWidth = 256;
constexpr int kHeight = 256;

// True once the window and its context exist (the test main opens them before any test runs).
bool available();

// Resets the state tests commonly touch: viewport, identity matrices, no lighting, texturing,
// blending or stencil test, cleared colour, depth and stencil buffers.
void resetState();

struct Rgba {
    uint8_t r, g, b, a;
};

// Reads one pixel of the back buffer (window coordinates, origin bottom left).
Rgba readPixel(int x, int y);
// Reads one stencil value of the back buffer.
int readStencil(int x, int y);
// Reads one depth value of the back buffer.
float readDepth(int x, int y);

}  // namespace testgl
