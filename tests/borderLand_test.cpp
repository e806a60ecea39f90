// borderLand_test.cpp -- the land beyond the map's edges, drawn by a real level and read back: no
// black void below the horizon from any camera, the map's own pixels untouched, the edge's look
// continued (ground, snow, water, forest), a fade at the far plane, and no orders given there
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/cGame.h"
#include "app/cRenderSetup.h"
#include "assets/cTexture.h"
#include "base/cImage.h"
#include "base/mathUtil.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "support/canvas.h"
#include "support/gameFolder.h"
#include "support/glContext.h"
#include "support/unitFixtures.h"
#include "terrain/cBorderLand.h"
#include "terrainTestMaps.h"

namespace {

using Rows = std::vector<std::string>;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

bool dark(const testgl::Rgba& p)
{
    return p.r < 10 && p.g < 10 && p.b < 10;
}

int brightness(const testgl::Rgba& p)
{
    return p.r + p.g + p.b;
}

// A w x h map of open ground with the squad at (sx, sy) and one enemy far from it.
Rows openMap(int w, int h, int sx, int sy)
{
    Rows rows = testmaps::uniform(w, h, '.');
    rows[static_cast<size_t>(sy)][static_cast<size_t>(sx)] = 'G';
    rows[static_cast<size_t>(h - 1 - sy)][static_cast<size_t>(w - 1 - sx)] = 'R';
    return rows;
}

// Where the view ray of a window pixel runs, from the scene's matrices of the last frame.
class Rays {
public:
    explicit Rays(cLevel& level)
    {
        const cGameSetup& s = level.getSetup();
        const double* p = s.m_projection;
        m_near = p[14] / (p[10] - 1.0);
        m_far = p[14] / (p[10] + 1.0);
        // Points of one depth have one w, so the near and the far plane's points follow the
        // window coordinates linearly: three points of each plane give all of them.
        const double corner[3][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}};
        double at[2][3][3];
        for (int d = 0; d < 2; ++d)
            for (int i = 0; i < 3; ++i)
                gluUnProject(corner[i][0], corner[i][1], d, s.m_modelView, s.m_projection,
                             s.m_viewport, &at[d][i][0], &at[d][i][1], &at[d][i][2]);
        for (int d = 0; d < 2; ++d)
            for (int k = 0; k < 3; ++k) {
                m_origin[d][k] = at[d][0][k];
                m_dx[d][k] = at[d][1][k] - at[d][0][k];
                m_dy[d][k] = at[d][2][k] - at[d][0][k];
            }
    }

    // The points of pixel (x, y) (origin bottom left, at its centre) on the near and far planes,
    // in map coordinates.
    void ray(int x, int y, double n[3], double f[3]) const
    {
        for (int k = 0; k < 3; ++k) {
            n[k] = m_origin[0][k] + (x + 0.5) * m_dx[0][k] + (y + 0.5) * m_dy[0][k];
            f[k] = m_origin[1][k] + (x + 0.5) * m_dx[1][k] + (y + 0.5) * m_dy[1][k];
        }
    }

    // Whether the pixel must show ground nearer than the fade: its ray enters the ground's slab
    // (heights -1 ... 0.5) after the near plane and leaves it before the fade begins, from
    // above or (a camera turned over) from below. Out gives where it leaves the slab.
    bool seesGround(int x, int y, double out[3] = nullptr) const
    {
        double n[3], f[3];
        ray(x, y, n, f);
        const double lo = cTerrain::kLowestGround;
        const double hi = cTerrain::kHighestGround;
        double leave;
        if (n[2] > hi && f[2] < lo)
            leave = lo;
        else if (n[2] < lo && f[2] > hi)
            leave = hi;
        else
            return false;
        const double s = (n[2] - leave) / (n[2] - f[2]);
        if (out) {
            for (int k = 0; k < 3; ++k)
                out[k] = n[k] + s * (f[k] - n[k]);
        }
        return m_near + s * (m_far - m_near) < cBorderLand::kFadeFrom * m_far;
    }

    // Where the ray of the pixel meets the height z (false when it runs level).
    bool at(int x, int y, double z, double& px, double& py) const
    {
        double n[3], f[3];
        ray(x, y, n, f);
        if (n[2] == f[2])
            return false;
        const double s = (n[2] - z) / (n[2] - f[2]);
        px = n[0] + s * (f[0] - n[0]);
        py = n[1] + s * (f[1] - n[1]);
        return true;
    }

private:
    double m_near;
    double m_far;
    double m_origin[2][3];  // near and far plane: the point of window pixel corner (0, 0)
    double m_dx[2][3];      // and the steps per window pixel
    double m_dy[2][3];
};

class BorderLandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
        cRenderSetup().apply();
        CaptureStderr();
        textures.loadAll();
        GetCapturedStderr();
    }

    void TearDown() override
    {
        level.reset();
        canvas.reset();
        testgl::resetState();
    }

    void window(int w, int h)
    {
        canvas.reset();
        canvas = std::make_unique<testgl::Canvas>(w, h);
        ASSERT_TRUE(canvas->ok());
        winW = w;
        winH = h;
        if (level)
            level->reshape(w, h);
    }

    // Sets the map up as a level in the running state, the sun fixed (no day cycle).
    cLevel& play(const Rows& rows, cMeshCont* meshes = nullptr)
    {
        cImage picture;
        testmaps::fill(picture, rows);
        EXPECT_TRUE(picture.saveBmp(folder.file("maps/map.bmp").c_str()));
        level = std::make_unique<cLevel>(1);
        level->setFileName("map.bmp");
        level->setContext(&textures, nullptr, meshes);
        level->reshape(winW, winH);
        gameSrand(5);
        CaptureStdout();
        EXPECT_TRUE(level->setUp());
        level->keyUp('d');
        GetCapturedStdout();
        level->update(60);
        cGame::drawLevel(*level, winW, winH);  // its text layer ends the title
        level->update(16);
        EXPECT_EQ(level->getState(), cLevel::kRunning);
        return *level;
    }

    // The 3-D scene as the game draws it, without the 2-D layer.
    void scene()
    {
        glClearStencil(15);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        loadScenePerspective(winW, winH);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        level->render();
        glFinish();
    }

    // The whole window, rows from the bottom.
    std::vector<testgl::Rgba> pixels() const
    {
        std::vector<testgl::Rgba> out(static_cast<size_t>(winW) * winH);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, winW, winH, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    std::vector<GLubyte> stencil() const
    {
        std::vector<GLubyte> out(static_cast<size_t>(winW) * winH);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, winW, winH, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    // Of the pixels (every step-th) that must show ground nearer than the fade, the share that
    // is black, and how many there were.
    double voidShare(int step, int* counted = nullptr)
    {
        const Rays rays(*level);
        const std::vector<testgl::Rgba> image = pixels();
        int ground = 0, black = 0;
        for (int y = 0; y < winH; y += step) {
            for (int x = 0; x < winW; x += step) {
                if (!rays.seesGround(x, y))
                    continue;
                ++ground;
                black += dark(image[static_cast<size_t>(y) * winW + x]) ? 1 : 0;
            }
        }
        if (counted)
            *counted = ground;
        return ground > 0 ? static_cast<double>(black) / ground : 0.0;
    }

    // The eye's place in map coordinates.
    void eye(double out[3])
    {
        const cGameSetup& s = level->getSetup();
        const double* m = s.m_modelView;
        // The inverse of a rotation and translation: -R^T t.
        for (int k = 0; k < 3; ++k)
            out[k] = -(m[4 * k] * m[12] + m[4 * k + 1] * m[13] + m[4 * k + 2] * m[14]);
    }

    testgame::GameFolder folder;
    testutil::ScopedChdir cd{folder.path()};
    cTexture textures;
    std::unique_ptr<testgl::Canvas> canvas;
    std::unique_ptr<cLevel> level;
    int winW = 800;
    int winH = 600;
};

// At the start of a level whose squad stands near a corner, the camera looks past two edges:
// the land beyond fills what was a black void, on both drawing paths, in a wide window and on
// a map that is not square too.
TEST_F(BorderLandTest, TheStartNearACornerShowsNoVoidBelowTheHorizon)
{
    struct Case {
        const char* name;
        int winW, winH, mapW, mapH, squadX, squadY;
    } cases[] = {
        {"the first level's shape", 800, 600, 32, 32, 3, 3},
        {"a wide window, a wide map, the upper-right corner", 1000, 450, 48, 20, 45, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window(c.winW, c.winH);
        play(openMap(c.mapW, c.mapH, c.squadX, c.squadY));
        for (bool fov : {true, false}) {
            level->getSetup().m_fov = fov;
            scene();
            int counted = 0;
            EXPECT_EQ(voidShare(2, &counted), 0.0) << (fov ? "culled" : "plain");
            EXPECT_GT(counted, c.winW * c.winH / 4 / 2) << "most of the picture is ground";
        }
        // Without the land beyond, a good part of that ground was void.
        level->getBorder().release();
        scene();
        EXPECT_GT(voidShare(2), 0.2);
    }
}

// Any heading, any pitch the keys allow (from straight down to turned over), any distance,
// and far away panned: whatever ground lies nearer than the fade is drawn.
TEST_F(BorderLandTest, NoCameraSeesAVoidBelowTheHorizon)
{
    window(480, 320);
    play(openMap(32, 24, 2, 21));
    cCamera& camera = level->getCamera();
    const float startX = camera.m_x;
    const float startY = camera.m_y;
    struct Pan {
        float dx, dy;
    } pans[] = {{0.0f, 0.0f}, {-1500.0f, 900.0f}};
    for (const Pan& pan : pans) {
        for (float heading : {0.0f, 70.0f, 160.0f, 250.0f}) {
            for (float pitch : {0.0f, -35.0f, -70.0f, -88.0f, -100.0f, 40.0f, 150.0f}) {
                for (float z : {-1.0f, -8.0f, -40.0f, -200.0f, -500.0f}) {
                    camera.setPosition(startX + pan.dx, startY + pan.dy);
                    camera.m_heading = 0.0f;
                    camera.rotate(heading);
                    camera.m_pitch = pitch;
                    camera.m_z = z;
                    for (bool fov : {true, false}) {
                        level->getSetup().m_fov = fov;
                        scene();
                        EXPECT_EQ(voidShare(2), 0.0)
                            << "pan " << pan.dx << ", heading " << heading << ", pitch " << pitch
                            << ", distance " << z << (fov ? ", culled" : ", plain");
                    }
                }
            }
        }
    }
}

// Looked at from above the map, every pixel of the map's own ground, trees and water is the
// same with the land beyond and without it, and so is the stencil buffer of the tree shadows.
TEST_F(BorderLandTest, TheMapsOwnPixelsStayAsTheyWere)
{
    // Forest along the left edge, water along the bottom, so that the ring has trees and water.
    Rows rows = openMap(40, 30, 8, 8);
    for (int y = 0; y < 30; ++y)
        rows[static_cast<size_t>(y)][0] = rows[static_cast<size_t>(y)][1] = 'F';
    for (int x = 2; x < 40; ++x)
        rows[0][static_cast<size_t>(x)] = rows[1][static_cast<size_t>(x)] = 'W';
    window(700, 500);
    play(rows, &testunits::realMeshes(KOBBS_GAME_DIR));
    ASSERT_GT(level->getBorder().getTreeCount(), 0);
    level->mouseMove(0, -5000, -5000, 0, 0);  // the spinning target marker out of sight
    for (int i = 0; i < 9; ++i) {
        CaptureStdout();
        level->keyUp('-');  // every tree casts a shadow
        GetCapturedStdout();
    }
    cCamera& camera = level->getCamera();
    struct View {
        float x, y, heading, pitch, z;
        bool bothPaths;
    };
    // Round the squad, and close up straight down along the forest edge, where the ring's trees
    // stand nearest to the map.
    std::vector<View> views = {{8.0f, 8.0f, 0.0f, 0.0f, -30.0f, true},
                               {8.0f, 8.0f, 200.0f, -35.0f, -9.0f, true},
                               {8.0f, 8.0f, 225.0f, -60.0f, -5.0f, true}};
    for (float y : {0.6f, 4.0f, 8.0f, 12.0f, 16.0f, 20.0f, 24.0f, 29.4f})
        views.push_back({0.6f, y, 0.0f, 0.0f, -4.0f, false});
    for (const View& v : views) {
        camera.setPosition(20.0f - v.x, 15.0f - v.y);
        camera.m_heading = 0.0f;
        camera.rotate(v.heading);
        camera.m_pitch = v.pitch;
        camera.m_z = v.z;
        for (bool fov : {true, false}) {
            if (!fov && !v.bothPaths)
                continue;
            SCOPED_TRACE(std::string(fov ? "culled" : "plain") + " at " + std::to_string(v.x) +
                         ", " + std::to_string(v.y) + ", heading " + std::to_string(v.heading));
            level->getSetup().m_fov = fov;
            CaptureStdout();
            level->getBorder().build(level->getTerrain(), &testunits::realMeshes(KOBBS_GAME_DIR));
            GetCapturedStdout();
            scene();
            double e[3];
            eye(e);
            ASSERT_TRUE(e[0] > 0.0 && e[0] < 40.0 && e[1] > 0.0 && e[1] < 30.0 && e[2] > 0.5)
                << "the eye stands above the map";
            const std::vector<testgl::Rgba> with = pixels();
            const std::vector<GLubyte> withStencil = stencil();
            level->getBorder().release();
            scene();
            const std::vector<testgl::Rgba> without = pixels();
            EXPECT_TRUE(stencil() == withStencil) << "the stencil buffer";

            // Pixels whose ray crosses the ground's slab inside the map only.
            const Rays rays(*level);
            int compared = 0, differing = 0, border = 0;
            for (int y = 0; y < winH; ++y) {
                for (int x = 0; x < winW; ++x) {
                    double ax, ay, bx, by;
                    if (!rays.at(x, y, cTerrain::kHighestGround + 3.0, ax, ay) ||
                        !rays.at(x, y, cTerrain::kLowestGround, bx, by))
                        continue;
                    const size_t i = static_cast<size_t>(y) * winW + x;
                    const bool inside = std::min({ax, bx, ay, by}) > 0.05 &&
                                        std::max(ax, bx) < 39.95 && std::max(ay, by) < 29.95;
                    if (!inside) {
                        border += dark(without[i]) && !dark(with[i]) ? 1 : 0;
                        continue;
                    }
                    ++compared;
                    const testgl::Rgba& a = with[i];
                    const testgl::Rgba& b = without[i];
                    differing += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
                }
            }
            EXPECT_GT(compared, 1000);
            EXPECT_EQ(differing, 0);
            EXPECT_GT(border, 100) << "the land beyond is in the picture";
        }
    }
}

// Just outside an edge the land looks as just inside it: the same ground colour (snow on a
// snow map), water beyond water, trees beyond forest; the far land is sea when the edges are
// water, land of the map's colour otherwise.
TEST_F(BorderLandTest, TheLandBeyondContinuesTheEdgeCells)
{
    enum Kind { kGround, kSnow, kWater, kForest };
    struct Case {
        const char* name;
        Kind kind;
        bool sea;
    } cases[] = {
        {"open ground", kGround, false},
        {"snow", kSnow, false},
        {"water all round", kWater, true},
        {"forest along the edge", kForest, false},
    };
    // Is the colour that of the ground, the snow or the water?
    const auto looksLike = [](Kind kind, const double c[3]) {
        switch (kind) {
        case kSnow:
            return c[2] > 150.0 && c[2] > c[1] - 10.0 && c[1] > c[0] - 10.0;
        case kWater:
            return c[2] > c[0] + 80.0 && c[2] > c[1] + 80.0;
        default:
            return c[1] > c[2] + 60.0 && c[1] > c[0] + 30.0;
        }
    };
    window(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows = openMap(30, 30, 20, 20);
        if (c.kind == kSnow)
            rows[29][0] = 'S';
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                const bool edge = x < 3 || y < 3 || x > 26 || y > 26;
                if (edge && c.kind == kWater)
                    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'W';
                if (x < 3 && c.kind == kForest)
                    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'F';
            }
        }
        play(rows, &testunits::realMeshes(KOBBS_GAME_DIR));
        EXPECT_EQ(level->getBorder().isSea(), c.sea);
        EXPECT_EQ(level->getBorder().getTreeCount() > 0, c.kind == kForest);

        // Straight down onto the middle of the left edge, then onto the far land beyond it.
        cCamera& camera = level->getCamera();
        camera.m_pitch = 0.0f;
        camera.m_z = -24.0f;
        for (float lookX : {0.0f, -40.0f}) {
            camera.setPosition(15.0f - lookX, 0.0f);
            scene();
            const Rays rays(*level);
            const std::vector<testgl::Rgba> image = pixels();
            // Mean colours of the strips 0.5 ... 2.5 units inside and outside the edge, or of all
            // the far land in view.
            double inside[3] = {}, outside[3] = {};
            int nIn = 0, nOut = 0, treeTops = 0;
            for (int y = 0; y < winH; ++y) {
                for (int x = 0; x < winW; ++x) {
                    double px, py;
                    if (!rays.at(x, y, 0.0, px, py) || py < 10.0 || py > 20.0)
                        continue;
                    const testgl::Rgba& p = image[static_cast<size_t>(y) * winW + x];
                    const double rgb[3] = {static_cast<double>(p.r), static_cast<double>(p.g),
                                           static_cast<double>(p.b)};
                    double* sum = nullptr;
                    if (px > 0.5 && px < 2.5) {
                        sum = inside;
                        ++nIn;
                    } else if ((px < -0.5 && px > -2.5) || px < -cBorderLand::kRingWidth) {
                        sum = outside;
                        ++nOut;
                    }
                    for (int k = 0; sum && k < 3; ++k)
                        sum[k] += rgb[k];
                    // Tree tops over the ring, beyond the reach of the map's own (1.2 units
                    // round their stems): their red is under half their green, the ground's two
                    // thirds of it.
                    if (px < -1.2 && p.g > 90 && 2 * p.r < p.g && 2 * p.b < p.g)
                        ++treeTops;
                }
            }
            ASSERT_GT(nOut, 500);
            for (int k = 0; k < 3; ++k)
                outside[k] /= nOut;
            if (lookX < 0.0f) {
                // The far land: its colour, darker away from the light.
                EXPECT_TRUE(looksLike(c.sea ? kWater : c.kind, outside))
                    << "the far land " << outside[0] << ", " << outside[1] << ", " << outside[2];
                continue;
            }
            ASSERT_GT(nIn, 500);
            for (int k = 0; k < 3; ++k)
                inside[k] /= nIn;
            if (c.kind == kForest) {
                EXPECT_GT(treeTops, 300) << "trees beyond the forest";
                continue;
            }
            EXPECT_EQ(treeTops, 0);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(outside[k], inside[k], 0.12 * inside[k] + 4.0) << "channel " << k;
            EXPECT_TRUE(looksLike(c.kind, outside))
                << outside[0] << ", " << outside[1] << ", " << outside[2];
        }
    }
}

// The far plane cuts the land off; the land fades into the black sky before it, so the horizon
// has no hard edge: along a column the brightness falls off gradually to black.
TEST_F(BorderLandTest, TheLandFadesIntoTheSkyAtTheFarPlane)
{
    window(900, 400);
    play(openMap(32, 32, 16, 16));
    cCamera& camera = level->getCamera();
    camera.m_pitch = -60.0f;
    camera.m_z = -500.0f;
    for (bool fov : {true, false}) {
        SCOPED_TRACE(fov ? "culled" : "plain");
        level->getSetup().m_fov = fov;
        scene();
        const Rays rays(*level);
        const std::vector<testgl::Rgba> image = pixels();
        for (int x : {40, winW / 2 + 60, winW - 40}) {
            // From the last row that sees ground nearer than the fade upwards to the sky.
            int y = -1;
            for (int row = 0; row < winH; ++row) {
                if (rays.seesGround(x, row))
                    y = row;
            }
            ASSERT_GE(y, 0);
            const int reference = brightness(image[static_cast<size_t>(y) * winW + x]);
            ASSERT_GT(reference, 100);
            int previous = reference, steepest = 0, row = y;
            for (; row < winH && !dark(image[static_cast<size_t>(row) * winW + x]); ++row) {
                const int b = brightness(image[static_cast<size_t>(row) * winW + x]);
                steepest = std::max(steepest, previous - b);
                previous = b;
            }
            ASSERT_LT(row, winH) << "the sky above";
            EXPECT_GT(row - y, 8) << "a band of fading rows, column " << x;
            EXPECT_LT(previous, reference / 4) << "the last land row is nearly black";
            EXPECT_LT(steepest, reference / 4) << "no hard edge, column " << x;
        }
    }
}

// Culling leaves out only what is out of sight: from any camera the border drawn culled (tiles
// of ground and water, trees one by one) is the border drawn whole, pixel for pixel.
TEST_F(BorderLandTest, CullingLeavesOutOnlyWhatIsOutOfSight)
{
    // Forest along the left and top edges, water along the bottom: ground, trees and water.
    Rows rows = openMap(40, 30, 20, 15);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            char& cell = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (x < 2 || y > 27)
                cell = 'F';
            else if (y < 2)
                cell = 'W';
        }
    }
    window(500, 360);
    play(rows, &testunits::realMeshes(KOBBS_GAME_DIR));
    cBorderLand& border = level->getBorder();
    ASSERT_GT(border.getTreeCount(), 0);
    cCamera& camera = level->getCamera();
    int culledAway = 0;
    for (float heading : {0.0f, 100.0f, 220.0f}) {
        for (float pitch : {0.0f, -50.0f, -85.0f}) {
            for (float z : {-10.0f, -40.0f, -300.0f}) {
                SCOPED_TRACE("heading " + std::to_string(heading) + ", pitch " +
                             std::to_string(pitch) + ", distance " + std::to_string(z));
                camera.setPosition(20.0f + 18.0f, 15.0f);  // over the left edge
                camera.m_heading = 0.0f;
                camera.rotate(heading);
                camera.m_pitch = pitch;
                camera.m_z = z;
                scene();  // the level's matrices and lights
                std::vector<testgl::Rgba> drawn[2];
                int tiles[2] = {};
                for (int cull = 0; cull < 2; ++cull) {
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                    tiles[cull] = border.draw(cull == 1);
                    glFinish();
                    drawn[cull] = pixels();
                }
                EXPECT_EQ(tiles[0], border.getTileCount());
                culledAway += tiles[0] - tiles[1];
                int differing = 0;
                for (size_t i = 0; i < drawn[0].size(); ++i) {
                    const testgl::Rgba& a = drawn[0][i];
                    const testgl::Rgba& b = drawn[1][i];
                    differing += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
                }
                EXPECT_EQ(differing, 0);
            }
        }
    }
    EXPECT_GT(culledAway, 0) << "some tiles are out of sight";
}

// The ring's closed tree models drawn without their back faces give the picture drawn with every
// face, whatever culling the caller has set, and the caller's culling is left as it was.
TEST_F(BorderLandTest, TreesWithoutBackFacesLookTheSameAndLeaveTheCulling)
{
    Rows rows = openMap(36, 26, 18, 13);
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 36; ++x) {
            if (x < 3 || y < 2)
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'F';
        }
    }
    window(460, 340);
    play(rows, &testunits::realMeshes(KOBBS_GAME_DIR));
    cBorderLand& border = level->getBorder();
    ASSERT_GT(border.getTreeCount(), 0);
    cCamera& camera = level->getCamera();
    for (float heading : {30.0f, 250.0f}) {
        SCOPED_TRACE("heading " + std::to_string(heading));
        camera.setPosition(18.0f + 16.0f, 13.0f + 10.0f);  // over the lower-left corner
        camera.m_heading = 0.0f;
        camera.rotate(heading);
        camera.m_pitch = -45.0f;
        camera.m_z = -30.0f;
        scene();
        std::vector<testgl::Rgba> drawn[2];
        for (int skip = 0; skip < 2; ++skip) {
            glEnable(GL_CULL_FACE);
            glCullFace(skip == 1 ? GL_FRONT : GL_BACK);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            border.draw(true, skip == 1);
            glFinish();
            drawn[skip] = pixels();
            GLint mode = 0;
            glGetIntegerv(GL_CULL_FACE_MODE, &mode);
            EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
            EXPECT_EQ(mode, skip == 1 ? GL_FRONT : GL_BACK);
        }
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        int differing = 0, trees = 0;
        for (size_t i = 0; i < drawn[0].size(); ++i) {
            const testgl::Rgba& a = drawn[0][i];
            const testgl::Rgba& b = drawn[1][i];
            differing += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
            trees += a.g > a.r + 20 && a.g > a.b ? 1 : 0;
        }
        EXPECT_GT(trees, 500) << "crowns in view";
        EXPECT_EQ(differing, 0);
    }
}

// A left click or a throw at a point beyond the map gives no order and moves no view; the fire
// of the right button still aims at the pointer; a click on the map works as before.
TEST_F(BorderLandTest, OrdersOnTheLandBeyondDoNothing)
{
    window(1000, 450);
    play(openMap(40, 30, 3, 3));
    scene();
    const Rays rays(*level);
    // One pixel over the land beyond (west of the map), one over the map, both away from the
    // weapon box.
    int outX = -1, outY = -1, inX = -1, inY = -1;
    for (int y = 100; y < winH - 20 && (outX < 0 || inX < 0); y += 5) {
        for (int x = 120; x < winW - 20; x += 5) {
            double px, py;
            if (!rays.at(x, y, 0.0, px, py))
                continue;
            if (outX < 0 && px < -3.0 && py > 2.0 && py < 28.0) {
                outX = x;
                outY = winH - 1 - y;
            }
            if (inX < 0 && px > 6.0 && px < 34.0 && py > 6.0 && py < 24.0) {
                inX = x;
                inY = winH - 1 - y;
            }
        }
    }
    ASSERT_GE(outX, 0);
    ASSERT_GE(inX, 0);

    cSoldier* leader = level->getSquad();
    cCamera& camera = level->getCamera();
    const float destX = leader->m_destX, destY = leader->m_destY;
    const float targetX = camera.m_targetX, targetY = camera.m_targetY;
    level->mouseButton(cLevel::kButtonLeft, outX, outY);
    level->mouseButton(0, outX, outY);
    EXPECT_EQ(leader->m_destX, destX);
    EXPECT_EQ(leader->m_destY, destY);
    EXPECT_FALSE(leader->isMoving());
    EXPECT_EQ(camera.m_targetX, targetX);
    EXPECT_EQ(camera.m_targetY, targetY);

    for (bool rocket : {true, false}) {
        if (level->getUseRocket() != rocket)
            level->keyUp('t');
        const int grenades = leader->getGrenades(), rockets = leader->getRockets();
        level->mouseButton(cLevel::kButtonLeft | cLevel::kButtonRight, outX, outY);
        level->mouseButton(0, outX, outY);
        EXPECT_EQ(level->getProjectiles().getRockets(), nullptr);
        EXPECT_EQ(level->getProjectiles().getGrenades(), nullptr);
        EXPECT_EQ(leader->getGrenades(), grenades);
        EXPECT_EQ(leader->getRockets(), rockets);
    }

    level->mouseButton(cLevel::kButtonRight, outX, outY);
    EXPECT_TRUE(leader->m_firing) << "fire at the pointer, wherever it is";
    level->mouseButton(0, outX, outY);

    level->mouseButton(cLevel::kButtonLeft, inX, inY);
    EXPECT_TRUE(leader->isMoving());
    EXPECT_NE(camera.m_targetX, targetX);
    level->mouseButton(cLevel::kButtonLeft | cLevel::kButtonRight, inX, inY);
    EXPECT_NE(level->getProjectiles().getGrenades(), nullptr);
}

}  // namespace
