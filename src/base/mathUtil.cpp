// mathUtil.cpp -- shared math and picking helpers
#include "base/mathUtil.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "platform/gameRandom.h"

namespace {
float g_markerAngle = 0.0f;  // degrees, grows with every drawTargetMarker call
constexpr double kFieldOfView = 45.0;  // degrees, vertical
constexpr double kNearPlane = 1.0;
constexpr double kFarPlane = 1000.0;
}  // namespace

void loadScenePerspective(int width, int height)
{
    glLoadIdentity();
    gluPerspective(kFieldOfView, static_cast<double>(width) / (height < 1 ? 1 : height),
                   kNearPlane, kFarPlane);
}

float randomRange(float a, float b)
{
    const float r = static_cast<float>(gameRand());
    return a + ((b - a) * r) / static_cast<float>(kGameRandMax);
}

float angle2D(float x1, float y1, float x2, float y2)
{
    const float d = distance2D(x1, y1, x2, y2);
    if (d == 0.0f)
        return 0.0f;
    float c = (x1 - x2) / d;
    // Rounding can push the cosine a hair past 1; acos would answer NaN.
    if (c > 1.0f)
        c = 1.0f;
    else if (c < -1.0f)
        c = -1.0f;
    const float a = std::acos(c);
    return y1 < y2 ? -a : a;
}

void pickGround(float screenX, float screenY, float* outX, float* outY, int windowHeight)
{
    GLdouble modelView[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    // Three points of the ground plane in window coordinates (x, y, depth).
    const GLdouble world[3][3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 0}};
    GLdouble p[3][3];
    for (int i = 0; i < 3; ++i) {
        if (gluProject(world[i][0], world[i][1], world[i][2], modelView, projection, viewport,
                       &p[i][0], &p[i][1], &p[i][2]) != GL_TRUE)
            return;
    }

    const double qx = screenX;
    const double qy = static_cast<double>(windowHeight) - screenY;

    // Window depth is affine in window x and y over a plane: solve it from the plane's normal.
    const double ux = p[1][0] - p[0][0], uy = p[1][1] - p[0][1], uz = p[1][2] - p[0][2];
    const double vx = p[2][0] - p[0][0], vy = p[2][1] - p[0][1], vz = p[2][2] - p[0][2];
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    if (nz == 0.0)
        return;  // plane seen edge-on: no single point lies under the pointer
    const double depth = p[0][2] - (nx * (qx - p[0][0]) + ny * (qy - p[0][1])) / nz;

    GLdouble wx, wy, wz;
    if (gluUnProject(qx, qy, depth, modelView, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
        return;
    *outX = static_cast<float>(wx);
    *outY = static_cast<float>(wy);
}

void drawAxes(float lineWidth)
{
    glLineWidth(lineWidth);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 1.0f);
    glEnd();
    glLineWidth(1.0f);
}

void drawTargetMarker(float x, float y, int step)
{
    g_markerAngle += static_cast<float>(step) * 0.5f;

    // Square corners at the top in dark blue, the apex at the tip in light blue.
    static const float kTop[3] = {11.0f / 255.0f, 64.0f / 255.0f, 96.0f / 255.0f};
    static const float kTip[3] = {27.0f / 255.0f, 153.0f / 255.0f, 228.0f / 255.0f};
    static const float kCorner[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};

    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glRotatef(g_markerAngle, 0.0f, 0.0f, 1.0f);
    glTranslatef(-0.5f, -0.5f, 0.0f);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 4; ++i) {
        glColor3fv(kTop);
        glVertex3f(kCorner[i][0], kCorner[i][1], 1.0f);
        glVertex3f(kCorner[i + 1][0], kCorner[i + 1][1], 1.0f);
        glColor3fv(kTip);
        glVertex3f(0.5f, 0.5f, 0.0f);
    }
    glEnd();
    glPopMatrix();
}
