// cCursor.cpp -- the pulsing triangle drawn at the pointer position
#include "frontend/cCursor.h"

#include <GL/freeglut.h>

#include "frontend/pixelProjection.h"

namespace {

constexpr float kPulsePerMs = 0.001f;  // one full white-red-white cycle takes 2 seconds
constexpr float kSize = 35.0f;         // pixels from the tip to the far corners
constexpr float kSpread = 20.0f;       // pixels off the diagonal of the far corners

// One pulse for the whole process, whichever cursor draws.
float g_pulse = 0.0f;
bool g_pulseRising = true;

}  // namespace

cCursor::cCursor() : m_visible(true), m_now(0), m_lastTime(0) {}

float cCursor::getPulse()
{
    return g_pulse;
}

bool cCursor::isPulseRising()
{
    return g_pulseRising;
}

void cCursor::draw(int x, int y, int w, int h)
{
    draw(x, y, w, h, glutGet(GLUT_ELAPSED_TIME));
}

void cCursor::draw(int x, int y, int w, int h, int now)
{
    m_now = now;
    const int step = m_now - m_lastTime;
    m_lastTime = m_now;

    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    loadPixelProjection(w, h);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    if (g_pulseRising) {
        g_pulse += step * kPulsePerMs;
        if (g_pulse > 1.0f) {
            g_pulse = 1.0f;
            g_pulseRising = false;
        }
    } else {
        g_pulse -= step * kPulsePerMs;
        if (g_pulse < 0.0f) {
            g_pulse = 0.0f;
            g_pulseRising = true;
        }
    }

    if (m_visible) {
        glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
        glBegin(GL_TRIANGLES);
        glColor3f(1, g_pulse, g_pulse);
        glVertex2f(0, 0);
        glColor3f(1, 1, 1);
        glVertex2f(kSize, kSpread);
        glVertex2f(kSpread, kSize);
        glEnd();
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
