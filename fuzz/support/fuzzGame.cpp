// fuzzGame.cpp -- one real game object in a private folder for the harnesses and the soak
#include "support/fuzzGame.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/cGame.h"
#include "support/fuzzSupport.h"

namespace fs = std::filesystem;

namespace kfuzz {
namespace {

std::unique_ptr<cGame> g_game;
std::string g_folder;
std::string g_previousDir;

void stopAtExit()
{
    stopGame();
}

}  // namespace

cGame* startGame(const std::string& gameDir, const std::initializer_list<const char*>& maps, int w,
                 int h)
{
    if (g_game)
        return g_game.get();
    if (!openHiddenWindow(w, h))
        return nullptr;
    g_folder = makeGameFolder(gameDir);
    if (g_folder.empty())
        return nullptr;
    std::error_code ec;
    if (maps.size() == 0) {
        for (const fs::directory_entry& e : fs::directory_iterator(gameDir + "/maps", ec))
            fs::copy(e.path(), g_folder + "/maps/" + e.path().filename().string(), ec);
    } else {
        for (const char* map : maps)
            fs::copy(gameDir + "/maps/" + map, g_folder + "/maps/" + map, ec);
    }
    g_previousDir = fs::current_path(ec).string();
    fs::current_path(g_folder, ec);
    if (ec)
        return nullptr;

    g_game = std::make_unique<cGame>();
    // Quitting from the menu must not end the process under a harness.
    g_game->setQuitAction([] {});
    if (!g_game->init()) {
        std::fprintf(stderr, "kfuzz: the game did not initialise in %s\n", g_folder.c_str());
        g_game.reset();
        return nullptr;
    }
    g_game->reshape(w, h);
    static bool registered = false;
    if (!registered) {
        std::atexit(stopAtExit);
        registered = true;
    }
    return g_game.get();
}

void stopGame()
{
    // The game's textures and display lists go while the context still exists.
    g_game.reset();
    closeHiddenWindow();
    std::error_code ec;
    if (!g_previousDir.empty())
        fs::current_path(g_previousDir, ec);
    removeGameFolder(g_folder);
    g_folder.clear();
}

}  // namespace kfuzz
