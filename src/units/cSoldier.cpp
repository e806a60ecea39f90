// cSoldier.cpp -- the player's squad: following in a chain, fire orders, the bazooka, victory
#include "units/cSoldier.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "base/mathUtil.h"
#include "platform/gameRandom.h"
#include "terrain/cRouteFinder.h"
#include "terrain/cTerrain.h"
#include "units/cBullet.h"
#include "units/cEnemy.h"
#include "units/cProjectileManager.h"
#include "units/cUnitGrid.h"
#include "units/unitChain.h"

// Forty names, the end marker, then room to spare.
const char* const g_soldierNames[kSoldierNameSlots] = {
    "Abe",  "Ada",  "Alf",  "Amos", "Arlo", "Bea", "Ben", "Bo",  "Cal",  "Cleo", "Dot", "Eli",
    "Ezra", "Fay",  "Finn", "Gus",  "Hal",  "Ivy", "Jo",  "Kit", "Lou",  "Mae",  "Max", "Ned",
    "Nell", "Otis", "Pip",  "Quin", "Rex",  "Roy", "Sam", "Sid", "Tess", "Tom",  "Una", "Vic",
    "Wes",  "Xan",  "Yuri", "Zed",  "_",    "",    "",    "",    "",     "",     "",    ""};
int g_nextName = 0;

namespace
{

constexpr float kLifeColor[3] = {0.0f, 0.7f, 0.0f};
constexpr float kSpeedPlain = 7.12f; // units per second
constexpr float kSpeedGround4 = 5.12f;
constexpr float kSpeedGround3 = 2.12f;
constexpr float kSpeedWater = 3.12f;
constexpr int kReloadMin = 100; // ms between shots: 100 .. 299
constexpr int kReloadSpread = 200;
constexpr int kStartStock = 100; // a new game's leader's rockets and grenades
// Following: a member keeps its follower between these distances, sending it 1.5 units off.
constexpr float kFollowTooClose = 0.75f;
constexpr float kFollowTooFar = 3.0f;
constexpr float kFollowGap = 1.5f;
// Dying: the body sinks one unit at once, then half a unit per second, and settles after 2 s.
constexpr float kSinkAtOnce = 1.0f;
constexpr float kSinkPerMs = 0.0005f;
constexpr int kSettleAfter = 2000;
// Victory jumps.
constexpr float kJumpSpeedMin = 5.0f; // units per second
constexpr float kJumpSpeedMax = 7.0f;
constexpr float kGravity = 9.81f;
constexpr int kLaughSteps = 150;
// Minimap mark of a squad member.
constexpr unsigned char kMarkRed = 0;
constexpr unsigned char kMarkGreen = 255;
constexpr unsigned char kMarkBlue = 30;

// Whether a follower at (fx, fy) can walk straight to (x, y) keeping clear of the forest; always
// without a map.
bool roomyWay(const cTerrain* terrain, float fx, float fy, float x, float y)
{
    const int* types = terrain ? terrain->getTypes() : nullptr;
    return !types || cRouteFinder::wideLineClear(types, static_cast<int>(terrain->getWidth()),
                                                 static_cast<int>(terrain->getHeight()), fx, fy,
                                                 x, y);
}

// Whether a walker at (fx, fy) can walk straight to (x, y); always without a map.
bool inSight(const cTerrain* terrain, float fx, float fy, float x, float y)
{
    const int* types = terrain ? terrain->getTypes() : nullptr;
    return !types || cRouteFinder::lineClear(types, static_cast<int>(terrain->getWidth()),
                                             static_cast<int>(terrain->getHeight()), fx, fy, x, y);
}

// A follower that sees no way on searches a route in a window of the map round it and the
// member ahead: this many cells beyond the two on every side, and at most so many a side.
constexpr int kNearbyMargin = 8;
constexpr int kNearbyMaxSide = 64;

// The first point of a route round the forest from (fx, fy) to (tx, ty), searched within the
// window; false when there is none, or the two are too far apart for a window.
bool nearbyRouteStart(const cTerrain& terrain, float fx, float fy, float tx, float ty,
                      cWaypoint& out)
{
    const int* types = terrain.getTypes();
    const int w = static_cast<int>(terrain.getWidth());
    const int h = static_cast<int>(terrain.getHeight());
    if (!types || !(std::fabs(tx - fx) < kNearbyMaxSide && std::fabs(ty - fy) < kNearbyMaxSide))
        return false;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(fx, tx))) - kNearbyMargin);
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(fy, ty))) - kNearbyMargin);
    const int x1 = std::min(w - 1, static_cast<int>(std::floor(std::max(fx, tx))) + kNearbyMargin);
    const int y1 = std::min(h - 1, static_cast<int>(std::floor(std::max(fy, ty))) + kNearbyMargin);
    if (x1 < x0 || y1 < y0 || x1 - x0 >= kNearbyMaxSide + 2 * kNearbyMargin ||
        y1 - y0 >= kNearbyMaxSide + 2 * kNearbyMargin)
        return false;
    // One window and finder for all followers: the game runs on one thread.
    static std::vector<int> window;
    static cRouteFinder finder;
    static std::vector<cWaypoint> route;
    const int ww = x1 - x0 + 1;
    const int wh = y1 - y0 + 1;
    window.resize(static_cast<size_t>(ww) * static_cast<size_t>(wh));
    for (int y = 0; y < wh; ++y) {
        for (int x = 0; x < ww; ++x)
            window[static_cast<size_t>(y * ww + x)] = types[(y0 + y) * w + x0 + x];
    }
    finder.setMap(window.data(), ww, wh);
    const float ox = static_cast<float>(x0);
    const float oy = static_cast<float>(y0);
    if (!finder.find(fx - ox, fy - oy, tx - ox, ty - oy, route))
        return false;
    out = cWaypoint{route[0].x + ox, route[0].y + oy};
    return true;
}

bool isName(const char* name)
{
    return name && name[0] != '\0' && !(name[0] == '_' && name[1] == '\0');
}

// The name at g_nextName, which then moves on and wraps to the first name at the end marker.
const char* takeName()
{
    if (g_nextName < 0 || g_nextName >= kSoldierNameSlots || !isName(g_soldierNames[g_nextName]))
        g_nextName = 0;
    const char* name = g_soldierNames[g_nextName];
    ++g_nextName;
    if (g_nextName >= kSoldierNameSlots || !isName(g_soldierNames[g_nextName]))
        g_nextName = 0;
    return name;
}

}  // namespace

cSoldier::cSoldier(bool leader)
    : m_next(nullptr), m_name(nullptr), m_jumpSpeed(0.0f), m_mood(kMoodFighting)
{
    for (int i = 0; i < 3; ++i)
        m_lifeColor[i] = kLifeColor[i];
    m_speedPlain = kSpeedPlain;
    m_speedGround4 = kSpeedGround4;
    m_speedGround3 = kSpeedGround3;
    m_speedWater = kSpeedWater;
    m_hasBazooka = leader;
    m_ground = kGroundPlain;
    m_reloadTime = kReloadMin + gameRand() % kReloadSpread;
    m_reloadLeft = m_reloadTime;
    m_clock = 0;
    m_rockets = kStartStock;
    m_grenades = kStartStock;
    m_name = takeName();
}

cSoldier::~cSoldier()
{
    unitchain::deleteAfter(*this);
}

void cSoldier::addMember()
{
    cSoldier* last = unitchain::last(this);
    cSoldier* n = new cSoldier(false);
    last->m_next = n;
    n->placeAt(last->m_x, last->m_y);
    n->aim(last->m_x, last->m_y);
    n->moveTo(last->m_destX - 1.0f, last->m_destY);
    n->setHome(last->m_x, last->m_y);
    n->setResources(last->m_textures, last->m_sounds, last->m_meshes);
    n->setSetup(last->m_setup);
}

void cSoldier::removeLast()
{
    if (!m_next)
        return;
    cSoldier* p = this;
    while (p->m_next->m_next)
        p = p->m_next;
    delete p->m_next;
    p->m_next = nullptr;
}

void cSoldier::update(int dt, cTerrain* terrain, cProjectileManager* projectiles, cEnemy* enemies,
                      cUnitGrid* grid)
{
    // Each member's own steps run in chain order. Afterwards an alive, fighting member hands its
    // m_moving to every member behind it; the first such member wins, because the hand-overs of
    // the members ahead of it come last. Members that carry the bazooka then alert the enemies,
    // from the end of the chain back to the head.
    bool haveLead = false;
    bool leadMoving = false;
    bool anyCarrier = false;
    for (cSoldier* m = this; m; m = m->m_next) {
        const bool fighting = m->m_mood != kMoodCelebrating;
        const bool aliveAndFighting = fighting && m->m_deathState == kAlive;
        m->updateSelf(dt, terrain, projectiles, grid);
        if (haveLead) {
            m->m_moving = leadMoving;
        } else if (aliveAndFighting) {
            haveLead = true;
            leadMoving = m->m_moving;
        }
        anyCarrier = anyCarrier || (fighting && m->m_hasBazooka);
    }
    if (!enemies || !anyCarrier)
        return;
    unitchain::forEachBackward(this, [enemies](cSoldier& m) {
        if (m.m_mood != kMoodCelebrating && m.m_hasBazooka)
            m.alertEnemies(enemies);
    });
}

void cSoldier::updateSelf(int dt, cTerrain* terrain, cProjectileManager* projectiles,
                          cUnitGrid* grid)
{
    tickFace(dt);

    if (m_mood == kMoodCelebrating) {
        const float g = terrain ? terrain->heightAt(m_x, m_y) : 0.0f;
        const int t = terrain ? terrain->cellTypeAt(m_x, m_y) : kGroundPlain;
        if (t == kGroundWater)
            return; // no jumping in water
        if (m_z < g) {
            m_z = g;
            restartClock();
            m_jumpSpeed = randomRange(kJumpSpeedMin, kJumpSpeedMax);
        } else {
            const float s = static_cast<float>(m_clock) / 1000.0f;
            m_z = m_jumpSpeed * s + g - kGravity * s * s / 2.0f;
        }
        return;
    }

    if (m_deathState == kDead) {
        if (m_hasBazooka) {
            if (m_next) {
                m_next->giveBazooka();
                m_next->m_rockets = m_rockets;
                m_next->m_grenades = m_grenades;
            }
            m_hasBazooka = false;
        }
        groundHere(terrain);
        m_z -= kSinkAtOnce + static_cast<float>(m_clock) * kSinkPerMs;
        if (m_clock > kSettleAfter)
            m_deathState = kSettled;
        return;
    }
    if (m_deathState == kSettled) {
        groundHere(terrain);
        return;
    }
    if (m_deathState != kAlive)
        return;

    // Shooting: the first shot of a fire order goes at once, then one per reload time.
    if (m_firing) {
        m_reloadLeft -= dt;
        if (m_reloadLeft < 1) {
            shotEffect();
            setExpression(kAngry, -1);
            if (projectiles)
                projectiles->addBullet(m_x, m_y, m_heading, kBulletSpeed, cBullet::kOwnerSquad);
            m_reloadLeft = m_reloadTime;
        }
    } else {
        m_reloadLeft = 0;
    }

    walkAndStand(terrain, dt);
    if (grid)
        grid->setCell(cUnitGrid::toCell(m_x), cUnitGrid::toCell(m_y), m_id);

    // Following: the member behind is kept between 0.75 and 3 units away, and in sight: with the
    // forest between them it is as good as far.
    if (cSoldier* f = m_next) {
        const float d = distance2D(m_x, m_y, f->m_x, f->m_y);
        if (d < kFollowTooClose) {
            // Unless that way brushes the forest: then f keeps going where it was going.
            if (roomyWay(terrain, f->m_x, f->m_y, m_x - kFollowGap, m_y))
                f->moveTo(m_x - kFollowGap, m_y);
        } else {
            const bool far = d > kFollowTooFar;
            if (far || !inSight(terrain, f->m_x, f->m_y, m_x, m_y))
                sendFollower(*f, m_x - kFollowGap * (m_x - f->m_x) / d,
                             m_y - kFollowGap * (m_y - f->m_y) / d, far, terrain);
        }
    }
}

void cSoldier::sendFollower(cSoldier& f, float x, float y, bool far,
                            const cTerrain* terrain) const
{
    // Far behind, straight to (x, y) when that keeps clear of the forest; else the first turn of
    // a short route round the forest to this member. Near the forest followers thus walk round
    // its corners rather than brushing them or stopping at them.
    if (far && roomyWay(terrain, f.m_x, f.m_y, x, y)) {
        f.moveTo(x, y);
        return;
    }
    cWaypoint turn;
    if (terrain && nearbyRouteStart(*terrain, f.m_x, f.m_y, m_x, m_y, turn)) {
        f.moveTo(turn.x, turn.y);
        return;
    }
    f.moveTo(x, y);  // no way round seen: straight, as far as the forest lets it
}

void cSoldier::alertEnemies(cEnemy* enemies)
{
    for (cEnemy* e = enemies; e; e = e->getNext())
        e->takeAlert(m_x, m_y);
}

void cSoldier::collectAlerts(std::vector<cAlertSource>& sources) const
{
    const size_t first = sources.size();
    for (const cSoldier* m = this; m; m = m->m_next) {
        if (m->m_mood != kMoodCelebrating && m->m_hasBazooka)
            sources.push_back(cAlertSource{m->m_x, m->m_y});
    }
    std::reverse(sources.begin() + static_cast<std::ptrdiff_t>(first), sources.end());
}

void cSoldier::aim(float x, float y)
{
    // Walking without a fire order, each member looks at the one ahead (the bazooka carrier
    // where it goes); otherwise everybody looks at the point.
    float px = x;
    float py = y;
    for (cSoldier* m = this; m; m = m->m_next) {
        const bool walking = !m->m_firing && m->m_moving;
        if (walking && m->m_hasBazooka)
            m->lookAt(m->m_destX, m->m_destY);
        else
            m->lookAt(px, py);
        if (walking) {
            px = m->m_x;
            py = m->m_y;
        }
    }
}

void cSoldier::fireOn(float, float)
{
    for (cSoldier* m = this; m; m = m->m_next)
        m->m_firing = true;
}

void cSoldier::fireOff()
{
    for (cSoldier* m = this; m; m = m->m_next)
        m->m_firing = false;
}

bool cSoldier::useRocket()
{
    if (m_rockets <= 0)
        return false;
    --m_rockets;
    return true;
}

bool cSoldier::useGrenade()
{
    if (m_grenades <= 0)
        return false;
    --m_grenades;
    return true;
}

bool cSoldier::hasId(int id) const
{
    for (const cSoldier* m = this; m; m = m->m_next) {
        if (m->m_id == id)
            return true;
    }
    return false;
}

bool cSoldier::damageById(int id, float amount)
{
    for (cSoldier* m = this; m; m = m->m_next) {
        if (m->m_id == id) {
            m->takeDamage(amount);
            return true;
        }
    }
    return false;
}

void cSoldier::celebrate()
{
    for (cSoldier* m = this; m; m = m->m_next) {
        if (gameRand() & 1)
            m->setExpression(kLaugh, kLaughSteps);
        m->m_mood = kMoodCelebrating;
        m->m_jumpSpeed = randomRange(kJumpSpeedMin, kJumpSpeedMax);
        m->restartClock();
    }
}

void cSoldier::append(cSoldier* chain)
{
    if (!chain)
        return;
    cSoldier* p = this;
    for (;;) {
        if (p == chain)
            return; // already part of this chain: hanging it on again would close a loop
        if (!p->m_next)
            break;
        p = p->m_next;
    }
    p->m_next = chain;
}

void cSoldier::draw()
{
    for (cSoldier* m = this; m; m = m->m_next) {
        if (m->isAlive())
            m->markMiniMap(kMarkRed, kMarkGreen, kMarkBlue);
        m->drawBody();
    }
}
