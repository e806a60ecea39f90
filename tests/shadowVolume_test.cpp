// shadowVolume_test.cpp -- the trees' shadow volumes built from silhouettes count the stencil
// exactly like one extruded quad per edge of every lit face; volumes cut at the floor shade the
// same ground; compiled meshes draw like their arrays
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "assets/cMesh.h"
#include "support/glContext.h"
#include "support/meshFixtures.h"

namespace {

using testgl::kHeight;
using testgl::kWidth;

const std::string kTrees = std::string(KOBBS_GAME_DIR) + "/models/trees.ASE";
constexpr int kClear = 15;

// The volume as the lit faces give it, one quad per edge of each, to infinity, and the lit faces
// themselves: what the silhouette volume must count like.
void referenceVolume(const cMesh& mesh, const float light[3], const float model[16])
{
    std::vector<cVec3> corners;
    glPushMatrix();
    glTranslatef(light[0], light[1], light[2]);
    for (int i = 0; i < mesh.m_faceCount; ++i) {
        cVec3 c[3];
        for (int k = 0; k < 3; ++k) {
            const cVec3& p = mesh.m_face[i].v[k];
            c[k] = cVec3(model[0] * p.x + model[1] * p.y + model[2] * p.z + model[3] - light[0],
                         model[4] * p.x + model[5] * p.y + model[6] * p.z + model[7] - light[1],
                         model[8] * p.x + model[9] * p.y + model[10] * p.z + model[11] - light[2]);
        }
        const cVec3& n = mesh.m_faceNormal[i];
        const float facing = (c[0].x + c[1].x + c[2].x) * n.x + (c[0].y + c[1].y + c[2].y) * n.y +
                             (c[0].z + c[1].z + c[2].z) * n.z;
        if (facing >= 0.0f)
            continue;
        glBegin(GL_TRIANGLES);
        for (const cVec3& p : c)
            glVertex3f(p.x, p.y, p.z);
        glEnd();
        glBegin(GL_QUADS);
        for (int k = 0; k < 3; ++k) {
            const cVec3& a = c[(k + 1) % 3];
            const cVec3& b = c[k];
            glVertex4f(a.x, a.y, a.z, 1);
            glVertex4f(b.x, b.y, b.z, 1);
            glVertex4f(b.x, b.y, b.z, 0);
            glVertex4f(a.x, a.y, a.z, 0);
        }
        glEnd();
    }
    glPopMatrix();
}

// The stencil buffer after the level's two counting passes of a volume over a ground plane at
// height 0, seen at a slant from above.
std::vector<unsigned char> countShadow(const std::function<void()>& volume)
{
    testgl::resetState();
    glClearStencil(kClear);
    glClear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45, 1, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(-2, -9, 9, 1, 1, 0, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glBegin(GL_QUADS);
    glVertex3f(-30, -30, 0);
    glVertex3f(30, -30, 0);
    glVertex3f(30, 30, 0);
    glVertex3f(-30, 30, 0);
    glEnd();
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    volume();
    glCullFace(GL_FRONT);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    volume();
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    std::vector<unsigned char> stencil(static_cast<size_t>(kWidth) * kHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    testgl::resetState();
    return stencil;
}

int shaded(const std::vector<unsigned char>& stencil)
{
    int n = 0;
    for (unsigned char s : stencil)
        n += s != kClear ? 1 : 0;
    return n;
}

int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

struct LightCase {
    const char* name;
    float light[3];
};

class ShadowVolume : public ::testing::TestWithParam<LightCase> {};

TEST_P(ShadowVolume, SilhouetteCountsLikeEveryLitEdgeAndTheFloorCutShadesTheSameGround)
{
    ASSERT_TRUE(testgl::available());
    const float* light = GetParam().light;
    const float place[16] = {1, 0, 0, 0.5f, 0, 1, 0, -0.25f, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const char* node : {"Tree1Top", "Tree1Stem", "Tree2Top", "Tree3Top"}) {
        cMesh mesh;
        ASSERT_TRUE(mesh.loadFromAse(kTrees.c_str(), 0, node)) << node;
        // The file holds the trees side by side: each is moved to stand at (0.5, -0.25).
        float model[16];
        std::copy(std::begin(place), std::end(place), model);
        model[3] -= mesh.m_position.x;
        model[7] -= mesh.m_position.y;
        const auto reference = countShadow([&] { referenceVolume(mesh, light, model); });
        const auto silhouette =
            countShadow([&] { mesh.drawShadowVolume(light[0], light[1], light[2], model); });
        ASSERT_GT(shaded(reference), 30) << node;
        EXPECT_EQ(differing(reference, silhouette), 0) << node;

        // Cut at a floor below the ground: the same ground in shade, up to a few pixels along
        // the volume's edges, which now come from other corners.
        const auto cut = countShadow(
            [&] { mesh.drawShadowVolume(light[0], light[1], light[2], model, -2.0f); });
        EXPECT_LE(differing(reference, cut), shaded(reference) / 100 + 4) << node;
        EXPECT_GT(shaded(cut), shaded(reference) * 98 / 100) << node;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lights, ShadowVolume,
    ::testing::Values(LightCase{"HighNorthEast", {20, 20, 25}}, LightCase{"LowWest", {-12, 3, 9}},
                      LightCase{"Overhead", {0.4f, -0.2f, 40}}),
    [](const ::testing::TestParamInfo<LightCase>& i) { return std::string(i.param.name); });

TEST(ShadowVolumeOpen, AnOpenMeshKeepsEveryBorderEdge)
{
    ASSERT_TRUE(testgl::available());
    // Two faces sharing one edge: only that edge's two quads cancel; the four border edges stay.
    cMesh mesh;
    testmesh::makeSquare(mesh, 0, 2, 2, 0);
    const float light[3] = {-3, 1, 8};
    const float model[16] = {1, 0, 0, -1, 0, 1, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1};
    const auto reference = countShadow([&] { referenceVolume(mesh, light, model); });
    const auto silhouette =
        countShadow([&] { mesh.drawShadowVolume(light[0], light[1], light[2], model); });
    ASSERT_GT(shaded(reference), 200);
    EXPECT_EQ(differing(reference, silhouette), 0);
}

TEST(MeshList, ACompiledMeshDrawsLikeItsArraysUntilReset)
{
    ASSERT_TRUE(testgl::available());
    auto draw = [](cMesh& mesh) {
        testgl::resetState();
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, 4, 0, 4, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        mesh.draw(0);
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    cMesh mesh;
    testmesh::makeSquare(mesh, 1, 3, 0, 0);
    const auto arrays = draw(mesh);
    mesh.compile();
    ASSERT_NE(mesh.m_list, 0u);
    ASSERT_TRUE(glIsList(mesh.m_list));
    EXPECT_EQ(draw(mesh), arrays);
    const GLuint list = mesh.m_list;
    mesh.reset();
    EXPECT_EQ(mesh.m_list, 0u);
    EXPECT_FALSE(glIsList(list));
    const auto after = draw(mesh);
    int lit = 0;
    for (size_t i = 0; i < after.size(); i += 4)
        lit += after[i] != 0 ? 1 : 0;
    EXPECT_EQ(lit, 0);
}

}  // namespace
