// cGrenade.h -- a grenade thrown in a 45-degree arc, at most 20 units, bursting where it lands
#pragma once

#include "units/blast.h"

class cSoundCont;

class cGrenade {
public:
    static constexpr float kMaxRange = 20.0f;    // world units
    static constexpr float kStartHeight = 0.5f;
    static constexpr float kGravity = 9.81f;     // units per second squared
    // States: flying, burst (blast due), blast shown, finished.
    static constexpr int kFlying = blast::kFlying;
    static constexpr int kBurst = blast::kBurst;
    static constexpr int kBlast = blast::kBlast;
    static constexpr int kFinished = blast::kFinished;
    static constexpr int kBlastShown = blast::kShown;  // ms the blast sphere is drawn

    cGrenade(float x, float y, float targetX, float targetY, cSoundCont* sounds, cGrenade* next);
    // Deletes every grenade after this one (without recursion).
    ~cGrenade();
    cGrenade(const cGrenade&) = delete;
    cGrenade& operator=(const cGrenade&) = delete;

    // One step of this grenade alone, by its state.
    void fly(int dt);
    // Draws this grenade alone: a teapot in flight, a growing sphere while it blasts.
    void draw() const;
    int getState() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isFinished() const { return m_state == kFinished; }
    float getX() const { return m_x; }
    float getY() const { return m_y; }
    float getZ() const { return m_z; }
    cGrenade* getNext() const { return m_next; }

    float m_startX, m_startY;
    float m_x, m_y, m_z;
    float m_targetX, m_targetY;
    float m_heading;  // degrees
    float m_sin, m_cos;
    float m_launchSpeed;
    int m_elapsed;
    int m_blastTime;
    float m_range;
    cSoundCont* m_sounds;
    int m_state;
    cGrenade* m_next;
};
