// cEnemy.h -- an enemy soldier: idles until the squad's leader comes near, then runs tactics
#pragma once

#include "units/cUnit.h"

class cProjectileManager;
class cTerrain;
class cUnitGrid;

// All enemies of a level form one chain; the first enemy is the head and newcomers are inserted
// right after it. Chain operations walk the chain without recursion. An enemy owns the rest of
// the chain: deleting it deletes every enemy after it.
class cEnemy : public cUnit {
public:
    static constexpr int kTacticAim = 0;
    static constexpr int kTacticAdvance = 1;
    static constexpr int kTacticBursts = 2;
    static constexpr int kTacticReposition = 3;

    explicit cEnemy(cEnemy* next);
    ~cEnemy();

    // On the head: a new enemy at (x, y), with (x, y) as home and the head's stores and settings,
    // inserted right after the head.
    void addEnemy(float x, float y);
    // Deletes the last enemy; the head is never removed by it.
    void removeLast();
    // New random rocket and grenade counts, 0..9 each.
    void rollAmmo();
    // One tick of this enemy and every enemy after it.
    void update(int dt, cTerrain* terrain, cProjectileManager* projectiles, cUnitGrid* grid);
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
