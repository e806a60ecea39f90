// cLevelInput.cpp -- the level's keys and mouse orders, camera controls and ground picking
#include <GL/gl.h>

#include <iostream>

#include "assets/cSoundCont.h"
#include "base/mathUtil.h"
#include "level/cLevel.h"

namespace {

constexpr unsigned char kKeyEnter = 13;
constexpr unsigned char kKeyEscape = 27;
constexpr unsigned char kKeySpace = ' ';
constexpr float kThrowSpeed = 15.0f;  // passed with grenades and rockets (their flight ignores it)
constexpr float kHurtAllDamage = 35.0f;
constexpr int kSoundRoger = 1;

}  // namespace

// The window size is kept for picking and for measuring the visible ground; pickAt refuses any
// point while either side is below 1.
void cLevel::reshape(int w, int h)
{
    m_winW = w;
    m_winH = h;
}

// The flag stays set until the matching keyUp, so mouseMove can treat '1', '2', '3' and space as
// held modifiers.
void cLevel::keyDown(unsigned char key)
{
    m_keys[key] = true;
}

void cLevel::keyUp(unsigned char key)
{
    m_keys[key] = false;
    // Actions fire on release, so a key held down acts only once.
    keyAction(key);
}

void cLevel::keyAction(unsigned char key)
{
    switch (key) {
    // Enter restarts after a defeat or moves on after a win; in every other state it does nothing.
    case kKeyEnter:
        if (m_state == kLost)
            restart();
        else if (m_state == kWon)
            m_state = kAdvancing;
        break;
    case kKeyEscape:
        // Escape leaves from the title, from play or after a defeat; a paused or won level ignores
        // it.
        if (m_state == kTitle || m_state == kRunning || m_state == kLost)
            m_state = kLeaving;
        break;
    case '+':
        ++m_setup.m_shadowTreeStep;
        break;
    case '-':
        // The shadow tree step never drops below 1.
        if (m_setup.m_shadowTreeStep > 1)
            --m_setup.m_shadowTreeStep;
        break;
    case 'a':
        if (m_squad)
            m_squad->addMember();
        break;
    case 's':
        if (m_squad)
            m_squad->removeLast();
        break;
    case 'q': {
        const float y = randomRange(0.0f, m_terrain.getHeight());
        const float x = randomRange(0.0f, m_terrain.getWidth());
        addEnemyAt(x, y);
        break;
    }
    case 'w':
        // A chain of several enemies loses its last one; a lone enemy is deleted here and the
        // chain head cleared.
        if (m_enemies) {
            if (m_enemies->hasNext()) {
                m_enemies->removeLast();
            } else {
                delete m_enemies;
                m_enemies = nullptr;
            }
        }
        break;
    case 'k':
        for (cEnemy* e = m_enemies; e; e = e->getNext())
            e->takeDamage(kHurtAllDamage);
        break;
    case 't':
        m_useRocket = !m_useRocket;
        break;
    case 'v':
        for (cSoldier* s = m_squad; s; s = s->getNext())
            s->lodFiner();
        for (cEnemy* e = m_enemies; e; e = e->getNext())
            e->lodFiner();
        break;
    case 'b':
        for (cSoldier* s = m_squad; s; s = s->getNext())
            s->lodCoarser();
        for (cEnemy* e = m_enemies; e; e = e->getNext())
            e->lodCoarser();
        break;
    case 'd':
        m_setup.setDayCycle(!m_setup.m_dayCycle);
        break;
    case 'f':
        m_setup.setDynamicShadows(!m_setup.m_dynamicShadows);
        break;
    case 'g':
        m_setup.setAutoLod(!m_setup.m_autoLod);
        break;
    case 'l':
        m_setup.setLifeMeters(!m_setup.m_lifeMeters);
        break;
    case 'm':
        m_setup.setFov(!m_setup.m_fov);
        break;
    case 'n':
        m_setup.setMiniMap(!m_setup.m_miniMap);
        break;
    case 'p':
        if (m_state == kRunning)
            m_state = kPaused;
        else if (m_state == kPaused)
            m_state = kRunning;
        break;
    case 'h':
        // The view glides back to the leader, as after a click on his position.
        if (m_squad)
            m_camera.setTarget(m_terrain.getWidth() / 2.0f - m_squad->getX(),
                               m_terrain.getHeight() / 2.0f - m_squad->getY());
        break;
    case 'c':
        std::cerr << "camera: " << "\n"
                  << "  m_x = " << m_camera.m_x << "\n"
                  << "  m_y = " << m_camera.m_y << "\n"
                  << "  m_z = " << m_camera.m_z << "\n"
                  << std::flush;
        break;
    default:
        break;
    }
}

void cLevel::mouseMove(int, int x, int y, int dx, int dy)
{
    m_mouseX = x;
    m_mouseY = y;
    // dy / 2 is integer division done before the conversion, so a 1-pixel move changes nothing and
    // dy = -3 gives -1.
    if (m_keys['3'])
        m_camera.zoom(static_cast<float>(-(dy / 2)));
    if (m_keys['1'])
        m_camera.tilt(static_cast<float>(dy / 2));
    if (m_keys['2'])
        m_camera.rotate(static_cast<float>(dx));
    if (m_keys[kKeySpace])
        m_camera.pan(static_cast<float>(dx) / 10.0f, static_cast<float>(dy) / 10.0f);
}

void cLevel::mouseDrag(int buttons, int x, int y, int, int)
{
    m_mouseX = x;
    m_mouseY = y;
    // Any drag except one with the right button alone stops the leader's fire.
    if (buttons != kButtonRight && m_squad)
        m_squad->fireOff();
}

void cLevel::mouseButton(int buttons, int x, int y)
{
    m_mouseX = x;
    m_mouseY = y;
    // Outside play a click only records the pointer position.
    if (m_state == kRunning)
        mouseOrder(buttons);
}

void cLevel::mouseOrder(int buttons)
{
    // The right button alone fires at the aim point, which render picked under the pointer in the
    // last frame.
    if (buttons == kButtonRight) {
        if (m_squad)
            m_squad->fireOn(m_aimX, m_aimY);
        return;
    }
    if (buttons == kButtonLeft) {
        // A left click on the weapon panel only switches the weapon and gives no move order.
        const int hit = m_weaponPanel.hitTest(m_mouseX, m_mouseY);
        if (hit == cWeaponPanel::kHitGrenade) {
            m_useRocket = false;
            return;
        }
        if (hit == cWeaponPanel::kHitRocket) {
            m_useRocket = true;
            return;
        }
        // The land beyond the map's edges is scenery: a point there takes no order.
        float px = 0.0f, py = 0.0f;
        if (!pickAt(m_mouseX, m_mouseY, px, py) ||
            m_terrain.cellTypeAt(px, py) == cTerrain::kOutside)
            return;
        // The camera glides until the picked point sits at the view's centre.
        m_camera.setTarget(m_terrain.getWidth() / 2.0f - px, m_terrain.getHeight() / 2.0f - py);
        if (m_squad) {
            m_squad->fireOff();
            sendLeader(px, py);
            m_squad->setExpression(cUnit::kTalk, -1);
            if (m_sounds)
                m_sounds->play(kSoundRoger);
        }
        return;
    }
    // With both buttons held, the chosen weapon flies from the leader to the picked point. If the
    // leader refuses that weapon, nothing is thrown; there is no fallback to the other weapon.
    if (buttons == (kButtonLeft | kButtonRight)) {
        float px = 0.0f, py = 0.0f;
        if (!m_squad || !pickAt(m_mouseX, m_mouseY, px, py) ||
            m_terrain.cellTypeAt(px, py) == cTerrain::kOutside)
            return;
        if (!m_useRocket && m_squad->useGrenade())
            m_projectiles.addGrenade(m_squad->getX(), m_squad->getY(), px, py, kThrowSpeed);
        else if (m_useRocket && m_squad->useRocket())
            m_projectiles.addRocket(m_squad->getX(), m_squad->getY(), px, py, kThrowSpeed);
        return;
    }
    // Any other combination, such as the middle button, stops the leader's fire.
    if (m_squad)
        m_squad->fireOff();
}

void cLevel::applyView() const
{
    m_camera.apply();
    // Moves the map's centre to the origin, which is why camera targets are given as half the
    // map's size minus the point.
    glTranslatef(-m_terrain.getWidth() / 2.0f, -m_terrain.getHeight() / 2.0f, 0.0f);
}

bool cLevel::pickAt(int x, int y, float& outX, float& outY)
{
    if (m_winW < 1 || m_winH < 1)
        return false;
    // The viewport and both matrices are saved and restored, so a pick between frames leaves the
    // renderer's state as it found it.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, m_winW, m_winH);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // The perspective is rebuilt from the stored window size rather than read back, so the pick
    // matches what render will draw.
    loadScenePerspective(m_winW, m_winH);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    applyView();
    // pickGround leaves its outputs alone when the ground is seen edge-on.
    const float unset = 1e30f;
    float px = unset, py = unset;
    pickGround(static_cast<float>(x), static_cast<float>(y), &px, &py, m_winH);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // A sentinel still in place means pickGround found no ground point.
    if (px == unset || py == unset)
        return false;
    outX = px;
    outY = py;
    return true;
}
