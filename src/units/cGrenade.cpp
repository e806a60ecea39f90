// cGrenade.cpp -- a grenade's 45-degree arc, its burst and the growing blast sphere
#include "units/cGrenade.h"

#include <GL/freeglut.h>

#include <cmath>

#include "assets/cSoundCont.h"
#include "base/mathUtil.h"
#include "units/blast.h"
#include "units/unitChain.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kSin45 = 0.70710678f;
constexpr float kCos45 = 0.70710678f;
constexpr int kExplodeSound = 7;
constexpr float kTeapotSize = 0.25f;
}  // namespace

cGrenade::cGrenade(float x, float y, float targetX, float targetY, cSoundCont* sounds,
                   cGrenade* next)
    : m_startX(x), m_startY(y), m_x(x), m_y(y), m_z(kStartHeight), m_targetX(targetX),
      m_targetY(targetY), m_heading(0.0f), m_sin(0.0f), m_cos(1.0f), m_launchSpeed(0.0f),
      m_elapsed(0), m_blastTime(0), m_range(0.0f), m_sounds(sounds), m_state(kFlying), m_next(next)
{
    const float a = angle2D(targetX, targetY, x, y);
    m_sin = std::sin(a);
    m_cos = std::cos(a);
    m_range = distance2D(x, y, targetX, targetY);
    if (m_range > kMaxRange) {
        m_range = kMaxRange;
        m_targetX = x + m_cos * kMaxRange;
        m_targetY = y + m_sin * kMaxRange;
    }
    m_heading = a * 180.0f / kPi;
    // The speed at which a 45-degree throw covers the range and comes down at its launch height
    // (sin 90 degrees is 1).
    m_launchSpeed = std::sqrt(m_range * kGravity);
}

cGrenade::~cGrenade()
{
    unitchain::deleteAfter(*this);
}

void cGrenade::fly(int dt)
{
    switch (m_state) {
    case kFlying: {
        m_elapsed += dt;
        const float t = static_cast<float>(m_elapsed) / 1000.0f;
        const float h = kCos45 * t * m_launchSpeed;
        m_z = kStartHeight + t * m_launchSpeed * kSin45 - kGravity * t * t / 2.0f;
        // A grenade dropped at the thrower's feet has no speed and would never cover its range
        // of 0; it bursts at once instead of falling through the ground for ever.
        if (h > m_range || m_range <= 0.0f) {
            m_x = m_targetX;
            m_y = m_targetY;
            m_state = kBurst;
            if (m_sounds)
                m_sounds->play(kExplodeSound);
        } else {
            m_x = m_startX + m_cos * h;
            m_y = m_startY + m_sin * h;
        }
        break;
    }
    default:
        blast::step(m_state, m_blastTime, dt);
        break;
    }
}

void cGrenade::draw() const
{
    if (m_state == kFinished)
        return;
    glPushMatrix();
    glTranslatef(m_x, m_y, m_z);
    if (m_state == kBlast) {
        blast::drawSphere(m_blastTime);
    } else {
        glRotatef(m_heading, 0.0f, 0.0f, 1.0f);
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        glutSolidTeapot(kTeapotSize);
    }
    glPopMatrix();
}
