// main.cpp -- process entry: opens the game window, loads the assets and shows the campaign
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/cLevelPreview.h"
#include "assets/cImage.h"
#include "assets/cMeshCont.h"
#include "assets/cSoundCont.h"
#include "assets/cTexture.h"
#include "level/cLevelList.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"

namespace {

constexpr int kInitialWidth = 800;
constexpr int kInitialHeight = 600;
constexpr int kInitDelay = 20;  // ms after the main loop starts
constexpr unsigned char kKeyEscape = 27;

// What the running game owns: the asset stores and the campaign.
struct cGameAssets {
    cTexture textures;
    cMeshCont meshes;
    cSoundCont sounds;
    cLevelList levels;
    cLevelPreview preview;
    bool ready = false;
};

std::unique_ptr<cGameAssets> g_assets;
int g_windowWidth = kInitialWidth;
int g_windowHeight = kInitialHeight;
int g_lastFrameTime = 0;

[[noreturn]] void fatalExit(const char* message)
{
    std::fprintf(stderr, "ERR: %s\n", message);
    std::fprintf(stderr, "Closing game. Bye.\n");
    g_assets.reset();
    std::exit(0);
}

// Sets up the next level of the campaign (back to the first after the last) and shows it.
void showNextLevel()
{
    cGameAssets& a = *g_assets;
    for (int tries = 0; tries < a.levels.getCount(); ++tries) {
        cLevel* level = a.levels.nextLevel();
        if (!level)
            level = a.levels.nextLevel();
        if (!level)
            return;
        level->setContext(&a.textures, &a.sounds, &a.meshes);
        level->getSetup().init();
        cImage map;
        if (level->loadMap(map)) {
            std::fprintf(stderr, "Level %d: %s\n", level->getNumber(), level->getPath().c_str());
            a.preview.setLevel(level, &a.textures);
            return;
        }
    }
    a.preview.setLevel(nullptr, &a.textures);
}

void onInitTimer(int)
{
    cGameAssets& a = *g_assets;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    a.textures.loadAll();
    a.meshes.load();
    a.sounds.load();
    std::fputs("cGame: Loading levels.. ", stderr);
    if (!a.levels.scanFolder()) {
        std::fputs("FAILED\n", stderr);
        fatalExit("Game initialization failed.");
    }
    std::fputs("OK\n", stderr);
    a.ready = true;
    showNextLevel();
}

void onDisplay()
{
    const int now = glutGet(GLUT_ELAPSED_TIME);
    const int dt = now - g_lastFrameTime;
    g_lastFrameTime = now;
    if (g_assets->ready)
        g_assets->preview.update(dt);
    g_assets->preview.draw(g_windowWidth, g_windowHeight);
    glutSwapBuffers();
    glutPostRedisplay();
}

void onReshape(int w, int h)
{
    g_windowWidth = w;
    g_windowHeight = h > 0 ? h : 1;
}

void onKeyboard(unsigned char key, int, int)
{
    if (key == kKeyEscape)
        glutLeaveMainLoop();
    else if ((key == 'n' || key == 'N') && g_assets->ready)
        showNextLevel();
}

}  // namespace

int main(int argc, char** argv)
{
    std::fprintf(stderr, "Running on linux platform.\n");
    g_assets = std::make_unique<cGameAssets>();
    gameSrand(static_cast<uint32_t>(std::time(nullptr)));

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(kInitialWidth, kInitialHeight);
    glutInitWindowPosition(300, 300);
    glutCreateWindow("Kobbs  v.0.0.3.0001");
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKeyboard);
    glutTimerFunc(kInitDelay, onInitTimer, kInitDelay);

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
    // Free the level's GL objects while the context still exists.
    g_assets.reset();
    return 0;
}
