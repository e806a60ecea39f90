// glExtensions.h -- the multitexture entry points, fetched once at start-up
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// Mesa's headers already declare these names as functions; ours are pointers kept in a namespace.
namespace kgl {
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
extern PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;

// Looks the three entry points up through GLUT; a missing one stays null. Needs a current context.
void loadMultitexture();
}  // namespace kgl
