// main.cpp -- process entry: the window, the freeglut callbacks, frame pacing and the ways out
#include <GL/freeglut.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/cGame.h"
#include "app/commandLine.h"
#include "app/gameFolder.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"
#include "platform/userFolders.h"

namespace {

constexpr int kTimerDelay = 20;  // ms: the first pacing timer and the one-shot init timer
constexpr int kPacingDelay = 5;  // ms between frames when full power mode is off
constexpr int kWindowX = 300;
constexpr int kWindowY = 300;
const char* const kWindowTitle = "Kobbs  v.0.0.3.0001";
// Exit statuses of the start-up.
constexpr int kExitNoGameData = 1;
constexpr int kExitBadCommandLine = 2;
// The installed data folder, as the build configured it, and as seen from the executable.
#ifndef KOBBS_INSTALLED_DATA
#define KOBBS_INSTALLED_DATA ""
#endif
#ifndef KOBBS_INSTALLED_DATA_FROM_BIN
#define KOBBS_INSTALLED_DATA_FROM_BIN ""
#endif
const char* const kGameSubfolder = "kobbs";  // below the XDG cache and data homes

cGame* g_game = nullptr;
int32_t g_windowWidth = cRenderSetup::kStartWidth;
int32_t g_windowHeight = cRenderSetup::kStartHeight;
bool g_fullPowerMode = true;
bool g_pacingTimerRunning = false;
bool g_mouseLock = false;  // nothing switches it on; F4 reports it
bool g_fullscreen = false;
int32_t g_savedWindowRect[4] = {0, 0, 0, 0};  // x, y, width, height before full screen
int32_t g_lastMouseX = 0;
int32_t g_lastMouseY = 0;
uint8_t g_mouseButtons = 0;
int32_t g_lastFrameTime = 0;

[[noreturn]] void fatalExit(const char* message)
{
    if (message) {
        std::fprintf(stderr, "ERR: %s\n", message);
        std::fprintf(stderr, "Closing game. Bye.\n");
    }
    delete g_game;
    g_game = nullptr;
    std::exit(EXIT_FAILURE);
}

void onDisplay()
{
    const int32_t now = glutGet(GLUT_ELAPSED_TIME);
    g_game->update(now - g_lastFrameTime);
    g_lastFrameTime = now;
    g_game->display();
    glutSwapBuffers();
    if (g_fullPowerMode)
        glutPostRedisplay();
}

void onRedisplayTimer(int)
{
    if (g_fullPowerMode) {
        g_pacingTimerRunning = false;
        return;
    }
    glutPostRedisplay();
    glutTimerFunc(kPacingDelay, onRedisplayTimer, kPacingDelay);
}

void onInitTimer(int)
{
    if (!g_game->init())
        fatalExit("Game initialization failed.");
}

void onReshape(int w, int h)
{
    g_game->reshape(w, h);
    g_windowWidth = w;
    g_windowHeight = h;
}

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

// --fullscreen: the x key later restores the window that freeglut was asked for.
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
    g_game->keyboard(key);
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
                g_pacingTimerRunning = true;
                glutTimerFunc(kPacingDelay, onRedisplayTimer, kPacingDelay);
            }
        }
    }
}

void onMouse(int button, int state, int x, int y)
{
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
    g_lastMouseX = x;
    g_lastMouseY = y;
    g_game->mouse(g_mouseButtons, x, y);
}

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

// Finds the game folder (named or searched) and makes it the working folder; false after saying
// why on standard error.
bool enterGameFolder(const cOptions& options, cFolderPlace& place)
{
    const std::vector<cFolderPlace> places =
        gameFolderPlaces(workingFolder(), executableFolder(), KOBBS_INSTALLED_DATA_FROM_BIN,
                         KOBBS_INSTALLED_DATA);
    std::string report;
    if (!options.m_dataDir.empty()) {
        if (!findGameFolder({namedGameFolder(options.m_dataDir, places)}, place, report)) {
            std::fputs(report.c_str(), stderr);
            return false;
        }
    } else if (!findGameFolder(places, place, report)) {
        std::fputs(report.c_str(), stderr);
        return false;
    }
    // Every path of the game is relative to its folder.
    if (chdir(place.m_path.c_str()) != 0) {
        std::fprintf(stderr, "kobbs: cannot enter the game folder %s: %s\n", place.m_path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// An installed game keeps its mesh caches in the user's cache folder and also plays the maps of
// the user's data folder; a game folder of its own keeps the caches beside the models.
void useUserFolders(cGame& game, const cFolderPlace& place)
{
    const std::string cacheHome = xdgCacheHome();
    const std::string cache = cacheHome.empty() ? "" : cacheHome + "/" + kGameSubfolder;
    std::string error;
    if (cache.empty())
        std::fprintf(stderr, "No cache folder (neither XDG_CACHE_HOME nor a home folder): the "
                             "models are imported at every start.\n");
    else if (!makeFolders(cache, error))
        std::fprintf(stderr, "Cannot create the cache folder \"%s\": %s\n", cache.c_str(),
                     error.c_str());
    game.setMeshCacheFolder(cache);
    // Installed below ~/.local, the user's map folder is the game's own: its maps count once.
    const std::string dataHome = xdgDataHome();
    const std::string ownMaps = dataHome + "/" + kGameSubfolder + "/" + cLevel::kMapFolder;
    if (!dataHome.empty() && !sameFolder(ownMaps, place.m_path + "/" + cLevel::kMapFolder))
        game.setUserMapFolder(ownMaps);
}

}  // namespace

int main(int argc, char** argv)
{
    // Whole lines on both streams, so that they never splice when they share one pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);

    cOptions options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "kobbs: %s\n", error.c_str());
        return kExitBadCommandLine;
    }
    if (options.m_help) {
        std::fputs(commandLineHelp().c_str(), stdout);
        return 0;
    }
    if (options.m_version) {
        std::printf("kobbs %s\n", kGameVersion);
        return 0;
    }

    std::fprintf(stderr, "Running on linux platform.\n");
    cFolderPlace place;
    if (!enterGameFolder(options, place))
        return kExitNoGameData;
    std::fprintf(stderr, "Game folder: %s (%s)\n", place.m_path.c_str(), place.m_what.c_str());
    // The seed is logged so that any run can be replayed with --seed.
    const uint32_t seed =
        options.m_hasSeed ? options.m_seed : static_cast<uint32_t>(std::time(nullptr));
    std::fprintf(stderr, "Random seed: %u\n", seed);

    g_game = new cGame();
    // The quit action ends the main loop; the game is then freed below while the window exists.
    g_game->setQuitAction([] { glutLeaveMainLoop(); });
    gameSrand(seed);
    if (place.m_installed)
        useUserFolders(*g_game, place);
    if (options.m_level > 0)
        g_game->setStartLevel(options.m_level);

    // freeglut gets the window-system arguments; -geometry overrides the size and position set
    // before glutInit.
    std::vector<char*> glutArgs{argv[0]};
    for (std::string& arg : options.m_windowArgs)
        glutArgs.push_back(&arg[0]);
    glutArgs.push_back(nullptr);
    int glutArgCount = static_cast<int>(glutArgs.size()) - 1;
    glutInitWindowSize(g_windowWidth, g_windowHeight);
    glutInitWindowPosition(kWindowX, kWindowY);
    glutInit(&glutArgCount, glutArgs.data());
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutCreateWindow(kWindowTitle);
    glutSetCursor(GLUT_CURSOR_NONE);
    if (options.m_fullscreen)
        startFullScreen();
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);

    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKeyboard);
    glutKeyboardUpFunc(onKeyboardUp);
    glutSpecialFunc(onSpecial);
    glutSpecialUpFunc(onSpecialUp);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutPassiveMotionFunc(onPassiveMotion);
    g_pacingTimerRunning = true;
    glutTimerFunc(kTimerDelay, onRedisplayTimer, kTimerDelay);
    glutTimerFunc(kTimerDelay, onInitTimer, kTimerDelay);

    GLint units = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    std::fprintf(stderr, "Running on OpenGL Version: %s\n",
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::fprintf(stderr, "Number of Multitexture Units: %d\n", units);
    std::fprintf(stderr, "Stencil buffer bits: %d\n", stencilBits);
    kgl::loadMultitexture();

    glutMainLoop();
    delete g_game;
    g_game = nullptr;
    return 0;
}
