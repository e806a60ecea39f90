// meshFixtures.cpp -- small hand-made meshes and checks shared by the mesh and terrain tests
#include "support/meshFixtures.h"

#include <gtest/gtest.h>

namespace testmesh {

void makeSquare(cMesh& mesh, float lo, float hi, float z, int frames)
{
    // At least one frame is asked for even when frames is 0 or less, so the allocation has the
    // same shape either way; the still case drops the animation array further down.
    ASSERT_TRUE(mesh.allocate(4, 2, frames > 0 ? frames : 1));
    // Both faces list their corners counter-clockwise as seen from +z (a, b, c and then a, c, d),
    // which agrees with the upward normals set below.
    const cVec3 a(lo, lo, z), b(hi, lo, z), c(hi, hi, z), d(lo, hi, z);
    mesh.m_face[0].v[0] = a;
    mesh.m_face[0].v[1] = b;
    mesh.m_face[0].v[2] = c;
    mesh.m_face[1].v[0] = a;
    mesh.m_face[1].v[1] = c;
    mesh.m_face[1].v[2] = d;
    const float size = hi - lo;
    for (int i = 0; i < 2; ++i) {
        mesh.m_faceNormal[i] = cVec3(0, 0, 1);
        for (int k = 0; k < 3; ++k) {
            mesh.m_normal[i].v[k] = cVec3(0, 0, 1);
            const cVec3& p = mesh.m_face[i].v[k];
            // Maps lo to 0 and hi to 1; for example, with lo 0.1 and hi 0.9, the corner at 0.9
            // gets (0.9 - 0.1) / 0.8 = 1.
            mesh.m_tface[i].v[k] = cVec3((p.x - lo) / size, (p.y - lo) / size, 0);
        }
    }
    mesh.allocateShadowVolume();
    if (frames <= 0) {
        delete[] mesh.m_anim;
        mesh.m_anim = nullptr;
        return;
    }
    // Indices 0, 5, 10 and 15 are the diagonal of the 16-entry matrix, so each frame is the
    // identity.
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < 16; ++i)
            mesh.m_anim[f].matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void expectEmpty(const cMesh& mesh)
{
    EXPECT_EQ(mesh.m_faceCount, 0);
    EXPECT_EQ(mesh.m_vertexCount, 0);
    EXPECT_EQ(mesh.m_frames, 0);
    EXPECT_EQ(mesh.m_vertex, nullptr);
    EXPECT_EQ(mesh.m_face, nullptr);
    EXPECT_EQ(mesh.m_faceTransformed, nullptr);
    EXPECT_EQ(mesh.m_faceNormal, nullptr);
    EXPECT_EQ(mesh.m_normal, nullptr);
    EXPECT_EQ(mesh.m_tface, nullptr);
    EXPECT_EQ(mesh.m_anim, nullptr);
    EXPECT_EQ(mesh.m_shadowVolume, nullptr);
}

}  // namespace testmesh
