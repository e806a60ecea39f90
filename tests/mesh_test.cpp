// mesh_test.cpp -- the ".m" record, frame matrices against OpenGL, drawing and shadow volumes
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "assets/cMatrix4.h"
#include "assets/cMesh.h"
#include "platform/glExtensions.h"
#include "support/glContext.h"
#include "support/meshFixtures.h"
#include "support/testUtil.h"

namespace {

// Fills a mesh with distinct values in every stored field; arrays that the flags leave out are
// dropped the way an import drops them.
void makeMesh(cMesh& mesh, int faces, bool normals, bool tex, int frames)
{
    // The name takes nine bytes with its terminator, so the saved record holds those bytes and
    // then zeros up to byte 31.
    std::strcpy(mesh.m_name, "TestNode");
    mesh.m_position = cVec3(1.5f, -2.25f, 3.0f);
    mesh.m_rot = cVec3(0.0f, 0.01f, 0.0f);
    mesh.m_rotAngle = 33.0f;
    // m_m runs from -1.0 to 6.5 in steps of 0.5, so element 0 is -1.0 and element 15 is 6.5, the
    // two values the offset test reads back.
    for (int i = 0; i < 16; ++i)
        mesh.m_m[i] = 0.5f * static_cast<float>(i) - 1.0f;
    // At least one frame is allocated because allocate refuses a frame count of zero; a still mesh
    // drops that frame array below. ASSERT_TRUE here returns only from this helper, so the calling
    // test carries on with whatever allocate left.
    ASSERT_TRUE(mesh.allocate(3, faces, frames > 0 ? frames : 1));
    for (int i = 0; i < faces; ++i) {
        for (int k = 0; k < 3; ++k) {
            // b encodes face and corner: face 1, corner 2 gives b = 12, so the vertex is (12,
            // 12.25, -12) and the texture coordinate is (1.5, -0.5).
            const float b = static_cast<float>(i * 10 + k);
            mesh.m_face[i].v[k] = cVec3(b, b + 0.25f, -b);
            mesh.m_normal[i].v[k] = cVec3(0.0f, b * 0.5f, 1.0f);
            mesh.m_tface[i].v[k] = cVec3(b * 0.125f, 1.0f - b * 0.125f, 0.0f);
        }
        mesh.m_faceNormal[i] = cVec3(static_cast<float>(i), 0.0f, 1.0f);
    }
    // Called before the optional arrays go, so the mesh has a shadow volume whatever the flags ask
    // for.
    mesh.allocateShadowVolume();
    // Nulling the pointers after delete[] is what marks the arrays as absent. The saved flags and
    // the record size follow from that, as the size test shows with its 48 bytes per face for
    // normals.
    if (!normals) {
        delete[] mesh.m_faceNormal;
        delete[] mesh.m_normal;
        mesh.m_faceNormal = nullptr;
        mesh.m_normal = nullptr;
    }
    if (!tex) {
        delete[] mesh.m_tface;
        mesh.m_tface = nullptr;
    }
    // With frames, the loop runs from frame 2 to the last frame and play stands at frame 1. Frame
    // f gets position (f, 2, 3), angle 3f and matrix elements f*100+i, so frame 2 ends its matrix
    // with 215.
    if (frames > 0) {
        for (int f = 0; f < frames; ++f) {
            cAnimFrame& a = mesh.m_anim[f];
            a.position = cVec3(static_cast<float>(f), 2.0f, 3.0f);
            a.axis = cVec3(0.0f, 0.0f, 0.01f);
            a.angle = static_cast<float>(f) * 3.0f;
            for (int i = 0; i < 16; ++i)
                a.matrix[i] = static_cast<float>(f * 100 + i);
        }
        mesh.m_frameMin = 2;
        mesh.m_frameMax = frames - 1;
        mesh.m_activeFrame = 1;
    } else {
        // A still mesh has no frame array and both loop ends at zero, while m_frames keeps the
        // count allocate gave it.
        delete[] mesh.m_anim;
        mesh.m_anim = nullptr;
        mesh.m_frameMin = 0;
        mesh.m_frameMax = 0;
    }
}

// A failed save is recorded as a test failure, but the bytes written so far are still returned so
// the caller can go on comparing.
std::string saveRecord(cMesh& mesh)
{
    std::ostringstream out(std::ios::binary);
    EXPECT_TRUE(mesh.saveToBinFile(out));
    return out.str();
}

// Assembles four bytes as an unsigned little-endian value, lowest byte first; the bytes 01 00 00
// 00 give 1.
uint32_t u32At(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

float floatAt(const std::string& s, size_t at)
{
    // The bits are copied, not converted, so the float is exactly what the record stored and can
    // be compared with EXPECT_EQ.
    const uint32_t u = u32At(s, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Overwrites four bytes in place, lowest first, matching u32At. The string must already be long
// enough.
void putU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

// Components are compared exactly, since every stored value must come back bit for bit.
void expectVec(const cVec3& a, const cVec3& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}


// A stream buffer that cannot seek, like a pipe: the reader must cope without knowing the length.
class cPipeBuf : public std::streambuf {
public:
    // The buffer keeps its own copy of the data and exposes all of it as the get area. Seeking
    // falls to std::streambuf's default, which reports failure, so tellg and seekg cannot help the
    // reader here.
    explicit cPipeBuf(const std::string& data) : m_data(data)
    {
        char* p = &m_data[0];
        setg(p, p, p + m_data.size());
    }

private:
    std::string m_data;
};

// ---------------------------------------------------------------------------------------------
// The ".m" record

TEST(MeshRecord, SizeIsHeaderPlusBlocksOfThePresentArrays)
{
    // Each case picks which optional arrays are present and how many frames are stored.
    struct Case {
        int faces;
        bool normals, tex;
        int frames;
    };
    const Case cases[] = {{1, false, false, 0},  {3, true, true, 5},  {2, true, false, 0},
                          {2, false, true, 0},   {4, false, false, 100}, {7, true, true, 1}};
    for (const Case& c : cases) {
        cMesh mesh;
        makeMesh(mesh, c.faces, c.normals, c.tex, c.frames);
        // Per face there are 36 bytes of corners, 48 of normals (a 12-byte face normal plus 36
        // bytes of corner normals) and 36 of texture coordinates. Per frame there are 92 bytes:
        // position 12, axis 12, angle 4 and matrix 64. For 3 faces with both arrays and 5 frames:
        // 147 + 108 + 144 + 108 + 460 = 967.
        const size_t expected = 147 + 36 * c.faces + (c.normals ? 48 * c.faces : 0) +
                                (c.tex ? 36 * c.faces : 0) + 92 * c.frames;
        EXPECT_EQ(saveRecord(mesh).size(), expected)
            << c.faces << " faces, normals " << c.normals << ", tex " << c.tex << ", "
            << c.frames << " frames";
    }
}

TEST(MeshRecord, FieldsAreLittleEndianAtTheirOffsets)
{
    cMesh mesh;
    // Two faces with no normals, texture coordinates present and three frames, so the layout is
    // header, faces, texture coordinates, then frames.
    makeMesh(mesh, 2, false, true, 3);
    // Distinct loop ends and active frame, so no two of the five counts can trade places.
    mesh.m_frameMin = 20;
    mesh.m_frameMax = 99;
    mesh.m_activeFrame = 41;
    const std::string r = saveRecord(mesh);
    // 147 header bytes + 72 face bytes + 72 texture bytes + 3 * 92 frame bytes = 567.
    ASSERT_EQ(r.size(), 147u + 72 + 72 + 3 * 92);
    // The header runs: name 0..31, position 32, rot 44, rotAngle 56, matrix 60..123, three flag
    // bytes 124..126, then five 32-bit counts from 127 to 146.
    EXPECT_EQ(std::string(r.data(), 9), std::string("TestNode\0", 9));
    for (int i = 9; i < 32; ++i)
        EXPECT_EQ(r[i], 0) << "name byte " << i;
    EXPECT_EQ(floatAt(r, 32), 1.5f);
    EXPECT_EQ(floatAt(r, 36), -2.25f);
    // Offset 48 is the y component of m_rot, which starts at 44.
    EXPECT_EQ(floatAt(r, 48), 0.01f);
    EXPECT_EQ(floatAt(r, 56), 33.0f);
    EXPECT_EQ(floatAt(r, 60), -1.0f);
    // Element 15 of m_m: 0.5 * 15 - 1 = 6.5.
    EXPECT_EQ(floatAt(r, 60 + 15 * 4), 6.5f);
    EXPECT_EQ(r[124], 0);  // bnormals
    EXPECT_EQ(r[125], 1);  // btex
    EXPECT_EQ(r[126], 1);  // banim
    EXPECT_EQ(u32At(r, 127), 3u);   // m_frames
    EXPECT_EQ(u32At(r, 131), 20u);  // m_frameMin
    EXPECT_EQ(u32At(r, 135), 99u);  // m_frameMax
    EXPECT_EQ(u32At(r, 139), 41u);  // m_activeFrame
    EXPECT_EQ(u32At(r, 143), 2u);   // m_faceCount

    // Read back from those offsets: the first loop frame comes from offset 131, the last from 135.
    cMesh loaded;
    std::istringstream in(r, std::ios::binary);
    ASSERT_TRUE(loaded.loadFromBinFile(in));
    EXPECT_EQ(loaded.m_frameMin, 20);
    EXPECT_EQ(loaded.m_frameMax, 99);
    EXPECT_EQ(loaded.m_activeFrame, 41);
    // Face 1, corner C: (12, 12.25, -12).
    EXPECT_EQ(floatAt(r, 147 + 36 + 24), 12.0f);
    EXPECT_EQ(floatAt(r, 147 + 36 + 28), 12.25f);
    // Without normals the texture coordinates follow the faces directly.
    EXPECT_EQ(floatAt(r, 147 + 72 + 36 + 24), 12 * 0.125f);
    // Frame 2: position x, then the last matrix element.
    EXPECT_EQ(floatAt(r, 147 + 144 + 2 * 92), 2.0f);
    // The +88 skips position, axis and angle (28 bytes) plus 15 matrix elements; frame 2's element
    // 15 is 2*100+15 = 215.
    EXPECT_EQ(floatAt(r, 147 + 144 + 2 * 92 + 88), 215.0f);
}

TEST(MeshRecord, RoundTripRestoresEveryStoredField)
{
    // Runs all eight combinations of normals, texture coordinates and animation.
    for (bool normals : {false, true}) {
        for (bool tex : {false, true}) {
            for (int frames : {0, 4}) {
                cMesh saved;
                makeMesh(saved, 3, normals, tex, frames);
                const std::string record = saveRecord(saved);
                std::istringstream in(record, std::ios::binary);

                cMesh loaded;
                // A name already in place shows that loading overwrites it rather than keeping it.
                std::strcpy(loaded.m_name, "Old");
                ASSERT_TRUE(loaded.loadFromBinFile(in));
                EXPECT_STREQ(loaded.m_name, "TestNode");
                expectVec(loaded.m_position, saved.m_position);
                expectVec(loaded.m_rot, saved.m_rot);
                EXPECT_EQ(loaded.m_rotAngle, saved.m_rotAngle);
                EXPECT_EQ(0, std::memcmp(loaded.m_m, saved.m_m, sizeof saved.m_m));
                EXPECT_EQ(loaded.m_frames, saved.m_frames);
                EXPECT_EQ(loaded.m_frameMin, saved.m_frameMin);
                EXPECT_EQ(loaded.m_frameMax, saved.m_frameMax);
                EXPECT_EQ(loaded.m_activeFrame, saved.m_activeFrame);
                ASSERT_EQ(loaded.m_faceCount, 3);
                EXPECT_EQ(loaded.m_vertexCount, 1);  // vertices are not stored
                // Loading rebuilds the shadow volume for the loaded faces, which gives 36 entries
                // for these three faces.
                EXPECT_EQ(loaded.m_shadowCapacity, 36);
                // The transformed-face and shadow buffers are not in the record; loading allocates
                // them whatever flags it reads.
                ASSERT_NE(loaded.m_faceTransformed, nullptr);
                ASSERT_NE(loaded.m_shadowVolume, nullptr);
                // The flags decide presence, and absent arrays come back as null pointers.
                EXPECT_EQ(loaded.m_normal != nullptr, normals);
                EXPECT_EQ(loaded.m_faceNormal != nullptr, normals);
                EXPECT_EQ(loaded.m_tface != nullptr, tex);
                EXPECT_EQ(loaded.m_anim != nullptr, frames > 0);
                for (int i = 0; i < 3; ++i) {
                    for (int k = 0; k < 3; ++k) {
                        expectVec(loaded.m_face[i].v[k], saved.m_face[i].v[k]);
                        if (normals)
                            expectVec(loaded.m_normal[i].v[k], saved.m_normal[i].v[k]);
                        if (tex)
                            expectVec(loaded.m_tface[i].v[k], saved.m_tface[i].v[k]);
                    }
                    if (normals)
                        expectVec(loaded.m_faceNormal[i], saved.m_faceNormal[i]);
                }
                for (int f = 0; f < frames; ++f) {
                    expectVec(loaded.m_anim[f].position, saved.m_anim[f].position);
                    expectVec(loaded.m_anim[f].axis, saved.m_anim[f].axis);
                    EXPECT_EQ(loaded.m_anim[f].angle, saved.m_anim[f].angle);
                    EXPECT_EQ(0, std::memcmp(loaded.m_anim[f].matrix, saved.m_anim[f].matrix,
                                             sizeof saved.m_anim[f].matrix));
                }
                // The stream stands exactly at the end of the record.
                EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(record.size()));
            }
        }
    }
}

TEST(MeshRecord, RecordsFollowEachOtherInOneStream)
{
    // Two records with different array sets are written back to back. Each load must stop exactly
    // at its own end for the next one to parse.
    cMesh a, b;
    makeMesh(a, 2, true, false, 0);
    makeMesh(b, 5, false, true, 3);
    std::strcpy(b.m_name, "Second");
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(a.saveToBinFile(out));
    ASSERT_TRUE(b.saveToBinFile(out));
    std::istringstream in(out.str(), std::ios::binary);
    cMesh ra, rb;
    ASSERT_TRUE(ra.loadFromBinFile(in));
    ASSERT_TRUE(rb.loadFromBinFile(in));
    EXPECT_STREQ(ra.m_name, "TestNode");
    EXPECT_EQ(ra.m_faceCount, 2);
    EXPECT_STREQ(rb.m_name, "Second");
    EXPECT_EQ(rb.m_faceCount, 5);
    EXPECT_EQ(rb.m_frames, 3);
}

// Truncating a record anywhere inside a field fails with that field's message and leaves an
// empty mesh, on a stream that knows its length and on one that does not.
TEST(MeshRecord, TruncationInsideEachFieldFailsWithItsMessage)
{
    cMesh saved;
    makeMesh(saved, 2, true, true, 2);
    const std::string record = saveRecord(saved);
    // Block offsets for two faces with every array: faces at 147, face normals at 219, corner
    // normals at 243, texture coordinates at 315, frames at 387, and 571 bytes in total.
    const size_t n = 2, faces = 147, faceNormals = faces + 36 * n, normals = faceNormals + 12 * n,
                 tfaces = normals + 36 * n, anim = tfaces + 36 * n;
    ASSERT_EQ(record.size(), anim + 2 * 92);
    struct Case {
        size_t length;
        const char* field;
    };
    // Each length cuts inside the named field, either at its first byte or further in. For
    // example, 129 leaves two of the four m_frames bytes, and anim - 4 leaves the last texture
    // coordinate four bytes short.
    const Case cases[] = {{0, "m_name"},         {31, "m_name"},
                          {32, "m_position"},    {43, "m_position"},
                          {44, "m_rot"},         {58, "m_rotAngle"},
                          {60, "m_m"},           {123, "m_m"},
                          {124, "bnormals"},     {125, "btex"},
                          {126, "banim"},        {129, "m_frames"},
                          {131, "m_frameMin"},   {138, "m_frameMax"},
                          {139, "m_activeFrame"}, {146, "m_faceCount"},
                          {147, "m_face"},       {faceNormals - 1, "m_face"},
                          {faceNormals, "m_faceNormal"}, {normals - 2, "m_faceNormal"},
                          {normals, "m_normal"}, {tfaces - 1, "m_normal"},
                          {tfaces, "m_tface"},   {anim - 4, "m_tface"},
                          {anim, "m_anim"},      {record.size() - 1, "m_anim"}};
    // Every cut is read from both stream kinds. The message and the empty result must not depend
    // on whether the stream can seek.
    for (bool seekable : {true, false}) {
        for (const Case& c : cases) {
            const std::string cut = record.substr(0, c.length);
            cPipeBuf pipe(cut);
            std::istringstream file(cut, std::ios::binary);
            std::istream pipeStream(&pipe);
            std::istream& in = seekable ? static_cast<std::istream&>(file) : pipeStream;

            cMesh mesh;
            // The target starts with content of its own, so expectEmpty shows that a failed load
            // clears it instead of leaving a half-old mesh.
            makeMesh(mesh, 1, true, true, 2);  // earlier content must go
            // Stderr is captured so the single failure line can be compared exactly.
            testing::internal::CaptureStderr();
            EXPECT_FALSE(mesh.loadFromBinFile(in));
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(log, std::string("cMesh::loadFromBinFile: ") + c.field + "\n")
                << "cut at " << c.length << (seekable ? " (file)" : " (pipe)");
            testmesh::expectEmpty(mesh);
        }
    }
}

TEST(MeshRecord, CorruptCountsAreRefusedBeforeAllocating)
{
    cMesh saved;
    // One face, no normals or texture coordinates, and two frames. Because banim is set, m_frames
    // at 127 is checked against the animation rules.
    makeMesh(saved, 1, false, false, 2);
    const std::string good = saveRecord(saved);
    struct Case {
        size_t offset;
        uint32_t value;
        const char* field;
    };
    // Counts are overwritten in place. The cases put the face limit at 1000000 and the frame limit
    // at 100000: a value above a limit, or one that reads as negative, fails with its own count's
    // message. The limit itself passes the count check and fails only when the array data runs
    // out.
    const Case cases[] = {
        {143, 1000001u, "m_faceCount"},
        {143, 0xFFFFFFFFu, "m_faceCount"},         // -1
        {143, 0x7FFFFFFFu, "m_faceCount"},
        {143, 1000000u, "m_face"},                 // allowed, but the data is not there
        {127, 0u, "m_frames"},                     // animated with no frames
        {127, 0xFFFFFFF0u, "m_frames"},
        {127, 100001u, "m_frames"},
        {127, 100000u, "m_anim"},                  // allowed, but the data is not there
    };
    for (bool seekable : {true, false}) {
        for (const Case& c : cases) {
            std::string bad = good;
            putU32(bad, c.offset, c.value);
            cPipeBuf pipe(bad);
            std::istringstream file(bad, std::ios::binary);
            std::istream pipeStream(&pipe);
            std::istream& in = seekable ? static_cast<std::istream&>(file) : pipeStream;
            cMesh mesh;
            testing::internal::CaptureStderr();
            EXPECT_FALSE(mesh.loadFromBinFile(in));
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      std::string("cMesh::loadFromBinFile: ") + c.field + "\n")
                << "value " << c.value << " at " << c.offset;
            testmesh::expectEmpty(mesh);
        }
    }
}

TEST(MeshRecord, FlagsAreBytesAndAnyNonZeroMeansPresent)
{
    cMesh saved;
    makeMesh(saved, 2, true, true, 0);
    std::string r = saveRecord(saved);
    // Bytes 124 and 125 become 7 and 0xFF, and both load as present. banim stays 0 from the still
    // mesh.
    r[124] = 7;
    r[125] = static_cast<char>(0xFF);
    std::istringstream in(r, std::ios::binary);
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromBinFile(in));
    EXPECT_NE(mesh.m_normal, nullptr);
    EXPECT_NE(mesh.m_tface, nullptr);
    EXPECT_EQ(mesh.m_anim, nullptr);
}

TEST(MeshRecord, StillMeshKeepsItsFrameCountAndMayHaveNone)
{
    for (int frames : {0, 100}) {
        cMesh saved;
        makeMesh(saved, 1, false, false, 0);
        std::string r = saveRecord(saved);
        // The still mesh writes banim as zero, so an m_frames of 0 or 100 is accepted and kept
        // with no frame data after it.
        putU32(r, 127, static_cast<uint32_t>(frames));
        std::istringstream in(r, std::ios::binary);
        cMesh mesh;
        ASSERT_TRUE(mesh.loadFromBinFile(in));
        EXPECT_EQ(mesh.m_frames, frames);
        EXPECT_EQ(mesh.m_anim, nullptr);
    }
}

TEST(MeshRecord, NameWithoutTerminatorIsCutTo31Characters)
{
    cMesh saved;
    makeMesh(saved, 1, false, false, 0);
    std::string r = saveRecord(saved);
    // All 32 name bytes become letters with no zero among them. The loader keeps the first 31 and
    // ends the string itself.
    for (int i = 0; i < 32; ++i)
        r[i] = static_cast<char>('a' + i % 26);
    std::istringstream in(r, std::ios::binary);
    cMesh mesh;
    ASSERT_TRUE(mesh.loadFromBinFile(in));
    EXPECT_EQ(std::strlen(mesh.m_name), 31u);
    EXPECT_EQ(std::string(mesh.m_name), r.substr(0, 31));
}

TEST(MeshRecord, MeshWithoutFacesWritesNothing)
{
    cMesh mesh;
    std::ostringstream out(std::ios::binary);
    // A default mesh has no faces; saving refuses it before writing anything, not even the header.
    EXPECT_FALSE(mesh.saveToBinFile(out));
    EXPECT_TRUE(out.str().empty());
}

TEST(MeshRecord, WriteFailuresAreReportedPerFieldAndStillSucceed)
{
    cMesh mesh;
    makeMesh(mesh, 1, true, true, 1);
    // A stream built without a buffer has badbit set from the start, so every write fails.
    std::ostream broken(nullptr);  // every write fails
    testing::internal::CaptureStderr();
    // The save still returns true, reporting the failed writes on stderr instead.
    EXPECT_TRUE(mesh.saveToBinFile(broken));
    const std::string p = "cMesh::saveToBinFile: ";
    const std::string expected =
        p + "m_name\n" + p + "m_position\n" + p + "m_rot\n" + p + "m_rotAngle\n" + p + "m_m\n" +
        p + "bnormals\n" + p + "btex\n" + p + "banim\n" + p + "m_frames\n" + p + "m_frameMin\n" +
        p + "m_frameMax" + p + "m_activeFrame\n" + p + "m_faceCount\n" + p + "m_face\n" + p +
        "m_normal\n" + p + "m_normal\n" + p + "m_tface\n" + "cMesh::loadFromBinFile: m_anim\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

TEST(MeshRecord, SaveToFileWritesOneRecord)
{
    testutil::TempDir dir;
    cMesh mesh;
    makeMesh(mesh, 2, true, false, 0);
    ASSERT_TRUE(mesh.saveToFile(dir.file("one.m").c_str()));
    // Two faces with normals and no texture coordinates take 36 + 48 = 84 bytes each, so the file
    // is 147 + 168 = 315 bytes.
    EXPECT_EQ(testutil::readFile(dir.file("one.m")).size(), 147u + 2 * 84);
    // A file in a directory that does not exist cannot be opened, and an empty mesh fails here
    // just as it does on a stream.
    EXPECT_FALSE(mesh.saveToFile(dir.file("missing/one.m").c_str()));
    cMesh empty;
    EXPECT_FALSE(empty.saveToFile(dir.file("empty.m").c_str()));
}

TEST(MeshStorage, AllocateSetsUpFramesAndRefusesBadCounts)
{
    cMesh mesh;
    // Values set before allocate become the starting pose of the frames.
    mesh.m_position = cVec3(1, 2, 3);
    mesh.m_rot = cVec3(0, 0, 1);
    mesh.m_rotAngle = 45;
    // Every frame takes m_position. Frame 0 also takes the mesh rotation, while later frames start
    // with a zero axis and angle.
    ASSERT_TRUE(mesh.allocate(4, 2, 3));
    EXPECT_EQ(mesh.m_vertexCount, 4);
    EXPECT_EQ(mesh.m_faceCount, 2);
    EXPECT_EQ(mesh.m_frames, 3);
    for (int f = 0; f < 3; ++f)
        expectVec(mesh.m_anim[f].position, cVec3(1, 2, 3));
    expectVec(mesh.m_anim[0].axis, cVec3(0, 0, 1));
    EXPECT_EQ(mesh.m_anim[0].angle, 45.0f);
    expectVec(mesh.m_anim[1].axis, cVec3());
    EXPECT_EQ(mesh.m_anim[2].angle, 0.0f);

    // The first refusal follows a good allocation, so refusing must also discard the vertices,
    // faces and frames already held.
    for (auto counts : {std::vector<int>{1, 1, 0}, {1, 1, -1}, {-1, 1, 1}, {1, -1, 1},
                        {1, cMesh::kMaxFaces + 1, 1}, {1, 1, cMesh::kMaxFrames + 1},
                        {cMesh::kMaxVertices + 1, 1, 1}}) {
        EXPECT_FALSE(mesh.allocate(counts[0], counts[1], counts[2]));
        testmesh::expectEmpty(mesh);
    }
}

// ---------------------------------------------------------------------------------------------
// Matrices: our composition against OpenGL's own matrix stack

std::vector<float> glModelView()
{
    // OpenGL returns the matrix in column-major order, and cMatrix4::m is compared with it element
    // by element in that same order.
    std::vector<float> m(16);
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

TEST(MeshMatrix, RotationsAndTranslationsMatchOpenGL)
{
    // The test stops here when no GL context could be made.
    ASSERT_TRUE(testgl::available());
    testgl::resetState();
    struct Rot {
        float angle, x, y, z;
    };
    // The axes include unnormalised, negative, tiny and zero ones. Because EXPECT_EQ compares
    // exactly, the composition must treat axis length and degenerate axes the way the GL stack
    // does, down to the last bit.
    const Rot rots[] = {{30, 0, 0, 1},        {-75, 0, 0, -2},         {12.5f, 0, 1, 0},
                        {200, 0, -1, 0},      {90, 1, 0, 0},           {-45, -3, 0, 0},
                        {33, 1, 2, 3},        {-171, 0.01f, 0, 0.02f}, {57.3f, 0, 0, 0},
                        {10, 1e-5f, 0, 1e-5f}};
    for (const Rot& r : rots) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1.5f, -2.0f, 0.25f);
        glRotatef(r.angle, r.x, r.y, r.z);
        glTranslatef(-0.5f, 3.0f, 7.0f);
        const std::vector<float> expected = glModelView();

        // These are the same three calls in the same order. To match, each call must multiply on
        // the right as glTranslatef and glRotatef do.
        cMatrix4 m;
        m.translate(1.5f, -2.0f, 0.25f);
        m.rotate(r.angle, r.x, r.y, r.z);
        m.translate(-0.5f, 3.0f, 7.0f);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m.m[i], expected[i]) << "element " << i << ", rotation " << r.angle
                                                 << " about " << r.x << " " << r.y << " " << r.z;
    }
}

TEST(MeshMatrix, FrameMatricesMatchTheOpenGLStackAndLeaveItAlone)
{
    ASSERT_TRUE(testgl::available());
    testgl::resetState();
    cMesh mesh;
    mesh.m_position = cVec3(0.3f, -0.2f, 0.1f);
    mesh.m_rot = cVec3(0.0f, 0.006f, 0.008f);
    mesh.m_rotAngle = 40.0f;
    const int frames = 6;
    ASSERT_TRUE(mesh.allocate(3, 1, frames));
    // Frame 5 has a zero axis, and frame 4 turns about -z.
    const cVec3 axes[frames] = {{0, 0, 0.01f}, {0.01f, 0, 0}, {0, 0.005f, 0.005f},
                                {0.002f, 0.003f, 0.001f}, {0, 0, -0.01f}, {0, 0, 0}};
    for (int f = 0; f < frames; ++f) {
        mesh.m_anim[f].position = cVec3(0.1f * f, 1.0f - 0.2f * f, 0.5f);
        mesh.m_anim[f].axis = axes[f];
        mesh.m_anim[f].angle = 15.0f * f - 20.0f;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(4, 5, 6);
    const std::vector<float> before = glModelView();
    // buildFrameMatrices must leave the current modelview matrix as it found it.
    mesh.buildFrameMatrices();
    EXPECT_EQ(glModelView(), before);

    // Each frame is rebuilt from identity. It translates to the frame's position, rotates by the
    // negated angles of frames i down to 0, applies the mesh rotation, then moves the mesh
    // position to the origin. Each frame's matrix therefore carries all earlier frames' rotations.
    for (int i = 0; i < frames; ++i) {
        glLoadIdentity();
        const cAnimFrame& a = mesh.m_anim[i];
        glTranslatef(a.position.x, a.position.y, a.position.z);
        for (int j = i; j >= 0; --j)
            glRotatef(-mesh.m_anim[j].angle, mesh.m_anim[j].axis.x, mesh.m_anim[j].axis.y,
                      mesh.m_anim[j].axis.z);
        glRotatef(mesh.m_rotAngle, mesh.m_rot.x, mesh.m_rot.y, mesh.m_rot.z);
        glTranslatef(-mesh.m_position.x, -mesh.m_position.y, -mesh.m_position.z);
        const std::vector<float> expected = glModelView();
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(a.matrix[k], expected[k], 1e-5f) << "frame " << i << " element " << k;
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

// Pixel projection: one unit is one pixel, origin bottom left.
void pixelProjection()
{
    testgl::resetState();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Using the window size maps one unit to one pixel, and the depth range -10..10 keeps geometry
    // at z = 0 inside the view volume.
    glOrtho(0, testgl::kWidth, 0, testgl::kHeight, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}


bool lit(int x, int y)
{
    // A pixel counts as lit when its red channel is above 128.
    return testgl::readPixel(x, y).r > 128;
}

TEST(MeshDraw, StillMeshUsesItsStoredVerticesWhateverTheFrame)
{
    ASSERT_TRUE(testgl::available());
    cMesh mesh;
    // Zero frames makes this a still mesh.
    testmesh::makeSquare(mesh, 0, 40, 0, 0);
    // Negative and out-of-range indexes are included, because a still mesh must ignore the frame
    // argument entirely.
    for (int frame : {-1, 0, 5, 1000, -7}) {
        pixelProjection();
        mesh.draw(frame);
        EXPECT_TRUE(lit(20, 20)) << "frame " << frame;
        EXPECT_FALSE(lit(60, 20)) << "frame " << frame;
        // draw must switch every client array back off when it finishes.
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    }
    // Drawing a still mesh leaves the active frame untouched.
    EXPECT_EQ(mesh.m_activeFrame, 0);
}

TEST(MeshDraw, EmptyMeshDrawsNothing)
{
    ASSERT_TRUE(testgl::available());
    pixelProjection();
    cMesh mesh;
    // Each drawing entry point must return without drawing when the mesh has no faces.
    mesh.draw(-1);
    mesh.drawTwoUnits(0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mesh.drawShadowVolume(0, 0, 10, identity);
    EXPECT_FALSE(lit(0, 0));
    EXPECT_FALSE(lit(128, 128));
}

// Frame i moves a 16-pixel square to cell (i mod 16, i / 16) of a 16 × 16 grid.
void placeFramesOnGrid(cMesh& mesh)
{
    for (int f = 0; f < mesh.m_frames; ++f) {
        cMatrix4 m;
        // Each cell is 16 pixels, so frame 37 is translated to (80, 32).
        m.translate(16.0f * (f % 16), 16.0f * (f / 16), 0);
        std::memcpy(mesh.m_anim[f].matrix, m.m, sizeof m.m);
    }
}

int shownFrame(int frames)
{
    int shown = -1;
    for (int f = 0; f < frames; ++f) {
        // Samples the middle of each cell; frame 37 is checked at pixel (88, 40).
        if (lit(16 * (f % 16) + 8, 16 * (f / 16) + 8)) {
            if (shown >= 0)
                return -2;  // more than one
            shown = f;
        }
    }
    // Returns -1 when no cell is lit.
    return shown;
}

TEST(MeshDraw, SelfAdvancingFramesPlayOnceThenLoop)
{
    ASSERT_TRUE(testgl::available());
    cMesh mesh;
    // 101 frames, one per grid cell.
    testmesh::makeSquare(mesh, 0, 16, 0, 101);
    mesh.m_frameMin = 20;
    mesh.m_frameMax = 99;
    placeFramesOnGrid(mesh);

    // draw(-1) plays from the active frame: 0 to 99 once, then the loop 20..99 twice, 260 draws in
    // all. Frame 100 is never reached by advancing.
    std::vector<int> expected;
    for (int f = 0; f <= 99; ++f)
        expected.push_back(f);
    for (int loop = 0; loop < 2; ++loop)
        for (int f = 20; f <= 99; ++f)
            expected.push_back(f);
    for (size_t i = 0; i < expected.size(); ++i) {
        pixelProjection();
        mesh.draw(-1);
        ASSERT_EQ(shownFrame(101), expected[i]) << "draw " << i;
    }

    // A given frame is shown as asked, kept inside the animation, and does not advance.
    for (auto c : {std::pair<int, int>{5, 5}, {100, 100}, {101, 100}, {100000, 100}}) {
        pixelProjection();
        mesh.drawTwoUnits(c.first);
        EXPECT_EQ(shownFrame(101), c.second) << "frame " << c.first;
    }
}

TEST(MeshDraw, StoredActiveFrameOutsideTheAnimationRestartsTheLoop)
{
    ASSERT_TRUE(testgl::available());
    struct Case {
        int frames, frameMin, frameMax, active, shown;
    };
    // When the stored frame lies outside the animation, play restarts at the loop start, kept
    // within 0..frames-1. With 30 frames, a loop start of 200 gives 29 and one of -4 gives 0. A
    // frame below the loop start but inside the animation, like 7, is drawn as stored.
    const Case cases[] = {
        {101, 20, 99, -5, 20},       // negative
        {101, 20, 99, 5000, 20},     // beyond the loop
        {30, 20, 99, 30, 20},        // loop end beyond the animation
        {30, 200, 500, 40, 29},      // loop start beyond the animation
        {30, -4, 99, 77, 0},         // loop start negative
        {101, 20, 99, 7, 7},         // inside: played as stored
    };
    for (const Case& c : cases) {
        cMesh mesh;
        testmesh::makeSquare(mesh, 0, 16, 0, c.frames);
        placeFramesOnGrid(mesh);
        mesh.m_frameMin = c.frameMin;
        mesh.m_frameMax = c.frameMax;
        mesh.m_activeFrame = c.active;
        pixelProjection();
        mesh.draw(-1);
        EXPECT_EQ(shownFrame(c.frames), c.shown) << "active " << c.active;
    }
}

GLuint makeTexture(const unsigned char* rgba, int width, int height)
{
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Nearest filtering keeps the two texels as sharp halves instead of blending them across the
    // square.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // GL_REPLACE makes each fragment take the texel colour, so the red channel shows which texel
    // the coordinates picked.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    return tex;
}

TEST(MeshDraw, TwoUnitsGiveTheTextureCoordinatesToUnitOne)
{
    ASSERT_TRUE(testgl::available());
    // The test needs both multitexture entry points loaded.
    ASSERT_NE(kgl::glActiveTextureARB, nullptr);
    ASSERT_NE(kgl::glClientActiveTextureARB, nullptr);
    cMesh mesh;
    testmesh::makeSquare(mesh, 0, 64, 0, 0);
    pixelProjection();
    // Unit 1: left texel black, right texel red; unit 0 off.
    const unsigned char texels[] = {0, 0, 0, 255, 255, 0, 0, 255};
    kgl::glActiveTextureARB(GL_TEXTURE1_ARB);
    const GLuint tex = makeTexture(texels, 2, 1);
    glEnable(GL_TEXTURE_2D);
    kgl::glActiveTextureARB(GL_TEXTURE0_ARB);

    // Unit 0 is untextured, so a red right half can only come from unit 1, which means the mesh
    // gave its texture coordinates to unit 1.
    mesh.drawTwoUnits(0);
    EXPECT_FALSE(lit(10, 32));
    EXPECT_TRUE(lit(54, 32));

    // Both coordinate arrays are off again and client unit 0 is selected.
    GLint client = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &client);
    EXPECT_EQ(client, GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    kgl::glClientActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    kgl::glClientActiveTextureARB(GL_TEXTURE0_ARB);

    // Unit 1's texturing is switched off again so later tests start from unit 0 alone.
    kgl::glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    kgl::glActiveTextureARB(GL_TEXTURE0_ARB);
    glDeleteTextures(1, &tex);
}

TEST(MeshDraw, TwoUnitsWithoutTheEntryPointTextureUnitZero)
{
    ASSERT_TRUE(testgl::available());
    cMesh mesh;
    testmesh::makeSquare(mesh, 0, 64, 0, 0);
    pixelProjection();
    const unsigned char texels[] = {0, 0, 0, 255, 255, 0, 0, 255};
    const GLuint tex = makeTexture(texels, 2, 1);
    glEnable(GL_TEXTURE_2D);

    // With the client-unit entry point removed, drawTwoUnits must give its coordinates to unit 0,
    // where this texture is bound. The pointer is restored before the checks.
    const PFNGLCLIENTACTIVETEXTUREARBPROC saved = kgl::glClientActiveTextureARB;
    kgl::glClientActiveTextureARB = nullptr;
    mesh.drawTwoUnits(0);
    kgl::glClientActiveTextureARB = saved;

    EXPECT_FALSE(lit(10, 32));
    EXPECT_TRUE(lit(54, 32));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &tex);
}

// ---------------------------------------------------------------------------------------------
// Shadow volumes, counted into the stencil buffer the way the level does it

struct Screen {
    int x, y;
};

Screen project(double x, double y, double z)
{
    GLdouble model[16], proj[16];
    GLint view[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, view);
    GLdouble wx, wy, wz;
    gluProject(x, y, z, model, proj, view, &wx, &wy, &wz);
    // Window coordinates are truncated toward zero to pick the pixel.
    return {static_cast<int>(wx), static_cast<int>(wy)};
}

TEST(MeshShadow, VolumeMarksTheGroundBehindTheMeshAndNothingElse)
{
    ASSERT_TRUE(testgl::available());
    // An occluder of 2 × 2 units at height 2, its stem offset by the model matrix.
    cMesh mesh;
    testmesh::makeSquare(mesh, 0, 2, 0, 0);
    // The matrix holds its translation in elements 3, 7 and 11, moving the square by (-1.5, -1,
    // 2).
    const float model[16] = {1, 0, 0, -1.5f, 0, 1, 0, -1, 0, 0, 1, 2, 0, 0, 0, 1};
    // Light at (-4.5, 0, 6): the occluder (x -1.5 … 0.5, y -1 … 1) shades the ground at
    // x 0 … 3, y -1.5 … 1.5.
    const float lx = -4.5f, ly = 0.0f, lz = 6.0f;
    // Clearing the stencil to 4 keeps decrements from wrapping below zero, so a shaded point reads
    // 5 and an unshaded one reads 4.
    const int kClear = 4;

    testgl::resetState();
    glClearStencil(kClear);
    glClear(GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45, 1, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(0, 0, 20, 0, 0, 0, 0, 1, 0);

    // The ground fills the depth buffer only.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Only depth is written, so volume faces behind the ground fail the depth test later.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glBegin(GL_QUADS);
    glVertex3f(-10, -10, 0);
    glVertex3f(10, -10, 0);
    glVertex3f(10, 10, 0);
    glVertex3f(-10, 10, 0);
    glEnd();

    // Volume faces must not write depth or colour; they only count in the stencil.
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    // Every fragment passes the stencil test, so only the depth result decides the count.
    glStencilFunc(GL_ALWAYS, 0, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Front faces that pass depth add one, then back faces that pass subtract one. For a ground
    // point inside the volume the front face is in view but the back face lies behind the ground,
    // leaving a net count of one.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    mesh.drawShadowVolume(lx, ly, lz, model);
    glCullFace(GL_FRONT);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    mesh.drawShadowVolume(lx, ly, lz, model);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);

    struct Probe {
        float x, y;
        bool shaded;
    };
    // Probes inside the traced region, x 0..3 and y -1.5..1.5, must read 5; those outside must
    // read 4.
    const Probe probes[] = {
        {1.5f, 0.0f, true},   {2.7f, 1.3f, true},  {0.8f, -1.3f, true}, {2.8f, -0.2f, true},
        {3.3f, 0.0f, false},  {1.5f, 1.8f, false}, {1.5f, -1.8f, false}, {-3.0f, 0.0f, false},
        {-1.0f, 1.5f, false}, {5.0f, 5.0f, false}, {-6.0f, -6.0f, false},
        // Seen through the occluder, but the ground there lies in its shadow.
        {0.2f, 0.0f, true}};
    for (const Probe& p : probes) {
        // Each ground point is projected with the current camera to find its pixel.
        const Screen s = project(p.x, p.y, 0);
        EXPECT_EQ(testgl::readStencil(s.x, s.y), p.shaded ? kClear + 1 : kClear)
            << "ground point " << p.x << ", " << p.y;
    }
    // Under the occluder itself (seen from above) the ray enters and leaves the volume.
    const Screen under = project(-1.3, 0, 0);
    EXPECT_EQ(testgl::readStencil(under.x, under.y), kClear);
    EXPECT_EQ(mesh.m_shadowCapacity, 24);
}

TEST(MeshShadow, FacesTurnedAwayFromTheLightCastNothing)
{
    ASSERT_TRUE(testgl::available());
    cMesh mesh;
    testmesh::makeSquare(mesh, 0, 2, 0, 0);
    // The square is moved to height 2, as in the previous test.
    const float model[16] = {1, 0, 0, -1, 0, 1, 0, -1, 0, 0, 1, 2, 0, 0, 0, 1};
    testgl::resetState();
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45, 1, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(0, 0, 20, 0, 0, 0, 0, 1, 0);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    // The light is below the occluder, whose normals point up.
    mesh.drawShadowVolume(0, 0, -3, model);
    glDisable(GL_STENCIL_TEST);
    for (float x : {-0.5f, 0.0f, 0.5f, 3.0f}) {
        const Screen s = project(x, 0, 0);
        EXPECT_EQ(testgl::readStencil(s.x, s.y), 0);
    }
}

}  // namespace
