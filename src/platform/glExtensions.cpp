// glExtensions.cpp -- multitexture entry-point lookup through freeglut
#include "platform/glExtensions.h"

#include <GL/freeglut.h>

namespace kgl {
// Null until loadMultitexture runs, so callers can test a pointer before calling through it.
PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;

// Each call looks all three names up again and overwrites the pointers, so a name GLUT cannot
// resolve leaves its pointer null.
void loadMultitexture()
{
    glActiveTextureARB =
        reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(glutGetProcAddress("glActiveTextureARB"));
    glMultiTexCoord2fARB =
        reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(glutGetProcAddress("glMultiTexCoord2fARB"));
    glClientActiveTextureARB = reinterpret_cast<PFNGLCLIENTACTIVETEXTUREARBPROC>(
        glutGetProcAddress("glClientActiveTextureARB"));
}
}  // namespace kgl
