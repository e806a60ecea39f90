// pixelProjection.cpp -- the window-pixel projection of the 2-D overlays
#include "frontend/pixelProjection.h"

#include <GL/gl.h>

void loadPixelProjection(int width, int height)
{
    // A zero-sized ortho box is an OpenGL error that would leave the old matrix in place.
    const double w = width < 1 ? 1 : width;
    const double h = height < 1 ? 1 : height;
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glScalef(1, -1, 1);
    glTranslated(0, -h, 0);
}
