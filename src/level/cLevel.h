// cLevel.h -- one playable level: map, terrain, units, camera, light, rules and texts
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/cCamera.h"
#include "base/cGameSetup.h"
#include "terrain/cBorderLand.h"
#include "terrain/cRouteFinder.h"
#include "terrain/cTerrain.h"
#include "units/cEnemy.h"
#include "units/cProjectileManager.h"
#include "units/cSoldier.h"
#include "units/cUnitGrid.h"
#include "units/cWeaponPanel.h"

class cImage;
class cMeshCont;
class cSoundCont;
class cTexture;

// A level object is created once by the level list and set up again every time it is played.
// Its operations run on the game's one thread: input between frames, then update, render and
// drawTexts once per frame.
class cLevel {
public:
    // Folder of the level files, relative to the working directory.
    static constexpr const char* kMapFolder = "maps";

    // Level states.
    static constexpr int kTitle = 0;
    static constexpr int kRunning = 1;
    static constexpr int kPaused = 2;
    static constexpr int kLost = 3;
    static constexpr int kLeaving = 4;
    static constexpr int kWon = 5;
    static constexpr int kAdvancing = 6;
    static constexpr int kNotSetUp = 7;
    // Results of update.
    static constexpr int kResultNone = 0;
    static constexpr int kResultNextLevel = 1;
    static constexpr int kResultMenu = 2;
    static constexpr int kResultNotSetUp = 3;
    // Day phases.
    static constexpr int kDay = 0;
    static constexpr int kNight = 1;
    static constexpr int kDusk = 2;
    // Mouse button masks.
    static constexpr int kButtonLeft = 1;
    static constexpr int kButtonMiddle = 2;
    static constexpr int kButtonRight = 4;

    explicit cLevel(int number);
    ~cLevel();
    cLevel(const cLevel&) = delete;
    cLevel& operator=(const cLevel&) = delete;

    // The level's file is folder/name.
    void setFileName(const std::string& name, const std::string& folder = kMapFolder);
    // The shared asset stores, lent before every set-up.
    void setContext(cTexture* textures, cSoundCont* sounds, cMeshCont* meshes);

    // Rebuilds the level from its file: terrain, squad, enemies, camera, light, font. On failure
    // one line on standard error names the file and the reason, and the level stays not set up.
    bool setUp();
    // Releases the units and projectiles; the level is then not set up.
    void tidy();
    // After a defeat: the fallen stand up again in the order they fell, the enemies go home.
    void restart();
    // Reads the level file into map and generates the terrain from it (part of setUp). On
    // failure one line on standard error names the file and the reason.
    bool loadMap(cImage& map);
    // The line the last failed set-up logged; empty after a set-up that succeeded.
    const std::string& getSetUpError() const { return m_setUpError; }

    // Input, called by the game only while this level is the running mode. Keys arrive
    // lower-cased; button masks are 1 left, 2 middle, 4 right.
    void reshape(int w, int h);
    void keyDown(unsigned char key);
    void keyUp(unsigned char key);
    void mouseButton(int buttons, int x, int y);
    void mouseDrag(int buttons, int x, int y, int dx, int dy);
    void mouseMove(int buttons, int x, int y, int dx, int dy);

    // One tick of dt milliseconds; returns one of the kResult values.
    int update(int dt);
    // The 3-D scene under the scene's perspective projection and an identity model-view matrix.
    void render();
    // The 2-D layer under a pixel projection of a w x h window (origin top left, y down).
    void drawTexts(int w, int h);

    void setGodMode(bool on) { m_god = on; }
    bool getGodMode() const { return m_god; }
    void setShowWater(bool on) { m_terrain.setShowWater(on); }
    int getGrenades() const { return m_grenades; }
    int getRockets() const { return m_rockets; }
    // Remembered stocks; the leader (if any) takes them too.
    void setGrenades(int n);
    void setRockets(int n);

    int getNumber() const { return m_number; }
    const std::string& getPath() const { return m_path; }
    int getState() const { return m_state; }
    bool isKeyHeld(unsigned char key) const { return m_keys[key]; }
    int getClock() const { return m_clock; }
    int getDayPhase() const { return m_dayPhase; }
    bool getUseRocket() const { return m_useRocket; }
    const float* getView() const { return m_view; }
    const float* getLightPos() const { return m_lightPos; }
    const float* getLightDiffuse() const { return m_lightDiffuse; }
    const float* getShadowLight() const { return m_shadowLight; }
    float getAimX() const { return m_aimX; }
    float getAimY() const { return m_aimY; }
    cGameSetup& getSetup() { return m_setup; }
    cTerrain& getTerrain() { return m_terrain; }
    cBorderLand& getBorder() { return m_border; }
    cCamera& getCamera() { return m_camera; }
    cSoldier* getSquad() const { return m_squad; }
    cSoldier* getFallen() const { return m_fallen; }
    cEnemy* getEnemies() const { return m_enemies; }
    cProjectileManager& getProjectiles() { return m_projectiles; }
    const cUnitGrid& getGrid() const { return m_grid; }
    // The waypoints of the last move order and how many of them the leader has been given (0
    // when that order needed no route or its route is done).
    const std::vector<cWaypoint>& getRoute() const { return m_route; }
    size_t getRouteGiven() const { return m_routeGiven; }
    cRouteFinder& getRouteFinder() { return m_routeFinder; }

private:
    // Set-up steps.
    void buildFont();
    void freeFont();
    // Logs the line of a failed set-up on standard error and keeps it; returns false.
    bool setUpFailed(const std::string& line);
    void addEnemyAt(float x, float y);
    void deleteUnits();
    // Input steps.
    void keyAction(unsigned char key);
    void mouseOrder(int buttons);
    // Picks the ground point under window pixel (x, y) through the scene's own perspective,
    // recomputed from the window size. False when the ground is not under the pointer.
    bool pickAt(int x, int y, float& outX, float& outY);
    // Sends the leader to (x, y): straight when the way is clear, else along a route around
    // forest and the map's edges.
    void sendLeader(float x, float y);
    // Hands the leader the next waypoint once he has reached the last one; drops the route when
    // he stopped short of it or is no longer the leader it was given to.
    void followRoute();
    void dropRoute();
    // Applies the camera and centres the map on the current model-view matrix.
    void applyView() const;
    // Update steps.
    void dayCycle(int dt);
    void lightAt(float angle);
    // The sun's colour dt milliseconds further towards the blue of dusk and night.
    void fadeTowardsDusk(int dt);
    void fallenPass();
    // Rendering steps.
    void measureView();
    void bindGround(bool textured);
    void drawShadowedGround();
    // The shadow light's colour for this frame: its own, but dimmed where it would light level
    // ground more than the sun lights it (a low sun at dusk).
    void shadowColour(float out[4]) const;
    void drawMarkers();
    // Text steps.
    void drawStateTexts(int w, int h);
    // One line of the big texts, outlined in black, at the given opacity.
    void drawLine(const char* text, int count, int colour, int x, int y, float sx, float sy,
                  float alpha = 1.0f);
    // How opaque the level's title lines are: 1 in the title state and the first seconds of
    // play, then fading to 0.
    float titleAlpha() const;
    void drawMiniMap(int h);
    void drawPanels();

    float m_lightDiffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    float m_shadowLight[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    float m_lightPos[4] = {75.0f, 75.0f, 0.0f, 1.0f};
    cGameSetup m_setup;
    cTexture* m_textures = nullptr;
    cMeshCont* m_meshes = nullptr;
    cSoundCont* m_sounds = nullptr;
    float m_view[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // visible ground: xmin, ymin, xmax, ymax
    float m_viewCorners[4][2] = {};  // ground points under the window's corners
    int m_number;
    std::string m_path;
    std::string m_setUpError;
    cTerrain m_terrain;
    cBorderLand m_border;  // the scenery beyond the map's edges, built with the terrain
    bool m_god = true;
    cCamera m_camera;
    bool m_keys[256] = {};
    int32_t m_winW = 800;
    int32_t m_winH = 600;
    int m_mouseX = 0;
    int m_mouseY = 0;
    float m_aimX = 0.0f;  // ground point under the pointer
    float m_aimY = 0.0f;
    cSoldier* m_squad = nullptr;   // owned chain, the leader first
    cSoldier* m_fallen = nullptr;  // owned chain, in the order they fell
    int m_grenades = 0;
    int m_rockets = 0;
    cEnemy* m_enemies = nullptr;   // owned chain
    cProjectileManager m_projectiles;
    cUnitGrid m_grid;
    std::vector<cAlertSource> m_alerts;  // scratch of update: the carriers' alerts of the tick
    bool m_useRocket = true;
    cWeaponPanel m_weaponPanel;
    cRouteFinder m_routeFinder;
    std::vector<cWaypoint> m_route;  // the last move order's waypoints
    size_t m_routeGiven = 0;         // how many the leader has been given; 0 no route
    int m_routeLeader = 0;           // id of the soldier the route was given to
    GLuint m_fontBase = 0;  // first of 256 glyph lists; 0 until built
    GLuint m_fontTex[3] = {0, 0, 0};  // the glyphs in red, yellow and white
    int m_clock = 0;
    int m_dayClock = 0;
    int m_daySpeed = 0;
    float m_lightRadius = 0.0f;
    int m_dayPhase = kDay;
    int m_state = kNotSetUp;
};
