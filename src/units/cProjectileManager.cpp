// cProjectileManager.cpp -- flying, removing and drawing the projectile chains; hits and blasts
#include "units/cProjectileManager.h"

#include <GL/gl.h>

#include "base/mathUtil.h"
#include "terrain/cTerrain.h"
#include "units/cBullet.h"
#include "units/cEnemy.h"
#include "units/cGrenade.h"
#include "units/cRocket.h"
#include "units/cSoldier.h"
#include "units/cUnitGrid.h"
#include "units/unitChain.h"

namespace
{

const float kBulletMaterial[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const float kGrenadeMaterial[4] = {43 / 255.0f, 247 / 255.0f, 236 / 255.0f, 1.0f};
const float kRocketMaterial[4] = {238 / 255.0f, 46 / 255.0f, 253 / 255.0f, 1.0f};

// Flies every element from the end of the chain to its head, then deletes the finished ones.
template <typename T> T* flyChain(T* head, int dt)
{
    unitchain::forEachBackward(head, [dt](T& p) { p.fly(dt); });
    return unitchain::removeIf(head, [](const T& p) { return p.isFinished(); });
}

template <typename T> void drawChain(T* head, const float material[4])
{
    if (!head)
        return;
    // Diffuse with ambient, so the colour of whatever was drawn before does not tint the chain.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material);
    unitchain::forEachBackward(head, [](T& p) { p.draw(); });
}

// A burst rocket or grenade: squad members (unless god mode) and alive enemies within the
// blast radius are hurt.
void applyBlast(float x, float y, cSoldier* squad, cEnemy* enemies, bool god)
{
    if (!god) {
        for (cSoldier* s = squad; s; s = s->getNext()) {
            if (distance2D(s->getX(), s->getY(), x, y) <= cProjectileManager::kBlastRadius)
                s->takeDamage(cProjectileManager::kBlastDamageSquad);
        }
    }
    for (cEnemy* e = enemies; e; e = e->getNext()) {
        if (e->isAlive() &&
            distance2D(e->getX(), e->getY(), x, y) <= cProjectileManager::kBlastRadius)
            e->takeDamage(cProjectileManager::kBlastDamageEnemy);
    }
}

}  // namespace

cProjectileManager::~cProjectileManager()
{
    freeAll();
}

void cProjectileManager::addBullet(float x, float y, float headingDegrees, float speed, int owner)
{
    m_bulletChain = new cBullet(x, y, headingDegrees, speed, owner, m_bulletChain);
}

void cProjectileManager::addGrenade(float x, float y, float targetX, float targetY, float)
{
    m_grenadeChain = new cGrenade(x, y, targetX, targetY, m_sounds, m_grenadeChain);
}

void cProjectileManager::addRocket(float x, float y, float targetX, float targetY, float)
{
    m_rocketChain = new cRocket(x, y, targetX, targetY, m_sounds, m_rocketChain);
}

void cProjectileManager::updateAll(int dt)
{
    m_bulletChain = flyChain(m_bulletChain, dt);
    m_rocketChain = flyChain(m_rocketChain, dt);
    m_grenadeChain = flyChain(m_grenadeChain, dt);
}

void cProjectileManager::applyHits(const cTerrain& terrain, const cUnitGrid& grid, cSoldier* squad,
                                   cEnemy* enemies, bool god)
{
    for (cBullet* b = m_bulletChain; b; b = b->getNext()) {
        // A bullet that has already stopped hits nothing more.
        if (!b->isAlive())
            continue;
        if (terrain.cellTypeAt(b->getX(), b->getY()) == cTerrain::kForest) {
            b->stop();
            continue;
        }
        const int id = grid.getCell(cUnitGrid::toCell(b->getX()), cUnitGrid::toCell(b->getY()));
        if (id <= 0)
            continue; // no unit there, or outside the grid
        if (b->getOwner() == cBullet::kOwnerEnemy) {
            if (!god && squad && squad->damageById(id, kBulletDamageSquad))
                b->stop();
        } else if (!(squad && squad->hasId(id))) {
            // A squad bullet crossing a member's own cell finds no enemy there: ids are never
            // shared, so the long walk along the enemies is spared.
            if (enemies && enemies->damageById(id, kBulletDamageEnemy))
                b->stop();
        }
    }

    for (cRocket* r = m_rocketChain; r; r = r->getNext()) {
        if (r->getState() == cRocket::kFlying &&
            terrain.cellTypeAt(r->getX(), r->getY()) == cTerrain::kForest)
            r->setState(cRocket::kBurst); // struck the wood; no second sound
        if (r->getState() == cRocket::kBurst) {
            applyBlast(r->getX(), r->getY(), squad, enemies, god);
            r->setState(cRocket::kBlast);
        }
    }

    for (cGrenade* g = m_grenadeChain; g; g = g->getNext()) {
        if (g->getState() == cGrenade::kBurst) {
            applyBlast(g->getX(), g->getY(), squad, enemies, god);
            g->setState(cGrenade::kBlast);
        }
    }
}

void cProjectileManager::drawAll()
{
    drawChain(m_bulletChain, kBulletMaterial);
    drawChain(m_grenadeChain, kGrenadeMaterial);
    drawChain(m_rocketChain, kRocketMaterial);
}

void cProjectileManager::freeAll()
{
    delete m_bulletChain;
    delete m_rocketChain;
    delete m_grenadeChain;
    m_bulletChain = nullptr;
    m_rocketChain = nullptr;
    m_grenadeChain = nullptr;
}
