// canvas.h -- an offscreen drawing surface of any size, for tests that need a real window size
#pragma once

#include <GL/gl.h>

#include <functional>

#include "support/glContext.h"

namespace testgl {

// A w x h framebuffer object with colour, depth and stencil (8 bits), bound for drawing and
// reading while it lives; the window's own buffers are bound again on destruction. The viewport
// is set to the whole canvas.
class Canvas {
public:
    Canvas(int w, int h);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // False when the driver offers no framebuffer objects.
    bool ok() const { return m_ok; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
    bool m_ok = false;
    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
    GLuint m_depthStencil = 0;
};

// How many pixels of the box [x0, x1) x [y0, y1) of the bound framebuffer, a window of the given
// height counted from its top left as the 2-D layers place things, pass the test.
int countPixels(int x0, int y0, int x1, int y1, int windowHeight,
                const std::function<bool(const Rgba&)>& test);

}  // namespace testgl
