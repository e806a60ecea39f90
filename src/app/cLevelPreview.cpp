// cLevelPreview.cpp -- a circling view of a level's terrain, trees and water
#include "app/cLevelPreview.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "assets/cTexture.h"
#include "level/cLevel.h"

namespace {

constexpr float kTurnSpeed = 4.0f;        // degrees per second
constexpr float kPitch = 50.0f;           // camera elevation above the ground, degrees
constexpr float kViewScale = 1.1f;        // camera distance per cell of the map's larger side
constexpr float kMinDistance = 24.0f;     // world units
constexpr float kSkyColor[4] = {0.55f, 0.72f, 0.92f, 1.0f};
constexpr float kSunAmbient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr float kSunDiffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
constexpr float kDegToRad = 3.14159265f / 180.0f;

}  // namespace

void cLevelPreview::setLevel(cLevel* level, const cTexture* textures)
{
    m_level = level;
    m_textures = textures;
}

void cLevelPreview::update(int dt)
{
    // At 4 degrees per second a 500 ms step adds 2 degrees; fmod wraps the heading back below 360.
    m_heading = std::fmod(m_heading + kTurnSpeed * static_cast<float>(dt) / 1000.0f, 360.0f);
    // The water moves only when a level is set; the camera turns either way.
    if (m_level)
        m_level->getTerrain().animateWater(dt);
}

void cLevelPreview::draw(int width, int height) const
{
    glClearColor(kSkyColor[0], kSkyColor[1], kSkyColor[2], kSkyColor[3]);
    // Cleared before the level checks, so with no level or an empty terrain the frame is plain
    // sky.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (!m_level)
        return;
    cTerrain& terrain = m_level->getTerrain();
    const float w = terrain.getWidth();
    const float h = terrain.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    // The height is held at 1 or more so the aspect ratio never divides by zero.
    glViewport(0, 0, width, std::max(height, 1));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / std::max(height, 1), 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // A 40 by 30 map gives 1.1 × 40 = 44 units; a 10 by 10 map's 11 is raised to the 24 minimum.
    const float distance = std::max(kMinDistance, kViewScale * std::max(w, h));
    const float heading = m_heading * kDegToRad;
    const float pitch = kPitch * kDegToRad;
    // The eye sits on a sphere of that radius around the origin, 50 degrees above the ground
    // plane, with z as up.
    const float eyeX = distance * std::cos(pitch) * std::cos(heading);
    const float eyeY = distance * std::cos(pitch) * std::sin(heading);
    const float eyeZ = distance * std::sin(pitch);
    gluLookAt(eyeX, eyeY, eyeZ, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    // Moves the map so that its point (w/2, h/2) lands on the origin the camera circles.
    glTranslatef(-w / 2.0f, -h / 2.0f, 0.0f);

    // The sun stands high over the map's far corner.
    const float sun[4] = {w, h, std::max(w, h), 1.0f};
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kSunAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kSunDiffuse);
    // Set after the view transform, so the position is in map coordinates; the fourth component 1
    // makes it a point light.
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);

    if (m_textures && m_textures->m_grass) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_textures->m_grass);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    terrain.drawGround(nullptr, false);
    glDisable(GL_TEXTURE_2D);
    terrain.drawTrees(nullptr, sun, 1, false);
    terrain.drawWater(nullptr);

    // Lighting and depth test are switched off again for whatever draws next; light 0 stays
    // enabled.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}
