// cGame.h -- the one game object: owns every subsystem, routes events by mode, chains the levels
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cRenderSetup.h"
#include "assets/cMeshCont.h"
#include "assets/cSoundCont.h"
#include "assets/cTexture.h"
#include "frontend/cConsole.h"
#include "frontend/cCursor.h"
#include "frontend/cFpsMeter.h"
#include "frontend/cMenu.h"
#include "frontend/iConsole.h"
#include "frontend/iMenu.h"
#include "level/cLevelList.h"

class cLevel;

class cGame : public iConsole, public iMenu {
public:
    // Modes.
    static constexpr uint8_t kModeNotReady = 0;
    static constexpr uint8_t kModeMenu = 1;
    static constexpr uint8_t kModeLevel = 2;
    // Menu actions.
    static constexpr int kMenuStart = 0;
    static constexpr int kMenuQuit = 1;
    static constexpr int kMenuLeave = 2;

    // Constructs the members only: no loading and no OpenGL (the window does not exist yet).
    cGame();
    virtual ~cGame();
    cGame(const cGame&) = delete;
    cGame& operator=(const cGame&) = delete;

    // Once, inside the main loop: GL state, menu, console, textures, meshes, sounds, levels.
    // False when the console or the level list cannot be made.
    bool init();
    void reshape(int w, int h);
    void keyboard(unsigned char key);
    void keyboardUp(unsigned char key);
    // F1/F2 console opacity down/up, F3 the FPS meter's backdrop.
    void special(int key);
    // buttons is the mask of held buttons: 1 left, 2 middle, 4 right.
    void mouse(uint8_t buttons, int x, int y);
    void motion(int x, int y, int dx, int dy);
    void passiveMotion(int x, int y, int dx, int dy);
    // Once per frame before drawing: the menu or the level, and the level chain.
    void update(int ms);
    // Draws the frame; the caller swaps the buffers.
    void display();
    // A line entered in the console.
    void onCommand() override;
    // An action of the menu: start the next level, quit, let the menu leave.
    void onMenuItem(int code) override;
    // Frees the levels and the console.
    void shutdown();
    void setOrtho2D();
    void setPerspective3D();
    // A level's frame as the game draws it in a w x h window: the 3-D scene under the scene's
    // perspective, then the 2-D layer under the pixel projection, which stays current.
    static void drawLevel(cLevel& level, int w, int h);

    // What the quit action runs after shutdown; ends the process with status 0 unless replaced.
    void setQuitAction(std::function<void()> quit) { m_quit = std::move(quit); }
    // Before init: the campaign starts at level number (1 .. level count) instead of level 1.
    void setStartLevel(int number) { m_startLevel = number; }
    // Before init: the folder of the mesh caches (an installed game keeps them in its cache).
    void setMeshCacheFolder(const std::string& folder) { m_meshes.setCacheFolder(folder); }
    // Before init: a folder of the player's own maps, played after those of "maps".
    void setUserMapFolder(const std::string& folder) { m_userMapFolder = folder; }
    // Before init: sound on (when a device opens) or off.
    void setSoundOn(bool on) { m_sounds.setEnabled(on); }
    // Every level starts with god mode off instead of on.
    void setHard(bool hard) { m_hard = hard; }
    // What the window says while the current level cannot be played or no level can; empty
    // while all is well.
    const std::string& getNotice() const { return m_notice; }

    uint8_t getMode() const { return m_mode; }
    cLevel* getLevel() const { return m_level; }
    cLevelList& getLevels() { return m_levels; }
    cConsole* getConsole() const { return m_console.get(); }
    cMenu& getMenu() { return m_menu; }
    cFpsMeter& getFpsMeter() { return m_fpsMeter; }
    const cRenderSetup& getRenderSetup() const { return m_renderSetup; }

private:
    // setContext and setUp of a level, then level mode.
    void startLevel(cLevel* level);
    // The menu arrives (it leaves again at once and starts the next level).
    void showMenu();
    // A level could not be set up: the window says why, or that no level can be played once
    // every level of the campaign has failed in a row.
    void levelFailed(const cLevel& level);
    // The notice that no level can be played, with the map folders and how to fix it.
    std::string noLevelNotice() const;
    // Shows a notice: printed into the console, which opens, and drawn while it is closed.
    void showNotice(const std::string& text);
    void clearNotice();
    // Prints the text into the console on lines of its own, broken at blanks to fit.
    void consolePrint(const std::string& text);
    void drawNotice(int width, int height) const;
    // What the menu says when the last level is won: the play time and the stocks left.
    std::vector<std::string> campaignSummary(const cLevel& last) const;

    cTexture m_texture;
    cMeshCont m_meshes;
    cSoundCont m_sounds;
    uint8_t m_mouseButtons = 0;
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    uint8_t m_mode = kModeNotReady;
    std::unique_ptr<cConsole> m_console;
    cFpsMeter m_fpsMeter;
    cCursor m_cursor;
    cRenderSetup m_renderSetup;
    cMenu m_menu;
    cLevelList m_levels;
    cLevel* m_level = nullptr;  // the level being played or last played; the list owns it
    bool m_perspectiveSaved = false;  // one saved perspective lies beneath the projection's top
    int m_startLevel = 1;
    std::string m_userMapFolder;
    int m_failedInARow = 0;  // levels that failed to set up since the last one that did not
    std::string m_notice;
    bool m_consoleOpenedForNotice = false;
    int64_t m_campaignMs = 0;  // time played since the campaign started, ms
    bool m_hard = false;
    std::function<void()> m_quit;
};
