// cEnemy.h -- an enemy soldier: idles until the squad's leader comes near, then runs tactics
#pragma once

#include <cmath>

#include "units/cUnit.h"

class cProjectileManager;
class cTerrain;
class cUnitGrid;

// Where a bazooka carrier of the squad stood when it alerted the enemies.
struct cAlertSource {
    float x;
    float y;
};

// All enemies of a level form one chain; the first enemy is the head and newcomers are inserted
// right after it. Chain operations walk the chain without recursion. An enemy owns the rest of
// the chain: deleting it deletes every enemy after it.
class cEnemy : public cUnit {
public:
    static constexpr int kTacticAim = 0;
    static constexpr int kTacticAdvance = 1;
    static constexpr int kTacticBursts = 2;
    static constexpr int kTacticReposition = 3;
    // A bazooka carrier alerts the enemies within this distance (world units).
    static constexpr float kAlertDistance = 20.0f;

    explicit cEnemy(cEnemy* next);
    ~cEnemy();

    // On the head: a new enemy at (x, y), with (x, y) as home and the head's stores and settings,
    // inserted right after the head.
    void addEnemy(float x, float y);
    // Deletes the last enemy; the head is never removed by it.
    void removeLast();
    // New random rocket and grenade counts, 0..9 each.
    void rollAmmo();
    // One tick of this enemy and every enemy after it. Each enemy first takes the alerts of the
    // carriers in sources, in their order (as takeAlert), and is calmed when calm is set; taken
    // right before it moves, they find it as a separate pass before all moves would, without a
    // second walk along the chain.
    void update(int dt, cTerrain* terrain, cProjectileManager* projectiles, cUnitGrid* grid,
                const cAlertSource* sources = nullptr, int sourceCount = 0, bool calm = false);
    // A carrier's alert at (x, y): an alive enemy within kAlertDistance is alerted on that point,
    // one farther away is calmed; the dead are left as they are.
    void takeAlert(float x, float y)
    {
        if (!isAlive())
            return;
        const float dx = m_x - x;
        const float dy = m_y - y;
        if (std::sqrt(dx * dx + dy * dy) <= kAlertDistance) {
            m_alert = true;
            m_targetX = x;
            m_targetY = y;
        } else if (m_alert) {
            // Only a change is written: most enemies are far and stay calm.
            m_alert = false;
        }
    }
    // Draws the alive enemies inside rect (xmin, ymin, xmax, ymax), or all with null, from the
    // end of the chain back to this one; marks the alive ones on the minimap.
    void draw(const float* rect);
    // Damages the enemy with that id from this one on; false when none has it.
    bool damageById(int id, float amount);
    // Alert on or off for this enemy, and for every enemy after it when wholeChain.
    void setAlert(bool on, bool wholeChain);
    void setTarget(float x, float y);
    // Whether this enemy or any after it is alive.
    bool anyAlive() const;

    cEnemy* getNext() const { return m_next; }
    bool hasNext() const { return m_next != nullptr; }
    bool isAlert() const { return m_alert; }

    cEnemy* m_next;
    bool m_alert;
    float m_targetX, m_targetY;
    int m_tactic;

private:
    void updateSelf(int dt, cTerrain* terrain, cProjectileManager* projectiles, cUnitGrid* grid);
    // Counts down the reload and fires when it has run out.
    void shoot(int dt, int reload, cProjectileManager* projectiles);
};
