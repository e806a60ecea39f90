// unitFixtures.cpp -- small terrains, the real soldier models and textures, scene projections
#include "support/unitFixtures.h"

#include <GL/glu.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "assets/cMeshCont.h"
#include "assets/cTexture.h"
#include "base/cGameSetup.h"
#include "base/cImage.h"
#include "platform/gameRandom.h"
#include "support/testUtil.h"
#include "terrain/cTerrain.h"
#include "terrainTestMaps.h"

namespace testunits
{

// ASSERT_TRUE here only returns from this helper, so the calling test keeps running after a failed
// generate. Seeding just before generate makes the same rows and seed give the same terrain.
void makeTerrain(cTerrain& terrain, cGameSetup& setup, const std::vector<std::string>& rows,
                 uint32_t seed)
{
    cImage map;
    testmaps::fill(map, rows);
    terrain.setSetup(&setup);
    gameSrand(seed);
    ASSERT_TRUE(terrain.generate(map)) << terrain.getError();
}

// The pointer is set only after every load has been tried. EXPECT_TRUE lets loading go on past a
// failed part, and the store is kept anyway. Later calls return that same store and ignore
// gameDir.
cMeshCont& realMeshes(const std::string& gameDir)
{
    static cMeshCont* meshes = nullptr;
    if (meshes)
        return *meshes;
    static cMeshCont store;
    const char* const files[cMeshCont::kLodCount] = {"kobb.ASE", "kobb_L2.ASE", "kobb_L4.ASE",
                                                     "kobb_L8.ASE"};
    // Every level-of-detail file holds all eight body parts, each found by its node name.
    for (int lod = 0; lod < cMeshCont::kLodCount; ++lod) {
        const std::string path = gameDir + "/models/" + files[lod];
        cMesh* parts[8] = {&store.m_head[lod],      &store.m_leftHand[lod],
                           &store.m_rightHand[lod], &store.m_pistol[lod],
                           &store.m_leftFoot[lod],  &store.m_rightFoot[lod],
                           &store.m_bazookaOn[lod], &store.m_bazookaOff[lod]};
        const char* const nodes[8] = {"KobbHead",      "KobbLeftHand",  "KobbRightHand",
                                      "KobbPistol",    "KobbLFoot",     "KobbRFoot",
                                      "KobbBazookaOn", "KobbBazookaOff"};
        for (int p = 0; p < 8; ++p)
            EXPECT_TRUE(parts[p]->loadFromAse(path.c_str(), 0, nodes[p])) << path << nodes[p];
    }
    const std::string flame = gameDir + "/models/flame.ASE";
    EXPECT_TRUE(store.m_flame.loadFromAse(flame.c_str(), 0, "KobbFlame"));
    const std::string trees = gameDir + "/models/trees.ASE";
    // Tree kinds are numbered from 1 in the node names: kind 0 reads Tree1Stem and Tree1Top.
    for (int kind = 0; kind < cMeshCont::kTreeKinds; ++kind) {
        const std::string stem = "Tree" + std::to_string(kind + 1) + "Stem";
        const std::string top = "Tree" + std::to_string(kind + 1) + "Top";
        EXPECT_TRUE(store.m_tree[kind].m_stem.loadFromAse(trees.c_str(), 0, stem.c_str()));
        EXPECT_TRUE(store.m_tree[kind].m_top.loadFromAse(trees.c_str(), 0, top.c_str()));
    }
    meshes = &store;
    return store;
}

// Loaded once, like realMeshes; later calls return the same store whatever gameDir they pass.
cTexture& realTextures(const std::string& gameDir)
{
    static cTexture* textures = nullptr;
    if (textures)
        return *textures;
    static cTexture store;
    // loadAll runs with the working directory at gameDir, and the previous directory is restored
    // when this function returns.
    testutil::ScopedChdir inGame(gameDir);
    store.loadAll();
    textures = &store;
    return store;
}

void lookDown(float x, float y, float height)
{
    glViewport(0, 0, testgl::kWidth, testgl::kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(testgl::kWidth) / testgl::kHeight, 0.5, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Up is (0, 1, 0), so map y runs up the screen. The height must lie between the near plane
    // (0.5) and the far plane (1000) for the ground to show.
    gluLookAt(x, y, height, x, y, 0.0, 0.0, 1.0, 0.0);
}

void sceneAbove(float height)
{
    testgl::resetState();
    lookDown(0.0f, 0.0f, height);
    glEnable(GL_DEPTH_TEST);
    // The light position is transformed by the model-view matrix, so it is set under the identity:
    // direction (0, 0, 1) with w = 0 is a directional light along eye-space +z, toward the viewer.
    // The pop restores lookDown's matrix.
    glPushMatrix();
    glLoadIdentity();
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float towardsViewer[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
    glEnable(GL_LIGHT0);
    glPopMatrix();
}

void cleanUpScene()
{
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    // 0.2 grey is GL's default global ambient.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void pixelProjection()
{
    glViewport(0, 0, testgl::kWidth, testgl::kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing kHeight as bottom and 0 as top flips y, so the origin is at the top left.
    glOrtho(0, testgl::kWidth, testgl::kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

testgl::Rgba pixelAt(int x, int y)
{
    // Turns top-down rows into GL's bottom-up ones: y 0 reads row kHeight - 1, which is 255.
    return testgl::readPixel(x, testgl::kHeight - 1 - y);
}

namespace
{
// Adapts the std::function to the signature pthread_create expects.
void* runWork(void* work)
{
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}
}  // namespace

void onSmallStack(const std::function<void()>& work, size_t bytes)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    // The const_cast is only for pthread's void* argument; runWork calls the function through a
    // const pointer again.
    const int started =
        pthread_create(&thread, &attr, runWork, const_cast<std::function<void()>*>(&work));
    // The attributes are released before the start is checked, so they are freed even when
    // pthread_create fails.
    pthread_attr_destroy(&attr);
    ASSERT_EQ(started, 0);
    // Joining keeps work alive for the thread's whole run, because the thread holds a reference to
    // it.
    pthread_join(thread, nullptr);
}

}  // namespace testunits
