// cLevelTexts.cpp -- the level's 2-D layer: life meters, panels, minimap, state texts and font
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "assets/glyphFont.h"
#include "level/cLevel.h"

namespace {

const char* const kFontFile = "graphics/fonta.bmp";
constexpr int kFontColours = 3;
constexpr int kRed = 0;
constexpr int kYellow = 1;
constexpr int kWhite = 2;
const uint8_t kFontRgb[kFontColours][3] = {{255, 0, 0}, {255, 255, 0}, {255, 255, 255}};
constexpr int kFirstGlyph = 32;       // the picture's first cell is the space
constexpr int kTitleTime = 50;        // ms the level title stays before play starts
// Once play has started the title's lines stay a while over the running level, then fade out.
constexpr int kTitleShownUntil = 2000;  // ms of the level's clock
constexpr int kTitleGoneAt = 3000;
constexpr float kOutline = 2.0f;        // pixels of dark outline around the big texts
constexpr int kBlinkPeriod = 1500;    // ms; a blinking line shows for the first 1000
constexpr int kBlinkShown = 1000;
constexpr int kMiniMapCentre = 120;   // pixels from the left and bottom edges
constexpr float kMiniMapHalf = 50.0f;
constexpr float kMiniMapFrame = 2.0f;
constexpr int kNumberDigits = 2;      // the title shows at most two digits

}  // namespace

void cLevel::buildFont()
{
    // Without the file the texts are invisible, but the level plays.
    std::string error;
    if (!glyphfont::build(kFontFile, kFontRgb, kFontColours, m_fontTex, m_fontBase, error))
        std::fprintf(stderr, "cLevel: cannot read font \"%s\": %s\n", kFontFile, error.c_str());
}

void cLevel::freeFont()
{
    glyphfont::release(m_fontTex, kFontColours, m_fontBase);
}

void cLevel::drawTexts(int w, int h)
{
    if (m_state == kNotSetUp)
        return;
    glDisable(GL_LIGHTING);
    // The layer lies over the whole scene, however near the camera the scene comes.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);

    for (cEnemy* e = m_enemies; e; e = e->getNext())
        e->drawLifeMeter();
    drawPanels();
    if (m_setup.m_miniMap)
        drawMiniMap(h);
    drawStateTexts(w, h);
    glEnable(GL_DEPTH_TEST);
}

void cLevel::drawPanels()
{
    const int grenades = m_squad ? m_squad->getGrenades() : 0;
    const int rockets = m_squad ? m_squad->getRockets() : 0;
    m_weaponPanel.drawWeapons(cWeaponPanel::kBoxTop, 0, grenades, rockets, m_useRocket);
    int y = cWeaponPanel::kPanelsTop;
    for (cSoldier* s = m_squad; s; s = s->getNext()) {
        s->drawLifeMeter();
        m_weaponPanel.drawMemberPanel(y, s->getName(), s->getHealth(), false);
        y += cWeaponPanel::kPanelSpacing;
    }
    for (cSoldier* s = m_fallen; s; s = s->getNext()) {
        m_weaponPanel.drawMemberPanel(y, s->getName(), s->getHealth(), false);
        y += cWeaponPanel::kPanelSpacing;
    }
}

void cLevel::drawMiniMap(int h)
{
    const float outer = kMiniMapHalf + kMiniMapFrame;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(static_cast<float>(kMiniMapCentre), static_cast<float>(h - kMiniMapCentre),
                 0.0f);
    glRotatef(-m_camera.m_heading, 0.0f, 0.0f, 1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(-outer, -outer);
    glVertex2f(outer, -outer);
    glVertex2f(outer, outer);
    glVertex2f(-outer, outer);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    m_setup.uploadMiniMap();
    glBindTexture(GL_TEXTURE_2D, m_setup.m_miniMapTexture);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-kMiniMapHalf, -kMiniMapHalf);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(kMiniMapHalf, -kMiniMapHalf);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(kMiniMapHalf, kMiniMapHalf);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-kMiniMapHalf, kMiniMapHalf);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
}

void cLevel::drawLine(const char* text, int count, int colour, int x, int y, float sx, float sy,
                      float alpha)
{
    // A dark outline first, so that the text reads on snow and on grass alike.
    static const float kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                        {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    glBindTexture(GL_TEXTURE_2D, m_fontTex[colour]);
    glColor4f(0.0f, 0.0f, 0.0f, alpha);
    for (const auto& d : kAround) {
        glPushMatrix();
        glTranslatef(static_cast<float>(x) + d[0] * kOutline,
                     static_cast<float>(y) + d[1] * kOutline, 0.0f);
        glScalef(sx, sy, 1.0f);
        glCallLists(count, GL_UNSIGNED_BYTE, text);
        glPopMatrix();
    }
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
    glScalef(sx, sy, 1.0f);
    glCallLists(count, GL_UNSIGNED_BYTE, text);
    glPopMatrix();
}

float cLevel::titleAlpha() const
{
    if (m_state == kTitle)
        return 1.0f;
    if (m_state != kRunning || m_clock >= kTitleGoneAt)
        return 0.0f;
    if (m_clock <= kTitleShownUntil)
        return 1.0f;
    return static_cast<float>(kTitleGoneAt - m_clock) /
           static_cast<float>(kTitleGoneAt - kTitleShownUntil);
}

void cLevel::drawStateTexts(int w, int h)
{
    // The title state ends here, once its short time is up; the frame that ends it still shows
    // it, and its lines stay a few seconds more over the running level.
    const bool title = m_state == kTitle;
    if (title && m_clock > kTitleTime)
        m_state = kRunning;
    const float fading = titleAlpha();
    const bool paused = m_state == kPaused;
    const bool lost = m_state == kLost;
    const bool won = m_state == kWon;
    if ((!title && fading <= 0.0f && !paused && !lost && !won) || m_fontBase == 0)
        return;

    const bool blinkOn = m_clock % kBlinkPeriod < kBlinkShown;
    const int cx = w / 2;
    const int cy = h / 2;
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glListBase(m_fontBase - kFirstGlyph);

    auto line = [this](const char* text, int colour, int x, int y, float sx, float sy,
                       float alpha = 1.0f) {
        drawLine(text, static_cast<int>(std::strlen(text)), colour, x, y, sx, sy, alpha);
    };
    if (paused && blinkOn)
        line("PAUSED", kWhite, cx - 350, cy - 40, 5.0f, 5.0f);
    if (title || fading > 0.0f) {
        line("LEVEL", kYellow, cx - 230, cy - 200, 4.0f, 5.0f, fading);
        char number[16];
        std::snprintf(number, sizeof number, "%d", m_number);
        const int digits = static_cast<int>(std::strlen(number)) < kNumberDigits
                               ? static_cast<int>(std::strlen(number))
                               : kNumberDigits;
        drawLine(number, digits, kYellow, digits == 1 ? cx - 100 : cx - 200, cy - 140, 9.0f,
                 10.0f, fading);
        line("GOAL:", kWhite, cx - 220, cy + 40, 1.0f, 2.0f, fading);
        // The goal blinks in the title state; over the running level it stays while it fades.
        if (blinkOn || !title)
            line("KILL ALL ENEMY", kRed, cx - 100, cy + 40, 1.0f, 2.0f, fading);
    }
    if (lost) {
        line("YOU FAILED !!!", kRed, cx - 300, cy - 80, 2.0f, 4.0f);
        if (blinkOn) {
            line("Press ENTER to restart..", kWhite, cx - 350, cy, 1.0f, 2.0f);
            line("..or flee with ESC to level 1", kWhite, cx - 320, cy + 40, 1.0f, 2.0f);
        }
    }
    if (won) {
        line("CONGRATULATIONS", kYellow, cx - 350, cy - 80, 2.0f, 4.0f);
        if (blinkOn)
            line("Press ENTER to continue..", kWhite, cx - 280, cy, 1.0f, 2.0f);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}
