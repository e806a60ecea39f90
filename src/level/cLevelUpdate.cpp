// cLevelUpdate.cpp -- one level tick: clocks, day cycle, units, fallen soldiers, defeat, victory
#include <cmath>
#include <cstdint>

#include "level/cLevel.h"
#include "units/unitChain.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr double kTwoPi = 6.283185307179586;
constexpr int64_t kDayLength = 86400000;  // ms of a real day; the day speed compresses it
constexpr float kDayFrom = 0.2f;          // radians of the light's path: dawn ends here
constexpr float kDuskFrom = kPi - 0.5f;
constexpr float kNightFrom = kPi + 0.2f;
constexpr float kFixedSunAngle = 3.0f * kPi / 4.0f;  // with the day cycle off
constexpr float kSunColour = 0.9f;                   // light 0 by day
constexpr float kShadowDay = 0.3f;                   // light 1, the only light in shadows
constexpr float kShadowNight = 0.1f;
// Colour change per millisecond of play as the light fades in or out: 0.01 for every 16 ms, so
// that a fade takes the same time at any frame rate (about 1.3 s from full sun to dusk).
constexpr float kFadeRate = 0.01f / 16.0f;
constexpr float kDuskFloorRedGreen = 0.1f;
constexpr float kDuskFloorBlue = 0.85f;
constexpr float kLostSpin = 23.0f;                   // camera degrees per second after a defeat
constexpr float kWonSpin = -35.0f;                   // and after a victory

void setRgb(float colour[4], float v)
{
    colour[0] = colour[1] = colour[2] = v;
}

}  // namespace

int cLevel::update(int dt)
{
    if (m_state == kNotSetUp)
        return kResultNotSetUp;
    m_clock += dt;
    m_camera.glide(dt);
    m_terrain.animateWater(dt);

    switch (m_state) {
    case kTitle:
    case kPaused:
        return kResultNone;
    case kLeaving:
        return kResultMenu;
    case kAdvancing:
        return kResultNextLevel;
    case kLost:
        m_camera.rotate(kLostSpin * static_cast<float>(dt) / 1000.0f);
        break;
    case kWon:
        m_camera.rotate(kWonSpin * static_cast<float>(dt) / 1000.0f);
        break;
    default:
        break;
    }

    dayCycle(dt);

    m_grid.clearAll();
    // The carriers' alerts are handed to the enemies' tick, which takes them enemy by enemy
    // before each moves: the same alerts, without a walk along every enemy for them alone.
    m_alerts.clear();
    if (m_squad) {
        m_squad->update(dt, &m_terrain, &m_projectiles, nullptr, &m_grid);
        m_squad->collectAlerts(m_alerts);
        if (m_state == kRunning)
            followRoute();
        m_squad->aim(m_aimX, m_aimY);
    }
    if (m_fallen) {
        m_fallen->update(dt, &m_terrain, &m_projectiles, nullptr, &m_grid);
        m_fallen->collectAlerts(m_alerts);
    }
    fallenPass();

    // Without a squad the level is lost and every enemy calms down.
    const bool calm = !m_squad;
    if (calm)
        m_state = kLost;
    bool enemyAlive = false;
    if (m_enemies) {
        m_enemies->update(dt, &m_terrain, &m_projectiles, &m_grid, m_alerts.data(),
                          static_cast<int>(m_alerts.size()), calm);
        enemyAlive = m_enemies->anyAlive();
    }
    if (!enemyAlive && m_state != kWon) {
        m_state = kWon;
        if (m_squad) {
            m_squad->celebrate();
            m_grenades = m_squad->getGrenades();
            m_rockets = m_squad->getRockets();
        }
    }

    m_projectiles.updateAll(dt);
    m_projectiles.applyHits(m_terrain, m_grid, m_squad, m_enemies, m_god);
    return kResultNone;
}

void cLevel::fallenPass()
{
    cSoldier* tail = unitchain::last(m_fallen);
    cSoldier* prev = nullptr;
    cSoldier* s = m_squad;
    while (s) {
        cSoldier* next = s->getNext();
        if (s->isAlive()) {
            prev = s;
            s = next;
            continue;
        }
        if (prev)
            prev->setNext(next);
        else
            m_squad = next;
        s->setNext(nullptr);
        if (tail)
            tail->setNext(s);
        else
            m_fallen = s;
        tail = s;
        // A fallen leader hands over to the next member; later losses wait for the next tick.
        if (!prev)
            break;
        s = next;
    }
}

void cLevel::lightAt(float angle)
{
    const float half = m_terrain.getWidth() / 2.0f;
    m_lightPos[0] = m_lightPos[1] = half - std::cos(angle) * m_lightRadius;
    m_lightPos[2] = std::sin(angle) * m_lightRadius;
}

void cLevel::fadeTowardsDusk(int dt)
{
    const float step = kFadeRate * static_cast<float>(dt);
    for (int i = 0; i < 3; ++i)
        m_lightDiffuse[i] -= step;
    for (int i = 0; i < 2; ++i) {
        if (m_lightDiffuse[i] < kDuskFloorRedGreen)
            m_lightDiffuse[i] = kDuskFloorRedGreen;
    }
    if (m_lightDiffuse[2] < kDuskFloorBlue)
        m_lightDiffuse[2] = kDuskFloorBlue;
}

void cLevel::dayCycle(int dt)
{
    if (!m_setup.m_dayCycle) {
        lightAt(kFixedSunAngle);
        setRgb(m_lightDiffuse, kSunColour);
        setRgb(m_shadowLight, kShadowDay);
        m_dayPhase = kDay;
        return;
    }
    m_dayClock += dt;
    // The angle is taken modulo one day in integers, so long sessions neither overflow nor lose
    // precision.
    const int64_t dayTime = (static_cast<int64_t>(m_daySpeed) * m_dayClock) % kDayLength;
    const float a =
        static_cast<float>(static_cast<double>(dayTime) * kTwoPi / static_cast<double>(kDayLength));
    if (a > kNightFrom)
        m_dayPhase = kNight;
    else if (a > kDuskFrom)
        m_dayPhase = kDusk;
    else if (a > kDayFrom)
        m_dayPhase = kDay;

    switch (m_dayPhase) {
    case kDay:
        lightAt(a);
        for (int i = 0; i < 3; ++i) {
            m_lightDiffuse[i] += kFadeRate * static_cast<float>(dt);
            if (m_lightDiffuse[i] > kSunColour)
                m_lightDiffuse[i] = kSunColour;
        }
        setRgb(m_shadowLight, kShadowDay);
        break;
    case kDusk:
        lightAt(a);
        fadeTowardsDusk(dt);
        break;
    default:
        lightAt(kPi / 2.0f);
        fadeTowardsDusk(dt);
        setRgb(m_shadowLight, kShadowNight);
        break;
    }
}
