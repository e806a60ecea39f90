// cBullet.cpp -- a pistol bullet's straight flight and its small sphere
#include "units/cBullet.h"

#include <GL/freeglut.h>

#include <cmath>

#include "units/unitChain.h"

namespace
{
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kRadius = 0.1f; // world units
constexpr int kSphereDetail = 10;
}  // namespace

// Caches the sine and cosine of the heading so that each flight step only scales them; the bullet
// starts alive with kRange as its range, and becomes the new first link ahead of next.
cBullet::cBullet(float x, float y, float headingDegrees, float speed, int owner, cBullet* next)
    : m_startX(x), m_startY(y), m_x(x), m_y(y), m_heading(headingDegrees),
      m_sin(std::sin(headingDegrees * kDegToRad)), m_cos(std::cos(headingDegrees * kDegToRad)),
      m_speed(speed), m_elapsed(0), m_range(kRange), m_alive(true), m_owner(owner), m_next(next)
{
}

cBullet::~cBullet()
{
    unitchain::deleteAfter(*this);
}

void cBullet::fly(int dt)
{
    if (!m_alive)
        return;
    m_elapsed += dt;
    // Distance comes from the total elapsed time, not summed per step, so positions never drift:
    // at speed 40, 450 ms gives 18 units and the bullet still flies; 451 ms gives 18.04 and it
    // stops.
    const float d = static_cast<float>(m_elapsed) * m_speed / 1000.0f;
    if (d > m_range) {
        m_alive = false; // keeps its last point
        return;
    }
    m_x = m_startX + m_cos * d;
    m_y = m_startY + m_sin * d;
}

void cBullet::draw() const
{
    if (!m_alive)
        return;
    glPushMatrix();
    glTranslatef(m_x, m_y, kHeight);
    glutSolidSphere(kRadius, kSphereDetail, kSphereDetail);
    glPopMatrix();
}
