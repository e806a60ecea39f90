// cWeaponPanel.cpp -- the weapon box with its stocks, the soldier panels and the button hit test
#include "units/cWeaponPanel.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>

namespace
{

const char* const kGrenadeIconFile = "graphics/grenade.bmp";
const char* const kRocketIconFile = "graphics/rocket.bmp";

constexpr int kBoxWidth = 100; // pixels
constexpr int kTitleHeight = 20;
// Buttons: left and right edges of each, top and bottom below the box's top.
constexpr int kGrenadeLeft = 6;
constexpr int kGrenadeRight = 48;
constexpr int kRocketLeft = 52;
constexpr int kRocketRight = 94;
constexpr int kButtonTop = 20;
constexpr int kButtonBottom = 50;
constexpr int kMaxCount = 99; // shown stocks are clamped to 0 .. 99

constexpr int kPanelWidth = 100;
constexpr int kPanelHeight = 40;
constexpr int kGradientHalf = 3; // the health bar fades into grey over 2 x 3 pixels

struct Rgb {
    GLubyte r, g, b;
};
constexpr Rgb kTitleLight = {220, 181, 37};
constexpr Rgb kTitle = {147, 108, 37};
constexpr Rgb kButtonLightOuter = {184, 217, 220};
constexpr Rgb kButtonLightInner = {110, 145, 147};
constexpr Rgb kButtonDarkOuter = {73, 108, 110};
constexpr Rgb kButtonDarkInner = {37, 72, 73};
constexpr Rgb kCountDim = {110, 145, 147};
constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kHealth = {184, 255, 159};
constexpr Rgb kEmpty = {192, 192, 192};
constexpr Rgb kFrame = {125, 125, 125};
constexpr Rgb kHighlight = {255, 0, 0};

void color(const Rgb& c)
{
    glColor3ub(c.r, c.g, c.b);
}

// One quad from (x0, y0) to (x1, y1) inside a GL_QUADS batch.
void quad(int x0, int y0, int x1, int y1)
{
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glVertex2i(x0, y1);
}

void drawIcon(const cImage& icon, int x, int y)
{
    if (!icon.getData() || icon.getWidth() < 1 || icon.getHeight() < 1)
        return;
    glRasterPos2i(x, y);
    glDrawPixels(icon.getWidth(), icon.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE, icon.getData());
}

// A stock with its black shadow one pixel right of and below it.
void drawCount(cBitmapText& font, int count, int x, int y, const Rgb& c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%2d", std::clamp(count, 0, kMaxCount));
    color(kBlack); // the raster colour is taken when the position is set
    font.draw(text, x + 1, y + 1);
    color(c);
    font.draw(text, x, y);
}

}  // namespace

cWeaponPanel::cWeaponPanel() = default;

cWeaponPanel::~cWeaponPanel()
{
    freeIcons();
}

void cWeaponPanel::loadIcons()
{
    // A missing icon leaves its image empty; the box is drawn without it.
    for (const auto& icon : {std::make_pair(&m_grenadeIcon, kGrenadeIconFile),
                             std::make_pair(&m_rocketIcon, kRocketIconFile)}) {
        if (!icon.first->loadBmp(icon.second))
            std::fprintf(stderr, "cWeaponPanel: cannot load the icon \"%s\": %s\n", icon.second,
                         icon.first->getError().c_str());
    }
}

void cWeaponPanel::freeIcons()
{
    m_grenadeIcon.clear();
    m_rocketIcon.clear();
    m_countText.release();
    m_nameText.release();
}

void cWeaponPanel::drawWeapons(int y, int, int grenades, int rockets, bool rocketSelected)
{
    const int x0 = 0;
    glBegin(GL_QUADS);
    color(kTitleLight);
    quad(x0, y, x0 + kBoxWidth, y + kTitleHeight);
    color(kTitle);
    quad(x0 + 1, y + 1, x0 + kBoxWidth, y + kTitleHeight);
    glEnd();

    const Rgb& grenadeOuter = rocketSelected ? kButtonDarkOuter : kButtonLightOuter;
    const Rgb& grenadeInner = rocketSelected ? kButtonDarkInner : kButtonLightInner;
    const Rgb& rocketOuter = rocketSelected ? kButtonLightOuter : kButtonDarkOuter;
    const Rgb& rocketInner = rocketSelected ? kButtonLightInner : kButtonDarkInner;
    glBegin(GL_QUADS);
    color(grenadeOuter);
    quad(x0 + kGrenadeLeft, y + kButtonTop, x0 + kGrenadeRight, y + kButtonBottom);
    color(grenadeInner);
    quad(x0 + kGrenadeLeft + 1, y + kButtonTop + 1, x0 + kGrenadeRight, y + kButtonBottom);
    color(rocketOuter);
    quad(x0 + kRocketLeft, y + kButtonTop, x0 + kRocketRight, y + kButtonBottom);
    color(rocketInner);
    quad(x0 + kRocketLeft + 1, y + kButtonTop + 1, x0 + kRocketRight, y + kButtonBottom);
    glEnd();

    // The raster position is the icon's lower left corner.
    drawIcon(m_grenadeIcon, x0 + 8, y + 48);
    drawIcon(m_rocketIcon, x0 + 54, y + 49);

    drawCount(m_countText, grenades, x0 + 26, y + 42, rocketSelected ? kCountDim : kWhite);
    drawCount(m_countText, rockets, x0 + 72, y + 42, rocketSelected ? kWhite : kCountDim);
}

void cWeaponPanel::drawMemberPanel(int y, const char* name, float health, bool highlight)
{
    // One pixel per health point; anything not above 0 (NaN too) is a fallen soldier.
    const float h = health > 0.0f ? std::min(health, 100.0f) : 0.0f;
    const int w = static_cast<int>(h);

    glBegin(GL_QUADS);
    if (w < 1) {
        // A fallen soldier: grey with a white cross.
        color(kEmpty);
        quad(0, y, kPanelWidth, y + kPanelHeight);
        color(kWhite);
        quad(87, y + 6, 89, y + 28);
        quad(82, y + 12, 94, y + 14);
    } else {
        color(kHealth);
        quad(0, y, w - kGradientHalf, y + kPanelHeight);
        color(kEmpty);
        quad(w + kGradientHalf, y, kPanelWidth, y + kPanelHeight);
        color(kHealth);
        glVertex2i(w - kGradientHalf, y);
        color(kEmpty);
        glVertex2i(w + kGradientHalf, y);
        glVertex2i(w + kGradientHalf, y + kPanelHeight);
        color(kHealth);
        glVertex2i(w - kGradientHalf, y + kPanelHeight);
    }
    glEnd();

    glLineWidth(3.0f);
    glBegin(GL_LINES);
    color(highlight ? kHighlight : kFrame);
    glVertex2i(0, y);
    glVertex2i(kPanelWidth, y);
    glVertex2i(0, y + kPanelHeight);
    glVertex2i(kPanelWidth, y + kPanelHeight);
    glVertex2i(kPanelWidth, y);
    glVertex2i(kPanelWidth, y + kPanelHeight);
    glEnd();

    if (name) {
        color(kBlack);
        m_nameText.draw(name, 6, y + 30);
    }
}

int cWeaponPanel::hitTest(int x, int y) const
{
    const int top = kBoxTop + kButtonTop;
    const int bottom = kBoxTop + kButtonBottom;
    if (y < top || y > bottom)
        return kHitNothing;
    if (x >= kGrenadeLeft && x <= kGrenadeRight)
        return kHitGrenade;
    if (x >= kRocketLeft && x <= kRocketRight)
        return kHitRocket;
    return kHitNothing;
}
