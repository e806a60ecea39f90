// cMenu.cpp -- the main menu: its slide, hit boxes and drawing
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
constexpr int kRed = 0;
constexpr int kWhite = 1;
constexpr int kGreen = 2;
constexpr int kFirstGlyph = 32;  // the picture's first cell is the space

// The drawn menu, in pixels from the item block's top-left corner (the start row's hit box).
const char* const kGameName = "KOBBS";
constexpr int kTitleScale = 2;
constexpr int kTitleHeight = 70;     // the name stands this far above the rows
constexpr int kRowInset = 2;         // the start row's glyphs inside its 23-pixel box
constexpr int kQuitTextTop = 38;     // the quit row's glyphs in the middle of its band
constexpr int kQuitBandBottom = 73;  // the quit band ends 50 pixels below the start row
constexpr int kMessageTop = 100;     // the first message line
constexpr int kLineSpacing = 30;
constexpr int kMessageAdvance = 14;  // pixels per character of a message line
constexpr int kPanelMargin = 25;
const GLubyte kPanel[4] = {15, 25, 25, 225};      // dark slate, nearly opaque
const GLubyte kHoverBand[4] = {60, 90, 90, 255};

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
            m_message.clear();
            report(kActionLeft);
        }
        break;
    case kArriving:
        // Unless this one step reaches the centre, the menu is left leaving again (a menu that
        // arrives to stay slides on).
        if (!m_stay)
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

void cMenu::draw() const
{
    if (m_state == kHidden || m_fontBase == 0)
        return;
    const int left = m_anchorX - m_offsetX;
    const int top = m_anchorY - m_offsetY;
    const int width = kGlyphAdvance * static_cast<int>(std::strlen(m_items[0]));
    const int messageBottom = top + kMessageTop + static_cast<int>(m_message.size()) * kLineSpacing;
    const int bottom = std::max(top + kQuitBandBottom, messageBottom) + kPanelMargin;
    // The panel grows sideways for a long message line.
    int panelLeft = left - kPanelMargin;
    int panelRight = left + width + kPanelMargin;
    for (const std::string& line : m_message) {
        const int lineWidth = static_cast<int>(line.size()) * kMessageAdvance;
        panelLeft = std::min(panelLeft, left + (width - lineWidth) / 2 - kPanelMargin);
        panelRight = std::max(panelRight, left + (width + lineWidth) / 2 + kPanelMargin);
    }

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);

    // The dark panel, and the row under the pointer a little lighter.
    glColor4ubv(kPanel);
    glRecti(panelLeft, top - kTitleHeight - kPanelMargin, panelRight, bottom);
    glColor4ubv(kHoverBand);
    if (m_hovered == kHoverStart)
        glRecti(left, top, left + width, top + kGlyphAdvance);
    else if (m_hovered == kHoverQuit)
        glRecti(left, top + kGlyphAdvance, left + width, top + kQuitBandBottom);

    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // A line of glyphs; a narrower advance than the font's own sets the glyphs closer.
    auto text = [this](const std::string& line, int colour, int x, int y, float scale,
                       int advance = kGlyphAdvance) {
        glBindTexture(GL_TEXTURE_2D, m_fontTextures[colour]);
        glPushMatrix();
        glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
        glScalef(scale, scale, 1.0f);
        for (unsigned char c : line) {
            glCallList(m_fontBase + c - kFirstGlyph);
            glTranslatef(static_cast<float>(advance - kGlyphAdvance), 0.0f, 0.0f);
        }
        glPopMatrix();
    };
    const std::string name = kGameName;
    const int nameWidth = static_cast<int>(name.size()) * kGlyphAdvance * kTitleScale;
    text(name, kGreen, left + (width - nameWidth) / 2, top - kTitleHeight, kTitleScale);
    // Each row's text stands over its hit box: the start row's box is one glyph high, the quit
    // row's band the next 50 pixels.
    text(m_items[0], m_hovered == kHoverStart ? kGreen : kWhite, left, top + kRowInset, 1.0f);
    text(m_items[kItemCount - 1], m_hovered == kHoverQuit ? kRed : kWhite, left,
         top + kQuitTextTop, 1.0f);
    for (size_t i = 0; i < m_message.size(); ++i) {
        const int lineWidth = static_cast<int>(m_message[i].size()) * kMessageAdvance;
        text(m_message[i], i == 0 ? kGreen : kWhite, left + (width - lineWidth) / 2,
             top + kMessageTop + static_cast<int>(i) * kLineSpacing, 1.0f, kMessageAdvance);
    }
    glPopAttrib();
}
