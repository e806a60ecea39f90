// renderModels.cpp -- renders the soldier's levels of detail, his walk and the trees to PNG files
// for review: renderModels GAME_DIR OUT_DIR (run under a virtual X server, e.g. xvfb-run -a)
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/cMesh.h"
#include "assets/cTexture.h"
#include "base/cImage.h"
#include "platform/glExtensions.h"
#include "pngShot.h"

namespace {

// renderLods splits this into 4 by 2 cells of 256 by 256, renderWalk into 8 by 2 cells of 128 by
// 256, renderHero into two halves of 512.
constexpr int kWinW = 1024;
constexpr int kWinH = 512;
// Sizes the first index of Models::body and pairs each level with its file and its body colour.
constexpr int kLods = 4;
constexpr int kStandFrame = 20;
// renderWalk starts at kStandFrame and steps forward from it.
constexpr int kStrideFrame = 27; // feet farthest apart

const char* const kSoldierFiles[kLods] = {"kobb.ASE", "kobb_L2.ASE", "kobb_L4.ASE", "kobb_L8.ASE"};
// The order must match the enum below, which drawSoldier uses to pick parts out of body[lod].
const char* const kPartNames[8] = {"KobbHead",  "KobbLeftHand", "KobbRightHand", "KobbPistol",
                                   "KobbLFoot", "KobbRFoot",    "KobbBazookaOn", "KobbBazookaOff"};
enum { kHead, kLeftHand, kRightHand, kPistol, kLeftFoot, kRightFoot, kBazookaOn, kBazookaOff };

// Colours as the game uses them: a random-ish soldier colour, white limbs, trunk and forest green.
const float kBodyColors[4][4] = {{0.95f, 0.25f, 0.0f, 1.0f},
                                 {0.0f, 0.92f, 0.3f, 1.0f},
                                 {94 / 255.0f, 194 / 255.0f, 242 / 255.0f, 1.0f},
                                 {0.85f, 0.0f, 0.35f, 1.0f}};
// Ambient for the weapons, hands and feet; grey is the diffuse every draw falls back to.
const float kLimbColor[4] = {1, 1, 1, 1};
const float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const float kTrunkColor[4] = {165 / 255.0f, 121 / 255.0f, 78 / 255.0f, 1.0f};
const float kForestColor[4] = {58 / 255.0f, 167 / 255.0f, 31 / 255.0f, 1.0f};
const float kGroundColor[4] = {138 / 255.0f, 198 / 255.0f, 57 / 255.0f, 1.0f};

// Filled once in main: body[lod][part] for every level and part, the muzzle flame, and three stem
// and top pairs from the tree file.
struct Models {
    cMesh body[kLods][8];
    cMesh flame;
    cMesh stem[3];
    cMesh top[3];
};

// Zero means the picture could not be loaded; each draw checks its name and draws untextured when
// it is zero.
struct Textures {
    GLuint wink = 0;
    GLuint face = 0;
    GLuint pistol = 0;
    GLuint bazooka = 0;
    GLuint flame = 0;
};

std::string g_gameDir;
std::string g_outDir;
// Points at main's local Models only while glutMainLoop runs.
Models* g_models = nullptr;
Textures g_tex;
bool g_failed = false;

// Builds GAME_DIR/models/file and imports the named node; on failure it prints the node and path
// and returns false.
bool loadMesh(cMesh& mesh, const std::string& file, const char* node)
{
    const std::string path = g_gameDir + "/models/" + file;
    if (!mesh.loadFromAse(path.c_str(), 0, node)) {
        std::fprintf(stderr, "renderModels: cannot import %s from %s\n", node, path.c_str());
        return false;
    }
    return true;
}

// A texture as the game makes it; keyed pictures get their magenta made transparent.
GLuint loadTexture(const char* name, bool keyed)
{
    const std::string path = g_gameDir + "/textures/" + name;
    cImage image;
    if (!image.loadBmp(path.c_str())) {
        std::fprintf(stderr, "renderModels: no texture %s (%s), drawing without it\n", path.c_str(),
                     image.getError().c_str());
        return 0;
    }
    if (keyed) {
        image.setAlpha(255);
        image.setAlphaWhereColor(255, 0, 255, 0);
        image.softenEdges(3);
    }
    GLuint tex = 0;
    // The temporary cTexture only fills in the GL name in tex.
    cTexture().createFromImage(tex, image);
    return tex;
}


// The game's fixed light set-up: light 0 with ambient 0.5 and diffuse 0.9, materials of ambient
// colour and grey diffuse.
void setUpLight(const float lightPos[4])
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float diffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kGrey);
}

// Sets a viewport and camera for one picture cell, z pointing up, then the light at (-3, -6, 8) in
// world space; h must not be zero.
void view(int x, int y, int w, int h, double fovy, const double eye[3], const double at[3])
{
    glViewport(x, y, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, static_cast<double>(w) / h, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], at[0], at[1], at[2], 0, 0, 1);
    const float lightPos[4] = {-3.0f, -6.0f, 8.0f, 1.0f};
    setUpLight(lightPos);
}

// A 48-segment fan whose loop repeats the first rim point at i = 48 to close; it sits just below
// the z = 0 plane.
void drawGroundDisc(float radius)
{
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kGroundColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kGroundColor);
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0, 0, 1);
    glVertex3f(0, 0, -0.001f);
    for (int i = 0; i <= 48; ++i) {
        const float a = 6.2831853f * i / 48;
        glVertex3f(radius * std::cos(a), radius * std::sin(a), -0.001f);
    }
    glEnd();
    // Diffuse goes back to grey, but the ambient stays green until the next draw sets it.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kGrey);
}

// The body as the game draws a unit: turned by heading + 90 degrees, the head with the eyelid
// and face pictures on two texture units, textured weapons, white hands and feet.
void drawSoldier(int lod, int frame, float heading, const float bodyColor[4], bool flash)
{
    // The eight parts of the chosen level of detail.
    cMesh* part = g_models->body[lod];
    glPushMatrix();
    glRotatef(heading + 90.0f, 0, 0, 1);
    glEnable(GL_LIGHTING);
    // The game sets only the ambient colour here; a grey diffuse shows the colours as meant.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kGrey);
    glMaterialfv(GL_FRONT, GL_AMBIENT, bodyColor);
    // Needs both face pictures and both multitexture entry points; otherwise the head is drawn
    // plainly.
    const bool faced = g_tex.wink && g_tex.face && kgl::glActiveTextureARB &&
                       kgl::glClientActiveTextureARB;
    // Unit 0 carries the eyelid picture and unit 1 the face, both as decals; unit 1 is switched
    // off and unit 0 made active again before the other parts.
    if (faced) {
        kgl::glActiveTextureARB(GL_TEXTURE0_ARB);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        glBindTexture(GL_TEXTURE_2D, g_tex.wink);
        kgl::glActiveTextureARB(GL_TEXTURE1_ARB);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        glBindTexture(GL_TEXTURE_2D, g_tex.face);
        part[kHead].drawTwoUnits(frame);
        glDisable(GL_TEXTURE_2D);
        kgl::glActiveTextureARB(GL_TEXTURE0_ARB);
    } else {
        part[kHead].draw(frame);
    }
    glMaterialfv(GL_FRONT, GL_AMBIENT, kLimbColor);
    // Back on unit 0, modulate lets the lighting shade the weapon textures.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (g_tex.pistol) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, g_tex.pistol);
    }
    part[kPistol].draw(frame);
    if (g_tex.bazooka) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, g_tex.bazooka);
    }
    // Levels 1 and 3 draw the bazooka-off part, levels 0 and 2 the bazooka-on part.
    part[lod % 2 ? kBazookaOff : kBazookaOn].draw(frame);
    glDisable(GL_TEXTURE_2D);
    part[kLeftHand].draw(frame);
    part[kRightHand].draw(frame);
    part[kLeftFoot].draw(frame);
    part[kRightFoot].draw(frame);
    // The flame is drawn unlit in white, blended by the flame picture's alpha, without writing
    // depth so it never hides what is behind it; blending and depth writes are restored
    // afterwards.
    if (flash) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glColor3f(1, 1, 1);
        if (g_tex.flame) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, g_tex.flame);
        }
        g_models->flame.draw(frame);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    glPopMatrix();
}

// Clears colour, depth and stencil of the whole window once, before all the cells of a picture.
void clear()
{
    glViewport(0, 0, kWinW, kWinH);
    glClearColor(0.62f, 0.78f, 0.92f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Soldier pictures: every level of detail standing (top row) and in mid-stride (bottom row).
void renderLods()
{
    clear();
    const int w = kWinW / kLods;
    const int h = kWinH / 2;
    const double eye[3] = {1.3, -2.3, 1.5};
    const double at[3] = {0.0, 0.0, 0.45};
    for (int row = 0; row < 2; ++row) {
        for (int lod = 0; lod < kLods; ++lod) {
            // GL counts viewport y from the bottom, so row 0 gets y = h and is the top row; for
            // example row 0, level 2 is the cell at (512, 256).
            view(lod * w, (1 - row) * h, w, h, 30.0, eye, at);
            drawGroundDisc(0.8f);
            // A heading of -90 cancels the +90 in drawSoldier, so no turn is applied.
            drawSoldier(lod, row ? kStrideFrame : kStandFrame, -90.0f, kBodyColors[lod], false);
        }
    }
    // Any failed write sets g_failed; the other pictures are still made.
    g_failed |= !writeBackBufferPng(g_outDir + "/soldier_lods.png", kWinW, kWinH);
}

// One big soldier from the front-left and one from his pistol side, firing.
void renderHero()
{
    // The same level 0 body twice with different colours; only the right-hand one, seen from the
    // other side, shows the muzzle flame.
    clear();
    const double at[3] = {0.0, 0.0, 0.48};
    const double eyeA[3] = {1.2, -3.0, 1.7};
    view(0, 0, kWinW / 2, kWinH, 26.0, eyeA, at);
    drawGroundDisc(1.0f);
    drawSoldier(0, kStandFrame, -90.0f, kBodyColors[0], false);
    const double eyeB[3] = {-2.6, -2.2, 1.5};
    view(kWinW / 2, 0, kWinW / 2, kWinH, 26.0, eyeB, at);
    drawGroundDisc(1.0f);
    drawSoldier(0, kStandFrame, -90.0f, kBodyColors[2], true);
    g_failed |= !writeBackBufferPng(g_outDir + "/soldier_hero.png", kWinW, kWinH);
}

// Eight frames of the walk seen from the side, and from above as the game's camera sees it.
void renderWalk()
{
    clear();
    const int n = 8;
    const int w = kWinW / n;
    const int h = kWinH / 2;
    for (int i = 0; i < n; ++i) {
        // Integer division gives frames 20, 23, 26, 30, 33, 36, 40, 43 for i = 0 to 7.
        const int frame = kStandFrame + i * 80 / 24; // one stride cycle in eight steps
        const double side[3] = {-4.0, 0.0, 0.6};
        const double at[3] = {0.0, 0.0, 0.45};
        // The upper row looks along x from the side; the lower row looks down from above.
        view(i * w, h, w, h, 36.0, side, at);
        drawGroundDisc(0.8f);
        drawSoldier(0, frame, -90.0f, kBodyColors[1], false);
        const double high[3] = {-2.4, -2.9, 3.9};
        view(i * w, 0, w, h, 30.0, high, at);
        drawGroundDisc(0.8f);
        drawSoldier(0, frame, -90.0f, kBodyColors[1], false);
    }
    g_failed |= !writeBackBufferPng(g_outDir + "/soldier_walk.png", kWinW, kWinH);
}

void drawTree(int kind, float x, float y)
{
    // Translating by the stem's node position subtracted puts the stem's base at (x, y); the top
    // uses the same shift so it stays on its stem.
    const cVec3& p = g_models->stem[kind].m_position;
    glPushMatrix();
    glTranslatef(x - p.x, y - p.y, 0.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kTrunkColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kTrunkColor);
    g_models->stem[kind].draw(-1);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kForestColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kForestColor);
    // Diffuse is left forest green; drawSoldier and the ground draws set their own before drawing.
    g_models->top[kind].draw(-1);
    glPopMatrix();
}

void drawGroundQuad(float x0, float y0, float x1, float y1)
{
    // Unlike the disc this quad lies exactly at z = 0, and it leaves the ground colour set.
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kGroundColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kGroundColor);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(x0, y0, 0);
    glVertex3f(x1, y0, 0);
    glVertex3f(x1, y1, 0);
    glVertex3f(x0, y1, 0);
    glEnd();
}

// The three trees side by side on a patch of grass, each stem placed on its origin as the
// terrain does (the stem's node position subtracted).
void renderTrees()
{
    clear();
    const double eye[3] = {2.0, -12.5, 5.0};
    const double at[3] = {0.0, 0.0, 1.8};
    view(0, 0, kWinW, kWinH, 30.0, eye, at);
    drawGroundQuad(-8, -4, 8, 4);
    for (int i = 0; i < 3; ++i)
        drawTree(i, (i - 1) * 3.2f, 0.0f);
    g_failed |= !writeBackBufferPng(g_outDir + "/trees.png", kWinW, kWinH);
}

// A squad on the march past a little wood, seen from above as the game's camera sees it.
void renderSquad()
{
    clear();
    const double eye[3] = {0.8, -6.2, 4.6};
    const double at[3] = {0.2, 1.0, 0.6};
    view(0, 0, kWinW, kWinH, 40.0, eye, at);
    drawGroundQuad(-20, -10, 20, 20);
    const struct {
        int kind;
        float x, y;
    } wood[] = {{0, -4.5f, 4.0f}, {1, -2.0f, 5.5f}, {2, 0.5f, 4.8f}, {0, 3.0f, 5.8f},
                {1, 5.5f, 4.2f},  {2, 7.0f, 6.5f},  {1, -6.5f, 7.0f}, {2, -7.5f, 2.5f}};
    for (const auto& t : wood)
        drawTree(t.kind, t.x, t.y);
    const struct {
        float x, y, heading;
        int frame, color, lod;
    } squad[] = {{-2.6f, -0.6f, -10.0f, 27, 0, 0},
                 {-1.0f, 0.2f, -25.0f, 40, 1, 0},
                 {0.6f, -0.4f, -5.0f, 53, 3, 0},
                 {2.4f, 0.3f, -50.0f, 20, 2, 0}};
    // Each soldier is moved to its spot around drawSoldier's own turn; colour index 2 is the one
    // that fires.
    for (const auto& u : squad) {
        glPushMatrix();
        glTranslatef(u.x, u.y, 0.0f);
        drawSoldier(u.lod, u.frame, u.heading, kBodyColors[u.color], u.color == 2);
        glPopMatrix();
    }
    g_failed |= !writeBackBufferPng(g_outDir + "/squad.png", kWinW, kWinH);
}

// Five pictures in turn, each clearing the window first; then glutMainLoop returns to main.
void display()
{
    renderLods();
    renderHero();
    renderWalk();
    renderTrees();
    renderSquad();
    glutLeaveMainLoop();
}

}  // namespace

// Builds every path from GAME_DIR and never changes directory; exits 2 on bad usage and 1 when the
// output folder, any mesh or any picture write fails.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: renderModels GAME_DIR OUT_DIR   (e.g. under xvfb-run -a)\n");
        return 2;
    }
    g_gameDir = argv[1];
    g_outDir = argv[2];
    std::error_code error;
    std::filesystem::create_directories(g_outDir, error);
    if (error) {
        std::fprintf(stderr, "renderModels: cannot create %s\n", g_outDir.c_str());
        return 1;
    }
    int glutArgc = 1;
    glutInit(&glutArgc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(kWinW, kWinH);
    glutCreateWindow("renderModels");
    // With continue-execution set, closing the window does not end the process.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    kgl::loadMultitexture();

    // The meshes are loaded after the window exists, so a GL context is current.
    Models models;
    g_models = &models;
    bool ok = true;
    for (int lod = 0; lod < kLods; ++lod)
        for (int p = 0; p < 8; ++p)
            ok = loadMesh(models.body[lod][p], kSoldierFiles[lod], kPartNames[p]) && ok;
    ok = loadMesh(models.flame, "flame.ASE", "KobbFlame") && ok;
    for (int i = 0; i < 3; ++i) {
        const std::string stem = "Tree" + std::to_string(i + 1) + "Stem";
        const std::string top = "Tree" + std::to_string(i + 1) + "Top";
        ok = loadMesh(models.stem[i], "trees.ASE", stem.c_str()) && ok;
        ok = loadMesh(models.top[i], "trees.ASE", top.c_str()) && ok;
    }
    // A missing mesh stops the tool before anything is drawn; missing textures only warn.
    if (!ok)
        return 1;
    // The first eyelid frame and the smiling face stand in for the head's two texture units.
    g_tex.wink = loadTexture("wink1.bmp", true);
    g_tex.face = loadTexture("smile1.bmp", true);
    g_tex.pistol = loadTexture("pistol.bmp", false);
    g_tex.bazooka = loadTexture("bazooka.bmp", false);
    g_tex.flame = loadTexture("flame.bmp", true);

    glutDisplayFunc(display);
    glutMainLoop();
    // Cleared because models goes out of scope when main returns.
    g_models = nullptr;
    return g_failed ? 1 : 0;
}
