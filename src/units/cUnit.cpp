// cUnit.cpp -- the body both sides share: walking, facing, damage, the face, shots and drawing
#include "units/cUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assets/cMeshCont.h"
#include "assets/cSoundCont.h"
#include "assets/cTexture.h"
#include "base/cGameSetup.h"
#include "base/mathUtil.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"
#include "terrain/cTerrain.h"
#include "units/cUnitGrid.h"

int g_nextUnitId = 0;

namespace
{

constexpr float kRadToDeg = 180.0f / 3.14159265358979f;
constexpr float kFrameStep = 0.06f; // world units walked per animation frame
constexpr int kBlinkStep = 20;      // ms per eyelid step
constexpr int kBlinkClosed = 6;     // last eyelid frame
constexpr int kBlinkPauseMin = 500; // ms between two blinks: 500 .. 3499
constexpr int kBlinkPauseSpread = 3000;
constexpr int kExprStep = 80;       // ms per expression step
constexpr int kExprPauseMin = 2000; // ms until a random expression: 2000 .. 11999
constexpr int kExprPauseSpread = 10000;
constexpr int kExprLengthMin = 10; // steps of an expression of random length: 10 .. 29
constexpr int kExprLengthSpread = 20;
constexpr int kStartRocketsAndGrenades = 10;
constexpr int kLastFlashStep = 6; // the flash counter runs 0 .. 7, then stops
// Camera distances below which each level of detail is chosen automatically.
constexpr float kLodDistance[cUnit::kLodCount] = {10.0f, 20.0f, 30.0f, 40.0f};
// Life meter: height above the unit's feet, and the sizes per unit of camera distance.
constexpr float kLifeMeterHeight = 4.0f;
// The meter is as wide as this many world units appear where the unit stands: less than the one
// unit between neighbours in the squad, so that their meters stay apart.
constexpr float kLifeMeterWorldWidth = 0.8f;
constexpr int kLifeMeterMinHalfWidth = 6;   // pixels, however far away
constexpr int kLifeMeterMaxHalfWidth = 40;  // pixels, however near
constexpr float kLifeMeterAspect = 0.3f;    // half height per half width
constexpr int kLifeMeterMinHalfHeight = 3;
constexpr int kLifeMeterMaxHalfHeight = 10;
constexpr int kLifeMeterBorder = 2;
constexpr float kWaterSink = 0.5f; // the body stands this far below the water surface
constexpr float kGround4Sink = 0.2f;

// Ambient and diffuse together, so a colour left by earlier drawing never tints the body.
void setMaterial(const float color[4])
{
    glMaterialfv(GL_FRONT, GL_AMBIENT, color);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, color);
}

}  // namespace

cUnit::cUnit()
    : m_frameStep(kFrameStep), m_gunSound(0), m_id(++g_nextUnitId), m_deathState(kAlive),
      m_homeX(0.0f), m_homeY(0.0f), m_x(0.0f), m_y(0.0f), m_z(0.0f), m_heading(0.0f),
      m_ground(kGroundPlain), m_destX(0.0f), m_destY(0.0f), m_walkHeading(0.0f), m_health(100.0f),
      m_speedPlain(0.0f), m_speedGround4(0.0f), m_speedGround3(0.0f), m_speedWater(0.0f),
      m_moving(false), m_firing(false), m_reloadTime(0), m_reloadLeft(0), m_idleTimer(0),
      m_clock(0), m_rockets(kStartRocketsAndGrenades), m_grenades(kStartRocketsAndGrenades),
      m_hasBazooka(true), m_meshes(nullptr), m_textures(nullptr), m_sounds(nullptr),
      m_setup(nullptr), m_blinkPhase(0), m_blinkNext(0), m_blinkClosing(true),
      m_blinkStep(kBlinkStep), m_frame(0), m_frameTravel(0.0f), m_expression(kSmile),
      m_exprFrame(0), m_exprNext(0), m_exprStep(kExprStep), m_exprLength(0),
      m_exprRandomAt(-1), m_bodyColor{0.0f, 0.0f, 0.0f, 1.0f}, m_limbColor{1.0f, 1.0f, 1.0f, 1.0f},
      m_lifeColor{0.0f, 0.0f, 0.0f}, m_flash(-1), m_lod(0)
{
    // The random draws in this order, so a seeded game repeats itself.
    m_gunSound = 4 + gameRand() % 3;
    m_blinkNext = 1 + gameRand() % 25;
    m_exprRandomAt = kExprPauseMin + gameRand() % kExprPauseSpread;
    m_heading = static_cast<float>(gameRand() % 90 - 45);
    m_x = static_cast<float>((gameRand() % 11) * 50 - 250);
    m_y = static_cast<float>((gameRand() % 11) * 50 - 250);
    m_destX = m_x;
    m_destY = m_y;
    // One bright channel, one weak, one off, in a random order.
    int c[3];
    c[0] = 200 + gameRand() % 56;
    c[1] = gameRand() % 100;
    c[2] = 0;
    const int k = gameRand() % 3;
    for (int i = 0; i < 3; ++i)
        m_bodyColor[i] = static_cast<float>(c[(k + i) % 3]) / 255.0f;
    m_bodyColor[3] = 1.0f;
}

int cUnit::firstFrame() const
{
    return m_meshes ? m_meshes->m_head[0].m_frameMin : 0;
}

int cUnit::lastFrame() const
{
    return m_meshes ? m_meshes->m_head[0].m_frameMax : 0;
}

void cUnit::setResources(cTexture* textures, cSoundCont* sounds, cMeshCont* meshes)
{
    m_textures = textures;
    m_sounds = sounds;
    m_meshes = meshes;
    const int first = firstFrame();
    const int last = lastFrame();
    m_frame = last > first ? first + gameRand() % (last - first) : first;
}

void cUnit::placeAt(float x, float y)
{
    m_x = x;
    m_y = y;
    m_destX = x;
    m_destY = y;
    m_moving = false;
}

void cUnit::setHome(float x, float y)
{
    m_homeX = x;
    m_homeY = y;
}

void cUnit::returnHome()
{
    m_x = m_homeX;
    m_y = m_homeY;
    m_destX = m_homeX;
    m_destY = m_homeY;
}

void cUnit::revive()
{
    m_health = 100.0f;
    restartClock();
    m_deathState = kAlive;
}

void cUnit::restartClock()
{
    const int elapsed = m_clock;
    m_clock = 0;
    m_blinkNext -= elapsed;
    m_exprNext -= elapsed;
    if (m_exprRandomAt != -1)
        m_exprRandomAt = std::max(m_exprRandomAt - elapsed, 0);
}

void cUnit::moveTo(float x, float y)
{
    if (x == m_destX && y == m_destY)
        return;
    m_destX = x;
    m_destY = y;
    m_walkHeading = angle2D(x, y, m_x, m_y) * kRadToDeg;
    m_moving = true;
}

void cUnit::lookAt(float x, float y)
{
    m_heading = angle2D(x, y, m_x, m_y) * kRadToDeg;
}

void cUnit::stepFrame()
{
    ++m_frame;
    if (m_frame > lastFrame())
        m_frame = firstFrame();
}

void cUnit::stepFrames()
{
    if (m_frameStep <= 0.0f)
        return;
    while (m_frameTravel > m_frameStep) {
        stepFrame();
        m_frameTravel -= m_frameStep;
    }
}

void cUnit::walk(int dt)
{
    float speed = m_speedPlain;
    if (m_ground == kGroundWater)
        speed = m_speedWater;
    else if (m_ground == kGround3)
        speed = m_speedGround3;
    else if (m_ground == kGround4)
        speed = m_speedGround4;
    const float step = static_cast<float>(dt) * speed / 1000.0f;
    m_frameTravel += step;
    const float d = distance2D(m_x, m_y, m_destX, m_destY);

    if (d <= step) {
        if (!m_moving) {
            m_x = m_destX;
            m_y = m_destY;
            if (m_ground == kGroundWater) {
                // Treading water: the legs keep going at the speed the unit would swim.
                if (m_frameTravel > m_frameStep) {
                    stepFrame();
                    m_frameTravel -= m_frameStep;
                }
            } else {
                m_frame = firstFrame();
                m_frameTravel = 0.0f;
            }
        } else {
            stepFrames();
            m_x = m_destX;
            m_y = m_destY;
        }
        m_moving = false;
        return;
    }

    if (m_ground == kGroundForest || m_ground == kGroundOutside) {
        // Stuck on impassable ground: put straight on the destination.
        m_x = m_destX;
        m_y = m_destY;
        m_frameTravel = 0.0f;
        m_frame = firstFrame();
    } else {
        stepFrames();
        m_x += (m_destX - m_x) / d * step;
        m_y += (m_destY - m_y) / d * step;
    }
    m_moving = true;
}

void cUnit::walkAndStand(const cTerrain* terrain, int dt)
{
    const float oldX = m_x;
    const float oldY = m_y;
    int type;
    float height;
    groundAt(terrain, oldX, oldY, type, height);
    m_ground = type;
    walk(dt);
    if (!(m_x == oldX && m_y == oldY)) {
        m_ground = terrain ? terrain->cellTypeAt(m_x, m_y) : kGroundPlain;
        if (m_ground == kGroundForest || m_ground == kGroundOutside) {
            m_x = oldX;
            m_y = oldY;
            m_destX = oldX;
            m_destY = oldY;
            m_moving = false;
        }
    }
    // A unit that ends where it started keeps the first answer.
    if (!(m_x == oldX && m_y == oldY))
        groundAt(terrain, m_x, m_y, type, height);
    m_ground = type;
    m_z = height;
    if (m_ground == kGroundWater)
        m_z -= kWaterSink;
    else if (m_ground == kGround4)
        m_z -= kGround4Sink;
}

void cUnit::groundAt(const cTerrain* terrain, float x, float y, int& type, float& height)
{
    // Water moves with the waves, so only land is remembered.
    if (terrain && terrain == m_stoodOn && terrain->getGeneration() == m_stoodGeneration &&
        x == m_stoodX && y == m_stoodY && m_stoodType != kGroundWater) {
        type = m_stoodType;
        height = m_stoodHeight;
        return;
    }
    type = kGroundPlain;
    height = 0.0f;
    if (!terrain)
        return;
    terrain->cellAt(x, y, type, height);
    m_stoodOn = terrain;
    m_stoodGeneration = terrain->getGeneration();
    m_stoodX = x;
    m_stoodY = y;
    m_stoodType = type;
    m_stoodHeight = height;
}

void cUnit::groundHere(const cTerrain* terrain)
{
    m_ground = kGroundPlain;
    m_z = 0.0f;
    if (terrain)
        terrain->cellAt(m_x, m_y, m_ground, m_z);
}

void cUnit::markMiniMap(unsigned char r, unsigned char g, unsigned char b)
{
    if (!m_setup || !m_setup->m_miniMap)
        return;
    const int cx = cUnitGrid::toCell(m_x);
    const int cy = cUnitGrid::toCell(m_y);
    const int dx[5] = {0, -1, 1, 0, 0};
    const int dy[5] = {0, 0, 0, -1, 1};
    for (int i = 0; i < 5; ++i)
        m_setup->m_workImage.setPixel(cx + dx[i], cy + dy[i], r, g, b, 255);
}

void cUnit::takeDamage(float amount)
{
    m_health -= amount;
    if (m_health <= 0.0f) {
        m_health = 0.0f;
        restartClock();
        m_deathState = kDead;
    }
}

void cUnit::setExpression(int expression, int steps)
{
    m_expression = (expression >= 0 && expression < kExpressions) ? expression : kSmile;
    m_exprFrame = 0;
    if (m_expression != kSmile) {
        m_exprNext = m_clock; // the first step at the next tickFace
        m_exprLength = steps >= 1 ? steps : kExprLengthMin + gameRand() % kExprLengthSpread;
    }
}

void cUnit::tickFace(int dt)
{
    m_clock += dt;

    if (m_blinkNext <= m_clock) {
        m_blinkNext = m_clock + m_blinkStep;
        if (m_blinkClosing) {
            if (++m_blinkPhase >= kBlinkClosed) {
                m_blinkPhase = kBlinkClosed;
                m_blinkClosing = false;
            }
        } else if (--m_blinkPhase <= 0) {
            m_blinkPhase = 0;
            m_blinkNext = m_clock + kBlinkPauseMin + gameRand() % kBlinkPauseSpread;
            m_blinkClosing = true;
        }
    }

    if (m_expression != kSmile && m_exprNext <= m_clock) {
        m_exprNext += m_exprStep;
        if (++m_exprFrame >= m_exprLength) {
            setExpression(-1, -1);
            m_exprRandomAt = m_clock + kExprPauseMin + gameRand() % kExprPauseSpread;
        }
    }

    if (m_exprRandomAt != -1 && m_exprRandomAt <= m_clock) {
        // A random expression runs like any other, for a random number of steps.
        m_exprRandomAt = -1;
        const int expression = gameRand() % kExpressions;
        setExpression(expression, -1);
    }
}

void cUnit::shotEffect()
{
    m_flash = 0;
    if (m_sounds)
        m_sounds->play(m_gunSound);
}

void cUnit::lodCoarser()
{
    if (m_lod + 1 <= kLodCount - 1)
        ++m_lod;
}

void cUnit::lodFiner()
{
    if (m_lod > 0)
        --m_lod;
}

void cUnit::drawBody()
{
    if (m_setup && m_setup->m_autoLod) {
        const float z = -m_setup->cameraDistance();
        for (int lod = 0; lod < kLodCount; ++lod) {
            if (z < kLodDistance[lod]) {
                m_lod = lod;
                break;
            }
        }
    }
    const int lod = std::clamp(m_lod, 0, kLodCount - 1);
    cMeshCont* meshes = m_meshes;

    glPushMatrix();
    glTranslatef(m_x, m_y, m_z);
    glPushMatrix();
    glRotatef(m_heading + 90.0f, 0.0f, 0.0f, 1.0f);

    // Head: eyelids on texture unit 0 and the expression on unit 1, both over the body colour.
    glEnable(GL_LIGHTING);
    setMaterial(m_bodyColor);
    const int blink = std::clamp(m_blinkPhase, 0, cTexture::kWinkFrames - 1);
    const int expression = std::clamp(m_expression, 0, cTexture::kExpressions - 1);
    const int exprFrame = std::abs(m_exprFrame % cTexture::kFrames);
    if (m_textures && kgl::glActiveTextureARB && kgl::glClientActiveTextureARB) {
        kgl::glActiveTextureARB(GL_TEXTURE0_ARB);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        glBindTexture(GL_TEXTURE_2D, m_textures->m_wink[blink]);
        kgl::glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        glBindTexture(GL_TEXTURE_2D, m_textures->m_face[expression][exprFrame]);
        if (meshes)
            meshes->m_head[lod].drawTwoUnits(m_frame);
        glDisable(GL_TEXTURE_2D);
        kgl::glActiveTextureARB(GL_TEXTURE0_ARB);
    } else if (m_textures) {
        // A driver without multitexturing: the expression alone, without the eyelids.
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        glBindTexture(GL_TEXTURE_2D, m_textures->m_face[expression][exprFrame]);
        if (meshes)
            meshes->m_head[lod].draw(m_frame);
    } else {
        glDisable(GL_TEXTURE_2D);
        if (meshes)
            meshes->m_head[lod].draw(m_frame);
    }

    // Weapons, textured over the limb colour.
    setMaterial(m_limbColor);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (m_textures) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_textures->m_pistol);
    }
    if (meshes)
        meshes->m_pistol[lod].draw(m_frame);
    if (m_textures)
        glBindTexture(GL_TEXTURE_2D, m_textures->m_bazooka);
    if (meshes && m_hasBazooka) {
        if (m_rockets >= 1)
            meshes->m_bazookaOn[lod].draw(m_frame);
        else
            meshes->m_bazookaOff[lod].draw(m_frame);
    }
    glDisable(GL_TEXTURE_2D);

    setMaterial(m_limbColor);
    if (meshes) {
        meshes->m_leftHand[lod].draw(m_frame);
        meshes->m_rightHand[lod].draw(m_frame);
    }

    // Walking, the feet point to the destination while the body may face elsewhere.
    if (m_moving) {
        glPopMatrix();
        glPushMatrix();
        glRotatef(m_walkHeading + 90.0f, 0.0f, 0.0f, 1.0f);
    }
    if (meshes) {
        meshes->m_leftFoot[lod].draw(m_frame);
        meshes->m_rightFoot[lod].draw(m_frame);
    }
    glPopMatrix();

    // The muzzle flash shows on every other drawing after a shot, eight drawings in all. This
    // counter is the one game state that drawing advances.
    if (m_flash >= 0) {
        const int before = m_flash;
        ++m_flash;
        if (before > kLastFlashStep)
            m_flash = -1;
        if (m_flash % 2 != 0) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnable(GL_TEXTURE_2D);
            glDisable(GL_LIGHTING);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glColor3f(1.0f, 1.0f, 1.0f);
            glRotatef(m_heading + 90.0f, 0.0f, 0.0f, 1.0f);
            if (m_textures)
                glBindTexture(GL_TEXTURE_2D, m_textures->m_flame);
            else
                glDisable(GL_TEXTURE_2D);
            if (meshes)
                meshes->m_flame.draw(m_frame);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
    }
    glPopMatrix();
}

void cUnit::drawLifeMeter()
{
    if (!m_setup || !m_setup->m_lifeMeters || !isAlive())
        return;
    GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
    if (gluProject(m_x, m_y, m_z + kLifeMeterHeight, m_setup->m_modelView, m_setup->m_projection,
                   m_setup->m_viewport, &wx, &wy, &wz) != GL_TRUE)
        return;
    // Window coordinates that no int can hold would be undefined to convert; such a point is far
    // off the screen anyway.
    if (!(std::fabs(wx) < 1.0e9 && std::fabs(wy) < 1.0e9))
        return;
    const int winH =
        m_setup->m_winH ? *m_setup->m_winH : m_setup->m_viewport[1] + m_setup->m_viewport[3];
    const int cx = static_cast<int>(wx);
    const int cy = winH - static_cast<int>(wy);

    // Pixels per world unit where the meter stands: the viewport's half height times the
    // projection's vertical scale, over the point's clip w (its distance for a perspective).
    const double* mv = m_setup->m_modelView;
    const double* p = m_setup->m_projection;
    const double px = m_x, py = m_y, pz = m_z + kLifeMeterHeight;
    double eye[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = mv[r] * px + mv[4 + r] * py + mv[8 + r] * pz + mv[12 + r];
    const double clipW = p[3] * eye[0] + p[7] * eye[1] + p[11] * eye[2] + p[15] * eye[3];
    const double perUnit =
        clipW > 0.0 ? std::fabs(p[5]) * m_setup->m_viewport[3] / 2.0 / clipW : 0.0;
    const double half = std::clamp(perUnit * kLifeMeterWorldWidth / 2.0,
                                   double{kLifeMeterMinHalfWidth}, double{kLifeMeterMaxHalfWidth});
    const int w = static_cast<int>(half);
    const int h = std::clamp(static_cast<int>(half * kLifeMeterAspect), kLifeMeterMinHalfHeight,
                             kLifeMeterMaxHalfHeight);
    const int f =
        static_cast<int>(static_cast<float>(2 * w - 2 * kLifeMeterBorder) * m_health / 100.0f);
    const int left = cx - w + kLifeMeterBorder;

    glBegin(GL_QUADS);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex2i(cx - w, cy - h);
    glVertex2i(cx + w, cy - h);
    glVertex2i(cx + w, cy + h);
    glVertex2i(cx - w, cy + h);
    glColor3fv(m_lifeColor);
    glVertex2i(left, cy - h + kLifeMeterBorder);
    glVertex2i(left + f, cy - h + kLifeMeterBorder);
    glVertex2i(left + f, cy + h - kLifeMeterBorder);
    glVertex2i(left, cy + h - kLifeMeterBorder);
    glEnd();
}
