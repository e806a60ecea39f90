// cRenderSetup.cpp -- the OpenGL state set once at start-up
#include "app/cRenderSetup.h"

#include <GL/gl.h>

namespace {
const float kLightAmbient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const float kSunDiffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
const float kShadowDiffuse[4] = {0.3f, 0.3f, 0.3f, 1.0f};
// Light 1, the only light on shadowed ground, shines from a fixed direction.
const float kShadowLightPos[4] = {40.0f, 50.0f, 50.0f, 0.0f};
const float kMaterial[4] = {0.5f, 0.5f, 0.5f, 1.0f};
}  // namespace

void cRenderSetup::apply() const
{
    // Rows of uploaded pixel data are read with no padding, so images whose row length is not a
    // multiple of 4 bytes load correctly.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LINE_SMOOTH);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kSunDiffuse);
    // m_lightPos is transformed by whatever modelview matrix is current when apply runs.
    glLightfv(GL_LIGHT0, GL_POSITION, m_lightPos);
    glLightfv(GL_LIGHT1, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, kShadowDiffuse);
    // The fourth component 0 makes light 1 directional; it is configured here, but only light 0 is
    // enabled.
    glLightfv(GL_LIGHT1, GL_POSITION, kShadowLightPos);

    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kMaterial);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kMaterial);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHT0);
}
