// cLevelRender.cpp -- the level's 3-D scene: ground, trees, water, units, markers, tree shadows
#include <GL/freeglut.h>
#include <GL/gl.h>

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

void cLevel::measureView()
{
    const float w = static_cast<float>(m_winW);
    const float h = static_cast<float>(m_winH);
    const float window[4][2] = {{-kPickMargin, -kPickMargin},
                                {w + kPickMargin, -kPickMargin},
                                {w + kPickMargin, h + kPickMargin},
                                {-kPickMargin, h + kPickMargin}};
    float corners[4][2] = {};
    m_view[0] = m_view[1] = kFarAway;
    m_view[2] = m_view[3] = -1.0f;
    for (int i = 0; i < 4; ++i) {
        pickGround(window[i][0], window[i][1], &corners[i][0], &corners[i][1], m_winH);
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
    for (int i = 0; i < 4; ++i) {
        m_viewCorners[i][0] = corners[i][0];
        m_viewCorners[i][1] = corners[i][1];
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
    // shadow light only.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_NOTEQUAL, kLitStencil, kStencilMask);
    glDisable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    bindGround(true);
    m_terrain.drawGround(m_view, false);
    bindGround(false);

    glEnable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
