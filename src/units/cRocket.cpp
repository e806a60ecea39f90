// cRocket.cpp -- a rocket's straight flight, its burst and the growing blast sphere
#include "units/cRocket.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "assets/cSoundCont.h"
#include "base/mathUtil.h"
#include "units/blast.h"
#include "units/unitChain.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr int kExplodeSound = 7;
// The body: a cone from a thin nose back to a wider tail.
constexpr double kNoseRadius = 0.08;
constexpr double kTailRadius = 0.15;
constexpr double kLength = 0.7;

// Made at the first rocket drawing and kept for every later one.
GLUquadric* g_rocketQuadric = nullptr;
}  // namespace

cRocket::cRocket(float x, float y, float targetX, float targetY, cSoundCont* sounds, cRocket* next)
    : m_startX(x), m_startY(y), m_x(x), m_y(y), m_targetX(targetX), m_targetY(targetY),
      m_heading(0.0f), m_sin(0.0f), m_cos(1.0f), m_speed(kSpeed), m_elapsed(0), m_blastTime(0),
      m_range(0.0f), m_sounds(sounds), m_state(kFlying), m_next(next)
{
    // The sine and cosine are stored so each flight step only scales them by the distance flown,
    // and the heading in degrees is what draw passes to glRotatef.
    const float a = angle2D(targetX, targetY, x, y);
    m_sin = std::sin(a);
    m_cos = std::cos(a);
    m_heading = a * 180.0f / kPi;
    // The range is capped, so a target 50 units away bursts 40 units along the same line.
    m_range = std::min(distance2D(x, y, targetX, targetY), kMaxRange);
}

cRocket::~cRocket()
{
    // The chain owns the rockets behind this one, so they go with it.
    unitchain::deleteAfter(*this);
}

void cRocket::fly(int dt)
{
    switch (m_state) {
    case kFlying: {
        m_elapsed += dt;
        // Distance is taken from the total elapsed time rather than summed per step: after 500 ms
        // at 20 units per second, d is 10.
        const float d = static_cast<float>(m_elapsed) * m_speed / 1000.0f;
        // Past the range, the rocket is set exactly on the range point and bursts; the sound plays
        // only on this change, so a burst set from outside makes none.
        if (d > m_range) {
            m_x = m_startX + m_cos * m_range;
            m_y = m_startY + m_sin * m_range;
            m_state = kBurst;
            if (m_sounds)
                m_sounds->play(kExplodeSound);
        } else {
            m_x = m_startX + m_cos * d;
            m_y = m_startY + m_sin * d;
        }
        break;
    }
    default:
        blast::step(m_state, m_blastTime, dt);
        break;
    }
}

void cRocket::draw() const
{
    if (m_state == kFinished)
        return;
    glPushMatrix();
    glTranslatef(m_x, m_y, kHeight);
    if (m_state == kBlast) {
        blast::drawSphere(m_blastTime);
    } else {
        // Made once and checked again, since gluNewQuadric may return null.
        if (!g_rocketQuadric)
            g_rocketQuadric = gluNewQuadric();
        glRotatef(m_heading, 0.0f, 0.0f, 1.0f);
        // The cylinder runs along +z, and this turns it to -x, so the cone trails back from its
        // nose at the rocket's position, facing the heading.
        glRotatef(-90.0f, 0.0f, 1.0f, 0.0f);
        if (g_rocketQuadric)
            gluCylinder(g_rocketQuadric, kNoseRadius, kTailRadius, kLength, 3, 2);
    }
    glPopMatrix();
}
