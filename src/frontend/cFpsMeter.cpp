// cFpsMeter.cpp -- frame counting and the stroke-digit drawing of the frame rate
#include "frontend/cFpsMeter.h"

#include <GL/freeglut.h>

#include <cstdint>
#include <cstdio>

#include "frontend/pixelProjection.h"

namespace {

constexpr int kMargin = 25;          // pixels from the top and right edges
constexpr int kTextWidth = 50;       // pixels kept for the digits left of the right margin
constexpr float kDigitScale = 30.0f; // pixels per digit unit; a digit is 0.5 x 1 units
constexpr float kDigitAdvance = 0.6f;
// Strokes this wide, with square dots on their corners, so that every digit reads clearly; each
// digit is drawn narrower by half a stroke on either side, so that its strokes stay inside its
// 15-pixel cell and apart from the next digit's.
constexpr float kLineWidth = 4.0f;
constexpr float kStrokeInset = kLineWidth / 2.0f / kDigitScale;  // digit units
constexpr float kDigitWidth = 0.5f;
constexpr unsigned kLowThreshold = 10;  // frames per second; below it the digits are red
constexpr int kInitialWidth = 800;
constexpr int kInitialHeight = 600;

// Backdrop of one character, digit units.
constexpr float kBackdropLeft = -0.2f;
constexpr float kBackdropTop = -0.2f;
constexpr float kBackdropRight = 0.7f;
constexpr float kBackdropBottom = 1.2f;

struct Stroke {
    int count;
    float points[7][2];  // x in 0 .. 0.5, y in 0 .. 1 with y = 0 at the top
};

// Digits 1 .. 9; every other character is the closed rectangle of kOtherStroke.
const Stroke kDigitStrokes[9] = {
    {2, {{0.5f, 1}, {0.5f, 0}}},
    {6, {{0.5f, 1}, {0, 1}, {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}}},
    {7, {{0, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}}},
    {4, {{0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}, {0, 0}}},
    {6, {{0, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}, {0, 0}, {0.5f, 0}}},
    {6, {{0.5f, 0}, {0, 0}, {0, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}}},
    {3, {{0.5f, 1}, {0.5f, 0}, {0, 0}}},
    {7, {{0.5f, 0.5f}, {0, 0.5f}, {0, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}, {0, 0.5f}}},
    {6, {{0, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}, {0, 0.5f}, {0.5f, 0.5f}}},
};
const Stroke kOtherStroke = {5, {{0, 1}, {0.5f, 1}, {0.5f, 0}, {0, 0}, {0, 1}}};

const Stroke& strokeOf(char c)
{
    if (c >= '1' && c <= '9')
        return kDigitStrokes[c - '1'];
    return kOtherStroke;
}

}  // namespace

cFpsMeter::cFpsMeter()
    : m_marginX(kMargin),
      m_marginY(kMargin),
      m_windowWidth(kInitialWidth),
      m_windowHeight(kInitialHeight),
      m_visible(false),
      m_now(0),
      m_lastSample(0),
      m_frames(0),
      m_fps(0),
      m_opaque(false),
      m_lowThreshold(kLowThreshold)
{
}

void cFpsMeter::reshape(int w, int h)
{
    m_windowWidth = w;
    m_windowHeight = h;
}

void cFpsMeter::draw()
{
    draw(glutGet(GLUT_ELAPSED_TIME));
}

void cFpsMeter::draw(int now)
{
    ++m_frames;
    m_now = now;
    const int window = m_now - m_lastSample;
    if (window >= kSampleWindow) {
        // Frames per second over the window's real length: a window stretched by a stall (a
        // level being set up, the machine busy) shows the rate it really had.
        m_lastSample = m_now;
        m_fps = static_cast<unsigned>((static_cast<int64_t>(m_frames) * 1000 + window / 2) /
                                      window);
        m_frames = 0;
    }
    if (!m_visible)
        return;

    char text[16];
    std::snprintf(text, sizeof text, "%u", m_fps);

    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    loadPixelProjection(m_windowWidth, m_windowHeight);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(static_cast<float>(m_windowWidth - m_marginX - kTextWidth),
                 static_cast<float>(m_marginY), 0);
    glScalef(kDigitScale, kDigitScale, 1);

    if (m_opaque) {
        glPushMatrix();
        glColor3f(0, 0, 0);
        for (const char* c = text; *c; ++c) {
            glRectf(kBackdropLeft, kBackdropTop, kBackdropRight, kBackdropBottom);
            glTranslatef(kDigitAdvance, 0, 0);
        }
        glPopMatrix();
    }

    glLineWidth(kLineWidth);
    glPointSize(kLineWidth);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    if (m_fps < m_lowThreshold)
        glColor3f(1, 0, 0);
    else
        glColor3f(1, 1, 0);
    for (const char* c = text; *c; ++c) {
        const Stroke& stroke = strokeOf(*c);
        glPushMatrix();
        glTranslatef(kStrokeInset, 0, 0);
        glScalef((kDigitWidth - 2.0f * kStrokeInset) / kDigitWidth, 1, 1);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < stroke.count; ++i)
            glVertex2fv(stroke.points[i]);
        glEnd();
        glBegin(GL_POINTS);
        for (int i = 0; i < stroke.count; ++i)
            glVertex2fv(stroke.points[i]);
        glEnd();
        glPopMatrix();
        glTranslatef(kDigitAdvance, 0, 0);
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
