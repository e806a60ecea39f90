// models_test.cpp -- the generated models as the game imports them: nodes, detail levels, closed
// outward meshes, the face mapping, the walk cycle, the muzzle flash and the trees
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "assets/cMesh.h"
#include "assets/cMeshCont.h"
#include "support/testUtil.h"

namespace {

// Four detail levels: index 0 is the full model and each later file is expected to carry about
// half the triangles of the one before, as DetailLevelsHalveTheTrianglesStepByStep checks.
constexpr int kLods = 4;
const char* const kSoldierFiles[kLods] = {"kobb.ASE", "kobb_L2.ASE", "kobb_L4.ASE", "kobb_L8.ASE"};
// The order here must match the enum below and the order of the parts array in
// ContainerLoadsEveryModelAndItsCache, because all three are indexed by the same part number.
const char* const kParts[8] = {"KobbHead",  "KobbLeftHand", "KobbRightHand", "KobbPistol",
                               "KobbLFoot", "KobbRFoot",    "KobbBazookaOn", "KobbBazookaOff"};
// These values index kParts and the second dimension of Store::body, so kPistol is 3 both as a
// name and as a mesh slot.
enum { kHead, kLeftHand, kRightHand, kPistol, kLeftFoot, kRightFoot, kBazookaOn, kBazookaOff };
// Stems sit at even indices and tops at the odd index after them;
// TreesStandOnTheirStemNodeAndDiffer reads tree i as nodes 2*i and 2*i+1.
const char* const kTreeNodes[6] = {"Tree1Stem", "Tree1Top", "Tree2Stem",
                                   "Tree2Top",  "Tree3Stem", "Tree3Top"};

// KOBBS_GAME_DIR must be defined at build time; the result is that directory followed by
// "/models/" and the file name.
std::string modelPath(const char* file)
{
    return std::string(KOBBS_GAME_DIR) + "/models/" + file;
}

// Doubles, so that sums over many faces in signedVolume and the bounds lose less precision than
// the float data they are built from.
struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double len(const V3& a) { return std::sqrt(dot(a, a)); }
V3 toV3(const cVec3& v) { return {v.x, v.y, v.z}; }

// Applies a column-major frame matrix to a point.
V3 place(const float* m, const V3& p)
{
    // Column-major layout: the translation sits in m[12..14] and the bottom row is ignored. For
    // example, the identity with m[12] = 2 moves (1,0,0) to (3,0,0).
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Every face corner of the mesh, as stored (the rest pose).
std::vector<V3> corners(const cMesh& mesh)
{
    // The result has 3 * m_faceCount entries in face order; a vertex shared by several faces
    // appears once per face.
    std::vector<V3> out;
    for (int f = 0; f < mesh.m_faceCount; ++f)
        for (int k = 0; k < 3; ++k)
            out.push_back(toV3(mesh.m_face[f].v[k]));
    return out;
}

struct Box {
    // The bounds start inverted so that the first add sets both corners. A box that never receives
    // a point keeps lo above hi, and its centre is (0,0,0).
    V3 lo{1e9, 1e9, 1e9};
    V3 hi{-1e9, -1e9, -1e9};
    void add(const V3& p)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    V3 centre() const { return {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2}; }
};

Box boundsOf(const cMesh& mesh, int frame = -1)
{
    // A negative frame, or a mesh without animation, gives the rest-pose bounds; otherwise every
    // corner is first moved by that frame's matrix.
    Box b;
    for (const V3& p : corners(mesh))
        b.add(frame >= 0 && mesh.m_anim ? place(mesh.m_anim[frame].matrix, p) : p);
    return b;
}

// Why the faces do not close up into one consistently oriented surface, welding corners that
// lie within 1e-5 units of each other; empty when they do.
std::string closureProblem(const cMesh& mesh)
{
    // Maps each rounded position to a small vertex id. For example, x = 0.100002 and x = 0.100004
    // both become llround(10000.2) = llround(10000.4) = 10000 and so share an id.
    std::map<std::tuple<long long, long long, long long>, int> ids;
    auto id = [&](const cVec3& p) {
        const auto key = std::make_tuple(std::llround(p.x * 1e5), std::llround(p.y * 1e5),
                                         std::llround(p.z * 1e5));
        // ids.size() is read before the insertion, so a new position gets the next free id (0, 1,
        // 2, ...). An already-known position keeps the id it was first given, because emplace does
        // not overwrite.
        return ids.emplace(key, static_cast<int>(ids.size())).first->second;
    };
    // Counts directed edges: the key (a,b) means some face runs from vertex a to vertex b in its
    // winding order.
    std::map<std::pair<int, int>, int> edges;
    for (int f = 0; f < mesh.m_faceCount; ++f) {
        int v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = id(mesh.m_face[f].v[k]);
        // Each face adds v0→v1, v1→v2 and v2→v0.
        for (int k = 0; k < 3; ++k)
            ++edges[{v[k], v[(k + 1) % 3]}];
    }
    // A closed, consistently wound surface uses every directed edge exactly once and its reverse
    // exactly once. Two triangles sharing edge 1-2 with opposite windings give (1,2) once and
    // (2,1) once; with the same winding, (1,2) counts 2 and is reported.
    for (const auto& [e, count] : edges) {
        const auto back = edges.find({e.second, e.first});
        // Reports the first failing edge in map order, which is the smallest id pair, together
        // with both counts.
        if (count != 1 || back == edges.end() || back->second != 1)
            return "edge " + std::to_string(e.first) + "-" + std::to_string(e.second) + " is used " +
                   std::to_string(count) + " times this way and " +
                   std::to_string(back == edges.end() ? 0 : back->second) + " times back";
    }
    return "";
}

// Sums the signed volumes of the tetrahedra formed by the origin and each face, each being
// det(v0,v1,v2)/6. For example, the face (1,0,0),(0,1,0),(0,0,1) adds 1/6. On a closed mesh the
// total does not depend on the origin and is positive when the faces wind outward.
double signedVolume(const cMesh& mesh)
{
    double sum = 0;
    for (int f = 0; f < mesh.m_faceCount; ++f) {
        const cFace& t = mesh.m_face[f];
        sum += dot(toV3(t.v[0]), cross(toV3(t.v[1]), toV3(t.v[2])));
    }
    return sum / 6;
}

// Stored face normals agree with the winding and corner normals lean the same way.
std::string normalProblem(const cMesh& mesh)
{
    for (int f = 0; f < mesh.m_faceCount; ++f) {
        const cFace& t = mesh.m_face[f];
        // g is the geometric normal taken from the winding; its length is twice the face area, so
        // a zero-area face fails here.
        const V3 g = cross(toV3(t.v[1]) - toV3(t.v[0]), toV3(t.v[2]) - toV3(t.v[0]));
        const V3 n = toV3(mesh.m_faceNormal[f]);
        // Requires the cosine between the stored and the geometric normal to be at least 0.99,
        // which is an angle of about 8 degrees.
        if (len(g) <= 0 || dot(g, n) < 0.99 * len(g) * len(n))
            return "face normal " + std::to_string(f) + " does not follow the winding";
        for (int k = 0; k < 3; ++k) {
            const V3 c = toV3(mesh.m_normal[f].v[k]);
            // Corner normals must be within 1% of unit length. The 0.3 bound is a cosine only if
            // the face normal is unit length, and then it allows about 72 degrees.
            if (std::fabs(len(c) - 1.0) > 0.01 || dot(c, n) < 0.3)
                return "corner normal " + std::to_string(f) + "/" + std::to_string(k) +
                       " is not a unit vector on the outer side";
        }
    }
    return "";
}

// Largest distance any corner moves between two frames.
double largestMove(const cMesh& mesh, int from, int to)
{
    // Needs m_anim and both frame numbers to lie below m_frames; every corner is placed by each
    // frame's matrix and the distances are compared.
    double most = 0;
    for (const V3& p : corners(mesh))
        most = std::max(most, len(place(mesh.m_anim[from].matrix, p) -
                                  place(mesh.m_anim[to].matrix, p)));
    return most;
}

double matrixDistance(const float* a, const float* b)
{
    // The largest absolute difference of any of the 16 entries, not a geometric distance.
    double most = 0;
    for (int i = 0; i < 16; ++i)
        most = std::max(most, static_cast<double>(std::fabs(a[i] - b[i])));
    return most;
}

// The identity reads the same in row-major and column-major order.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Every model file imported once for the whole program.
class Models : public ::testing::Test {
protected:
    // Holds 4 × 8 body parts, the flash and the six tree nodes; it is allocated on the heap once
    // per suite.
    struct Store {
        cMesh body[kLods][8];
        cMesh flame;
        cMesh trees[6];
        bool ok = true;
    };

    // Each node is imported on its own by name from its file, so trees.ASE is read six times. ok
    // is combined with &= so one failed import marks the whole store while every remaining import
    // is still attempted.
    static void SetUpTestSuite()
    {
        s_store = std::make_unique<Store>();
        for (int lod = 0; lod < kLods; ++lod)
            for (int p = 0; p < 8; ++p)
                s_store->ok &= s_store->body[lod][p].loadFromAse(
                    modelPath(kSoldierFiles[lod]).c_str(), 0, kParts[p]);
        s_store->ok &= s_store->flame.loadFromAse(modelPath("flame.ASE").c_str(), 0, "KobbFlame");
        for (int i = 0; i < 6; ++i)
            s_store->ok &=
                s_store->trees[i].loadFromAse(modelPath("trees.ASE").c_str(), 0, kTreeNodes[i]);
    }
    // Releases every mesh after the last test of the suite.
    static void TearDownTestSuite() { s_store.reset(); }

    // Checked in every test, so each test stops before reading a store whose imports did not all
    // succeed.
    void SetUp() override { ASSERT_TRUE(s_store->ok) << "a model did not import"; }

    static cMesh& part(int lod, int p) { return s_store->body[lod][p]; }
    static cMesh& flame() { return s_store->flame; }
    static cMesh& tree(int i) { return s_store->trees[i]; }

    // Shared by all tests in the suite; tests only read the meshes, since a change made by one
    // test would be seen by every later test.
    static std::unique_ptr<Store> s_store;
};

std::unique_ptr<Models::Store> Models::s_store;

TEST_F(Models, EveryNodeImportsWithNormalsTextureCoordinatesAndAWalk)
{
    for (int lod = 0; lod < kLods; ++lod) {
        for (int p = 0; p < 8; ++p) {
            SCOPED_TRACE(std::string(kSoldierFiles[lod]) + " " + kParts[p]);
            const cMesh& m = part(lod, p);
            EXPECT_STREQ(m.m_name, kParts[p]);
            EXPECT_GT(m.m_faceCount, 0);
            EXPECT_NE(m.m_faceNormal, nullptr);
            EXPECT_NE(m.m_normal, nullptr);
            EXPECT_NE(m.m_tface, nullptr);
            // An ASSERT here ends the whole test at the first part without animation.
            ASSERT_NE(m.m_anim, nullptr);
            // At least 101 frames: the walk runs from 20 to 99, and frame 100 is checked later as
            // a copy of frame 20.
            EXPECT_GE(m.m_frames, 101);
            EXPECT_EQ(m.m_frameMin, 20);
            EXPECT_EQ(m.m_frameMax, 99);
        }
    }
    EXPECT_STREQ(flame().m_name, "KobbFlame");
    EXPECT_NE(flame().m_tface, nullptr);
    EXPECT_NE(flame().m_normal, nullptr);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kTreeNodes[i]);
        EXPECT_STREQ(tree(i).m_name, kTreeNodes[i]);
        EXPECT_NE(tree(i).m_faceNormal, nullptr);
        EXPECT_NE(tree(i).m_tface, nullptr);
        // Shadow volumes are built from the stored faces, so trees must not move.
        EXPECT_EQ(tree(i).m_anim, nullptr);
    }
}

TEST_F(Models, DetailLevelsHalveTheTrianglesStepByStep)
{
    // Sums the faces of all eight parts per level; each part may also never gain faces from one
    // level to the next.
    int total[kLods] = {};
    for (int lod = 0; lod < kLods; ++lod)
        for (int p = 0; p < 8; ++p) {
            total[lod] += part(lod, p).m_faceCount;
            if (lod > 0) {
                EXPECT_LE(part(lod, p).m_faceCount, part(lod - 1, p).m_faceCount)
                    << kSoldierFiles[lod] << " " << kParts[p];
            }
        }
    const double expected[kLods] = {1.0, 0.5, 0.25, 0.125};
    for (int lod = 1; lod < kLods; ++lod) {
        const double ratio = static_cast<double>(total[lod]) / total[0];
        // The tolerance is 20% of the expected ratio, so for kobb_L4 the total must lie between
        // 0.2 and 0.3 of the full count.
        EXPECT_NEAR(ratio, expected[lod], expected[lod] * 0.2) << kSoldierFiles[lod];
    }
}

TEST_F(Models, EveryMeshIsClosedWithOutwardNormals)
{
    // 32 soldier parts plus 6 tree nodes, each with a label for the trace.
    std::vector<std::pair<std::string, const cMesh*>> solids;
    for (int lod = 0; lod < kLods; ++lod)
        for (int p = 0; p < 8; ++p)
            solids.emplace_back(std::string(kSoldierFiles[lod]) + " " + kParts[p], &part(lod, p));
    for (int i = 0; i < 6; ++i)
        solids.emplace_back(kTreeNodes[i], &tree(i));
    for (const auto& [name, mesh] : solids) {
        SCOPED_TRACE(name);
        EXPECT_EQ(closureProblem(*mesh), "");
        EXPECT_EQ(normalProblem(*mesh), "");
        // A positive volume confirms that the faces wind outward and do not just form a closed
        // surface.
        EXPECT_GT(signedVolume(*mesh), 0.0);
    }
    // The flash is a set of double-sided sheets: closed, but enclosing nothing.
    EXPECT_EQ(closureProblem(flame()), "");
    // The volume is not checked for the flash because sheets closed on themselves enclose zero
    // volume.
    EXPECT_EQ(normalProblem(flame()), "");
}

TEST_F(Models, SoldierStandsOnHisOriginFacingMinusY)
{
    for (int lod = 0; lod < kLods; ++lod) {
        SCOPED_TRACE(kSoldierFiles[lod]);
        Box all;
        for (int p = 0; p < 8; ++p) {
            const Box b = boundsOf(part(lod, p));
            all.add(b.lo);
            all.add(b.hi);
        }
        // In the rest pose the lowest point is on the ground (z = 0 within 0.01) and the height
        // lies between 0.85 and 1.15.
        EXPECT_NEAR(all.lo.z, 0.0, 0.01);
        EXPECT_GT(all.hi.z, 0.85);
        EXPECT_LT(all.hi.z, 1.15);

        // Facing -y with +z up, his left is +x, so the left foot and hand lie at positive x and
        // the right ones at negative x.
        const V3 left = boundsOf(part(lod, kLeftFoot)).centre();
        const V3 right = boundsOf(part(lod, kRightFoot)).centre();
        EXPECT_GT(left.x, 0.05);
        EXPECT_LT(right.x, -0.05);
        EXPECT_NEAR((left.x + right.x) / 2, 0.0, 0.02);
        EXPECT_NEAR((left.y + right.y) / 2, 0.0, 0.1);
        EXPECT_GT(boundsOf(part(lod, kLeftHand)).centre().x, 0.0);
        EXPECT_LT(boundsOf(part(lod, kRightHand)).centre().x, 0.0);

        // The pistol points forwards, ahead of the head; the loaded bazooka shows its rocket
        // ahead of the empty tube.
        const Box pistol = boundsOf(part(lod, kPistol));
        // Forward is -y, so a smaller lo.y reaches further forward.
        EXPECT_LT(pistol.lo.y, boundsOf(part(lod, kHead)).lo.y);
        // The loaded bazooka must reach at least 0.05 further forward than the empty one and must
        // have more faces.
        EXPECT_LT(boundsOf(part(lod, kBazookaOn)).lo.y,
                  boundsOf(part(lod, kBazookaOff)).lo.y - 0.05);
        EXPECT_GT(part(lod, kBazookaOn).m_faceCount, part(lod, kBazookaOff).m_faceCount);
    }
}

TEST_F(Models, FlashSitsInFrontOfTheMuzzleAndMovesWithThePistol)
{
    // Compared in the rest pose at full detail only.
    const Box pistol = boundsOf(part(0, kPistol));
    const Box flash = boundsOf(flame());
    // The flash must extend at least 0.15 beyond the muzzle tip, reach back to within 0.05 of it,
    // line up with the pistol in x within 0.03, and have its centre height inside the pistol's z
    // range.
    EXPECT_LT(flash.centre().y, pistol.lo.y);
    EXPECT_LT(flash.lo.y, pistol.lo.y - 0.15);
    EXPECT_GT(flash.hi.y, pistol.lo.y - 0.05);
    EXPECT_NEAR(flash.centre().x, pistol.centre().x, 0.03);
    EXPECT_GT(flash.centre().z, pistol.lo.z);
    EXPECT_LT(flash.centre().z, pistol.hi.z);

    // The flash has its own picture spanning the whole texture.
    double uMin = 1e9, uMax = -1e9, vMin = 1e9, vMax = -1e9;
    // m_tface stores u in x and v in y.
    for (int f = 0; f < flame().m_faceCount; ++f)
        for (const cVec3& t : flame().m_tface[f].v) {
            uMin = std::min<double>(uMin, t.x);
            uMax = std::max<double>(uMax, t.x);
            vMin = std::min<double>(vMin, t.y);
            vMax = std::max<double>(vMax, t.y);
        }
    EXPECT_NEAR(uMin, 0.0, 1e-4);
    EXPECT_NEAR(uMax, 1.0, 1e-4);
    EXPECT_NEAR(vMin, 0.0, 1e-4);
    EXPECT_NEAR(vMax, 1.0, 1e-4);

    ASSERT_NE(flame().m_anim, nullptr);
    ASSERT_GE(flame().m_frames, 100);
    // For frames 0 to 99 every matrix entry must match the pistol's within 1e-4, so the flash
    // follows the gun through the walk.
    for (int f = 0; f < 100; ++f)
        EXPECT_LT(matrixDistance(flame().m_anim[f].matrix, part(0, kPistol).m_anim[f].matrix),
                  1e-4)
            << "frame " << f;
}

// Only the ball of the head, not its helmet, carries the face.
TEST_F(Models, FaceCoversTheFrontOfTheHeadAndLeavesTheBackToTheHeadColour)
{
    for (int lod = 0; lod < kLods; ++lod) {
        SCOPED_TRACE(kSoldierFiles[lod]);
        const cMesh& head = part(lod, kHead);
        // The node position is taken as the centre of the ball.
        const V3 c = toV3(head.m_position);
        // The lowest point is on the ball (the helmet sits on top).
        V3 lowest{0, 0, 1e9};
        for (const V3& p : corners(head))
            if (p.z < lowest.z)
                lowest = p;
        // The ball radius is taken as the distance from the centre to the lowest corner.
        const double r = len(lowest - c);
        int frontFaces = 0, backFaces = 0;
        double frontmost = 1e9;
        cVec3 frontmostUv;
        for (int f = 0; f < head.m_faceCount; ++f) {
            // A face counts as front or back only if all three of its corners qualify; a ball face
            // that is neither is skipped. A face not on the ball (the helmet) is skipped entirely.
            bool onBall = true, allFront = true, allBack = true;
            for (const cVec3& p : head.m_face[f].v) {
                const V3 d = toV3(p) - c;
                onBall &= std::fabs(len(d) - r) < 0.01 * r;
                // In front and not under the chin: the face looks a little upwards.
                allFront &= d.y < -0.2 * r && d.z > -0.2 * r;
                // The 0.35r margin keeps faces near the sides out of the back group.
                allBack &= d.y > 0.35 * r; // behind the face, which looks a little upwards
            }
            if (!onBall)
                continue;
            for (int k = 0; k < 3; ++k) {
                const V3 d = toV3(head.m_face[f].v[k]) - c;
                const cVec3& uv = head.m_tface[f].v[k];
                if (allFront) {
                    EXPECT_GE(uv.x, -1e-4);
                    EXPECT_LE(uv.x, 1 + 1e-4);
                    EXPECT_GE(uv.y, -1e-4);
                    EXPECT_LE(uv.y, 1 + 1e-4);
                    // u runs from the soldier's right (-x) to his left, v from chin to top.
                    if (d.x > 0.3 * r) {
                        EXPECT_GT(uv.x, 0.5);
                    }
                    if (d.x < -0.3 * r) {
                        EXPECT_LT(uv.x, 0.5);
                    }
                    if (d.z > 0.5 * r) {
                        EXPECT_GT(uv.y, 0.5);
                    }
                    if (d.z < -0.05 * r) {
                        EXPECT_LT(uv.y, 0.5);
                    }
                    // Tracks the most forward corner, whose coordinates must land near the middle
                    // of the picture (0.5, 0.5).
                    if (d.y < frontmost) {
                        frontmost = d.y;
                        frontmostUv = uv;
                    }
                }
                if (allBack) {
                    // Back corners must map onto or outside the edge of the unit square and never
                    // into the face picture.
                    EXPECT_TRUE(uv.x <= 0.0 || uv.x >= 1.0 || uv.y <= 0.0 || uv.y >= 1.0)
                        << "back corner at (" << d.x << ", " << d.y << ", " << d.z << ")";
                }
            }
            // A bool adds as 0 or 1.
            frontFaces += allFront;
            backFaces += allBack;
        }
        // More than four faces in each group, so the checks above cannot pass with nothing tested.
        EXPECT_GT(frontFaces, 4);
        EXPECT_GT(backFaces, 4);
        EXPECT_NEAR(frontmostUv.x, 0.5, 0.1);
        EXPECT_NEAR(frontmostUv.y, 0.5, 0.2);
    }
}

TEST_F(Models, RestPoseAtFrameZeroAndTwentyAndTheWalkLoopsSmoothly)
{
    for (int lod = 0; lod < kLods; ++lod) {
        for (int p = 0; p < 8; ++p) {
            SCOPED_TRACE(std::string(kSoldierFiles[lod]) + " " + kParts[p]);
            const cMesh& m = part(lod, p);
            ASSERT_NE(m.m_anim, nullptr);
            ASSERT_GE(m.m_frames, 101);
            // Frames 0 and 20 must both equal the identity within 1e-3 per entry.
            EXPECT_LT(matrixDistance(m.m_anim[0].matrix, kIdentity), 1e-3);
            EXPECT_LT(matrixDistance(m.m_anim[20].matrix, kIdentity), 1e-3);
            // Frame 100 would follow 99: it repeats 20, so 99 -> 20 is an ordinary step.
            EXPECT_LT(matrixDistance(m.m_anim[100].matrix, m.m_anim[20].matrix), 1e-3);
            double biggest = 0;
            // f runs up to 98, so the last step checked here is 98→99; the wrap from 99 back to 20
            // is checked next.
            for (int f = 20; f < 99; ++f)
                biggest = std::max(biggest, largestMove(m, f, f + 1));
            // No corner may move 0.06 or more in one step, including across the wrap.
            EXPECT_LT(biggest, 0.06);
            EXPECT_LT(largestMove(m, 99, 20), 0.06);
        }
    }
}

TEST_F(Models, FeetStepHandsSwingAndTheHeadBobsAboveTheGround)
{
    for (int lod = 0; lod < kLods; ++lod) {
        SCOPED_TRACE(kSoldierFiles[lod]);
        const struct {
            int part;
            double least;
        } moving[] = {{kLeftFoot, 0.08}, {kRightFoot, 0.08}, {kLeftHand, 0.08},
                      {kRightHand, 0.03}, {kHead, 0.02},     {kBazookaOn, 0.02}};
        for (const auto& mv : moving) {
            double most = 0;
            for (int f = 21; f < 100; ++f)
                most = std::max(most, largestMove(part(lod, mv.part), 20, f));
            EXPECT_GT(most, mv.least) << kParts[mv.part];
        }
        // Over frames 20 to 99 a foot's lowest point never sinks below -0.01 and is raised above
        // 0.03 at least once.
        for (int foot : {kLeftFoot, kRightFoot}) {
            double lowest = 1e9, highest = -1e9;
            for (int f = 20; f < 100; ++f) {
                const Box b = boundsOf(part(lod, foot), f);
                lowest = std::min(lowest, b.lo.z);
                highest = std::max(highest, b.lo.z);
            }
            EXPECT_GT(lowest, -0.01) << kParts[foot];
            EXPECT_GT(highest, 0.03) << kParts[foot] << " is never lifted";
        }
        // The two feet step in turn: when one is farthest forward the other is behind.
        int frontFrame = 20;
        double front = 1e9;
        for (int f = 20; f < 100; ++f) {
            const double y = boundsOf(part(lod, kLeftFoot), f).centre().y;
            if (y < front) {
                front = y;
                frontFrame = f;
            }
        }
        EXPECT_GT(boundsOf(part(lod, kRightFoot), frontFrame).centre().y,
                  boundsOf(part(lod, kRightFoot)).centre().y + 0.05);
    }
}

TEST_F(Models, TreesStandOnTheirStemNodeAndDiffer)
{
    Box sizes[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kTreeNodes[2 * i]);
        const cMesh& stem = tree(2 * i);
        const cMesh& top = tree(2 * i + 1);
        const Box s = boundsOf(stem);
        const Box t = boundsOf(top);
        const V3 foot = toV3(stem.m_position);
        // The height runs from the stem's bottom to the higher of the stem top and the crown top,
        // and must lie between 2.5 and 4.
        const double height = std::max(s.hi.z, t.hi.z) - s.lo.z;
        EXPECT_GE(height, 2.5);
        EXPECT_LE(height, 4.0);
        // The stem's foot is its node position: the game places trees by subtracting it.
        EXPECT_NEAR(s.lo.z, foot.z, 0.02);
        // Averages the stem corners within 0.01 of its bottom to get the foot centre; sum starts
        // at (0,0,0) by default.
        V3 sum;
        int n = 0;
        for (const V3& p : corners(stem))
            if (p.z < s.lo.z + 0.01) {
                sum = sum + p;
                ++n;
            }
        ASSERT_GT(n, 0);
        EXPECT_NEAR(sum.x / n, foot.x, 0.02);
        EXPECT_NEAR(sum.y / n, foot.y, 0.02);
        // The top rests on the stem and is centred over it.
        EXPECT_LT(t.lo.z, s.hi.z);
        // The top must start below the stem's highest point, rise at least 0.5 above it, and be
        // centred on the foot within 0.15.
        EXPECT_GT(t.hi.z, s.hi.z + 0.5);
        EXPECT_NEAR(t.centre().x, foot.x, 0.15);
        EXPECT_NEAR(t.centre().y, foot.y, 0.15);
        sizes[i] = t;
    }
    for (int i = 0; i < 3; ++i) {
        // With three trees, the ring 0-1, 1-2, 2-0 covers every pair.
        const int j = (i + 1) % 3;
        const V3 a = sizes[i].hi - sizes[i].lo;
        const V3 b = sizes[j].hi - sizes[j].lo;
        // Two tops differ when their box widths in x or their heights in z differ by more than
        // 0.2.
        EXPECT_GT(std::max(std::fabs(a.x - b.x), std::fabs(a.z - b.z)), 0.2)
            << "trees " << i + 1 << " and " << j + 1 << " have the same shape";
    }
}

// The game's path: the container imports the ASE files, writes its caches and reads them back.
TEST(ModelsInTheGame, ContainerLoadsEveryModelAndItsCache)
{
    testutil::TempDir dir;
    // The six model files are copied into a temporary models directory, so the container writes
    // its caches there.
    testutil::makeDir(dir.file("models"));
    for (const char* f : {"kobb.ASE", "kobb_L2.ASE", "kobb_L4.ASE", "kobb_L8.ASE", "flame.ASE",
                          "trees.ASE"})
        std::filesystem::copy_file(modelPath(f), dir.file("models/") + f);
    // After this, relative paths such as "models/kobb.m" resolve inside the temporary directory.
    testutil::ScopedChdir chdir(dir.path());
    // Face totals per pass over all 39 meshes: 7 flash and tree meshes plus 32 soldier parts.
    int faces[2] = {};
    for (int pass = 0; pass < 2; ++pass) {
        // A fresh container each pass, so only the files on disk carry over from the first pass to
        // the second.
        cMeshCont meshes;
        meshes.load();
        cMesh* all[] = {&meshes.m_flame,           &meshes.m_tree[0].m_stem, &meshes.m_tree[0].m_top,
                        &meshes.m_tree[1].m_stem,  &meshes.m_tree[1].m_top,  &meshes.m_tree[2].m_stem,
                        &meshes.m_tree[2].m_top};
        for (cMesh* m : all) {
            EXPECT_GT(m->m_faceCount, 0) << m->m_name << " pass " << pass;
            faces[pass] += m->m_faceCount;
        }
        for (int lod = 0; lod < kLods; ++lod) {
            cMesh* parts[] = {&meshes.m_head[lod],     &meshes.m_leftHand[lod],
                              &meshes.m_rightHand[lod], &meshes.m_pistol[lod],
                              &meshes.m_leftFoot[lod], &meshes.m_rightFoot[lod],
                              &meshes.m_bazookaOn[lod], &meshes.m_bazookaOff[lod]};
            for (int p = 0; p < 8; ++p) {
                EXPECT_STREQ(parts[p]->m_name, kParts[p]) << "pass " << pass;
                EXPECT_GT(parts[p]->m_faceCount, 0);
                EXPECT_NE(parts[p]->m_anim, nullptr);
                faces[pass] += parts[p]->m_faceCount;
            }
        }
        // Each load must leave one .m cache per model file.
        for (const char* f : {"kobb.m", "kobb_L2.m", "kobb_L4.m", "kobb_L8.m", "flame.m", "trees.m"})
            EXPECT_TRUE(testutil::fileExists(std::string("models/") + f)) << f;
    }
    // Both passes must produce the same total face count.
    EXPECT_EQ(faces[0], faces[1]);
}

}  // namespace
