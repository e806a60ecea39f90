// cProjectileManager.h -- the chains of bullets, rockets and grenades, and the hit-and-blast pass
#pragma once

class cBullet;
class cEnemy;
class cGrenade;
class cRocket;
class cSoldier;
class cSoundCont;
class cTerrain;
class cUnitGrid;

class cProjectileManager {
public:
    // Damage and blast radius of the hit-and-blast pass.
    static constexpr float kBulletDamageSquad = 10.0f;
    static constexpr float kBulletDamageEnemy = 25.0f;
    static constexpr float kBlastDamageSquad = 25.0f;
    static constexpr float kBlastDamageEnemy = 50.0f;
    static constexpr float kBlastRadius = 3.0f;  // inclusive

    cProjectileManager() = default;
    ~cProjectileManager();
    cProjectileManager(const cProjectileManager&) = delete;
    cProjectileManager& operator=(const cProjectileManager&) = delete;

    void setSounds(cSoundCont* sounds) { m_sounds = sounds; }
    // A new bullet at the head of its chain.
    void addBullet(float x, float y, float headingDegrees, float speed, int owner);
    // A new grenade or rocket at the head of its chain; the speed argument is not used.
    void addGrenade(float x, float y, float targetX, float targetY, float speed);
    void addRocket(float x, float y, float targetX, float targetY, float speed);
    // Flies every projectile, each chain from its end to its head (bullets, rockets, grenades),
    // and removes the ones that finished in the same call.
    void updateAll(int dt);
    // Bullets hit through the unit grid (stopped by forest); burst rockets and grenades blast
    // once within kBlastRadius. God mode keeps all damage off the squad.
    void applyHits(const cTerrain& terrain, const cUnitGrid& grid, cSoldier* squad,
                   cEnemy* enemies, bool god);
    // Draws bullets, grenades and rockets, each chain from its end to its head.
    void drawAll();
    // Deletes the three chains.
    void freeAll();

    cBullet* getBullets() const { return m_bulletChain; }
    cRocket* getRockets() const { return m_rocketChain; }
    cGrenade* getGrenades() const { return m_grenadeChain; }

private:
    cBullet* m_bulletChain = nullptr;
    cRocket* m_rocketChain = nullptr;
    cGrenade* m_grenadeChain = nullptr;
    cSoundCont* m_sounds = nullptr;
};
