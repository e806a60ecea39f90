// cCamera.h -- the level's orbiting camera: glide to a target, rotate, tilt, zoom and pan
#pragma once

class cCamera {
public:
    // Glide speed in world units per millisecond.
    static constexpr float kGlideSpeed = 0.008f;
    static constexpr float kStartZ = -25.0f;
    static constexpr float kNearestZ = -1.0f;
    static constexpr float kFarthestZ = -500.0f;
    static constexpr float kStartPitch = -35.0f;  // degrees

    cCamera() { reset(); }

    // Back to the start values: centred on the map, 25 units away, tilted 35 degrees.
    void reset();
    // Jumps there: position and glide target both.
    void setPosition(float x, float y);
    // Only the glide target; the position follows in glide.
    void setTarget(float x, float y);
    // Moves the position towards the target at m_speed; dt in milliseconds.
    void glide(int dt);
    // Heading += degrees about the vertical axis.
    void rotate(float degrees);
    // Distance += dz, kept within m_zMin .. m_zMax.
    void zoom(float dz);
    // Pitch += degrees; no limits.
    void tilt(float degrees);
    // Moves along the screen axes at the current heading and cancels any glide.
    void pan(float dx, float dy);
    // Multiplies the view transform onto the current OpenGL matrix (the caller then centres the
    // map with translate (-W/2, -H/2, 0)).
    void apply() const;

    float m_x = 0.0f;  // the view looks at map point (W/2 - m_x, H/2 - m_y)
    float m_y = 0.0f;
    float m_z = kStartZ;  // signed viewing distance, negative
    float m_targetX = 0.0f;
    float m_targetY = 0.0f;
    float m_speed = kGlideSpeed;
    float m_zMax = kNearestZ;
    float m_zMin = kFarthestZ;
    float m_heading = 0.0f;     // degrees
    float m_headingRad = 0.0f;  // the same in radians
    float m_pitch = kStartPitch;
};
