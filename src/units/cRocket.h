// cRocket.h -- a bazooka rocket: straight flight at 20 units per second, at most 40 units
#pragma once

#include "units/blast.h"

class cSoundCont;

class cRocket {
public:
    static constexpr float kSpeed = 20.0f;      // units per second
    static constexpr float kMaxRange = 40.0f;   // world units
    static constexpr float kHeight = 0.5f;
    // States as for the grenade: flying, burst, blast shown, finished.
    static constexpr int kFlying = blast::kFlying;
    static constexpr int kBurst = blast::kBurst;
    static constexpr int kBlast = blast::kBlast;
    static constexpr int kFinished = blast::kFinished;
    static constexpr int kBlastShown = blast::kShown;  // ms the blast sphere is drawn

    cRocket(float x, float y, float targetX, float targetY, cSoundCont* sounds, cRocket* next);
    // Deletes every rocket after this one (without recursion).
    ~cRocket();
    cRocket(const cRocket&) = delete;
    cRocket& operator=(const cRocket&) = delete;

    void fly(int dt);
    // Draws this rocket alone: a cone in flight, a growing sphere while it blasts.
    void draw() const;
    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isFinished() const { return m_state == kFinished; }
    float getX() const { return m_x; }
    float getY() const { return m_y; }
    cRocket* getNext() const { return m_next; }

    float m_startX, m_startY;
    float m_x, m_y;
    float m_targetX, m_targetY;
    float m_heading;  // degrees
    float m_sin, m_cos;
    float m_speed;
    int m_elapsed;
    int m_blastTime;
    float m_range;
    cSoundCont* m_sounds;
    int m_state;
    cRocket* m_next;
};
