// cGame.cpp -- the game object: start-up, event routing by mode, the level chain, the frame
#include "app/cGame.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/mathUtil.h"
#include "frontend/pixelProjection.h"
#include "level/cLevel.h"

namespace {

const char* const kTitle = "Kobbs  v.0.0.3.0001";
constexpr unsigned char kConsoleKey = '`';
constexpr unsigned char kConsoleKeyAlt = '~';
constexpr GLint kStencilLit = 15;  // the stencil clear value; the shadows count up from it

unsigned char lowerCase(unsigned char key)
{
    return key >= 'A' && key <= 'Z' ? static_cast<unsigned char>(key + 32) : key;
}

}  // namespace

cGame::cGame() : m_quit([] { std::exit(0); }) {}

cGame::~cGame()
{
    shutdown();
}

bool cGame::init()
{
    m_renderSetup.apply();
    m_renderSetup.m_width = cRenderSetup::kStartWidth;
    m_renderSetup.m_height = cRenderSetup::kStartHeight;
    m_menu.init(this);
    m_menu.setState(cMenu::kLeaving);
    m_mode = kModeMenu;
    m_fpsMeter.setVisible(true);

    std::fputs("cGame: Creating console.. ", stderr);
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
    return true;
}

void cGame::reshape(int w, int h)
{
    m_renderSetup.m_width = w;
    m_renderSetup.m_height = h > 0 ? h : 1;
    glViewport(0, 0, m_renderSetup.m_width, m_renderSetup.m_height);
    // Exactly one perspective is kept beneath the projection's top; a new size replaces it.
    glMatrixMode(GL_PROJECTION);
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
    if (m_console && m_console->isOpen())
        return;
    key = lowerCase(key);
    if (m_mode == kModeLevel && m_level)
        m_level->keyUp(key);
}

void cGame::special(int key)
{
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
    if (m_mode == kModeLevel) {
        // The middle button alone goes back to the menu, which moves on to the next level.
        if (buttons == cLevel::kButtonMiddle) {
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

void cGame::showMenu()
{
    m_menu.setState(cMenu::kArriving);
    m_mode = kModeMenu;
}

void cGame::startLevel(cLevel* level)
{
    m_level = level;
    level->setContext(&m_texture, &m_sounds, &m_meshes);
    level->reshape(m_renderSetup.m_width, m_renderSetup.m_height);
    level->setUp();
    m_mode = kModeLevel;
}

void cGame::update(int ms)
{
    if (m_mode == kModeMenu) {
        m_menu.update(ms);
        return;
    }
    if (m_mode != kModeLevel || !m_level)
        return;
    const int result = m_level->update(ms);
    if (result == cLevel::kResultNextLevel) {
        cLevel* previous = m_level;
        cLevel* next = m_levels.nextLevel();
        if (!next) {
            m_level = nullptr;
            showMenu();
            return;
        }
        startLevel(next);
        next->setGrenades(previous->getGrenades());
        next->setRockets(previous->getRockets());
    } else if (result == cLevel::kResultMenu) {
        m_levels.rewind();
        showMenu();
    }
}

void cGame::onMenuItem(int code)
{
    switch (code) {
    case kMenuStart: {
        cLevel* level = m_levels.nextLevel();
        if (level)
            startLevel(level);
        else
            showMenu();
        break;
    }
    case kMenuQuit:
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
    if (m_console)
        m_console->draw();
    m_fpsMeter.draw();
    m_cursor.draw(m_mouseX, m_mouseY, width, height);
}

void cGame::shutdown()
{
    m_levels.freeAll();
    m_level = nullptr;
    m_console.reset();
}
