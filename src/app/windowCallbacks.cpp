// windowCallbacks.cpp -- the freeglut callbacks around the one game object
#include "app/windowCallbacks.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

#include "app/cGame.h"
#include "app/cRenderSetup.h"

namespace {

// Each pacing step asks for one redisplay and rearms the timer, so frames come at most about once
// per this delay plus the drawing time.
constexpr int kPacingDelay = 5;  // ms between frames when full power mode is off

bool g_mouseLock = false;  // nothing switches it on; F4 reports it
// Filled both by toggleFullScreen and by startFullScreen; only the restore branch of
// toggleFullScreen reads it back.
int32_t g_savedWindowRect[4] = {0, 0, 0, 0};  // x, y, width, height before full screen

// The x key flips between full screen and the window. Leaving full screen restores the size first
// and then the position, both from the rect saved on the way in.
void toggleFullScreen()
{
    if (!g_fullscreen) {
        g_savedWindowRect[0] = glutGet(GLUT_WINDOW_X);
        g_savedWindowRect[1] = glutGet(GLUT_WINDOW_Y);
        g_savedWindowRect[2] = g_windowWidth;
        g_savedWindowRect[3] = g_windowHeight;
        glutFullScreen();
        g_fullscreen = true;
    } else {
        glutReshapeWindow(g_savedWindowRect[2], g_savedWindowRect[3]);
        glutPositionWindow(g_savedWindowRect[0], g_savedWindowRect[1]);
        g_fullscreen = false;
    }
}

}  // namespace

// Stays null until set elsewhere; every callback below dereferences it unchecked.
cGame* g_game = nullptr;
int32_t g_windowWidth = cRenderSetup::kStartWidth;
int32_t g_windowHeight = cRenderSetup::kStartHeight;
bool g_fullPowerMode = true;
bool g_pacingTimerRunning = false;
bool g_fullscreen = false;
int32_t g_lastMouseX = 0;
int32_t g_lastMouseY = 0;
uint8_t g_mouseButtons = 0;
int32_t g_lastFrameTime = 0;
uint64_t g_framesDrawn = 0;

// A null message exits without printing anything. The game is deleted and the pointer cleared
// before std::exit, so the game's destructor runs even though the process ends.
void fatalExit(const char* message)
{
    if (message) {
        std::fprintf(stderr, "ERR: %s\n", message);
        std::fprintf(stderr, "Closing game. Bye.\n");
    }
    delete g_game;
    g_game = nullptr;
    std::exit(EXIT_FAILURE);
}

// The game is updated with the milliseconds since the previous frame, then drawn. For example, a
// previous stamp of 1000 and a current one of 1040 give update(40). The first frame measures from
// 0, which is the start of the GLUT clock. In full power mode the redisplay posted at the end
// chains frames back to back with no timer.
void onDisplay()
{
    const int32_t now = glutGet(GLUT_ELAPSED_TIME);
    g_game->update(now - g_lastFrameTime);
    g_lastFrameTime = now;
    g_game->display();
    glutSwapBuffers();
    ++g_framesDrawn;
    if (g_fullPowerMode)
        glutPostRedisplay();
}

// Once full power mode is on, the chain stops and clears the flag, so a later F5 press may start a
// new chain. With the default mode already on, the first timer from registration ends at once.
void onRedisplayTimer(int)
{
    if (g_fullPowerMode) {
        g_pacingTimerRunning = false;
        return;
    }
    glutPostRedisplay();
    glutTimerFunc(kPacingDelay, onRedisplayTimer, kPacingDelay);
}

// Init runs from the event loop after kFirstTimerDelay rather than at registration. If it fails,
// the process ends through fatalExit.
void onInitTimer(int)
{
    if (!g_game->init())
        fatalExit("Game initialization failed.");
}

// The game sees the new size while the globals still hold the old one; the globals are updated
// afterwards.
void onReshape(int w, int h)
{
    g_game->reshape(w, h);
    g_windowWidth = w;
    g_windowHeight = h;
}

// Setting g_fullscreen makes the first x press take the restore branch of toggleFullScreen, using
// the GLUT_INIT_* values saved here.
void startFullScreen()
{
    g_savedWindowRect[0] = glutGet(GLUT_INIT_WINDOW_X);
    g_savedWindowRect[1] = glutGet(GLUT_INIT_WINDOW_Y);
    g_savedWindowRect[2] = glutGet(GLUT_INIT_WINDOW_WIDTH);
    g_savedWindowRect[3] = glutGet(GLUT_INIT_WINDOW_HEIGHT);
    glutFullScreen();
    g_fullscreen = true;
}

void onKeyboard(unsigned char key, int, int)
{
    // The game receives the key as typed. Folding happens only for the full-screen test below.
    g_game->keyboard(key);
    // Folding adds 32 to an upper-case ASCII letter, e.g. 'X' (88) becomes 'x' (120), so x with
    // Shift or Caps Lock also toggles.
    if (key >= 'A' && key <= 'Z')
        key = static_cast<unsigned char>(key + 32);
    // Also while the console is open: an 'x' typed there toggles full screen too.
    if (key == 'x' && g_game->getMode() == cGame::kModeLevel)
        toggleFullScreen();
}

void onKeyboardUp(unsigned char key, int, int)
{
    g_game->keyboardUp(key);
}

void onSpecial(int key, int, int)
{
    g_game->special(key);
}

void onSpecialUp(int key, int, int)
{
    // Only releases of F4 and F5 act here; the game is not told about special-key releases.
    if (key == GLUT_KEY_F4) {
        std::printf("Mouse Lock: %d<disabled>\n", g_mouseLock ? 1 : 0);
    } else if (key == GLUT_KEY_F5) {
        g_fullPowerMode = !g_fullPowerMode;
        if (g_fullPowerMode) {
            std::printf("Entering Full Power Mode.\n");
            glutPostRedisplay();
        } else {
            std::printf("Leaving Full Power Mode.\n");
            // One pacing chain at a time: a chain still waiting on its timer carries on.
            if (!g_pacingTimerRunning) {
                // The flag is set before arming the timer so that repeated F5 presses while the
                // chain waits do not start a second one.
                g_pacingTimerRunning = true;
                glutTimerFunc(kPacingDelay, onRedisplayTimer, kPacingDelay);
            }
        }
    }
}

void onMouse(int button, int state, int x, int y)
{
    // Buttons other than left, middle and right give bit 0, which leaves the mask unchanged; the
    // event is still passed on. For example, left down gives 1, then right down gives 5, then left
    // up gives 4.
    uint8_t bit = 0;
    if (button == GLUT_LEFT_BUTTON)
        bit = 1;
    else if (button == GLUT_MIDDLE_BUTTON)
        bit = 2;
    else if (button == GLUT_RIGHT_BUTTON)
        bit = 4;
    if (state == GLUT_DOWN)
        g_mouseButtons = static_cast<uint8_t>(g_mouseButtons | bit);
    else
        g_mouseButtons = static_cast<uint8_t>(g_mouseButtons & ~bit);
    // Stored so that the next motion event measures its step from the click position.
    g_lastMouseX = x;
    g_lastMouseY = y;
    g_game->mouse(g_mouseButtons, x, y);
}

// Both motion callbacks measure the step from the last reported position, whichever event
// reported it.
void onMotion(int x, int y)
{
    g_game->motion(x, y, x - g_lastMouseX, y - g_lastMouseY);
    g_lastMouseX = x;
    g_lastMouseY = y;
}

void onPassiveMotion(int x, int y)
{
    g_game->passiveMotion(x, y, x - g_lastMouseX, y - g_lastMouseY);
    g_lastMouseX = x;
    g_lastMouseY = y;
}

void registerWindowCallbacks()
{
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKeyboard);
    glutKeyboardUpFunc(onKeyboardUp);
    glutSpecialFunc(onSpecial);
    glutSpecialUpFunc(onSpecialUp);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutPassiveMotionFunc(onPassiveMotion);
    // The flag is set before arming so that onSpecialUp cannot start a second chain before this
    // one first fires. Both timers use the same delay.
    g_pacingTimerRunning = true;
    glutTimerFunc(kFirstTimerDelay, onRedisplayTimer, kFirstTimerDelay);
    glutTimerFunc(kFirstTimerDelay, onInitTimer, kFirstTimerDelay);
}
