// cBullet.h -- a pistol bullet: straight flight at a fixed height, 18 units of range
#pragma once

class cBullet {
public:
    static constexpr float kRange = 18.0f;  // world units
    static constexpr float kHeight = 0.5f;  // drawn at this height
    static constexpr int kOwnerSquad = 0;
    static constexpr int kOwnerEnemy = 1;

    cBullet(float x, float y, float headingDegrees, float speed, int owner, cBullet* next);
    // Deletes every bullet after this one (without recursion).
    ~cBullet();
    cBullet(const cBullet&) = delete;
    cBullet& operator=(const cBullet&) = delete;

    // One flight step of this bullet alone; it stops once it has flown its range.
    void fly(int dt);
    // Draws this bullet alone (a small sphere), if it still flies.
    void draw() const;
    void stop() { m_alive = false; }
    bool isAlive() const { return m_alive; }
    bool isFinished() const { return !m_alive; }
    float getX() const { return m_x; }
    float getY() const { return m_y; }
    int getOwner() const { return m_owner; }
    cBullet* getNext() const { return m_next; }

    float m_startX, m_startY;
    float m_x, m_y;
    float m_heading;  // degrees
    float m_sin, m_cos;
    float m_speed;    // units per second
    int m_elapsed;    // ms since firing
    float m_range;
    bool m_alive;
    int m_owner;
    cBullet* m_next;
};
