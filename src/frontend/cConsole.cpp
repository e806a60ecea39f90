// cConsole.cpp -- the drop-down console: text ring, input editing, line parser and drawing
#include "frontend/cConsole.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "frontend/iConsole.h"
#include "frontend/pixelProjection.h"

namespace {

constexpr int kMargin = 80;          // panel distance from the window edges, pixels
constexpr int kMinPanelSide = 50;    // pixels
constexpr int kInset = 15;           // text distance from the panel edges, pixels
constexpr int kPromptX = 6;          // prompt distance from the panel's left edge, pixels
constexpr int kAdvance = 9;          // glyph advance, pixels
constexpr int kLineHeight = 16;      // pixels
constexpr int kCellSide = 16;        // glyph sheet cell and glyph quad side, pixels
constexpr int kSheetColumns = 16;    // glyph sheet cells per row
constexpr int kSheetSide = 256;      // glyph sheet texture side, pixels
constexpr int kSheetTopGap = 3;      // sheet copied from this far below the window top (descenders)
constexpr int kFirstGlyph = 32;      // blank
constexpr int kLastGlyph = 126;      // '~'
// 95 glyphs, codes 32 to 126; at 16 per sheet row they fill 6 of the sheet's 16 rows.
constexpr int kGlyphCount = kLastGlyph - kFirstGlyph + 1;
constexpr int kBlinkPeriod = 1000;   // ms; the cursor shows in the first half
// Row 0 is the input line and rows 1 on are output, so the buffer needs at least one of each.
constexpr int kMinRows = 2;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;
constexpr char kBlank = ' ';

constexpr uint8_t kBackColor[4] = {0, 151, 0, 128};
// Alpha steps of raiseOpacity and lowerOpacity; starting from 128, the alpha moves in even steps
// between 2 and 254.
constexpr int kOpacityStep = 2;
constexpr int kErrorPanelWidth = 320;   // pixels
constexpr int kErrorPanelHeight = 70;   // pixels
constexpr uint8_t kErrorColor[4] = {245, 142, 137, 200};
constexpr int kErrorTextY = 30;         // below the panel top, pixels

// Saturates to the int range, so positions and sides computed in 64 bits cannot wrap when
// narrowed.
int clampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// Window side minus both margins, at least kMinPanelSide; any int is a valid window side here.
int panelSide(int window, int margin)
{
    // Example: a window 800 wide gives 800 - 160 = 640; a window 100 wide gives -60, which is
    // raised to 50.
    return clampToInt(std::max<int64_t>(int64_t{window} - 2 * int64_t{margin}, kMinPanelSide));
}

}  // namespace

cConsole::cConsole(iConsole* listener, int windowWidth, int windowHeight)
    : m_state(kClosed),
      m_marginX(kMargin),
      m_marginY(kMargin),
      m_panelX(kMargin),
      m_panelY(0),
      m_width(kMinPanelSide),
      m_height(kMinPanelSide),
      m_windowWidth(0),
      m_windowHeight(0),
      m_lines(nullptr),
      m_cells(0),
      m_rows(0),
      m_cols(0),
      m_current(1),
      m_column(0),
      m_inputLength(0),
      m_time(0),
      m_now(0),
      m_lastTime(0),
      m_textColor{1.0f, 1.0f, 1.0f},
      m_backColor{kBackColor[0], kBackColor[1], kBackColor[2], kBackColor[3]},
      m_fontTexture(0),
      m_glReady(false),
      m_fontBase(0),
      m_listener(listener),
      m_toggleKeys{'`', '~'},
      m_argc(0),
      m_command{},
      m_args{},
      m_bufferLimit(kMaxCells)
{
    // reshape sizes the panel and allocates the text buffer; if that fails, m_lines stays null and
    // draw shows the error panel instead.
    reshape(windowWidth, windowHeight);
    m_time = 0;
}

cConsole::~cConsole()
{
    // The font lists and texture exist only after draw has built the glyph sheet in a GL context.
    if (m_glReady) {
        glDeleteLists(m_fontBase, kGlyphCount);
        glDeleteTextures(1, &m_fontTexture);
    }
    freeLines(m_lines, m_rows);
}

void cConsole::freeLines(char** lines, int rows)
{
    // Frees rows 0 to rows - 1, so a partly built buffer is freed by passing the number of rows
    // already allocated.
    if (!lines)
        return;
    for (int r = 0; r < rows; ++r)
        delete[] lines[r];
    delete[] lines;
}

void cConsole::reshape(int w, int h)
{
    m_windowWidth = w;
    m_windowHeight = h;
    m_width = panelSide(w, m_marginX);
    m_height = panelSide(h, m_marginY);
    m_panelX = m_marginX;
    // The hidden position is one panel height above the window's top; animate(0) then places the
    // panel for the current state without advancing m_time.
    m_panelY = -m_height;
    animate(0);

    // Example: an 800 x 800 window gives a 640 panel, (640 - 30) / 9 = 67 columns and (640 - 30) /
    // 16 = 38 rows. The smallest panel, 50, still gives 2 columns, so m_cols - 1 is at least 1
    // below.
    const int cols = (m_width - 2 * kInset) / kAdvance;
    const int rows = std::max((m_height - 2 * kInset) / kLineHeight, kMinRows);

    // Allocate the new buffer, every row blank; on any failure none of it is kept.
    char** lines = nullptr;
    // A buffer larger than m_bufferLimit cells is handled the same way as a failed allocation.
    if (int64_t{cols} * rows <= m_bufferLimit)
        lines = new (std::nothrow) char*[rows]();
    for (int r = 0; lines && r < rows; ++r) {
        lines[r] = new (std::nothrow) char[cols];
        if (!lines[r]) {
            freeLines(lines, r);
            lines = nullptr;
        } else {
            std::memset(lines[r], kBlank, cols);
        }
    }

    // Without a new buffer the old one is dropped too, which leaves the console in its error state
    // with nothing to print into.
    if (!lines) {
        freeLines(m_lines, m_rows);
        m_lines = nullptr;
        m_rows = 0;
        m_cols = 0;
        m_cells = 0;
        m_current = 1;
        m_inputLength = 0;
        return;
    }

    if (m_lines) {
        // The typed input, cut so that the last column of the new input row stays blank.
        const int inputCols = std::min(m_cols - 1, cols - 1);
        if (inputCols > 0)
            std::memcpy(lines[0], m_lines[0], inputCols);

        // Output rows from the newest backwards into new row 1, then the last row, and so on
        // down to row 2, so that the newest lines survive and row 1 holds the newest.
        const int copyCols = std::min(m_cols, cols);
        int from = m_current;
        int to = 1;
        // Example: 5 old rows with m_current 3 copied into 4 new rows: old 3 goes to 1, old 2 to
        // 3, old 1 to 2, and old 4, the oldest, is lost. Drawing starts after row 1, so new row 2
        // is the oldest and row 1 the newest.
        for (int n = 0; n < m_rows - 1 && n < rows - 1; ++n) {
            std::memcpy(lines[to], m_lines[from], copyCols);
            from = from > 1 ? from - 1 : m_rows - 1;
            to = to > 1 ? to - 1 : rows - 1;
        }
    }

    freeLines(m_lines, m_rows);
    m_lines = lines;
    m_rows = rows;
    m_cols = cols;
    m_cells = cols * rows;
    // Row 1 now holds the newest output, which matches the copy order above.
    m_current = 1;
    // Keeps the cursor and the input length inside a possibly narrower row, with the last column
    // left blank.
    m_column = std::min(m_column, m_cols - 1);
    m_inputLength = std::min(m_inputLength, m_cols - 1);
}

void cConsole::open()
{
    // Opening while kClosing reverses the slide from wherever the panel is now.
    if (m_state == kClosed || m_state == kClosing)
        m_state = kOpening;
}

void cConsole::close()
{
    if (m_state == kOpening || m_state == kOpen)
        m_state = kClosing;
}

void cConsole::animate(int step)
{
    // Wraps instead of overflowing after 24 days of play; only the blink phase depends on it.
    m_time = static_cast<int>(static_cast<uint32_t>(m_time) + static_cast<uint32_t>(step));
    // draw passes the time since its previous call as step, so the panel slides one pixel per unit
    // of that time.
    switch (m_state) {
    case kOpening: {
        const int64_t y = int64_t{m_panelY} + step;
        // Example: with the panel at -640 and a margin of 80, steps of 16 reach 80 after 45 calls,
        // and the state becomes kOpen.
        if (y >= m_marginY) {
            m_panelY = m_marginY;
            m_state = kOpen;
        } else {
            m_panelY = clampToInt(y);
        }
        break;
    }
    case kClosing: {
        const int64_t y = int64_t{m_panelY} - step;
        // The panel stops at -m_height, the same position reshape gives a closed panel.
        if (y < -m_height) {
            m_panelY = -m_height;
            m_state = kClosed;
        } else {
            m_panelY = clampToInt(y);
        }
        break;
    }
    case kOpen:
        m_panelY = m_marginY;
        break;
    case kClosed:
        m_panelY = -m_height;
        break;
    }
}

void cConsole::newLine()
{
    // Output rows cycle through 1 to m_rows - 1, skipping input row 0; the row entered is the
    // oldest and is blanked before reuse.
    m_column = 0;
    if (++m_current >= m_rows)
        m_current = 1;
    std::memset(m_lines[m_current], kBlank, m_cols);
}

void cConsole::print(const char* text)
{
    if (!m_lines || !text)
        return;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            newLine();
            continue;
        }
        // Text longer than a row wraps onto a new row; a '\n' starts a new row at once.
        m_lines[m_current][m_column] = *c;
        if (++m_column >= m_cols)
            newLine();
    }
}

void cConsole::clear()
{
    if (m_lines) {
        for (int r = 0; r < m_rows; ++r)
            std::memset(m_lines[r], kBlank, m_cols);
    }
    m_current = 1;
    m_column = 0;
    m_inputLength = 0;
}

bool cConsole::keyPressed(unsigned char key)
{
    if (!m_lines)
        return false;
    char* input = m_lines[0];
    // Backspace on empty input only rewrites the blank in column 0.
    if (key == kBackspace) {
        if (m_inputLength > 0)
            --m_inputLength;
        input[m_inputLength] = kBlank;
        return true;
    }
    // Toggle keys are left unconsumed so that the caller can open or close the console with them.
    if (key == static_cast<unsigned char>(m_toggleKeys[0]) ||
        key == static_cast<unsigned char>(m_toggleKeys[1]))
        return false;
    if (key == kEnter) {
        input[m_inputLength] = kBlank;
        enterLine();
        return true;
    }
    // Other control codes are not consumed. With 67 columns at most 66 characters are kept; typing
    // more overwrites the 66th.
    if (key < kFirstGlyph)
        return false;
    // The last column stays blank; once full, the last typed character is replaced.
    if (m_inputLength + 1 < m_cols)
        input[m_inputLength++] = static_cast<char>(key);
    else if (m_inputLength > 0)
        input[m_inputLength - 1] = static_cast<char>(key);
    return true;
}

void cConsole::enterLine()
{
    // Without a listener the typed line stays in the input row, unparsed.
    if (!m_lines || !m_listener)
        return;
    m_argc = 0;
    m_command[0] = '\0';
    for (auto& arg : m_args)
        arg[0] = '\0';

    const char* row = m_lines[0];
    int i = 0;
    // The first word becomes the command, cut to kCommandSize - 1 characters; later words fill
    // m_args, each cut to kArgSize - 1, and words past kMaxArgs are dropped.
    while (i < m_cols && row[i] == kBlank)
        ++i;
    int length = 0;
    for (; i < m_cols && row[i] != kBlank; ++i) {
        if (length < kCommandSize - 1)
            m_command[length++] = row[i];
    }
    m_command[length] = '\0';
    while (i < m_cols && row[i] == kBlank)
        ++i;

    length = 0;
    while (i < m_cols) {
        if (row[i] != kBlank) {
            if (length < kArgSize - 1)
                m_args[m_argc][length++] = row[i];
            ++i;
            continue;
        }
        m_args[m_argc][length] = '\0';
        length = 0;
        // m_argc counts closed words; reaching kMaxArgs stops the scan.
        if (++m_argc == kMaxArgs)
            break;
        while (i < m_cols && row[i] == kBlank)
            ++i;
    }
    // The input row ends in a blank, so a word is never left open here; count one anyway.
    if (length > 0 && m_argc < kMaxArgs) {
        m_args[m_argc][length] = '\0';
        ++m_argc;
    }

    std::memset(m_lines[0], kBlank, m_cols);
    m_inputLength = 0;
    // The parsed words stay in m_command and m_args for getCommand and getArg until the next
    // Enter.
    m_listener->onCommand();
}

void cConsole::getCommand(char* buffer, int size) const
{
    getArg(buffer, size, 0);
}

void cConsole::getArg(char* buffer, int size, int n) const
{
    if (!buffer || size < 1)
        return;
    // Index 0 is the command and 1 to kMaxArgs are the arguments; any other index yields an empty
    // string. snprintf cuts the copy to size - 1 characters and always terminates it.
    const char* source = "";
    if (n == 0)
        source = m_command;
    else if (n >= 1 && n <= kMaxArgs)
        source = m_args[n - 1];
    std::snprintf(buffer, static_cast<size_t>(size), "%s", source);
}

void cConsole::raiseOpacity()
{
    if (m_backColor[3] < 255 - kOpacityStep)
        m_backColor[3] += kOpacityStep;
}

void cConsole::lowerOpacity()
{
    if (m_backColor[3] > kOpacityStep)
        m_backColor[3] -= kOpacityStep;
}

const char* cConsole::getRow(int r) const
{
    // Each row holds m_cols characters with no terminating zero; row 0 is the input line.
    if (!m_lines || r < 0 || r >= m_rows)
        return nullptr;
    return m_lines[r];
}

void cConsole::draw()
{
    // Uses GLUT's milliseconds since start as the clock for sliding and blinking.
    draw(glutGet(GLUT_ELAPSED_TIME));
}

void cConsole::buildGlyphSheet()
{
    // The glyphs are drawn into the framebuffer and copied out as a texture, so whatever this
    // frame has drawn so far is cleared.
    glClear(GL_COLOR_BUFFER_BIT);
    // Plain white bitmaps: nothing of the scene's state may tint or hide them.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    loadPixelProjection(m_windowWidth, m_windowHeight);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);

    for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
        const int i = code - kFirstGlyph;
        // Glyph i goes in cell (i % 16, i / 16) with its raster y at 16 * (row + 1); for example
        // 'A' (i = 33) lands in column 1 of row 2, at raster (16, 48).
        glRasterPos2i(kCellSide * (i % kSheetColumns), kCellSide * (i / kSheetColumns + 1));
        glutBitmapCharacter(GLUT_BITMAP_9_BY_15, code);
    }

    glGenTextures(1, &m_fontTexture);
    glBindTexture(GL_TEXTURE_2D, m_fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The region's lower edge is windowHeight - 259 in window coordinates, so its top lies 3
    // pixels below the window top; GL_RGB keeps white glyphs on black.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, m_windowHeight - kSheetSide - kSheetTopGap,
                     kSheetSide, kSheetSide, 0);

    m_fontBase = glGenLists(kGlyphCount);
    const float cell = 1.0f / kSheetColumns;
    // Each list draws one 16 x 16 textured quad, with texture rows flipped because the copied
    // texture's row 0 is the region's bottom. It then moves 9 pixels right, so consecutive calls
    // set glyphs side by side.
    for (int i = 0; i < kGlyphCount; ++i) {
        const float cx = static_cast<float>(i % kSheetColumns) / kSheetColumns;
        const float cy = static_cast<float>(i / kSheetColumns) / kSheetColumns;
        glNewList(m_fontBase + i, GL_COMPILE);
        glBegin(GL_QUADS);
        glTexCoord2f(cx, 1 - cy - cell);
        glVertex2i(0, kCellSide);
        glTexCoord2f(cx + cell, 1 - cy - cell);
        glVertex2i(kCellSide, kCellSide);
        glTexCoord2f(cx + cell, 1 - cy);
        glVertex2i(kCellSide, 0);
        glTexCoord2f(cx, 1 - cy);
        glVertex2i(0, 0);
        glEnd();
        glTranslatef(kAdvance, 0, 0);
        glEndList();
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // Texturing is left off whatever the restored state held.
    glDisable(GL_TEXTURE_2D);
    m_glReady = true;
}

// Draws count characters from (x, y), one glyph list each. Codes without a glyph of their own
// (control codes, above 126) show as blanks.
void cConsole::drawText(int x, int y, const char* text, int count) const
{
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
    for (int i = 0; i < count; ++i) {
        const int code = static_cast<unsigned char>(text[i]);
        const bool hasGlyph = code >= kFirstGlyph && code <= kLastGlyph;
        // Example: 'A' (65) calls list base + 33; a tab calls the blank's list, base + 0.
        glCallList(m_fontBase + (hasGlyph ? code : kBlank) - kFirstGlyph);
    }
    glPopMatrix();
}

void cConsole::draw(int now)
{
    // The first call only builds the glyph sheet; the console shows from the next call on.
    if (!m_glReady) {
        buildGlyphSheet();
        return;
    }
    m_now = now;
    animate(m_now - m_lastTime);
    m_lastTime = m_now;
    if (m_state == kClosed)
        return;

    // The scene may leave lighting, culling or fog on; they are restored afterwards.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    loadPixelProjection(m_windowWidth, m_windowHeight);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);

    const bool blinkOn = m_time % kBlinkPeriod < kBlinkPeriod / 2;
    if (m_lines) {
        glColor4ubv(m_backColor);
        glRecti(m_panelX, m_panelY, m_panelX + m_width, m_panelY + m_height);

        // Additive blending: the glyph texture's black adds nothing, so only the glyph shapes show
        // over the panel.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_fontTexture);
        glColor4f(m_textColor[0], m_textColor[1], m_textColor[2], 1.0f);

        // Output from the oldest row (the one after the current) to the newest.
        const int x = m_panelX + kInset;
        int y = m_panelY + kInset;
        int row = m_current;
        // Draws the m_rows - 1 output rows from the oldest, the row after m_current, each 16
        // pixels further in y, wrapping from the last row to row 1.
        for (int n = 0; n < m_rows - 1; ++n) {
            row = row + 1 < m_rows ? row + 1 : 1;
            drawText(x, y, m_lines[row], m_cols);
            y += kLineHeight;
        }

        // The input row follows the output rows, at 16 * m_rows - 1 from the panel's y.
        const int inputY = m_panelY + kLineHeight * m_rows - 1;
        drawText(m_panelX + kPromptX, inputY, ">", 1);
        drawText(x, inputY, m_lines[0], m_cols);
        // The cursor sits at the input end, 9 pixels per typed character.
        if (blinkOn)
            drawText(x + kAdvance * m_inputLength, inputY, "_", 1);
    } else {
        // Without a text buffer, a fixed 320 x 70 panel states the failure in place of the text.
        glColor4ubv(kErrorColor);
        glRecti(m_panelX, m_panelY, m_panelX + kErrorPanelWidth, m_panelY + kErrorPanelHeight);
        glDisable(GL_BLEND);
        if (blinkOn) {
            char hint[64];
            std::snprintf(hint, sizeof hint, "Press [%c] or [%c] to close.", m_toggleKeys[0],
                          m_toggleKeys[1]);
            const int x = m_panelX + kInset + kAdvance * m_column;
            glColor3f(1.0f, 1.0f, 1.0f);
            glRasterPos2i(x, m_panelY + kErrorTextY);
            glutBitmapString(GLUT_BITMAP_9_BY_15,
                             reinterpret_cast<const unsigned char*>("ERROR: Can't create text buffer."));
            glRasterPos2i(x, m_panelY + kErrorTextY + kLineHeight);
            glutBitmapString(GLUT_BITMAP_9_BY_15, reinterpret_cast<const unsigned char*>(hint));
        }
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // After the restore, texturing and blending are left off and depth testing on, whatever the
    // scene had.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}
