// cMenu.cpp -- the main menu's slide, hit boxes and (unused) font and background
#include "frontend/cMenu.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "assets/glyphFont.h"
#include "frontend/iMenu.h"

namespace {

const char* const kPictureFile = "graphics/cornpoppy.bmp";
const char* const kFontFile = "graphics/fonta.bmp";

constexpr int kHiddenX = -150;       // anchor x while hidden, pixels
constexpr int kInitialWidth = 800;
constexpr int kInitialHeight = 600;
constexpr int kSpeed = 1;            // pixels per millisecond
constexpr int kGlyphAdvance = glyphfont::kGlyphAdvance;  // also the hit boxes' unit, pixels
constexpr int kBackgroundSide = 512; // pixels

// Action codes sent to the listener.
constexpr int kActionLeft = 0;
constexpr int kActionQuit = 1;
constexpr int kActionStart = 2;
// Hover codes of the hit boxes.
constexpr int kHoverStart = 1;
constexpr int kHoverQuit = 4;

// Font colours in texture order.
constexpr uint8_t kFontRgb[cMenu::kFontColors][3] = {{255, 0, 0}, {255, 255, 255}, {0, 255, 0}};

int clampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

bool inside(int64_t x, int64_t y, int64_t left, int64_t right, int64_t top, int64_t bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

}  // namespace

cMenu::cMenu()
    : m_windowWidth(kInitialWidth),
      m_windowHeight(kInitialHeight),
      m_anchorX(kHiddenX),
      m_anchorY(kInitialHeight / 2),
      m_speed(kSpeed),
      m_state(kHidden),
      m_listener(nullptr),
      m_fontBase(0),
      m_fontTextures{0, 0, 0},
      m_items{" New Game ", " Settings ", "  Score!  ", "  Quit    "},
      m_offsetX(100),
      m_offsetY(100),
      m_rowSpacing(50),
      m_hovered(0),
      m_backgroundList(0)
{
}

cMenu::~cMenu()
{
    releaseGl();
}

void cMenu::releaseGl()
{
    glyphfont::release(m_fontTextures, kFontColors, m_fontBase);
    if (m_backgroundList)
        glDeleteLists(m_backgroundList, 1);
    m_backgroundList = 0;
}

bool cMenu::init(iMenu* listener)
{
    m_listener = listener;
    releaseGl();
    m_image.loadBmp(kPictureFile);  // kept for a visible menu; a missing picture is harmless

    std::string error;
    const bool fontLoaded =
        glyphfont::build(kFontFile, kFontRgb, kFontColors, m_fontTextures, m_fontBase, error);

    m_backgroundList = glGenLists(1);
    glNewList(m_backgroundList, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2i(0, 0);
    glVertex2i(0, 0);
    glTexCoord2i(kBackgroundSide, 0);
    glVertex2i(kBackgroundSide, 0);
    glTexCoord2i(kBackgroundSide, kBackgroundSide);
    glVertex2i(kBackgroundSide, kBackgroundSide);
    glTexCoord2i(0, kBackgroundSide);
    glVertex2i(0, kBackgroundSide);
    glEnd();
    glEndList();
    return fontLoaded;
}

void cMenu::reshape(int w, int h)
{
    m_windowWidth = w;
    m_windowHeight = h;
    m_anchorX = kHiddenX;
    m_anchorY = h / 2;
}

void cMenu::report(int code)
{
    if (m_listener)
        m_listener->onMenuItem(code);
}

void cMenu::update(int ms)
{
    const int64_t step = int64_t{m_speed} * ms;
    switch (m_state) {
    case kShown:
        m_anchorX = m_windowWidth / 2;
        m_anchorY = m_windowHeight / 2;
        break;
    case kLeaving:
        m_anchorX = clampToInt(m_anchorX - step);
        if (m_anchorX < kHiddenX) {
            m_state = kHidden;
            report(kActionLeft);
        }
        break;
    case kArriving:
        // Unless this one step reaches the centre, the menu is left leaving again.
        m_state = kLeaving;
        m_anchorX = clampToInt(m_anchorX + step);
        if (m_anchorX > m_windowWidth / 2) {
            m_anchorX = m_windowWidth / 2;
            m_state = kShown;
        }
        break;
    default:
        m_anchorX = kHiddenX;
        m_anchorY = m_windowHeight / 2;
        break;
    }
}

void cMenu::passiveMotion(unsigned char /*buttons*/, int x, int y)
{
    // 64 bits: an anchor pushed far off screen by a long step must not overflow here.
    const int64_t left = int64_t{m_anchorX} - m_offsetX;
    const int64_t top = int64_t{m_anchorY} - m_offsetY;
    const int64_t w = kGlyphAdvance * static_cast<int64_t>(std::strlen(m_items[0]));
    const int64_t s = m_rowSpacing;
    const int64_t u = kGlyphAdvance;
    // Every box starts at the top, so the earlier boxes take precedence over the later ones.
    if (inside(x, y, left, left + w, top, top + u))
        m_hovered = 1;
    else if (inside(x, y, left, left + w, top, top + s + u))
        m_hovered = 4;
    else if (inside(x, y, left + u, left + w - u, top, top + 2 * s + u))
        m_hovered = 3;
    else if (inside(x, y, left + 2 * u, left + w - 2 * u, top, top + 3 * s + u))
        m_hovered = 2;
    else
        m_hovered = 0;
}

void cMenu::mouse(unsigned char /*buttons*/)
{
    if (m_hovered == kHoverStart)
        report(kActionStart);
    else if (m_hovered == kHoverQuit)
        report(kActionQuit);
}
