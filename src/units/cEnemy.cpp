// cEnemy.cpp -- enemy soldiers: idling, the alert and four tactics, drawing the chain
#include "units/cEnemy.h"

#include "base/mathUtil.h"
#include "platform/gameRandom.h"
#include "units/cBullet.h"
#include "units/cProjectileManager.h"
#include "units/cUnitGrid.h"
#include "units/unitChain.h"

namespace
{

constexpr float kLifeColor[3] = {0.7f, 0.0f, 0.0f};
constexpr float kBodyColor[4] = {94 / 255.0f, 194 / 255.0f, 242 / 255.0f, 1.0f};
constexpr float kSpeedPlain = 2.56f; // units per second
constexpr float kSpeedGround4 = 2.56f;
constexpr float kSpeedGround3 = 1.06f;
constexpr float kSpeedWater = 1.56f;
constexpr int kReloadMin = 100; // ms between shots: 100 .. 299
constexpr int kReloadSpread = 200;
constexpr int kIdleMin = 1000; // ms between idle looks or steps: 1000 .. 1999
constexpr int kIdleSpread = 1000;
constexpr int kAmmoSpread = 10; // rockets and grenades: 0 .. 9 each
constexpr float kBulletSpeed = 40.0f;
constexpr float kHeavySpeed = 30.0f; // passed with rockets and grenades, which ignore it
// An alerted enemy re-chooses its tactic in the first half second of every five seconds.
constexpr int kTacticPeriod = 5000;  // ms
constexpr int kTacticWindow = 500;   // ms
constexpr int kHeavyChance = 80;     // one tick in 80 of the window throws or fires
constexpr float kHeavySpread = 2.0f; // world units around the target
constexpr float kAimJitter = 1.0f;
constexpr float kRepositionSpread = 5.0f;
constexpr int kBurstReloadFactor = 4;
constexpr float kIdleStep = 5.0f; // an idle step goes up to this far in x and y
constexpr float kIdleLookRange = 100.0f;
constexpr unsigned char kMarkRed = 255;
constexpr unsigned char kMarkGreen = 0;
constexpr unsigned char kMarkBlue = 0;

}  // namespace

cEnemy::cEnemy(cEnemy* next)
    : m_next(next), m_alert(false), m_targetX(0.0f), m_targetY(0.0f), m_tactic(kTacticAim)
{
    m_sounds = nullptr;
    for (int i = 0; i < 3; ++i)
        m_lifeColor[i] = kLifeColor[i];
    for (int i = 0; i < 4; ++i)
        m_bodyColor[i] = kBodyColor[i];
    m_speedPlain = kSpeedPlain;
    m_speedGround4 = kSpeedGround4;
    m_speedGround3 = kSpeedGround3;
    m_speedWater = kSpeedWater;
    // Each enemy rolls its own reload once, 100 .. 299 ms; the tactic for bursts uses four times
    // it, so a 150 ms enemy fires bursts every 600 ms.
    m_reloadTime = kReloadMin + gameRand() % kReloadSpread;
    m_reloadLeft = m_reloadTime;
    // A random first wait staggers the idle looks and steps of enemies created together.
    m_idleTimer = kIdleMin + gameRand() % kIdleSpread;
    rollAmmo();
}

cEnemy::~cEnemy()
{
    unitchain::deleteAfter(*this);
}

void cEnemy::addEnemy(float x, float y)
{
    // The newcomer takes the head's old successor as its next, so head -> A becomes head -> new ->
    // A; the head's stores and setup must already be set, since they are copied from it.
    cEnemy* e = new cEnemy(m_next);
    m_next = e;
    e->placeAt(x, y);
    e->setHome(x, y);
    e->setResources(m_textures, m_sounds, m_meshes);
    e->setSetup(m_setup);
}

void cEnemy::removeLast()
{
    if (!m_next)
        return;
    cEnemy* p = this;
    // Stops on the second-to-last enemy: for head -> A -> B it stops on A and deletes B, whose own
    // next is null, so nothing else goes with it.
    while (p->m_next->m_next)
        p = p->m_next;
    delete p->m_next;
    p->m_next = nullptr;
}

void cEnemy::rollAmmo()
{
    m_rockets = gameRand() % kAmmoSpread;
    m_grenades = gameRand() % kAmmoSpread;
}

void cEnemy::update(int dt, cTerrain* terrain, cProjectileManager* projectiles, cUnitGrid* grid,
                    const cAlertSource* sources, int sourceCount, bool calm)
{
    for (cEnemy* e = this; e; e = e->m_next) {
        // Alerts are taken before calm is applied, so a calm tick overrides any alert taken in the
        // same tick.
        for (int i = 0; i < sourceCount; ++i)
            e->takeAlert(sources[i].x, sources[i].y);
        if (calm)
            e->m_alert = false;
        e->updateSelf(dt, terrain, projectiles, grid);
    }
}

void cEnemy::shoot(int dt, int reload, cProjectileManager* projectiles)
{
    // The leftover is not carried over: with dt 16 and reload 100, a shot fires once the count
    // drops below 1 and the count restarts at exactly 100.
    m_reloadLeft -= dt;
    if (m_reloadLeft < 1) {
        shotEffect();
        if (projectiles)
            projectiles->addBullet(m_x, m_y, m_heading, kBulletSpeed, cBullet::kOwnerEnemy);
        m_reloadLeft = reload;
    }
}

void cEnemy::updateSelf(int dt, cTerrain* terrain, cProjectileManager* projectiles, cUnitGrid* grid)
{
    tickFace(dt);
    if (!isAlive())
        return;

    if (!m_alert) {
        // Held at 0 while calm, so on the first alerted tick any positive dt drives it below 1 and
        // the enemy fires at once.
        m_reloadLeft = 0; // the first shot of an alert goes at once
    } else {
        // Every tick inside the window rolls again, so the heavy throw may happen several times
        // per period and the tactic kept is the last one rolled there.
        if (m_clock % kTacticPeriod <= kTacticWindow) {
            if (gameRand() % kHeavyChance == 0) {
                const float u = randomRange(-kHeavySpread, kHeavySpread);
                const float v = randomRange(-kHeavySpread, kHeavySpread);
                const bool rocket = gameRand() % 2 == 0;
                if (projectiles) {
                    if (rocket)
                        projectiles->addRocket(m_x, m_y, m_targetX + u, m_targetY + v, kHeavySpeed);
                    else
                        projectiles->addGrenade(m_x, m_y, m_targetX + u, m_targetY + v,
                                                kHeavySpeed);
                }
            }
            // Each test draws a fresh number: advance 1 in 15; otherwise bursts 1 in 4, about 23
            // percent overall; otherwise reposition and aim split the rest, about 35 percent each.
            if (gameRand() % 15 == 0)
                m_tactic = kTacticAdvance;
            else if ((gameRand() & 3) == 0)
                m_tactic = kTacticBursts;
            else if ((gameRand() & 1) == 0)
                m_tactic = kTacticReposition;
            else
                m_tactic = kTacticAim;
        }

        switch (m_tactic) {
        // Aiming only turns towards the target; it never fires.
        case kTacticAim:
            lookAt(m_targetX, m_targetY);
            break;
        case kTacticAdvance:
            // A new walk is ordered only once the last one has ended, so the jittered look and the
            // move are not re-issued every tick; the shooting goes on while walking.
            if (!m_moving) {
                const float jx = randomRange(-kAimJitter, kAimJitter);
                const float jy = randomRange(-kAimJitter, kAimJitter);
                lookAt(m_targetX + jx, m_targetY + jy);
                moveTo(m_targetX, m_targetY);
            }
            shoot(dt, m_reloadTime, projectiles);
            break;
        case kTacticBursts: {
            const float jx = randomRange(-kAimJitter, kAimJitter);
            const float jy = randomRange(-kAimJitter, kAimJitter);
            lookAt(m_targetX + jx, m_targetY + jy);
            shoot(dt, kBurstReloadFactor * m_reloadTime, projectiles);
            break;
        }
        case kTacticReposition:
            // Repositioning walks to a random point up to 5 units from the target in x and y, and
            // does not fire.
            if (!m_moving) {
                lookAt(m_targetX, m_targetY);
                const float u = randomRange(-kRepositionSpread, kRepositionSpread);
                const float v = randomRange(-kRepositionSpread, kRepositionSpread);
                moveTo(m_targetX + u, m_targetY + v);
            }
            break;
        default:
            break;
        }
    }

    walkAndStand(terrain, dt);
    // The cell under the position reached after this tick's walk is stamped with this enemy's id.
    if (grid)
        grid->setCell(cUnitGrid::toCell(m_x), cUnitGrid::toCell(m_y), m_id);

    // Idling, alerted or not: now and then a small step or a look elsewhere.
    if (!m_moving) {
        // The idle wait only runs down while standing; any walk, idle or tactical, restarts it, so
        // a fresh 1 .. 2 second wait follows each arrival.
        m_idleTimer -= dt;
        if (m_idleTimer < 1) {
            // One time in eight a short step of up to 5 units each way; otherwise a look at a
            // point in the square 0 .. 100, which is in world coordinates, not relative to the
            // enemy.
            if ((gameRand() & 7) == 0) {
                const float u = randomRange(-kIdleStep, kIdleStep);
                const float v = randomRange(-kIdleStep, kIdleStep);
                moveTo(m_x + u, m_y + v);
            } else {
                const float a = randomRange(0.0f, kIdleLookRange);
                const float b = randomRange(0.0f, kIdleLookRange);
                lookAt(a, b);
            }
            m_idleTimer = kIdleMin + gameRand() % kIdleSpread;
        }
    } else {
        m_idleTimer = kIdleMin + gameRand() % kIdleSpread;
    }
}

void cEnemy::draw(const float* rect)
{
    // The minimap marks every alive enemy, whether or not it lies inside rect.
    for (cEnemy* e = this; e; e = e->m_next) {
        if (e->isAlive())
            e->markMiniMap(kMarkRed, kMarkGreen, kMarkBlue);
    }
    // Bodies from the end of the chain back to this one.
    unitchain::forEachBackward(this, [rect](cEnemy& e) {
        if (!e.isAlive())
            return;
        // The bounds are inclusive, so an enemy exactly on the rectangle's edge is drawn.
        if (!rect || (rect[0] <= e.m_x && e.m_x <= rect[2] && rect[1] <= e.m_y && e.m_y <= rect[3]))
            e.drawBody();
    });
}

bool cEnemy::damageById(int id, float amount)
{
    // The first enemy with a matching id is damaged and the search ends; it counts as found even
    // if that enemy is already dead.
    for (cEnemy* e = this; e; e = e->m_next) {
        if (e->m_id == id) {
            e->takeDamage(amount);
            return true;
        }
    }
    return false;
}

void cEnemy::setAlert(bool on, bool wholeChain)
{
    // Only the alert flag changes; the target stays wherever the last alert or setTarget put it.
    m_alert = on;
    if (!wholeChain)
        return;
    for (cEnemy* e = m_next; e; e = e->m_next)
        e->m_alert = on;
}

void cEnemy::setTarget(float x, float y)
{
    m_targetX = x;
    m_targetY = y;
}

bool cEnemy::anyAlive() const
{
    for (const cEnemy* e = this; e; e = e->m_next) {
        if (e->isAlive())
            return true;
    }
    return false;
}
