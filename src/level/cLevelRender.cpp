// cLevelRender.cpp -- the level's 3-D scene: ground, trees, water, units, markers, tree shadows
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "assets/cTexture.h"
#include "base/mathUtil.h"
#include "level/cLevel.h"

namespace {

constexpr GLint kLitStencil = 15;  // the stencil buffer is cleared to this; more means shadow
constexpr GLuint kStencilMask = 15;
constexpr float kPickMargin = 10.0f;   // pixels beyond the window edge for the visible rectangle
constexpr float kViewMargin = 1.0f;    // world units added around the picked corners
constexpr float kFarAway = 100000.0f;  // start of the rectangle's minimum search
constexpr float kSunMarkerRadius = 1.1f;
constexpr float kAxesWidth = 3.0f;
constexpr int kMarkerStep = 5;             // target marker turn per frame, half-degrees
constexpr float kViewOutlineHeight = 1.0f;

}  // namespace

void cLevel::bindGround(bool textured)
{
    // The ground is drawn with its grass texture in every pass, so lit and shadowed ground match.
    if (textured && m_textures && m_textures->m_grass != 0) {
        glBindTexture(GL_TEXTURE_2D, m_textures->m_grass);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

namespace {

// Grows the box (xmin, ymin, xmax, ymax) to hold the point (x, y).
void addPoint(double x, double y, float box[4])
{
    box[0] = std::min(box[0], static_cast<float>(x));
    box[1] = std::min(box[1], static_cast<float>(y));
    box[2] = std::max(box[2], static_cast<float>(x));
    box[3] = std::max(box[3], static_cast<float>(y));
}

// Where the segment a..b crosses the height z, if it does, joins the box.
void addCrossing(const double a[3], const double b[3], double z, float box[4])
{
    if ((a[2] - z) * (b[2] - z) > 0.0 || a[2] == b[2])
        return;
    const double s = (z - a[2]) / (b[2] - a[2]);
    addPoint(a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), box);
}

}  // namespace

void cLevel::measureView()
{
    const float w = static_cast<float>(m_winW);
    const float h = static_cast<float>(m_winH);
    const float window[4][2] = {{-kPickMargin, -kPickMargin},
                                {w + kPickMargin, -kPickMargin},
                                {w + kPickMargin, h + kPickMargin},
                                {-kPickMargin, h + kPickMargin}};
    // The view volume's corners in map coordinates: on the near plane and on the far plane.
    double nearCorner[4][3];
    double farCorner[4][3];
    for (int i = 0; i < 4; ++i) {
        const double wx = window[i][0];
        const double wy = static_cast<double>(m_winH) - window[i][1];
        gluUnProject(wx, wy, 0.0, m_setup.m_modelView, m_setup.m_projection, m_setup.m_viewport,
                     &nearCorner[i][0], &nearCorner[i][1], &nearCorner[i][2]);
        gluUnProject(wx, wy, 1.0, m_setup.m_modelView, m_setup.m_projection, m_setup.m_viewport,
                     &farCorner[i][0], &farCorner[i][1], &farCorner[i][2]);
    }

    // The ground under each corner of the window. A corner whose ray leaves the ground behind
    // (it looks above the horizon) picks a point behind the camera, which would shrink the
    // rectangle: only the corners that look down onto the ground take part.
    float corners[4][2] = {};
    m_view[0] = m_view[1] = kFarAway;
    m_view[2] = m_view[3] = -1.0f;
    for (int i = 0; i < 4; ++i) {
        pickGround(window[i][0], window[i][1], &corners[i][0], &corners[i][1], m_winH);
        m_viewCorners[i][0] = corners[i][0];
        m_viewCorners[i][1] = corners[i][1];
        const double dz = farCorner[i][2] - nearCorner[i][2];
        if (!(nearCorner[i][2] * dz < 0.0))
            continue;
        const float x = corners[i][0];
        const float y = corners[i][1];
        if (x < m_view[0])
            m_view[0] = x - kViewMargin;
        if (y < m_view[1])
            m_view[1] = y - kViewMargin;
        if (x > m_view[2])
            m_view[2] = x + kViewMargin;
        if (y > m_view[3])
            m_view[3] = y + kViewMargin;
    }

    // Widened to all ground the view volume holds: where its twelve edges cross the lowest and
    // the highest ground, and its corners between those heights. This covers the far ground a
    // steep or raised camera sees above a corner that looks past the horizon.
    float box[4] = {kFarAway, kFarAway, -kFarAway, -kFarAway};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        for (double z : {static_cast<double>(cTerrain::kLowestGround),
                         static_cast<double>(cTerrain::kHighestGround)}) {
            addCrossing(nearCorner[i], nearCorner[j], z, box);
            addCrossing(farCorner[i], farCorner[j], z, box);
            addCrossing(nearCorner[i], farCorner[i], z, box);
        }
        for (const double* c : {nearCorner[i], farCorner[i]}) {
            if (c[2] >= cTerrain::kLowestGround && c[2] <= cTerrain::kHighestGround)
                addPoint(c[0], c[1], box);
        }
    }
    if (box[0] <= box[2]) {
        m_view[0] = std::min(m_view[0], box[0] - kViewMargin);
        m_view[1] = std::min(m_view[1], box[1] - kViewMargin);
        m_view[2] = std::max(m_view[2], box[2] + kViewMargin);
        m_view[3] = std::max(m_view[3], box[3] + kViewMargin);
    }
}

void cLevel::render()
{
    if (m_state == kNotSetUp)
        return;
    if (m_setup.m_miniMap)
        m_setup.restoreMap();

    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    applyView();
    glGetDoublev(GL_MODELVIEW_MATRIX, m_setup.m_modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, m_setup.m_projection);
    glGetIntegerv(GL_VIEWPORT, m_setup.m_viewport);
    pickGround(static_cast<float>(m_mouseX), static_cast<float>(m_mouseY), &m_aimX, &m_aimY,
               m_winH);
    measureView();

    m_lightPos[3] = m_dayPhase == kNight ? 0.0f : 1.0f;
    glLightfv(GL_LIGHT0, GL_POSITION, m_lightPos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, m_lightDiffuse);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, m_shadowLight);
    glEnable(GL_LIGHTING);

    const int step = m_setup.m_shadowTreeStep;
    if (!m_setup.m_fov) {
        bindGround(true);
        m_terrain.drawGround(nullptr, false);
        bindGround(false);
        m_terrain.drawTrees(nullptr, m_lightPos, step, false);
        m_projectiles.drawAll();
        if (m_enemies)
            m_enemies->draw(nullptr);
    } else {
        if (m_setup.m_dynamicShadows && m_dayPhase != kNight) {
            drawShadowedGround();
        } else {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            bindGround(true);
            m_terrain.drawGround(m_view, false);
            bindGround(false);
            if (m_setup.m_dynamicShadows)
                glDisable(GL_LIGHTING);
        }
        glDisable(GL_LIGHTING);
        drawMarkers();
        glEnable(GL_LIGHTING);
        m_projectiles.drawAll();
        m_terrain.drawTrees(m_view, m_lightPos, step, false);
        if (m_enemies)
            m_enemies->draw(m_view);
    }
    bindGround(true);
    m_border.draw(m_setup.m_fov, m_terrain.getDrawOptions().m_cullBackFaces);
    bindGround(false);
    if (m_squad)
        m_squad->draw();
    m_terrain.drawWater(m_setup.m_fov ? m_view : nullptr);
}

void cLevel::drawMarkers()
{
    glColor3f(1.0f, 1.0f, 1.0f);
    glPushMatrix();
    glTranslatef(m_lightPos[0], m_lightPos[1], m_lightPos[2]);
    glutSolidSphere(kSunMarkerRadius, 10, 10);
    glPopMatrix();

    drawAxes(kAxesWidth);

    glPushMatrix();
    glTranslatef(0.0f, 0.0f, m_terrain.heightAt(m_aimX, m_aimY));
    drawTargetMarker(m_aimX, m_aimY, kMarkerStep);
    glPopMatrix();

    // The visible rectangle's corners, as picked.
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i <= 4; ++i)
        glVertex3f(m_viewCorners[i % 4][0], m_viewCorners[i % 4][1], kViewOutlineHeight);
    glEnd();
}

void cLevel::drawShadowedGround()
{
    const int step = m_setup.m_shadowTreeStep;
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    // The ground in full light, with its depth.
    bindGround(true);
    m_terrain.drawGround(m_view, false);
    bindGround(false);

    // The tree shadow volumes counted into the stencil buffer against that depth (z-pass: front
    // faces add, back faces subtract).
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    m_terrain.drawTrees(m_view, m_lightPos, step, true);
    glCullFace(GL_FRONT);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    m_terrain.drawTrees(m_view, m_lightPos, step, true);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);

    // Where a volume covers the ground, the same ground again (its depth passes) under the weak
    // shadow light only, never brighter than the sun makes the lit ground.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_NOTEQUAL, kLitStencil, kStencilMask);
    float shadow[4];
    shadowColour(shadow);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, shadow);
    glDisable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    bindGround(true);
    m_terrain.drawShadedGround(m_view, m_lightPos, step);
    bindGround(false);

    glEnable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, m_shadowLight);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void cLevel::shadowColour(float out[4]) const
{
    // How steeply each light falls on level ground: the sun as seen from the map's centre, the
    // shadow light (fixed to the eye) through the current camera.
    const float cx = m_terrain.getWidth() / 2.0f;
    const float cy = m_terrain.getHeight() / 2.0f;
    const float sx = m_lightPos[0] - cx, sy = m_lightPos[1] - cy, sz = m_lightPos[2];
    const float sunLength = std::sqrt(sx * sx + sy * sy + sz * sz);
    const float sun = sunLength > 0.0f ? std::max(0.0f, sz / sunLength) : 0.0f;
    GLfloat eye[4];
    glGetLightfv(GL_LIGHT1, GL_POSITION, eye);
    const double* m = m_setup.m_modelView;
    // World z of the eye-space direction: the model-view's rotation transposed.
    const double z = m[8] * eye[0] + m[9] * eye[1] + m[10] * eye[2];
    const double length = std::sqrt(double{eye[0]} * eye[0] + double{eye[1]} * eye[1] +
                                    double{eye[2]} * eye[2]);
    const float lamp = length > 0.0 ? static_cast<float>(z / length) : 0.0f;
    for (int i = 0; i < 3; ++i) {
        out[i] = m_shadowLight[i];
        if (lamp > 0.0f)
            out[i] = std::min(out[i], m_lightDiffuse[i] * sun / lamp);
    }
    out[3] = m_shadowLight[3];
}
