// renderLevels.cpp -- renders every level of the campaign, as the player first sees it, to PNG
// files for review: renderLevels GAME_DIR OUT_DIR (run under a virtual X server, e.g. xvfb-run -a)
#include <GL/freeglut.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/cGame.h"
#include "app/cRenderSetup.h"
#include "assets/cMeshCont.h"
#include "assets/cSoundCont.h"
#include "assets/cTexture.h"
#include "level/cLevelList.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"
#include "pngShot.h"

namespace {

constexpr int kWinW = 1024;
constexpr int kWinH = 640;
constexpr int kTick = 16;          // ms per update, as at 60 frames per second
constexpr int kSettleTicks = 90;   // the followers take their places behind the leader

std::string g_outDir;
int g_exitCode = 0;

// One frame as the game draws a level.
void drawFrame(cLevel& level)
{
    glClearStencil(15);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    cGame::drawLevel(level, kWinW, kWinH);
}

void display()
{
    cRenderSetup setup;
    setup.apply();
    glViewport(0, 0, kWinW, kWinH);
    cTexture textures;
    cMeshCont meshes;
    cSoundCont sounds;
    cLevelList levels;
    textures.loadAll();
    meshes.load();
    if (!levels.scanFolder()) {
        std::fprintf(stderr, "renderLevels: no maps folder\n");
        g_exitCode = 1;
        glutLeaveMainLoop();
        return;
    }
    for (int i = 0; i < levels.getCount(); ++i) {
        cLevel* level = levels.getLevel(i);
        level->setContext(&textures, &sounds, &meshes);
        level->reshape(kWinW, kWinH);
        if (!level->setUp()) {
            g_exitCode = 1;
            continue;
        }
        // Past the title, then a moment of play so the squad stands in its chain.
        level->update(60);
        drawFrame(*level);
        level->setGodMode(true);
        for (int t = 0; t < kSettleTicks; ++t)
            level->update(kTick);
        drawFrame(*level);
        const std::string name = std::filesystem::path(level->getPath()).stem().string();
        if (!writeBackBufferPng(g_outDir + "/" + name + ".png", kWinW, kWinH))
            g_exitCode = 1;
    }
    levels.freeAll();
    glutLeaveMainLoop();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: renderLevels GAME_DIR OUT_DIR   (e.g. under xvfb-run -a)\n");
        return 2;
    }
    g_outDir = std::filesystem::absolute(argv[2]).string();
    std::filesystem::create_directories(g_outDir);
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "renderLevels: cannot enter %s\n", argv[1]);
        return 1;
    }
    gameSrand(1);
    int glutArgc = 1;
    glutInit(&glutArgc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(kWinW, kWinH);
    glutCreateWindow("renderLevels");
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    kgl::loadMultitexture();
    glutDisplayFunc(display);
    glutMainLoop();
    return g_exitCode;
}
