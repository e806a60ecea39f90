// renderBattle.cpp -- renders a small battle (squad, enemies, bullets, a grenade, a rocket and a
// blast) with the game's own units to PNG files for review:
// renderBattle GAME_DIR OUT_DIR (run under a virtual X server, e.g. xvfb-run -a)
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/cMeshCont.h"
#include "assets/cSoundCont.h"
#include "assets/cTexture.h"
#include "base/cCamera.h"
#include "base/cGameSetup.h"
#include "base/cImage.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"
#include "pngShot.h"
#include "terrain/cTerrain.h"
#include "units/cEnemy.h"
#include "units/cGrenade.h"
#include "units/cProjectileManager.h"
#include "units/cRocket.h"
#include "units/cSoldier.h"
#include "units/cUnitGrid.h"
#include "units/cWeaponPanel.h"

namespace
{

// The window, every viewport and both PNG writes use these sizes, so the captured pixels always
// match the full window.
constexpr int kWinW = 1024;
constexpr int kWinH = 640;
// The map picture, the unit grid and the scene's centring translate all use this size; the terrain
// is shifted by half of it (20, 15) so the map's middle lands on the origin.
constexpr int kMapW = 40;
constexpr int kMapH = 30;
// Every loop in play advances time in these steps, so 1500 ms of fighting is 75 ticks.
constexpr int kTick = 20; // ms
const float kSky[4] = {0.55f, 0.72f, 0.92f, 1.0f};
// Light 0 gets these in drawScene, with its position set after the camera so it sits in map
// coordinates.
const float kLightAmbient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const float kLightDiffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};

// Set in main as an absolute path before the working directory changes; display writes both
// pictures under it.
std::string g_outDir;
int g_exitCode = 0;
// The setup keeps pointers to these two, so they are globals and outlive every Battle.
int32_t g_winW = kWinW;
int32_t g_winH = kWinH;

// Plain ground with a wood in the north and a pond in the south-west.
void makeMap(cImage& map)
{
    // Each pixel is one map cell: black marks wood, blue the pond, anything else plain ground.
    map.create(kMapW, kMapH);
    for (int y = 0; y < kMapH; ++y) {
        for (int x = 0; x < kMapW; ++x) {
            // The modulo thins the wood: at x = 10, y = 20 the sum is 130, a multiple of 5, so
            // that cell stays open, while x = 11 gives 137 and is wood.
            const bool wood = y >= 20 && x >= 8 && x <= 30 && (x * 7 + y * 3) % 5 != 0;
            // A 6 by 5 block of cells; its rows never meet the wood's, so checking wood first
            // changes nothing.
            const bool pond = x >= 3 && x <= 8 && y >= 4 && y <= 8;
            if (wood)
                map.setPixel(x, y, 0, 0, 0, 255);
            else if (pond)
                map.setPixel(x, y, 0, 0, 255, 255);
            else
                map.setPixel(x, y, 200, 180, 60, 255);
        }
    }
}

// Holds everything one render needs; squad and enemies are heads of linked lists created in setUp
// and owned here, so the destructor frees them, and if setUp fails early they stay null and the
// deletes do nothing.
struct Battle {
    cTexture textures;
    cMeshCont meshes;
    cSoundCont sounds;
    cGameSetup setup;
    cCamera camera;
    cTerrain terrain;
    cUnitGrid grid;
    cProjectileManager projectiles;
    cWeaponPanel panel;
    cSoldier* squad = nullptr;
    cEnemy* enemies = nullptr;

    ~Battle()
    {
        delete squad;
        delete enemies;
    }

    // The grid is emptied first so each update re-registers units for this tick; hits are applied
    // only after every unit and projectile has moved.
    void tick(int dt)
    {
        grid.clearAll();
        squad->update(dt, &terrain, &projectiles, enemies, &grid);
        // Needs at least one enemy behind the list head, which setUp adds; an empty list would
        // dereference null here.
        squad->aim(enemies->m_next->getX(), enemies->m_next->getY());
        enemies->update(dt, &terrain, &projectiles, &grid);
        projectiles.updateAll(dt);
        projectiles.applyHits(terrain, grid, squad, enemies, false);
    }
};

// Order matters: the setup gets its window and camera pointers before init, the terrain gets setup
// and meshes before generate, and the map is snapshotted only after a successful generate; returns
// false, with the terrain's error on standard error, when generation fails.
bool setUp(Battle& b)
{
    b.textures.loadAll();
    b.meshes.load();
    b.panel.loadIcons();
    b.setup.m_winW = &g_winW;
    b.setup.m_winH = &g_winH;
    b.setup.m_camera = &b.camera;
    b.setup.init();
    b.terrain.setSetup(&b.setup);
    b.terrain.setMeshes(&b.meshes);
    cImage map;
    makeMap(map);
    if (!b.terrain.generate(map)) {
        std::fprintf(stderr, "renderBattle: %s\n", b.terrain.getError().c_str());
        return false;
    }
    b.setup.snapshotMap();
    b.grid.resize(kMapW, kMapH);
    b.projectiles.setSounds(&b.sounds);

    // Three members join the leader, and the squad is told to walk from its home towards the
    // enemies' side.
    b.squad = new cSoldier(true);
    b.squad->setResources(&b.textures, &b.sounds, &b.meshes);
    b.squad->setSetup(&b.setup);
    b.squad->placeAt(14.5f, 12.0f);
    b.squad->setHome(14.5f, 12.0f);
    for (int i = 0; i < 3; ++i)
        b.squad->addMember();
    b.squad->moveTo(17.0f, 13.0f);

    // The list head is placed on its own; the three spots are added as its followers.
    b.enemies = new cEnemy(nullptr);
    b.enemies->setResources(&b.textures, &b.sounds, &b.meshes);
    b.enemies->setSetup(&b.setup);
    b.enemies->placeAt(33.0f, 6.0f);
    const float spots[3][2] = {{26.5f, 14.0f}, {28.0f, 10.5f}, {25.0f, 17.5f}};
    for (const auto& s : spots)
        b.enemies->addEnemy(s[0], s[1]);
    return true;
}

// Runs the fight until bullets fly both ways, then fires a rocket that has just burst when the
// picture is taken, a grenade still high in the air and a rocket still on its way.
void play(Battle& b)
{
    // 75 ticks of fighting, then the squad's order to fire, then 10 more ticks.
    for (int t = 0; t < 1500; t += kTick)
        b.tick(kTick);
    b.squad->fireOn(0.0f, 0.0f);
    for (int t = 0; t < 200; t += kTick)
        b.tick(kTick);
    const float x = b.squad->getX();
    const float y = b.squad->getY();
    // All three projectiles start at the squad leader; the short rocket covers about 6 units, and
    // 380 ms of ticks follow before the picture.
    b.projectiles.addRocket(x, y, x + 6.0f, y - 1.0f, 15.0f); // bursts after about 0.3 s
    b.projectiles.addGrenade(x, y, x + 11.0f, y + 1.5f, 15.0f);
    b.projectiles.addRocket(x, y, x + 30.0f, y + 4.0f, 15.0f);
    for (int t = 0; t < 380; t += kTick)
        b.tick(kTick);
}

// Redraws the whole frame from scratch each time, so both camera views show the same battle state.
void drawScene(Battle& b)
{
    glViewport(0, 0, kWinW, kWinH);
    glClearColor(kSky[0], kSky[1], kSky[2], kSky[3]);
    // The stencil is cleared to 15 on every frame, as the window was created with a stencil
    // buffer.
    glClearStencil(15);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(kWinW) / kWinH, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (b.setup.m_miniMap)
        b.setup.restoreMap();
    glDisable(GL_LIGHTING);
    b.camera.apply();
    glTranslatef(-kMapW / 2.0f, -kMapH / 2.0f, 0.0f);
    // The matrices are read back after the camera and the map translate, so the setup holds the
    // exact transform used for the 3-D pass.
    glGetDoublev(GL_MODELVIEW_MATRIX, b.setup.m_modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, b.setup.m_projection);
    glGetIntegerv(GL_VIEWPORT, b.setup.m_viewport);

    const float light[4] = {10.0f, -5.0f, 30.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
    // Set after the camera, so GL stores this position in map coordinates rather than relative to
    // the eye.
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, b.textures.m_grass);
    // Modulate lets the lighting shade the grass texture instead of replacing it.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    b.terrain.drawGround(nullptr, false);
    glDisable(GL_TEXTURE_2D);
    b.terrain.drawTrees(nullptr, light, 1, false);
    // Lighting is turned back on because the tree pass may leave it off.
    glEnable(GL_LIGHTING);
    b.projectiles.drawAll();
    b.enemies->draw(nullptr);
    b.squad->draw();
    // Water comes after the units.
    b.terrain.drawWater(nullptr);

    // The 2-D layer: life meters, the weapon box and the soldier panels.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top at 0 and bottom at kWinH, so the overlay uses window pixels with y growing downwards.
    glOrtho(0, kWinW, kWinH, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // With depth testing off the overlay always lands on top of the scene; it is re-enabled at the
    // end for the next frame.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    for (cEnemy* e = b.enemies; e; e = e->getNext())
        e->drawLifeMeter();
    b.panel.drawWeapons(cWeaponPanel::kBoxTop, 0, b.squad->getGrenades(), b.squad->getRockets(),
                        false);
    int y = cWeaponPanel::kPanelsTop;
    // One panel per squad member in list order, each kPanelSpacing pixels below the last.
    for (cSoldier* s = b.squad; s; s = s->getNext(), y += cWeaponPanel::kPanelSpacing) {
        s->drawLifeMeter();
        b.panel.drawMemberPanel(y, s->getName(), s->getHealth(), false);
    }
    glEnable(GL_DEPTH_TEST);
}

// Runs as the GLUT display callback, so the window's GL context is current while the Battle loads
// and draws; Battle dies when this returns.
void display()
{
    Battle b;
    if (setUp(b)) {
        play(b);
        // The general view, as the game starts a level: 25 units away, tilted 35 degrees.
        b.camera.m_z = -18.0f;
        b.camera.m_pitch = -55.0f;
        b.camera.rotate(-10.0f);
        b.camera.setPosition(0.0f, 3.0f);
        drawScene(b);
        if (!writeBackBufferPng(g_outDir + "/battle.png", kWinW, kWinH))
            g_exitCode = 1;
        // Close up on the squad.
        b.camera.m_z = -9.0f;
        b.camera.m_pitch = -60.0f;
        // Negates the squad's position and adds back the half-map shift from drawScene, so the
        // camera centres on the leader, half a unit to one side.
        b.camera.setPosition(-b.squad->getX() + kMapW / 2.0f + 0.5f,
                             -b.squad->getY() + kMapH / 2.0f);
        drawScene(b);
        if (!writeBackBufferPng(g_outDir + "/battle_close.png", kWinW, kWinH))
            g_exitCode = 1;
    } else {
        g_exitCode = 1;
    }
    // Makes glutMainLoop return to main, which then reports g_exitCode.
    glutLeaveMainLoop();
}

}  // namespace

// Exits with 2 on bad usage and 1 when the output folder cannot be made, the game folder cannot be
// entered, or any render fails.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: renderBattle GAME_DIR OUT_DIR   (e.g. under xvfb-run -a)\n");
        return 2;
    }
    // Made absolute before chdir, so a relative OUT_DIR still means the folder it named at start.
    g_outDir = std::filesystem::absolute(argv[2]).string();
    std::error_code error;
    std::filesystem::create_directories(g_outDir, error);
    if (error) {
        std::fprintf(stderr, "renderBattle: cannot create %s\n", g_outDir.c_str());
        return 1;
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "renderBattle: cannot enter %s\n", argv[1]);
        return 1;
    }
    // A fixed seed makes every run play the same battle.
    gameSrand(7);
    // Only the program name reaches GLUT, so the two path arguments are never parsed as GLUT
    // options.
    int glutArgc = 1;
    glutInit(&glutArgc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(kWinW, kWinH);
    glutCreateWindow("renderBattle");
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    kgl::loadMultitexture();
    glutDisplayFunc(display);
    glutMainLoop();
    return g_exitCode;
}
