// cSoldier.h -- a member of the player's squad; the squad is a chain led by its head
#pragma once

#include "units/cUnit.h"

#include <vector>

class cEnemy;
struct cAlertSource;
class cProjectileManager;
class cTerrain;
class cUnitGrid;

// Room in the soldier-name table: 40 names, the "_" end marker, empty entries.
constexpr int kSoldierNameSlots = 48;
extern const char* const g_soldierNames[kSoldierNameSlots];
// Index of the name the next soldier takes; runs on across squads, levels and restarts.
extern int g_nextName;

// Chain operations are called on the head (the leader) and walk the chain without recursion, so
// a squad of any length is safe. The chain owns its members: deleting a soldier deletes every
// member after it.
class cSoldier : public cUnit {
public:
    static constexpr int kMoodCelebrating = 0;
    static constexpr int kMoodFighting = 2;
    static constexpr float kBulletSpeed = 40.0f;  // units per second

    explicit cSoldier(bool leader);
    ~cSoldier();

    // Appends a follower that starts on the last member and walks to one unit beside (-x) its
    // destination.
    void addMember();
    // Deletes the last member; a chain of one stays as it is.
    void removeLast();
    // One tick of this member and every member after it; then the bazooka carriers alert the
    // enemies (none with a null chain: the level hands the alerts to the enemies' own tick).
    void update(int dt, cTerrain* terrain, cProjectileManager* projectiles, cEnemy* enemies,
                cUnitGrid* grid);
    // Appends the alerts this chain's update gives: where each fighting bazooka carrier stands,
    // from the end of the chain back to this one, the order in which they alert.
    void collectAlerts(std::vector<cAlertSource>& sources) const;
    // Standing or firing, everybody looks at (x, y); walking, the leader looks where it goes and
    // each follower at the member ahead.
    void aim(float x, float y);
    // The fire order, for this member and every member after it.
    void fireOn(float x, float y);
    void fireOff();
    // One rocket or grenade used up; false when none is left.
    bool useRocket();
    bool useGrenade();
    // Damages the member with that id from this one on; false when none has it.
    bool damageById(int id, float amount);
    // Whether this member or one after it has that id.
    bool hasId(int id) const;
    // Victory: every member jumps, about half of them laughing.
    void celebrate();
    // Hangs the given chain behind the last member.
    void append(cSoldier* chain);
    void giveBazooka() { m_hasBazooka = true; }
    void setMood(int mood) { m_mood = mood; }
    int getMood() const { return m_mood; }
    // Draws this member and every member after it, marking the alive ones on the minimap.
    void draw();

    cSoldier* getNext() const { return m_next; }
    void setNext(cSoldier* next) { m_next = next; }
    const char* getName() const { return m_name; }

    cSoldier* m_next;
    const char* m_name;  // points into g_soldierNames
    float m_jumpSpeed;   // upward speed at the start of the current victory jump
    int m_mood;

private:
    // The part of one member's tick before the members after it update, and the part after.
    void updateSelf(int dt, cTerrain* terrain, cProjectileManager* projectiles, cUnitGrid* grid);
    void alertEnemies(cEnemy* enemies);
    // Sends follower f, far behind or out of sight, on: to (x, y) when it is far and can walk
    // there straight, else along a short route round the forest towards this member.
    void sendFollower(cSoldier& f, float x, float y, bool far, const cTerrain* terrain) const;
};
