// cGame.cpp -- the game object: start-up, event routing by mode, the level chain, the frame
#include "app/cGame.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/mathUtil.h"
#include "frontend/pixelProjection.h"
#include "level/cLevel.h"
#include "platform/userFolders.h"

namespace {

// Runs the game by mode: in menu mode events and updates go to the menu, in level mode to the
// current level, and an open console sees keys before either. init loads the assets and the level
// chain; update advances the current level and, on its result, starts the next level of the chain
// (carrying grenades and rockets over), shows the completed-campaign menu, or rewinds to the menu.
// A notice holds a problem text that is drawn over the frame and also printed into the console.
// display draws the level or menu first, then the notice, console, frame meter and cursor.
const char* const kTitle = "Kobbs  v.0.0.3.0001";
constexpr unsigned char kConsoleKey = '`';
constexpr unsigned char kConsoleKeyAlt = '~';
constexpr GLint kStencilLit = 15;  // the stencil clear value; the shadows count up from it
// The notice drawn in the window: GLUT's 9 x 15 bitmap font.
constexpr int kNoticeAdvance = 9;      // pixels per character
constexpr int kNoticeLineHeight = 18;  // pixels
constexpr int kNoticeMargin = 20;      // pixels between the text and the window's edges
constexpr int kNoticePadding = 10;     // pixels of dark box around the text
constexpr int kNoticeDescent = 4;      // pixels of a line below its baseline
const GLubyte kNoticeBox[3] = {20, 30, 30};     // dark slate, so the text stands out
const GLubyte kNoticeText[3] = {255, 255, 255};

// Only ASCII 'A'..'Z' move up by 32 ('Q' becomes 'q'); every other byte, '~' included, comes back
// unchanged.
unsigned char lowerCase(unsigned char key)
{
    return key >= 'A' && key <= 'Z' ? static_cast<unsigned char>(key + 32) : key;
}

// Breaks the text at blanks into lines of at most columns characters; its own line feeds stay.
// A word longer than a line (a long path) is cut into pieces of a line each.
std::vector<std::string> wrapText(const std::string& text, int columns)
{
    // A width below 1 is raised to 1, because with 0 the piece-cutting loop would erase nothing
    // and never end.
    if (columns < 1)
        columns = 1;
    std::vector<std::string> lines;
    size_t start = 0;
    // The test is <= so an empty text still gives one empty line, and a trailing line feed gives a
    // trailing empty line: "ab\n" yields "ab" and "".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line;
        size_t at = start;
        while (at < end) {
            size_t wordEnd = text.find(' ', at);
            // A blank found past this line feed belongs to the next line, so the word stops at the
            // line feed.
            if (wordEnd == std::string::npos || wordEnd > end)
                wordEnd = end;
            std::string word = text.substr(at, wordEnd - at);
            // The word goes to a new line when the line, one blank and the word together exceed
            // the width: at 5 columns, "ab" plus "cde" needs 6, so "ab" is pushed.
            if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
                lines.push_back(line);
                line.clear();
            }
            // An overlong word is cut into pieces of full width, each on its own line; the rest
            // stays to start the line. At 4 columns, "abcdefghij" gives "abcd", "efgh" and leaves
            // "ij".
            while (static_cast<int>(word.size()) > columns) {
                lines.push_back(word.substr(0, static_cast<size_t>(columns)));
                word.erase(0, static_cast<size_t>(columns));
            }
            line += (line.empty() ? "" : " ") + word;
            // Skips the blank; when the word ended at the line's end this passes end and ends the
            // inner loop.
            at = wordEnd + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

// By default the quit menu item ends the process with status 0.
cGame::cGame() : m_quit([] { std::exit(0); }) {}

cGame::~cGame()
{
    // Releases the levels and the console even when the quit item was never chosen.
    shutdown();
}

bool cGame::init()
{
    m_renderSetup.apply();
    // The window size stays what the last reshape said: the window may not be 800 x 600 at all
    // (-geometry, full screen, a window manager's choice).
    m_menu.init(this);
    m_menu.setState(cMenu::kLeaving);
    m_mode = kModeMenu;
    m_fpsMeter.setVisible(true);

    std::fputs("cGame: Creating console.. ", stderr);
    // With nothrow, a failed allocation leaves the pointer empty, so init reports it and fails
    // instead of throwing.
    m_console.reset(new (std::nothrow)
                        cConsole(this, m_renderSetup.m_width, m_renderSetup.m_height));
    if (!m_console) {
        std::fputs("FAILED\n", stderr);
        return false;
    }
    std::fputs("OK\n", stderr);
    m_console->print(kTitle);

    m_texture.loadAll();
    m_meshes.load();
    m_sounds.load();

    std::fputs("cGame: Loading levels.. ", stderr);
    if (!m_levels.scanFolder()) {
        std::fputs("FAILED\n", stderr);
        return false;
    }
    std::fputs("OK\n", stderr);
    // The player's own folder is optional: when it does not exist, there is nothing to say.
    if (!m_userMapFolder.empty() && m_levels.appendFolder(m_userMapFolder))
        std::fprintf(stderr, "cGame: Loading levels from \"%s\" .. OK\n", m_userMapFolder.c_str());

    // With no map at all the notice explains what to do; a start level out of range is only
    // reported in the console, and the campaign starts at level 1.
    if (m_levels.getCount() == 0) {
        const std::string notice = noLevelNotice();
        std::fprintf(stderr, "cGame: %s\n", notice.c_str());
        showNotice(notice);
    } else if (m_startLevel != 1 && !m_levels.startAt(m_startLevel)) {
        const std::string text = "There is no level " + std::to_string(m_startLevel) +
                                 ": the campaign has " + std::to_string(m_levels.getCount()) +
                                 " levels. It starts at level 1.";
        std::fprintf(stderr, "cGame: %s\n", text.c_str());
        consolePrint(text);
    }
    return true;
}

void cGame::reshape(int w, int h)
{
    m_renderSetup.m_width = w;
    // A height of 0 becomes 1; the width is kept as given, 0 included.
    m_renderSetup.m_height = h > 0 ? h : 1;
    glViewport(0, 0, m_renderSetup.m_width, m_renderSetup.m_height);
    // Exactly one perspective is kept beneath the projection's top; a new size replaces it.
    glMatrixMode(GL_PROJECTION);
    // The old saved perspective is popped before a new one is pushed, so resizes never deepen the
    // projection stack; the first call has none to pop.
    if (m_perspectiveSaved)
        glPopMatrix();
    setPerspective3D();
    glPushMatrix();
    m_perspectiveSaved = true;

    const int width = m_renderSetup.m_width;
    const int height = m_renderSetup.m_height;
    if (m_console)
        m_console->reshape(width, height);
    m_menu.reshape(width, height);
    if (m_level)
        m_level->reshape(width, height);
    m_fpsMeter.reshape(width, height);
}

void cGame::keyboard(unsigned char key)
{
    // A key the open console takes reaches nothing else; keys it does not take fall through, so
    // the console key still closes it.
    if (m_console && m_console->isOpen() && m_console->keyPressed(key))
        return;
    key = lowerCase(key);
    if (key == kConsoleKey || key == kConsoleKeyAlt) {
        if (m_console) {
            if (m_console->isOpen())
                m_console->close();
            else
                m_console->open();
        }
        return;
    }
    if (m_mode == kModeLevel && m_level)
        m_level->keyDown(key);
}

void cGame::keyboardUp(unsigned char key)
{
    // While the console is open, no key release reaches the level.
    if (m_console && m_console->isOpen())
        return;
    key = lowerCase(key);
    if (m_mode == kModeLevel && m_level)
        m_level->keyUp(key);
}

void cGame::special(int key)
{
    // Without a console, every special key is ignored, F3 for the frame meter included.
    if (!m_console)
        return;
    switch (key) {
    case GLUT_KEY_F1:
        m_console->lowerOpacity();
        break;
    case GLUT_KEY_F2:
        m_console->raiseOpacity();
        break;
    case GLUT_KEY_F3:
        m_fpsMeter.setOpaque(!m_fpsMeter.getOpaque());
        break;
    default:
        break;
    }
}

void cGame::mouse(uint8_t buttons, int x, int y)
{
    m_mouseX = x;
    m_mouseY = y;
    m_mouseButtons = buttons;
    // The pointer and buttons are stored in every mode, so later motion events pass on the buttons
    // held.
    if (m_mode == kModeLevel) {
        // The middle button alone goes back to the menu, which moves on to the next level.
        if (buttons == cLevel::kButtonMiddle) {
            // Only exactly the middle button, with no other held, leaves the level; a combination
            // goes to the level.
            showMenu();
        } else if (m_level) {
            m_level->mouseButton(buttons, x, y);
        }
        return;
    }
    m_menu.mouse(buttons);
}

void cGame::motion(int x, int y, int dx, int dy)
{
    m_mouseX = x;
    m_mouseY = y;
    if (m_mode == kModeLevel && m_level)
        m_level->mouseDrag(m_mouseButtons, x, y, dx, dy);
}

void cGame::passiveMotion(int x, int y, int dx, int dy)
{
    m_mouseX = x;
    m_mouseY = y;
    if (m_mode == kModeLevel && m_level)
        m_level->mouseMove(m_mouseButtons, x, y, dx, dy);
    else
        m_menu.passiveMotion(m_mouseButtons, x, y);
}

// m_level is left set, but only level mode routes to it; the menu's Start takes the next level of
// the chain.
void cGame::showMenu()
{
    m_menu.setState(cMenu::kArriving);
    m_mode = kModeMenu;
}

void cGame::startLevel(cLevel* level)
{
    // The level gets its context and size before setUp; the mode is level even when setUp fails,
    // so the middle button still reaches showMenu to move on.
    m_level = level;
    level->setContext(&m_texture, &m_sounds, &m_meshes);
    level->reshape(m_renderSetup.m_width, m_renderSetup.m_height);
    m_mode = kModeLevel;
    if (!level->setUp()) {
        levelFailed(*level);
        return;
    }
    if (m_hard)
        level->setGodMode(false);
    // A successful start ends the run of failures and removes the notice, closing the console only
    // if the notice opened it.
    m_failedInARow = 0;
    clearNotice();
}

void cGame::levelFailed(const cLevel& level)
{
    ++m_failedInARow;
    const std::string failed = "Level " + std::to_string(level.getNumber()) +
                               " cannot be played:\n" + level.getSetUpError();
    // With 3 levels, failures 1 and 2 show that level's reason; the third reaches the count,
    // prints the no-level notice to stderr and shows it; any later one shows it again without the
    // stderr line.
    if (m_failedInARow < m_levels.getCount()) {
        showNotice(failed + "\nThe middle mouse button moves on to the next level.");
        return;
    }
    // Every level has failed in a row: the console keeps each reason, the notice says what now.
    if (m_console) {
        m_console->print("\n");
        consolePrint(failed);
    }
    const std::string notice = noLevelNotice();
    if (m_failedInARow == m_levels.getCount())
        std::fprintf(stderr, "cGame: %s\n", notice.c_str());
    showNotice(notice);
}

std::string cGame::noLevelNotice() const
{
    const std::string maps = workingFolder() + "/" + cLevel::kMapFolder;
    std::string where = "\"" + maps + "\"";
    if (!m_userMapFolder.empty())
        where += " and \"" + m_userMapFolder + "\"";
    const std::string ownMaps = m_userMapFolder.empty() ? maps : m_userMapFolder;
    // The wording depends on whether the chain is empty or its maps only failed to set up.
    const std::string problem =
        m_levels.getCount() == 0
            ? "No level to play: there is no map in " + where + "."
            : "No level can be played: no map in " + where +
                  " could be set up (the console names each map and why).";
    return problem +
           "\nTo fix it, rebuild or reinstall the game, which brings its maps back, or put maps "
           "of your own (24-bit BMP pictures) into \"" +
           ownMaps + "\". Then start the game again.";
}

void cGame::showNotice(const std::string& text)
{
    m_notice = text;
    if (!m_console)
        return;
    m_console->print("\n");
    consolePrint(text);
    // The flag lets clearNotice close only a console the notice opened, never one the player
    // opened.
    if (!m_console->isOpen()) {
        m_console->open();
        m_consoleOpenedForNotice = true;
    }
}

void cGame::consolePrint(const std::string& text)
{
    if (!m_console)
        return;
    // Lines are one column narrower than the console, and each is printed after a line feed so it
    // starts its own row.
    for (const std::string& line : wrapText(text, m_console->getCols() - 1))
        m_console->print(("\n" + line).c_str());
}

void cGame::clearNotice()
{
    m_notice.clear();
    if (m_consoleOpenedForNotice && m_console && m_console->isOpen())
        m_console->close();
    m_consoleOpenedForNotice = false;
}

void cGame::drawNotice(int width, int height) const
{
    // At 320 pixels wide, (320 - 40) / 9 gives 31 columns; narrow windows still get at least 10.
    const int columns = (width - 2 * kNoticeMargin) / kNoticeAdvance;
    const std::vector<std::string> lines = wrapText(m_notice, columns > 10 ? columns : 10);
    size_t widest = 0;
    for (const std::string& line : lines)
        widest = line.size() > widest ? line.size() : widest;
    const int boxW = static_cast<int>(widest) * kNoticeAdvance + 2 * kNoticePadding;
    const int boxH = static_cast<int>(lines.size()) * kNoticeLineHeight + 2 * kNoticePadding;
    // The box can be wider than the window: at 100 pixels the 10-column minimum makes it up to 110
    // wide, so left is -5.
    const int left = (width - boxW) / 2;
    // A line whose raster position is off the window is dropped whole: a box too tall for the
    // window starts at its top.
    const int top = boxH < height ? (height - boxH) / 2 : 0;

    // The disabled states and the colour are restored afterwards for the console and later
    // drawing.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor3ubv(kNoticeBox);
    glRecti(left, top, left + boxW, top + boxH);
    glColor3ubv(kNoticeText);
    // With top 0 the first baseline is 0 + 10 + 18 - 4 = 24 pixels.
    int baseline = top + kNoticePadding + kNoticeLineHeight - kNoticeDescent;
    for (const std::string& line : lines) {
        glRasterPos2i(left + kNoticePadding, baseline);
        glutBitmapString(GLUT_BITMAP_9_BY_15, reinterpret_cast<const unsigned char*>(line.c_str()));
        baseline += kNoticeLineHeight;
    }
    glPopAttrib();
}

void cGame::update(int ms)
{
    if (m_mode == kModeMenu) {
        m_menu.update(ms);
        return;
    }
    if (m_mode != kModeLevel || !m_level)
        return;
    // Campaign time counts only the time spent in a level, not in the menu.
    m_campaignMs += ms;
    const int result = m_level->update(ms);
    if (result == cLevel::kResultNextLevel) {
        cLevel* previous = m_level;
        cLevel* next = m_levels.nextLevel();
        // The summary is built from the last level before m_level is cleared, and the time starts
        // from zero for a new campaign.
        if (!next) {
            // The campaign is complete: the menu comes and stays, saying so, until the player
            // starts again or quits.
            m_menu.setMessage(campaignSummary(*previous));
            m_menu.arriveAndStay();
            m_mode = kModeMenu;
            m_level = nullptr;
            m_campaignMs = 0;
            return;
        }
        // startLevel runs setUp first, so the carried grenades and rockets replace what setUp gave
        // the new level.
        startLevel(next);
        next->setGrenades(previous->getGrenades());
        next->setRockets(previous->getRockets());
    } else if (result == cLevel::kResultMenu) {
        // This result rewinds the chain so Start plays from the first level; the middle button's
        // showMenu does not, so Start goes on to the next.
        m_levels.rewind();
        m_campaignMs = 0;
        showMenu();
    }
}

std::vector<std::string> cGame::campaignSummary(const cLevel& last) const
{
    // 125400 ms gives 125 seconds, shown as "in 2:05".
    const int64_t seconds = m_campaignMs / 1000;
    char time[64];
    std::snprintf(time, sizeof time, "in %lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return {"Campaign complete", time,
            "Grenades " + std::to_string(last.getGrenades()) + "  Rockets " +
                std::to_string(last.getRockets())};
}

void cGame::onMenuItem(int code)
{
    switch (code) {
    case kMenuStart: {
        // At the end of the chain there is no next level and the menu comes back.
        cLevel* level = m_levels.nextLevel();
        if (level)
            startLevel(level);
        else
            showMenu();
        break;
    }
    case kMenuQuit:
        // Shutdown runs first because the default quit calls std::exit, which does not destroy
        // objects with automatic storage, so this destructor would not run.
        shutdown();
        if (m_quit)
            m_quit();
        break;
    case kMenuLeave:
        m_menu.setState(cMenu::kLeaving);
        break;
    default:
        break;
    }
}

void cGame::setOrtho2D()
{
    glMatrixMode(GL_PROJECTION);
    loadPixelProjection(m_renderSetup.m_width, m_renderSetup.m_height);
}

void cGame::setPerspective3D()
{
    glMatrixMode(GL_PROJECTION);
    loadScenePerspective(m_renderSetup.m_width, m_renderSetup.m_height);
}

void cGame::drawLevel(cLevel& level, int w, int h)
{
    // The pixel projection is pushed and the perspective loaded over it for the scene; popping
    // returns to pixels for the level's texts.
    glMatrixMode(GL_PROJECTION);
    loadPixelProjection(w, h);
    glPushMatrix();
    loadScenePerspective(w, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    level.render();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    level.drawTexts(w, h);
}

void cGame::display()
{
    // The stencil is cleared to the same value every frame, so no shadow count carries over from
    // the last frame.
    glClearStencil(kStencilLit);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const int width = m_renderSetup.m_width;
    const int height = m_renderSetup.m_height;
    if (m_mode == kModeLevel && m_level) {
        drawLevel(*m_level, width, height);
    } else {
        setOrtho2D();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (m_mode == kModeMenu)
            m_menu.draw();
    }
    // While the console is open it shows the notice itself.
    if (!m_notice.empty() && !(m_console && m_console->isOpen())) {
        setOrtho2D();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        drawNotice(width, height);
    }
    // The console, frame meter and cursor come last, in that order, so the cursor is drawn over
    // everything.
    if (m_console)
        m_console->draw();
    m_fpsMeter.draw();
    m_cursor.draw(m_mouseX, m_mouseY, width, height);
}

void cGame::shutdown()
{
    m_levels.freeAll();
    // m_level comes from the chain, so it is cleared together with it.
    m_level = nullptr;
    m_console.reset();
}
