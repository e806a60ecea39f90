// cCamera.cpp -- camera movement and the view transform
#include "base/cCamera.h"

#include <GL/gl.h>

#include <cmath>

#include "base/mathUtil.h"

namespace {
// Used only to turn the heading from degrees into radians.
constexpr float kPi = 3.14159265358979f;
}

void cCamera::reset()
{
    m_x = m_y = 0.0f;
    m_z = kStartZ;
    m_targetX = m_targetY = 0.0f;
    m_speed = kGlideSpeed;
    m_zMax = kNearestZ;
    m_zMin = kFarthestZ;
    m_heading = 0.0f;
    m_headingRad = 0.0f;
    m_pitch = kStartPitch;
}

void cCamera::setPosition(float x, float y)
{
    m_x = m_targetX = x;
    m_y = m_targetY = y;
}

void cCamera::setTarget(float x, float y)
{
    m_targetX = x;
    m_targetY = y;
}

void cCamera::glide(int dt)
{
    // Example: m_speed 0.008 and dt 16 give a step of 0.128 units; a target nearer than that is
    // snapped to, which also keeps d from being zero in the division below.
    const float step = m_speed * static_cast<float>(dt);
    const float d = distance2D(m_x, m_y, m_targetX, m_targetY);
    if (d <= step) {
        m_x = m_targetX;
        m_y = m_targetY;
        return;
    }
    m_x += (m_targetX - m_x) / d * step;
    m_y += (m_targetY - m_y) / d * step;
}

void cCamera::rotate(float degrees)
{
    m_heading += degrees;
    // pan reads the radian copy; apply passes the degrees to glRotatef.
    m_headingRad = m_heading * kPi / 180.0f;
}

void cCamera::zoom(float dz)
{
    m_z += dz;
    if (m_z < m_zMin)
        m_z = m_zMin;
    if (m_z > m_zMax)
        m_z = m_zMax;
}

void cCamera::tilt(float degrees)
{
    m_pitch += degrees;
}

void cCamera::pan(float dx, float dy)
{
    const float c = std::cos(m_headingRad);
    const float s = std::sin(m_headingRad);
    m_x += dx * c - dy * s;
    // The screen axes turned by the heading: at heading 0, dx adds dx to x and dy subtracts dy
    // from y.
    m_y += -dx * s - dy * c;
    setTarget(m_x, m_y);
}

void cCamera::apply() const
{
    // OpenGL applies the last call to points first: a map point is shifted by the pan, turned by
    // the heading, tilted, then pushed m_z away.
    glTranslatef(0.0f, 0.0f, m_z);
    glRotatef(m_pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(m_heading, 0.0f, 0.0f, 1.0f);
    glTranslatef(m_x, m_y, 0.0f);
}
