// main.cpp -- process entry: the options, the game folder, the window and the main loop
#include <GL/freeglut.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
#include "app/windowCallbacks.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"
#include "platform/userFolders.h"

namespace {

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
    // A cache write beyond a file-size limit fails with an error the game reports, instead of
    // ending the game.
    std::signal(SIGXFSZ, SIG_IGN);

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
    if (options.m_mute)
        g_game->setSoundOn(false);
    g_game->setHard(options.m_hard);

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

    registerWindowCallbacks();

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
