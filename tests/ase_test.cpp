// ase_test.cpp -- the ASE keyword reader and the mesh import, on small export files written here
#include <gtest/gtest.h>

#include "support/meshFixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assets/cAseFile.h"
#include "assets/cMesh.h"
#include "support/testUtil.h"

namespace {

using Tri = std::array<int, 3>;

// One geometry object of an export, in ASE units.
struct AseObject {
    std::string name = "Box";
    float rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {100, 200, 300}};
    cVec3 pos{100, 200, 300};
    cVec3 rotAxis{0, 0, 1};
    float rotAngle = 0.5f;  // radians
    std::vector<cVec3> vertices{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    std::vector<Tri> faces{{0, 1, 2}, {0, 2, 3}};
    std::vector<cVec3> tverts;
    std::vector<Tri> tfaces;
    bool normals = false;
    // The normals as another exporter writes them: every face normal, then one normal per vertex
    // numbered by vertex (normalOfVertex), instead of three corner normals after each face normal.
    bool perVertexNormals = false;
    bool normalsBeforeFaces = false;  // the normals block comes before the face list
    bool zeroTVerts = false;  // without texture vertices, write "*MESH_NUMTVERTEX 0" as exports do
    std::string animation;    // the body of a TM_ANIMATION block, if any
    bool closed = true;       // the object's closing brace is written
};

std::string num(float f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", f);
    return buf;
}

std::string vec(const cVec3& v)
{
    return num(v.x) + "\t" + num(v.y) + "\t" + num(v.z);
}

std::string sceneText(int first, int last, int ticks)
{
    return "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"AsciiExport Version  2,00\"\n*SCENE {\n"
           "\t*SCENE_FILENAME \"test.max\"\n\t*SCENE_FIRSTFRAME " +
           std::to_string(first) + "\n\t*SCENE_LASTFRAME " + std::to_string(last) +
           "\n\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME " + std::to_string(ticks) +
           "\n}\n*MATERIAL_LIST {\n\t*MATERIAL_COUNT 0\n}\n";
}

// The normal a test gives to corner k of face i (3ds Max's layout) or to vertex v (the other).
cVec3 cornerNormal(int i, int k)
{
    return cVec3(static_cast<float>(k), static_cast<float>(i), 1);
}

cVec3 normalOfVertex(int v)
{
    return cVec3(static_cast<float>(v), 0.5f, -1);
}

std::string normalsText(const AseObject& o)
{
    std::string s = "\t\t*MESH_NORMALS {\n";
    for (size_t i = 0; i < o.faces.size(); ++i) {
        s += "\t\t\t*MESH_FACENORMAL " + std::to_string(i) + "\t" +
             vec(cVec3(0, 0, 1.0f + static_cast<float>(i))) + "\n";
        for (int k = 0; k < 3 && !o.perVertexNormals; ++k)
            s += "\t\t\t\t*MESH_VERTEXNORMAL " + std::to_string(o.faces[i][k]) + "\t" +
                 vec(cornerNormal(static_cast<int>(i), k)) + "\n";
    }
    // Listed from the last vertex down: the number on each line is what counts.
    for (size_t v = o.vertices.size(); o.perVertexNormals && v-- > 0;)
        s += "\t\t\t*MESH_VERTEXNORMAL " + std::to_string(v) + "\t" +
             vec(normalOfVertex(static_cast<int>(v))) + "\n";
    return s + "\t\t}\n";
}

std::string objectText(const AseObject& o)
{
    std::string s = "*GEOMOBJECT {\n\t*NODE_NAME \"" + o.name +
                    "\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"" + o.name + "\"\n\t\t*INHERIT_POS 0 0 0\n";
    for (int r = 0; r < 4; ++r)
        s += "\t\t*TM_ROW" + std::to_string(r) + " " +
             vec(cVec3(o.rows[r][0], o.rows[r][1], o.rows[r][2])) + "\n";
    s += "\t\t*TM_POS " + vec(o.pos) + "\n\t\t*TM_ROTAXIS " + vec(o.rotAxis) +
         "\n\t\t*TM_ROTANGLE " + num(o.rotAngle) + "\n\t\t*TM_SCALE 1.0000\t1.0000\t1.0000\n\t}\n";
    s += "\t*MESH {\n\t\t*TIMEVALUE 0\n\t\t*MESH_NUMVERTEX " + std::to_string(o.vertices.size()) +
         "\n\t\t*MESH_NUMFACES " + std::to_string(o.faces.size()) + "\n\t\t*MESH_VERTEX_LIST {\n";
    for (size_t i = 0; i < o.vertices.size(); ++i)
        s += "\t\t\t*MESH_VERTEX " + std::to_string(i) + "\t" + vec(o.vertices[i]) + "\n";
    s += "\t\t}\n";
    if (o.normals && o.normalsBeforeFaces)
        s += normalsText(o);
    s += "\t\t*MESH_FACE_LIST {\n";
    for (size_t i = 0; i < o.faces.size(); ++i) {
        s += "\t\t\t*MESH_FACE " + std::to_string(i) + ":    A: " + std::to_string(o.faces[i][0]) +
             " B: " + std::to_string(o.faces[i][1]) + " C: " + std::to_string(o.faces[i][2]) +
             " AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n";
    }
    s += "\t\t}\n";
    if (o.tverts.empty() && o.zeroTVerts)
        s += "\t\t*MESH_NUMTVERTEX 0\n";
    if (!o.tverts.empty()) {
        s +=
            "\t\t*MESH_NUMTVERTEX " + std::to_string(o.tverts.size()) + "\n\t\t*MESH_TVERTLIST {\n";
        for (size_t i = 0; i < o.tverts.size(); ++i)
            s += "\t\t\t*MESH_TVERT " + std::to_string(i) + "\t" + vec(o.tverts[i]) + "\n";
        s += "\t\t}\n\t\t*MESH_NUMTVFACES " + std::to_string(o.tfaces.size()) +
             "\n\t\t*MESH_TFACELIST {\n";
        for (size_t i = 0; i < o.tfaces.size(); ++i)
            s += "\t\t\t*MESH_TFACE " + std::to_string(i) + "\t" + std::to_string(o.tfaces[i][0]) +
                 "\t" + std::to_string(o.tfaces[i][1]) + "\t" + std::to_string(o.tfaces[i][2]) +
                 "\n";
        s += "\t\t}\n";
    }
    if (o.normals && !o.normalsBeforeFaces)
        s += normalsText(o);
    s += "\t}\n\t*PROP_MOTIONBLUR 0\n\t*PROP_CASTSHADOW 1\n";
    if (!o.animation.empty())
        s += "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"" + o.name + "\"\n" + o.animation + "\t}\n";
    s += "\t*MATERIAL_REF 0\n";
    if (o.closed)
        s += "}\n";
    return s;
}

// A node transformation block as exports write it, at the given position.
std::string nodeTm(const std::string& name, const cVec3& pos)
{
    return "\t*NODE_TM {\n\t\t*NODE_NAME \"" + name +
           "\"\n\t\t*INHERIT_POS 0 0 0\n\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n"
           "\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n"
           "\t\t*TM_ROW3 " + vec(pos) + "\n\t\t*TM_POS " + vec(pos) +
           "\n\t\t*TM_ROTAXIS 0.0000\t0.0000\t0.0000\n\t\t*TM_ROTANGLE 0.0000\n"
           "\t\t*TM_SCALE 1.0000\t1.0000\t1.0000\n\t}\n";
}

// A camera, light, helper or shape object with its own position track, imitating real exports.
std::string otherObjectText(const std::string& kind, const std::string& name, float trackX)
{
    std::string body;
    if (kind == "CAMERAOBJECT") {
        body = "\t*CAMERA_TYPE Target\n" + nodeTm(name, cVec3(0, -300, 100)) +
               nodeTm(name + ".Target", cVec3(0, 0, 0)) +
               "\t*CAMERA_SETTINGS {\n\t\t*TIMEVALUE 0\n\t\t*CAMERA_NEAR 0.0000\n"
               "\t\t*CAMERA_FAR 1000.0000\n\t\t*CAMERA_FOV 0.7854\n\t}\n";
    } else if (kind == "LIGHTOBJECT") {
        body = "\t*LIGHT_TYPE Omni\n" + nodeTm(name, cVec3(50, 50, 200)) +
               "\t*LIGHT_SHADOWS Off\n\t*LIGHT_SETTINGS {\n\t\t*TIMEVALUE 0\n"
               "\t\t*LIGHT_COLOR 1.0000\t1.0000\t1.0000\n\t\t*LIGHT_INTENS 1.0000\n\t}\n";
    } else if (kind == "HELPEROBJECT") {
        body = "\t*NODE_PARENT \"Box\"\n\t*HELPER_CLASS \"Dummy\"\n" +
               nodeTm(name, cVec3(0, 0, 90)) +
               "\t*BOUNDINGBOX_MIN -5.0000\t-5.0000\t-5.0000\n"
               "\t*BOUNDINGBOX_MAX 5.0000\t5.0000\t5.0000\n";
    } else {
        body = nodeTm(name, cVec3(0, 0, 0)) +
               "\t*SHAPE_LINECOUNT 1\n\t*SHAPE_LINE 0 {\n\t\t*SHAPE_VERTEXCOUNT 2\n"
               "\t\t*SHAPE_VERTEX_KNOT 0\t0.0000\t0.0000\t0.0000\n"
               "\t\t*SHAPE_VERTEX_KNOT 1\t10.0000\t0.0000\t0.0000\n\t}\n";
    }
    return "*" + kind + " {\n\t*NODE_NAME \"" + name + "\"\n" + body +
           "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"" + name +
           "\"\n\t\t*CONTROL_POS_TRACK {\n\t\t\t*CONTROL_POS_SAMPLE 0\t" +
           vec(cVec3(trackX, 0, 0)) + "\n\t\t}\n\t}\n}\n";
}

std::string posSample(int tick, float x, float y, float z)
{
    return "\t\t\t*CONTROL_POS_SAMPLE " + std::to_string(tick) + "\t" + vec(cVec3(x, y, z)) + "\n";
}

std::string rotSample(int tick, float x, float y, float z, float angle)
{
    return "\t\t\t*CONTROL_ROT_SAMPLE " + std::to_string(tick) + "\t" + vec(cVec3(x, y, z)) + "\t" +
           num(angle) + "\n";
}

// Windows line ends, as real exports have them.
std::string crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

class AseImport : public ::testing::Test {
protected:
    std::string write(const std::string& text)
    {
        const std::string path = m_dir.file("model" + std::to_string(m_files++) + ".ASE");
        testutil::writeTextFile(path, text);
        return path;
    }

    testutil::TempDir m_dir;
    int m_files = 0;
};

void expectNear(const cVec3& a, const cVec3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}


// ---------------------------------------------------------------------------------------------
// The keyword reader

TEST_F(AseImport, KeywordsEndAtBlanksTabsAndLineEnds)
{
    const std::string path =
        write("junk *UNKNOWN_THING 12 *SCENE\t*NODE_NAME\r\n*MESH\n*TM_ROW0 1 2 3\n*GEOMOBJECT");
    cAseFile ase;
    ASSERT_TRUE(ase.open(path.c_str()));
    EXPECT_EQ(ase.nextKeyword(), cAseFile::kScene);
    EXPECT_EQ(ase.nextKeyword(), cAseFile::kNodeName);
    EXPECT_EQ(ase.nextKeyword(), cAseFile::kMesh);
    EXPECT_EQ(ase.nextKeyword(), cAseFile::kTmRow0);
    // The last keyword has no blank after it and is not recognised.
    EXPECT_EQ(ase.nextKeyword(), cAseFile::kEnd);
    EXPECT_EQ(ase.nextKeyword(), cAseFile::kEnd);
}

TEST_F(AseImport, OverlongKeywordsAndStringsAreCut)
{
    const std::string longWord(1000, 'M');
    const std::string path = write("*" + longWord + " *MESH_FACE_LIST" + longWord + " \"" +
                                   std::string(100, 'n') + "\" *MESH ");
    cAseFile ase;
    ASSERT_TRUE(ase.open(path.c_str()));
    EXPECT_EQ(ase.nextKeyword(), cAseFile::kMesh);

    ASSERT_TRUE(ase.open(path.c_str()));
    char name[8];
    std::memset(name, 'x', sizeof name);
    ASSERT_TRUE(ase.readString(name, sizeof name));
    EXPECT_STREQ(name, "nnnnnnn");
    EXPECT_EQ(ase.nextKeyword(), cAseFile::kMesh);
}

TEST_F(AseImport, MatrixRowsAndTheNegatedFourthRow)
{
    const std::string path =
        write("*TM_ROW0 1 2 3\n*TM_ROW1 4 5 6\n*TM_ROW2 7 8 9\n*TM_ROW3 10 -11 12\n");
    cAseFile ase;
    ASSERT_TRUE(ase.open(path.c_str()));
    float m[16];
    ASSERT_TRUE(ase.readMatrix(m));
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, -10, 11, -12, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;
    EXPECT_FALSE(ase.readMatrix(m));  // no rows left
}

// ---------------------------------------------------------------------------------------------
// Import

TEST_F(AseImport, GeometryTransformTexturesAndNormals)
{
    AseObject o;
    o.name = "KobbHead";
    o.rows[1][2] = 0.5f;
    o.tverts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5f}, {0, 1, 0}};
    o.tfaces = {{0, 1, 2}, {0, 2, 3}};
    o.normals = true;
    const std::string text = sceneText(0, 99, 160) + objectText(o);

    for (const std::string& variant : {text, crlf(text)}) {
        cMesh mesh;
        ASSERT_TRUE(mesh.loadFromAse(write(variant).c_str(), 0, "KobbHead"));
        EXPECT_STREQ(mesh.m_name, "KobbHead");
        EXPECT_EQ(mesh.m_frames, 100);
        EXPECT_EQ(mesh.m_anim, nullptr);
        EXPECT_EQ(mesh.m_frameMin, 0);
        EXPECT_EQ(mesh.m_frameMax, 0);
        // The matrix is kept in ASE units; the placement is scaled to world units.
        EXPECT_EQ(mesh.m_m[6], 0.5f);
        EXPECT_EQ(mesh.m_m[7], 0.0f);
        EXPECT_EQ(mesh.m_m[12], -100.0f);
        EXPECT_EQ(mesh.m_m[14], -300.0f);
        EXPECT_EQ(mesh.m_m[15], 1.0f);
        expectNear(mesh.m_position, cVec3(1, 2, 3));
        expectNear(mesh.m_rot, cVec3(0, 0, 0.01f));
        EXPECT_NEAR(mesh.m_rotAngle, 0.5 * 180 / M_PI, 1e-4);

        ASSERT_EQ(mesh.m_vertexCount, 4);
        ASSERT_EQ(mesh.m_faceCount, 2);
        expectNear(mesh.m_vertex[2], cVec3(1, 1, 0));
        expectNear(mesh.m_face[1].v[0], cVec3(0, 0, 0));
        expectNear(mesh.m_face[1].v[1], cVec3(1, 1, 0));
        expectNear(mesh.m_face[1].v[2], cVec3(0, 1, 0));
        ASSERT_NE(mesh.m_tface, nullptr);
        expectNear(mesh.m_tface[0].v[2], cVec3(1, 1, 0.5f));  // not scaled
        expectNear(mesh.m_tface[1].v[2], cVec3(0, 1, 0));
        ASSERT_NE(mesh.m_faceNormal, nullptr);
        ASSERT_NE(mesh.m_normal, nullptr);
        expectNear(mesh.m_faceNormal[1], cVec3(0, 0, 2));
        expectNear(mesh.m_normal[1].v[2], cVec3(2, 1, 1));
        EXPECT_EQ(mesh.m_shadowCapacity, 24);
        EXPECT_NE(mesh.m_shadowVolume, nullptr);
    }
}

TEST_F(AseImport, ByObjectIndexWhenNoNodeNameIsGiven)
{
    AseObject a, b;
    a.name = "First";
    b.name = "A node name that is longer than thirty-one characters";
    b.vertices.push_back(cVec3(5, 5, 5));
    const std::string path = write(sceneText(0, 10, 160) + objectText(a) + objectText(b));
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromAse(path.c_str(), 1, nullptr));
    EXPECT_STREQ(mesh.m_name, std::string(b.name, 0, 31).c_str());
    EXPECT_EQ(mesh.m_vertexCount, 5);
    ASSERT_TRUE(mesh.loadFromAse(path.c_str(), 0, nullptr));
    EXPECT_STREQ(mesh.m_name, "First");
    EXPECT_FALSE(mesh.loadFromAse(path.c_str(), 2, nullptr));
    EXPECT_FALSE(mesh.loadFromAse(path.c_str(), -1, nullptr));
}

// The second object is found by name; its sections end at the third object's MESH, and its
// animation, which follows its MESH block, is read.
TEST_F(AseImport, SecondOfThreeObjects)
{
    AseObject first, second, third;
    first.name = "One";
    first.normals = true;
    second.name = "Two";
    second.vertices = {{0, 0, 0}, {200, 0, 0}, {0, 200, 0}};
    second.faces = {{2, 1, 0}};
    second.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 7, 8, 9) + "\t\t}\n";
    third.name = "Three";
    third.tverts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    third.tfaces = {{0, 1, 2}, {0, 2, 3}};
    third.normals = true;
    third.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 50, 50, 50) + "\t\t}\n";
    const std::string path =
        write(sceneText(0, 99, 160) + objectText(first) + objectText(second) + objectText(third));

    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromAse(path.c_str(), 0, "Two"));
    EXPECT_STREQ(mesh.m_name, "Two");
    ASSERT_EQ(mesh.m_faceCount, 1);
    expectNear(mesh.m_face[0].v[0], cVec3(0, 2, 0));
    expectNear(mesh.m_face[0].v[2], cVec3(0, 0, 0));
    EXPECT_EQ(mesh.m_tface, nullptr);
    EXPECT_EQ(mesh.m_normal, nullptr);
    ASSERT_NE(mesh.m_anim, nullptr);
    for (int f : {0, 50, 99})
        expectNear(mesh.m_anim[f].position, cVec3(0.07f, 0.08f, 0.09f));
}

// A motion-capture export: every object has "*MESH_NUMTVERTEX 0" and no texture faces, then its
// normals and its animation. Each node keeps its own normals and animation.
TEST_F(AseImport, NodesWithoutTextureVerticesKeepTheirOwnNormalsAndAnimation)
{
    std::string text = sceneText(0, 9, 160);
    const char* const names[] = {"Hips", "Spine", "Head"};
    for (int i = 0; i < 3; ++i) {
        AseObject o;
        o.name = names[i];
        o.normals = true;
        o.zeroTVerts = true;
        o.vertices = {{0, 0, 0}, {100.0f * (i + 1), 0, 0}, {0, 100, 0}};
        o.faces = {{0, 1, 2}};
        o.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 10.0f * (i + 1), 0, 0) +
                      "\t\t}\n";
        text += objectText(o);
    }
    const std::string path = write(crlf(text));
    for (int i = 0; i < 3; ++i) {
        cMesh mesh;
        ASSERT_TRUE(mesh.loadFromAse(path.c_str(), 0, names[i])) << names[i];
        ASSERT_EQ(mesh.m_faceCount, 1);
        EXPECT_FLOAT_EQ(mesh.m_face[0].v[1].x, 1.0f * (i + 1)) << names[i];
        EXPECT_EQ(mesh.m_tface, nullptr) << names[i];
        ASSERT_NE(mesh.m_normal, nullptr) << names[i];
        ASSERT_NE(mesh.m_anim, nullptr) << names[i];
        for (int f : {0, 9})
            EXPECT_FLOAT_EQ(mesh.m_anim[f].position.x, 0.1f * (i + 1)) << names[i];
    }
    // By index as well: the second object.
    cMesh second;
    ASSERT_TRUE(second.loadFromAse(path.c_str(), 1, nullptr));
    EXPECT_STREQ(second.m_name, "Spine");
    ASSERT_NE(second.m_anim, nullptr);
    EXPECT_FLOAT_EQ(second.m_anim[0].position.x, 0.2f);
}

// Objects of other kinds after a still node carry their own animation; the node does not take
// it, whether its closing brace is there or not. Braces inside quoted names are text.
TEST_F(AseImport, ANodeEndsAtItsObjectNotAtTheNextMesh)
{
    // The last kind is none the reader knows: only the node's closing brace can end it.
    const char* const kinds[] = {"CAMERAOBJECT", "LIGHTOBJECT", "HELPEROBJECT", "SHAPEOBJECT",
                                 "FUTUREOBJECT"};
    for (const char* kind : kinds) {
        for (bool closed : {true, false}) {
            if (!closed && std::strcmp(kind, "FUTUREOBJECT") == 0)
                continue;
            AseObject box;
            box.name = "Box}";
            box.normals = true;
            box.closed = closed;
            AseObject after;
            after.name = "Later";
            after.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 900, 0, 0) + "\t\t}\n";
            const std::string path =
                write(sceneText(0, 9, 160) + objectText(box) +
                      otherObjectText(kind, std::string(kind) + "01", 500) + objectText(after));
            const std::string what = std::string(kind) + (closed ? "" : ", node brace missing");
            // By name and by index.
            for (const char* node : {"Box}", static_cast<const char*>(nullptr)}) {
                cMesh mesh;
                ASSERT_TRUE(mesh.loadFromAse(path.c_str(), 0, node)) << what;
                EXPECT_STREQ(mesh.m_name, "Box}");
                EXPECT_EQ(mesh.m_faceCount, 2) << what;
                EXPECT_NE(mesh.m_normal, nullptr) << what;
                EXPECT_EQ(mesh.m_anim, nullptr) << what;
            }
            cMesh later;
            ASSERT_TRUE(later.loadFromAse(path.c_str(), 0, "Later")) << what;
            ASSERT_NE(later.m_anim, nullptr) << what;
            EXPECT_FLOAT_EQ(later.m_anim[0].position.x, 9.0f) << what;
        }
    }
}

// The object bounds the required sections too: a node without a mesh of its own fails rather
// than taking the next object's.
TEST_F(AseImport, ANodeWithoutItsOwnMeshFails)
{
    const std::string path = write(sceneText(0, 9, 160) +
                                   "*GEOMOBJECT {\n\t*NODE_NAME \"Empty\"\n" +
                                   nodeTm("Empty", cVec3(0, 0, 0)) + "}\n" + objectText(AseObject()));
    cMesh mesh;
    EXPECT_FALSE(mesh.loadFromAse(path.c_str(), 0, "Empty"));
    testmesh::expectEmpty(mesh);
    EXPECT_TRUE(mesh.loadFromAse(path.c_str(), 0, "Box"));
}

// The corners are found by their labels, whether or not the face number has its colon and
// however the line is spaced; a line with other labels fails the import.
TEST_F(AseImport, FaceLineCornersComeAfterTheLetters)
{
    AseObject o;
    o.vertices.clear();
    for (int i = 0; i < 12; ++i)
        o.vertices.push_back(cVec3(100.0f * i, 0, 0));
    o.faces = {{10, 11, 2}};
    const std::string good = sceneText(0, 99, 160) + objectText(o);
    const std::string line = "*MESH_FACE 0:    A: 10 B: 11 C: 2 AB:    1 BC:    1 CA:    0";
    ASSERT_NE(good.find(line + "\t *MESH_SMOOTHING 1"), std::string::npos);
    struct Case {
        const char* what;
        const char* line;
        bool ok;
    };
    const Case cases[] = {
        {"as 3ds Max writes it", line.c_str(), true},
        {"no colon after the face number",
         "*MESH_FACE\t0\tA:\t10\tB:\t11\tC:\t2\tAB:\t1\tBC:\t1\tCA:\t0", true},
        {"nothing between the labels and the numbers", "*MESH_FACE 0:A:10 B:11 C:2 AB:1", true},
        {"colon after a blank", "*MESH_FACE 0 : A: 10 B: 11 C: 2", true},
        {"another label", "*MESH_FACE 0: A: 10 X: 11 C: 2", false},
        {"labels out of order", "*MESH_FACE 0: B: 10 A: 11 C: 2", false},
        {"label without its colon", "*MESH_FACE 0: A 10 B: 11 C: 2", false},
    };
    for (const Case& c : cases) {
        std::string text = good;
        text.replace(text.find(line), line.size(), c.line);
        cMesh mesh;
        ASSERT_EQ(mesh.loadFromAse(write(text).c_str(), 0, "Box"), c.ok) << c.what;
        if (!c.ok) {
            testmesh::expectEmpty(mesh);
            continue;
        }
        ASSERT_EQ(mesh.m_faceCount, 1);
        EXPECT_FLOAT_EQ(mesh.m_face[0].v[0].x, 10.0f) << c.what;
        EXPECT_FLOAT_EQ(mesh.m_face[0].v[1].x, 11.0f) << c.what;
        EXPECT_FLOAT_EQ(mesh.m_face[0].v[2].x, 2.0f) << c.what;
    }
}

// 101 frames, 160 ticks a frame, position samples at ticks 0 and 800 (frames 0 and 5).
TEST_F(AseImport, PositionSamplesFillTheFramesUpToThem)
{
    AseObject o;
    o.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 100, 0, 0) +
                  posSample(800, 0, 300, 0) + "\t\t}\n\t\t*CONTROL_ROT_TRACK {\n" +
                  rotSample(0, 0, 0, 1, 0.5f) + rotSample(480, 1, 0, 0, 0.25f) + "\t\t}\n";
    const std::string path = write(sceneText(0, 100, 160) + objectText(o));
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromAse(path.c_str(), 0, "Box"));
    ASSERT_EQ(mesh.m_frames, 101);
    ASSERT_NE(mesh.m_anim, nullptr);
    expectNear(mesh.m_anim[0].position, cVec3(1, 0, 0));
    for (int f = 1; f <= 100; ++f)
        expectNear(mesh.m_anim[f].position, cVec3(0, 3, 0));
    expectNear(mesh.m_anim[0].axis, cVec3(0, 0, 0.01f));
    EXPECT_NEAR(mesh.m_anim[0].angle, 0.5 * 180 / M_PI, 1e-4);
    for (int f = 1; f <= 100; ++f) {
        expectNear(mesh.m_anim[f].axis, cVec3(0.01f, 0, 0));
        EXPECT_NEAR(mesh.m_anim[f].angle, 0.25 * 180 / M_PI, 1e-4);
    }
    EXPECT_EQ(mesh.m_frameMin, 20);
    EXPECT_EQ(mesh.m_frameMax, 99);
    EXPECT_EQ(mesh.m_activeFrame, 0);

    // Frame 0's matrix moves the pivot (1, 2, 3) to frame 0's position (1, 0, 0): the rotations
    // of frame 0 (-0.5 rad about z) and of the node (+0.5 rad about z) cancel.
    const float* m = mesh.m_anim[0].matrix;
    const float px = 1, py = 2, pz = 3;
    EXPECT_NEAR(m[0] * px + m[4] * py + m[8] * pz + m[12], 1.0f, 1e-5);
    EXPECT_NEAR(m[1] * px + m[5] * py + m[9] * pz + m[13], 0.0f, 1e-5);
    EXPECT_NEAR(m[2] * px + m[6] * py + m[10] * pz + m[14], 0.0f, 1e-5);
}

// Frames 5 … 24 of the scene are stored as indices 0 … 19; a sample's frame is its tick / 160,
// compared with the index as it stands. Each index takes the first sample at or after it.
TEST_F(AseImport, EveryFrameTakesTheFirstSampleAtOrAfterIt)
{
    AseObject o;
    o.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 100, 0, 0) +
                  posSample(480, 200, 0, 0) + posSample(1120, 300, 0, 0) +
                  posSample(1600, 400, 0, 0) + posSample(4000, 500, 0, 0) +
                  "\t\t}\n\t\t*CONTROL_ROT_TRACK {\n" + rotSample(160, 0, 0, 1, 0.1f) +
                  rotSample(640, 0, 0, 1, 0.2f) + rotSample(960, 0, 0, 1, 0.3f) +
                  rotSample(2400, 0, 0, 1, 0.4f) + "\t\t}\n";
    const std::string path = write(sceneText(5, 24, 160) + objectText(o));
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromAse(path.c_str(), 0, "Box"));
    ASSERT_EQ(mesh.m_frames, 20);
    ASSERT_NE(mesh.m_anim, nullptr);
    // Position samples at frames 0, 3, 7, 10 and 25; rotation samples at 1, 4, 6 and 15.
    const float x[20] = {1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    const float angle[20] = {0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f, 0.4f, 0.4f,
                             0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f};
    for (int f = 0; f < 20; ++f) {
        EXPECT_NEAR(mesh.m_anim[f].position.x, x[f], 1e-5f) << "frame " << f;
        EXPECT_NEAR(mesh.m_anim[f].angle, angle[f] * 180 / M_PI, 1e-3) << "frame " << f;
    }
}

TEST_F(AseImport, RotationTrackAloneAndSamplesBeyondTheLastFrame)
{
    AseObject o;
    // The rotation track comes first; the position samples beyond frame 9 are skipped.
    o.animation = "\t\t*CONTROL_ROT_TRACK {\n" + rotSample(160, 0, 1, 0, 1.0f) +
                  "\t\t}\n\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 1, 1, 1) +
                  posSample(3200, 2, 2, 2) + posSample(4800, 9, 9, 9) + "\t\t}\n";
    const std::string path = write(sceneText(0, 9, 160) + objectText(o));
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromAse(path.c_str(), 0, "Box"));
    ASSERT_EQ(mesh.m_frames, 10);
    for (int f = 0; f < 10; ++f)
        expectNear(mesh.m_anim[f].axis, cVec3(0, 0.01f, 0));
    for (int f = 0; f < 10; ++f)
        expectNear(mesh.m_anim[f].position, cVec3(f == 0 ? 0.01f : 0.02f, f == 0 ? 0.01f : 0.02f,
                                                  f == 0 ? 0.01f : 0.02f));
    // Fewer than 100 frames: the loop is kept inside the frames there are.
    EXPECT_EQ(mesh.m_frameMax, 9);
    EXPECT_EQ(mesh.m_frameMin, 9);
}

TEST_F(AseImport, ShortSceneClampsTheLoop)
{
    AseObject o;
    o.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 1, 2, 3) + "\t\t}\n";
    for (auto c : {std::array<int, 3>{29, 20, 29}, {0, 0, 0}, {150, 20, 99}}) {
        cMesh mesh;
        ASSERT_TRUE(
            mesh.loadFromAse(write(sceneText(0, c[0], 160) + objectText(o)).c_str(), 0, "Box"));
        EXPECT_EQ(mesh.m_frames, c[0] + 1);
        EXPECT_EQ(mesh.m_frameMin, c[1]);
        EXPECT_EQ(mesh.m_frameMax, c[2]);
    }
}

TEST_F(AseImport, MissingNodeOrFileFailsAndSaysWhy)
{
    AseObject o;
    const std::string path = write(sceneText(0, 99, 160) + objectText(o));
    cMesh mesh;
    std::string error;
    ASSERT_TRUE(mesh.loadFromAse(path.c_str(), 0, "Box", &error));
    EXPECT_FALSE(mesh.loadFromAse(path.c_str(), 0, "Nowhere", &error));
    testmesh::expectEmpty(mesh);
    EXPECT_EQ(error, path + ": no geometry object named \"Nowhere\"");
    EXPECT_FALSE(mesh.loadFromAse(m_dir.file("none.ASE").c_str(), 0, "Box", &error));
    testmesh::expectEmpty(mesh);
    EXPECT_EQ(error, m_dir.file("none.ASE") + ": cannot open: No such file or directory");
    EXPECT_FALSE(mesh.loadFromAse(nullptr, 0, "Box"));

    // A named pipe among the models is refused unread instead of waiting for a writer.
    const std::string pipe = m_dir.file("pipe.ASE");
    testutil::makeFifo(pipe);
    testutil::FifoWatchdog watchdog(pipe);
    EXPECT_FALSE(mesh.loadFromAse(pipe.c_str(), 0, "Box", &error));
    EXPECT_EQ(error, pipe + ": not a regular file (a named pipe)");
    EXPECT_FALSE(watchdog.released());
}

// Bytes that are no number inside a number field are damage: the node fails, and the error names
// the file, the line and the field, whether the field is required or in an optional section.
// (A field that the end of the file cuts short is not damage; see the animation test below.)
TEST_F(AseImport, GarbledNumbersFailTheNodeWithTheFileAndTheLine)
{
    AseObject o;
    o.normals = true;
    o.tverts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    o.tfaces = {{0, 1, 2}, {0, 2, 3}};
    o.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 100, 0, 0) +
                  posSample(800, 0, 300, 0) + "\t\t}\n";
    const std::string good = sceneText(0, 99, 160) + objectText(o);
    struct Case {
        const char* what;
        std::string from, to;  // the field as written and as damaged
        std::string shown;     // the damaged field in the error
    };
    const Case cases[] = {
        {"a vertex's last number", "100.0000\t0.0000\n\t\t\t*MESH_VERTEX 3",
         std::string("100.0000\t0.\xff\x01") + "7\n\t\t\t*MESH_VERTEX 3", "0.\\xff\\x017"},
        {"a corner index", "C: 3", std::string("C: 3\x80"), "3\\x80"},
        {"a zero byte in a vertex", "*MESH_VERTEX 1\t100.0000",
         std::string("*MESH_VERTEX 1\t10\0.0000", 23), "10\\x00.0000"},
        {"a face normal", "*MESH_FACENORMAL 1\t0.0000\t0.0000\t2.0000",
         "*MESH_FACENORMAL 1\t0.0000\t0.0000\t2.0\x7f", "2.0\\x7f"},
        {"a texture vertex", "*MESH_TVERT 2\t1.0000", "*MESH_TVERT 2\t1.00#0", "1.00#0"},
        {"a position sample", "*CONTROL_POS_SAMPLE 800\t0.0000",
         std::string("*CONTROL_POS_SAMPLE 8\x0e") + "00\t0.0000", "8\\x0e00"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        const size_t damage = at + c.to.find(c.shown.substr(0, 1));
        const int line =
            1 + static_cast<int>(std::count(text.begin(), text.begin() + damage, '\n'));
        const std::string path = write(text);
        cMesh mesh;
        std::string error;
        EXPECT_FALSE(mesh.loadFromAse(path.c_str(), 0, "Box", &error)) << c.what;
        testmesh::expectEmpty(mesh);
        EXPECT_EQ(error, path + ", line " + std::to_string(line) + ": \"" + c.shown +
                             "\" is not a number")
            << c.what;
    }
}

// Exporters write the normals in two layouts: 3ds Max follows each face normal with the normals
// of the face's three corners; another lists every face normal, then one normal per vertex by
// vertex number. Either may come before the face list. Every corner gets its normal.
TEST_F(AseImport, NormalsInEitherLayoutBeforeOrAfterTheFaces)
{
    struct Case {
        const char* what;
        bool perVertex, before;
    };
    const Case cases[] = {{"corners after each face normal", false, false},
                          {"corners after each face normal, before the faces", false, true},
                          {"one per vertex after the face normals", true, false},
                          {"one per vertex, before the faces", true, true}};
    for (const Case& c : cases) {
        AseObject o;
        o.normals = true;
        o.perVertexNormals = c.perVertex;
        o.normalsBeforeFaces = c.before;
        o.faces = {{0, 1, 2}, {0, 2, 3}, {3, 2, 1}};
        o.tverts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        o.tfaces = o.faces;
        o.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 100, 0, 0) + "\t\t}\n";
        cMesh mesh;
        ASSERT_TRUE(mesh.loadFromAse(write(crlf(sceneText(0, 99, 160) + objectText(o))).c_str(),
                                     0, "Box"))
            << c.what;
        ASSERT_NE(mesh.m_normal, nullptr) << c.what;
        ASSERT_NE(mesh.m_faceNormal, nullptr) << c.what;
        for (int i = 0; i < 3; ++i) {
            expectNear(mesh.m_faceNormal[i], cVec3(0, 0, 1.0f + i));
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(std::string(c.what) + ", face " + std::to_string(i) + " corner " +
                             std::to_string(k));
                expectNear(mesh.m_normal[i].v[k],
                           c.perVertex ? normalOfVertex(o.faces[i][k]) : cornerNormal(i, k));
            }
        }
        // The sections after the normals are still read.
        EXPECT_NE(mesh.m_tface, nullptr) << c.what;
        EXPECT_NE(mesh.m_anim, nullptr) << c.what;
    }

    // A vertex without its normal leaves the mesh without normals, as any incomplete block does.
    AseObject o;
    o.normals = true;
    o.perVertexNormals = true;
    std::string text = sceneText(0, 99, 160) + objectText(o);
    const size_t line = text.find("*MESH_VERTEXNORMAL 2\t");
    text.erase(line, text.find('\n', line) - line);
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromAse(write(text).c_str(), 0, "Box"));
    EXPECT_EQ(mesh.m_normal, nullptr);
    EXPECT_EQ(mesh.m_faceNormal, nullptr);
}

// Broken or hostile files fail the import cleanly and leave an empty mesh.
TEST_F(AseImport, BrokenFilesFail)
{
    AseObject o;
    const std::string good = sceneText(0, 99, 160) + objectText(o);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"no scene", good.substr(good.find("*GEOMOBJECT"))},
        {"last frame before first", replaced("SCENE_LASTFRAME 99", "SCENE_LASTFRAME -2")},
        {"too many frames", replaced("SCENE_LASTFRAME 99", "SCENE_LASTFRAME 100000")},
        {"frame range overflows", replaced("SCENE_FIRSTFRAME 0", "SCENE_FIRSTFRAME -2147483647") },
        {"no rotation angle", replaced("*TM_ROTANGLE", "*TM_ROTANGEL")},
        {"vertex count huge", replaced("MESH_NUMVERTEX 4", "MESH_NUMVERTEX 3000001")},
        {"vertex count large, data short", replaced("MESH_NUMVERTEX 4", "MESH_NUMVERTEX 3000000")},
        {"vertex count negative", replaced("MESH_NUMVERTEX 4", "MESH_NUMVERTEX -1")},
        {"face count huge", replaced("MESH_NUMFACES 2", "MESH_NUMFACES 1000001")},
        {"face count large, data short", replaced("MESH_NUMFACES 2", "MESH_NUMFACES 1000000")},
        {"face index past the list", replaced("A: 0 B: 2 C: 3", "A: 0 B: 2 C: 4")},
        {"face index negative", replaced("A: 0 B: 2 C: 3", "A: -1 B: 2 C: 3")},
        {"vertex number not a number", replaced("*MESH_VERTEX 2\t", "*MESH_VERTEX x\t")},
        {"file ends in the vertices", good.substr(0, good.find("*MESH_VERTEX 3"))},
        {"file ends in the faces", good.substr(0, good.find("C: 3") + 2)},
    };
    for (const Case& c : cases) {
        cMesh mesh;
        EXPECT_FALSE(mesh.loadFromAse(write(c.text).c_str(), 0, "Box")) << c.what;
        testmesh::expectEmpty(mesh);
    }
}

// A frame length of 0 or less places no sample on any frame: the animation is dropped, the rest
// of the mesh imports as with a good frame length, and a still mesh imports exactly as before.
TEST_F(AseImport, TicksPerFrameOfZeroOrLessDropsOnlyTheAnimation)
{
    AseObject animated;
    animated.normals = true;
    animated.tverts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    animated.tfaces = {{0, 1, 2}, {0, 2, 3}};
    animated.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 100, 0, 0) +
                         posSample(800, 0, 300, 0) + "\t\t}\n";
    AseObject still = animated;
    still.animation.clear();
    for (int ticks : {0, -5}) {
        for (const AseObject* o : {&animated, &still}) {
            cMesh good, mesh;
            ASSERT_TRUE(good.loadFromAse(write(sceneText(0, 99, 160) + objectText(*o)).c_str(), 0,
                                         "Box"));
            ASSERT_TRUE(mesh.loadFromAse(write(sceneText(0, 99, ticks) + objectText(*o)).c_str(),
                                         0, "Box"))
                << "ticks " << ticks;
            EXPECT_EQ(mesh.m_anim, nullptr);
            EXPECT_EQ(mesh.m_frames, 100);
            EXPECT_EQ(mesh.m_frameMin, 0);
            EXPECT_EQ(mesh.m_frameMax, 0);
            ASSERT_EQ(mesh.m_faceCount, good.m_faceCount);
            ASSERT_NE(mesh.m_normal, nullptr);
            ASSERT_NE(mesh.m_tface, nullptr);
            for (int i = 0; i < mesh.m_faceCount; ++i) {
                for (int k = 0; k < 3; ++k) {
                    expectNear(mesh.m_face[i].v[k], good.m_face[i].v[k], 0);
                    expectNear(mesh.m_normal[i].v[k], good.m_normal[i].v[k], 0);
                    expectNear(mesh.m_tface[i].v[k], good.m_tface[i].v[k], 0);
                }
            }
            EXPECT_EQ(good.m_anim != nullptr, o == &animated);
        }
    }
}

// Broken optional sections are dropped; the rest of the import stands.
TEST_F(AseImport, BrokenOptionalSectionsAreDropped)
{
    AseObject o;
    o.tverts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    o.tfaces = {{0, 1, 2}, {0, 2, 3}};  // 3 is past the texture vertices
    o.normals = true;
    std::string text = sceneText(0, 99, 160) + objectText(o);
    // The second face's last corner normal is missing.
    const size_t lastNormal = text.rfind("*MESH_VERTEXNORMAL");
    text.erase(lastNormal, text.find('\n', lastNormal) - lastNormal);
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromAse(write(text).c_str(), 0, "Box"));
    EXPECT_EQ(mesh.m_faceCount, 2);
    EXPECT_EQ(mesh.m_tface, nullptr);
    EXPECT_EQ(mesh.m_normal, nullptr);
    EXPECT_EQ(mesh.m_faceNormal, nullptr);

    // A texture vertex count that the file does not hold drops the section too (its search for
    // the missing vertices runs to the end of the file).
    o.tfaces = {{0, 1, 2}, {0, 2, 1}};
    std::string huge = sceneText(0, 99, 160) + objectText(o);
    huge.replace(huge.find("MESH_NUMTVERTEX 3"), 17, "MESH_NUMTVERTEX 2999999");
    ASSERT_TRUE(mesh.loadFromAse(write(huge).c_str(), 0, "Box"));
    EXPECT_EQ(mesh.m_faceCount, 2);
    EXPECT_EQ(mesh.m_tface, nullptr);
}

// Repeated tracks or animation blocks do not make the import walk the frames again: the first
// of each is used.
TEST_F(AseImport, RepeatedTracksAreReadOnce)
{
    AseObject o;
    o.animation = "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 100, 0, 0) + "\t\t}\n";
    for (int i = 0; i < 2000; ++i)
        o.animation += "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 500, 0, 0) +
                       "\t\t*CONTROL_ROT_TRACK {\n" + rotSample(0, 0, 0, 1, 1.0f);
    std::string text = sceneText(0, 99999, 160) + objectText(o);
    text += "*TM_ANIMATION {\n*CONTROL_POS_TRACK {\n" + posSample(0, 700, 0, 0) + "}\n}\n";
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromAse(write(text).c_str(), 0, "Box"));
    ASSERT_EQ(mesh.m_frames, 100000);
    ASSERT_NE(mesh.m_anim, nullptr);
    for (int f : {0, 1, 99999})
        expectNear(mesh.m_anim[f].position, cVec3(1, 0, 0));
    expectNear(mesh.m_anim[5].axis, cVec3());
}

TEST_F(AseImport, FileEndingInsideTheAnimationEndsTheImport)
{
    AseObject o;
    o.animation =
        "\t\t*CONTROL_POS_TRACK {\n" + posSample(0, 100, 0, 0) + posSample(800, 0, 300, 0);
    std::string text = sceneText(0, 99, 160) + objectText(o);
    text = text.substr(0, text.find("*CONTROL_POS_SAMPLE 800") + 26);  // inside the second sample
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromAse(write(text).c_str(), 0, "Box"));
    ASSERT_NE(mesh.m_anim, nullptr);
    for (int f : {0, 1, 99})
        expectNear(mesh.m_anim[f].position, cVec3(1, 0, 0));
}

}  // namespace
