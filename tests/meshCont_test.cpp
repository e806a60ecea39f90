// meshCont_test.cpp -- the mesh container: caches or ASE files, the log, the cache rewrite
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "assets/cMeshCont.h"
#include "support/testUtil.h"

namespace {

const char* const kPartNodes[] = {"KobbHead",  "KobbLeftHand", "KobbRightHand", "KobbPistol",
                                  "KobbLFoot", "KobbRFoot",    "KobbBazookaOn", "KobbBazookaOff"};
const char* const kPartLabels[] = {"KobbHead",  "KobbLHand", "KobbRHand",     "KobbPistol",
                                   "KobbLFoot", "KobbRFoot", "KobbBazookaOn", "KobbBazookaOff"};
const char* const kTreeNodes[] = {"Tree1Stem", "Tree1Top", "Tree2Stem",
                                  "Tree2Top",  "Tree3Stem", "Tree3Top"};
const char* const kLodAse[] = {"models/kobb.ASE", "models/kobb_L2.ASE", "models/kobb_L4.ASE",
                               "models/kobb_L8.ASE"};
const char* const kLodBin[] = {"models/kobb.m", "models/kobb_L2.m", "models/kobb_L4.m",
                               "models/kobb_L8.m"};

// One triangle per node, its size telling the files apart, with normals and a moving position;
// Windows line ends as real exports have them.
std::string aseFile(const std::vector<std::string>& nodes, float size)
{
    char v[32];
    std::snprintf(v, sizeof v, "%.2f", size);
    const std::string s = v;
    std::vector<std::string> lines = {"*3DSMAX_ASCIIEXPORT\t200", "*SCENE {",
                                      "\t*SCENE_FIRSTFRAME 0", "\t*SCENE_LASTFRAME 100",
                                      "\t*SCENE_TICKSPERFRAME 160", "}"};
    for (const std::string& node : nodes) {
        const std::vector<std::string> object = {
            "*GEOMOBJECT {",
            "\t*NODE_NAME \"" + node + "\"",
            "\t*NODE_TM {",
            "\t\t*TM_ROW0 1 0 0",
            "\t\t*TM_ROW1 0 1 0",
            "\t\t*TM_ROW2 0 0 1",
            "\t\t*TM_ROW3 0 0 0",
            "\t\t*TM_POS 0 0 0",
            "\t\t*TM_ROTAXIS 0 0 1",
            "\t\t*TM_ROTANGLE 0",
            "\t}",
            "\t*MESH {",
            "\t\t*MESH_NUMVERTEX 3",
            "\t\t*MESH_NUMFACES 1",
            "\t\t*MESH_VERTEX_LIST {",
            "\t\t\t*MESH_VERTEX 0\t0\t0\t0",
            "\t\t\t*MESH_VERTEX 1\t" + s + "\t0\t0",
            "\t\t\t*MESH_VERTEX 2\t0\t" + s + "\t0",
            "\t\t}",
            "\t\t*MESH_FACE_LIST {",
            "\t\t\t*MESH_FACE 0:    A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\t*MESH_SMOOTHING 1",
            "\t\t}",
            "\t\t*MESH_NORMALS {",
            "\t\t\t*MESH_FACENORMAL 0\t0\t0\t1",
            "\t\t\t*MESH_VERTEXNORMAL 0\t0\t0\t1",
            "\t\t\t*MESH_VERTEXNORMAL 1\t0\t0\t1",
            "\t\t\t*MESH_VERTEXNORMAL 2\t0\t0\t1",
            "\t\t}",
            "\t}",
            "\t*TM_ANIMATION {",
            "\t\t*NODE_NAME \"" + node + "\"",
            "\t\t*CONTROL_POS_TRACK {",
            "\t\t\t*CONTROL_POS_SAMPLE 0\t0\t0\t0",
            "\t\t\t*CONTROL_POS_SAMPLE 8000\t100\t0\t0",
            "\t\t}",
            "\t}",
            "}"};
        lines.insert(lines.end(), object.begin(), object.end());
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

std::string header(const std::string& file)
{
    return "cMeshCont: Loading mesh from \"" + file + "\" .. ";
}

// The log of a file whose meshes come from the ASE file.
std::string aseLines(const std::string& file, const std::vector<std::string>& labels,
                     const std::vector<bool>& ok = {})
{
    std::string log = header(file) + "\n";
    for (size_t i = 0; i < labels.size(); ++i)
        log += "       " + labels[i] + " .. " + (ok.empty() || ok[i] ? "OK" : "FAILED") + "\n";
    return log;
}

// The log of a cache file: its header, then whatever reading it printed, then the result.
std::string cacheLine(const std::string& file, bool ok = true, const std::string& messages = "")
{
    return header(file) + messages + (ok ? "OK" : "FAILED") + "\n";
}

const std::vector<std::string> kParts(std::begin(kPartLabels), std::end(kPartLabels));
const std::vector<std::string> kTrees(std::begin(kTreeNodes), std::end(kTreeNodes));

std::string firstStartLog()
{
    std::string log;
    for (const char* ase : kLodAse)
        log += aseLines(ase, kParts);
    return log + aseLines("models/flame.ASE", {"KobbFlame"}) + aseLines("models/trees.ASE", kTrees);
}

std::string secondStartLog()
{
    std::string log;
    for (const char* bin : kLodBin)
        log += cacheLine(bin);
    return log + cacheLine("models/flame.m") + cacheLine("models/trees.m");
}

// The size of a vertex of each file's triangle, which tells where a mesh came from.
float sizeOf(const cMesh& mesh)
{
    return mesh.m_faceCount > 0 ? mesh.m_face[0].v[1].x : -1.0f;
}

std::vector<cMesh*> partsOf(cMeshCont& c, int lod)
{
    return {&c.m_head[lod],     &c.m_leftHand[lod],  &c.m_rightHand[lod], &c.m_pistol[lod],
            &c.m_leftFoot[lod], &c.m_rightFoot[lod], &c.m_bazookaOn[lod], &c.m_bazookaOff[lod]};
}

std::vector<cMesh*> treesOf(cMeshCont& c)
{
    std::vector<cMesh*> t;
    for (auto& tree : c.m_tree) {
        t.push_back(&tree.m_stem);
        t.push_back(&tree.m_top);
    }
    return t;
}

class MeshContFiles : public ::testing::Test {
protected:
    MeshContFiles() : m_chdir(m_dir.path())
    {
        testutil::makeDir("models");
        const std::vector<std::string> parts(std::begin(kPartNodes), std::end(kPartNodes));
        for (int l = 0; l < 4; ++l)
            testutil::writeTextFile(kLodAse[l], aseFile(parts, lodSize(l)));
        testutil::writeTextFile("models/flame.ASE", aseFile({"KobbFlame"}, kFlameSize));
        testutil::writeTextFile("models/trees.ASE", aseFile(kTrees, kTreeSize));
    }

    static float lodSize(int lod) { return 100.0f * (lod + 1); }
    static constexpr float kFlameSize = 700.0f;
    static constexpr float kTreeSize = 900.0f;

    // Runs load on a fresh container and returns its log.
    std::string load(cMeshCont& c)
    {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(c.load());
        return testing::internal::GetCapturedStderr();
    }

    void expectAllLoaded(cMeshCont& c)
    {
        for (int l = 0; l < 4; ++l)
            for (cMesh* m : partsOf(c, l))
                EXPECT_FLOAT_EQ(sizeOf(*m), lodSize(l) * 0.01f) << m->m_name << " lod " << l;
        EXPECT_FLOAT_EQ(sizeOf(c.m_flame), kFlameSize * 0.01f);
        for (cMesh* m : treesOf(c))
            EXPECT_FLOAT_EQ(sizeOf(*m), kTreeSize * 0.01f) << m->m_name;
    }

    // Sets file's modification time to that of reference plus offset.
    static void setAge(const char* file, const char* reference,
                       std::filesystem::file_time_type::duration offset)
    {
        std::filesystem::last_write_time(file,
                                          std::filesystem::last_write_time(reference) + offset);
    }
    static constexpr std::chrono::seconds kHour{3600};

    std::vector<std::vector<unsigned char>> caches()
    {
        std::vector<std::vector<unsigned char>> files;
        for (const char* f : kLodBin)
            files.push_back(testutil::readFile(f));
        files.push_back(testutil::readFile("models/flame.m"));
        files.push_back(testutil::readFile("models/trees.m"));
        return files;
    }

    testutil::TempDir m_dir;
    testutil::ScopedChdir m_chdir;
};

TEST_F(MeshContFiles, FirstStartImportsAndWritesTheCaches)
{
    cMeshCont c;
    for (int l = 0; l < 4; ++l)
        EXPECT_STREQ(c.m_aseFile[l], kLodAse[l]);
    EXPECT_EQ(load(c), firstStartLog());
    expectAllLoaded(c);
    EXPECT_STREQ(c.m_head[0].m_name, "KobbHead");
    EXPECT_STREQ(c.m_tree[2].m_top.m_name, "Tree3Top");
    ASSERT_NE(c.m_head[0].m_anim, nullptr);
    EXPECT_EQ(c.m_head[0].m_frameMin, 20);
    EXPECT_EQ(c.m_head[0].m_frameMax, 99);

    // Eight records per character file, one for the flame, six for the trees; each record of a
    // one-face mesh with normals and 101 frames is 147 + 84 + 92 × 101 bytes.
    const size_t record = 147 + 84 + 92 * 101;
    for (const char* f : kLodBin)
        EXPECT_EQ(testutil::readFile(f).size(), 8 * record) << f;
    EXPECT_EQ(testutil::readFile("models/flame.m").size(), record);
    EXPECT_EQ(testutil::readFile("models/trees.m").size(), 6 * record);
}

TEST_F(MeshContFiles, SecondStartReadsOnlyTheCachesAndWritesThemBackUnchanged)
{
    {
        cMeshCont first;
        load(first);
    }
    const auto written = caches();
    // Without the ASE files the caches alone must do.
    for (const char* f : kLodAse)
        std::remove(f);
    std::remove("models/flame.ASE");
    std::remove("models/trees.ASE");

    cMeshCont c;
    EXPECT_EQ(load(c), secondStartLog());
    expectAllLoaded(c);
    ASSERT_NE(c.m_bazookaOff[3].m_anim, nullptr);
    EXPECT_EQ(c.m_bazookaOff[3].m_frames, 101);
    EXPECT_EQ(caches(), written);
}

TEST_F(MeshContFiles, OneMissingCacheImportsOnlyThatLevel)
{
    {
        cMeshCont first;
        load(first);
    }
    const auto written = caches();
    std::remove("models/kobb_L4.m");
    cMeshCont c;
    const std::string expected = cacheLine("models/kobb.m") + cacheLine("models/kobb_L2.m") +
                                 aseLines("models/kobb_L4.ASE", kParts) +
                                 cacheLine("models/kobb_L8.m") + cacheLine("models/flame.m") +
                                 cacheLine("models/trees.m");
    EXPECT_EQ(load(c), expected);
    expectAllLoaded(c);
    EXPECT_EQ(caches(), written);
}

// A trees cache that ends after the first tree: tree 1 comes from it, trees 2 and 3 from the
// ASE file, and the cache is whole again afterwards.
TEST_F(MeshContFiles, TreesCacheEndingAfterTheFirstTree)
{
    std::ostringstream firstTree(std::ios::binary);
    {
        cMeshCont first;
        load(first);
        first.m_tree[0].m_stem.saveToBinFile(firstTree);
        first.m_tree[0].m_top.saveToBinFile(firstTree);
    }
    const auto written = caches();
    auto trees = testutil::readFile("models/trees.m");
    trees.resize(firstTree.str().size());
    testutil::writeFile("models/trees.m", trees);
    // Tree 1 must be the cache's: its ASE nodes are renamed away.
    std::string ase = aseFile(kTrees, kTreeSize);
    for (size_t at; (at = ase.find("Tree1")) != std::string::npos;)
        ase.replace(at, 5, "Gone1");
    testutil::writeTextFile("models/trees.ASE", ase);
    setAge("models/trees.ASE", "models/trees.m", -kHour);

    cMeshCont c;
    std::string expected;
    for (const char* bin : kLodBin)
        expected += cacheLine(bin);
    expected += cacheLine("models/flame.m") +
                cacheLine("models/trees.m", false, "cMesh::loadFromBinFile: m_name\n") +
                aseLines("models/trees.ASE", {"Tree2Stem", "Tree2Top", "Tree3Stem", "Tree3Top"});
    EXPECT_EQ(load(c), expected);
    expectAllLoaded(c);
    EXPECT_STREQ(c.m_tree[0].m_stem.m_name, "Tree1Stem");
    EXPECT_EQ(caches(), written);
}

// A cache that does not read whole is not trusted: the whole file comes from the ASE file.
TEST_F(MeshContFiles, CorruptCachesFallBackToTheAseFiles)
{
    {
        cMeshCont first;
        load(first);
    }
    const auto written = caches();
    // kobb.m: the third record's face count is corrupt. flame.m: empty.
    auto kobb = testutil::readFile("models/kobb.m");
    const size_t record = kobb.size() / 8;
    kobb[2 * record + 143 + 3] = 0x40;
    testutil::writeFile("models/kobb.m", kobb);
    testutil::writeFile("models/flame.m", {});
    // kobb_L2.m: cut inside the last record.
    auto l2 = testutil::readFile("models/kobb_L2.m");
    l2.resize(l2.size() - 10);
    testutil::writeFile("models/kobb_L2.m", l2);

    cMeshCont c;
    // Each cache's header comes before the messages of reading it.
    const std::string expected =
        cacheLine("models/kobb.m", false, "cMesh::loadFromBinFile: m_faceCount\n") +
        aseLines("models/kobb.ASE", kParts) +
        cacheLine("models/kobb_L2.m", false, "cMesh::loadFromBinFile: m_anim\n") +
        aseLines("models/kobb_L2.ASE", kParts) + cacheLine("models/kobb_L4.m") +
        cacheLine("models/kobb_L8.m") +
        cacheLine("models/flame.m", false, "cMesh::loadFromBinFile: m_name\n") +
        aseLines("models/flame.ASE", {"KobbFlame"}) + cacheLine("models/trees.m");
    EXPECT_EQ(load(c), expected);
    expectAllLoaded(c);
    EXPECT_EQ(caches(), written);
}

// A cache with a record missing is never read shifted: the record found where another node's
// belongs is refused, and the whole file comes from the ASE file and is written whole again.
TEST_F(MeshContFiles, CacheWithARecordMissingFallsBackToTheAseFile)
{
    {
        cMeshCont first;
        load(first);
    }
    const auto written = caches();
    // kobb_L2.m without its third record (the right hand); trees.m without Tree1Top.
    auto l2 = testutil::readFile("models/kobb_L2.m");
    const size_t record = l2.size() / 8;
    l2.erase(l2.begin() + 2 * record, l2.begin() + 3 * record);
    testutil::writeFile("models/kobb_L2.m", l2);
    auto trees = testutil::readFile("models/trees.m");
    trees.erase(trees.begin() + record, trees.begin() + 2 * record);
    testutil::writeFile("models/trees.m", trees);

    cMeshCont c;
    const std::string expected =
        cacheLine("models/kobb.m") +
        cacheLine("models/kobb_L2.m", false,
                  "cMeshCont: found \"KobbPistol\" where \"KobbRightHand\" belongs\n") +
        aseLines("models/kobb_L2.ASE", kParts) + cacheLine("models/kobb_L4.m") +
        cacheLine("models/kobb_L8.m") + cacheLine("models/flame.m") +
        cacheLine("models/trees.m", false,
                  "cMeshCont: found \"Tree2Stem\" where \"Tree1Top\" belongs\n") +
        aseLines("models/trees.ASE", kTrees);
    EXPECT_EQ(load(c), expected);
    expectAllLoaded(c);
    EXPECT_STREQ(c.m_rightHand[1].m_name, "KobbRightHand");
    EXPECT_STREQ(c.m_pistol[1].m_name, "KobbPistol");
    EXPECT_EQ(caches(), written);
}

// A cache that breaks part-way while its ASE file is gone keeps the records that did read; the
// rest stay empty, and the cache is left as it is on disk.
TEST_F(MeshContFiles, BrokenCacheWithoutItsAseFileKeepsWhatDidRead)
{
    {
        cMeshCont first;
        load(first);
    }
    // kobb.m cut inside the matrix of its fifth record (the left foot), trees.m inside that of
    // its fourth (Tree2Top).
    auto kobb = testutil::readFile("models/kobb.m");
    const size_t record = kobb.size() / 8;
    kobb.resize(4 * record + 100);
    testutil::writeFile("models/kobb.m", kobb);
    auto trees = testutil::readFile("models/trees.m");
    trees.resize(3 * record + 100);
    testutil::writeFile("models/trees.m", trees);
    std::remove("models/kobb.ASE");
    std::remove("models/trees.ASE");

    cMeshCont c;
    const std::vector<std::string> lostParts(kParts.begin() + 4, kParts.end());
    const std::vector<std::string> lostTrees(kTrees.begin() + 3, kTrees.end());
    const std::string expected =
        cacheLine("models/kobb.m", false, "cMesh::loadFromBinFile: m_m\n") +
        aseLines("models/kobb.ASE", lostParts, std::vector<bool>(4, false)) +
        cacheLine("models/kobb_L2.m") + cacheLine("models/kobb_L4.m") +
        cacheLine("models/kobb_L8.m") + cacheLine("models/flame.m") +
        cacheLine("models/trees.m", false, "cMesh::loadFromBinFile: m_m\n") +
        aseLines("models/trees.ASE", lostTrees, std::vector<bool>(3, false)) +
        "cMeshCont: Not rewriting \"models/kobb.m\": a mesh failed to load\n"
        "cMeshCont: Not rewriting \"models/trees.m\": a mesh failed to load\n";
    EXPECT_EQ(load(c), expected);
    const std::vector<cMesh*> parts = partsOf(c, 0);
    for (int p = 0; p < 8; ++p)
        EXPECT_FLOAT_EQ(sizeOf(*parts[p]), p < 4 ? lodSize(0) * 0.01f : -1.0f) << kPartLabels[p];
    const std::vector<cMesh*> treeMeshes = treesOf(c);
    for (int m = 0; m < 6; ++m)
        EXPECT_FLOAT_EQ(sizeOf(*treeMeshes[m]), m < 3 ? kTreeSize * 0.01f : -1.0f)
            << kTreeNodes[m];
    EXPECT_EQ(testutil::readFile("models/kobb.m"), kobb);
    EXPECT_EQ(testutil::readFile("models/trees.m"), trees);
}

// A mesh that fails to import keeps its file from being cached, so no record can shift.
TEST_F(MeshContFiles, NoCacheIsWrittenForAFileWithAnEmptyMesh)
{
    std::vector<std::string> parts(std::begin(kPartNodes), std::end(kPartNodes));
    parts.erase(parts.begin() + 3);  // no pistol in level 3
    testutil::writeTextFile("models/kobb_L8.ASE", aseFile(parts, lodSize(3)));
    testutil::writeTextFile("models/trees.ASE", aseFile({"Tree1Stem", "Tree1Top"}, kTreeSize));
    std::remove("models/flame.ASE");

    cMeshCont c;
    std::string expected;
    for (int l = 0; l < 3; ++l)
        expected += aseLines(kLodAse[l], kParts);
    expected += aseLines("models/kobb_L8.ASE", kParts,
                         {true, true, true, false, true, true, true, true}) +
                aseLines("models/flame.ASE", {"KobbFlame"}, {false}) +
                aseLines("models/trees.ASE", kTrees, {true, true, false, false, false, false}) +
                "cMeshCont: Not rewriting \"models/kobb_L8.m\": a mesh failed to load\n"
                "cMeshCont: Not rewriting \"models/flame.m\": a mesh failed to load\n"
                "cMeshCont: Not rewriting \"models/trees.m\": a mesh failed to load\n";
    EXPECT_EQ(load(c), expected);
    EXPECT_EQ(c.m_pistol[3].m_faceCount, 0);
    EXPECT_GT(c.m_pistol[2].m_faceCount, 0);
    EXPECT_EQ(c.m_flame.m_faceCount, 0);
    EXPECT_EQ(c.m_tree[1].m_stem.m_faceCount, 0);

    for (int l = 0; l < 3; ++l)
        EXPECT_TRUE(testutil::fileExists(kLodBin[l])) << kLodBin[l];
    EXPECT_FALSE(testutil::fileExists("models/kobb_L8.m"));
    EXPECT_FALSE(testutil::fileExists("models/flame.m"));
    EXPECT_FALSE(testutil::fileExists("models/trees.m"));
}

TEST_F(MeshContFiles, ACacheFolderTakesEveryCacheAndNoneGoesBesideTheModels)
{
    testutil::TempDir cache;
    const char* const names[] = {"kobb.m", "kobb_L2.m", "kobb_L4.m", "kobb_L8.m", "flame.m",
                                 "trees.m"};
    {
        cMeshCont first;
        first.setCacheFolder(cache.path());
        EXPECT_EQ(load(first), firstStartLog());
    }
    for (const char* name : names) {
        EXPECT_TRUE(testutil::fileExists(cache.file(name))) << name;
        EXPECT_FALSE(testutil::fileExists(std::string("models/") + name)) << name;
    }
    // The next start reads them there, and only there.
    cMeshCont c;
    c.setCacheFolder(cache.path());
    std::string expected;
    for (int n = 0; n < 6; ++n)
        expected += cacheLine(cache.file(names[n]));
    EXPECT_EQ(load(c), expected);
    expectAllLoaded(c);
    for (const char* name : names)
        EXPECT_FALSE(testutil::fileExists(std::string("models/") + name)) << name;

    // Without a cache folder nothing is read or written: every start imports.
    cMeshCont none;
    none.setCacheFolder("");
    EXPECT_EQ(load(none), firstStartLog());
    expectAllLoaded(none);
    for (const char* name : names)
        EXPECT_FALSE(testutil::fileExists(std::string("models/") + name)) << name;
}

// A cache is trusted only when it is not older than its ASE file: a model edited after the cache
// was written is imported again, logged like a failed cache, and cached anew.
TEST_F(MeshContFiles, CacheOlderThanItsAseFileIsImportedAgain)
{
    {
        cMeshCont first;
        load(first);
    }
    // A new level 2 model and a new flame, both written after their caches.
    const std::vector<std::string> parts(std::begin(kPartNodes), std::end(kPartNodes));
    constexpr float kNewSize = 555.0f;
    testutil::writeTextFile(kLodAse[1], aseFile(parts, kNewSize));
    testutil::writeTextFile("models/flame.ASE", aseFile({"KobbFlame"}, kNewSize));
    setAge(kLodBin[1], kLodAse[1], -std::chrono::seconds(1));
    // Older by a small step is older still.
    setAge("models/flame.m", "models/flame.ASE", -std::chrono::microseconds(1));
    // The same time, or an older ASE file, leaves the cache trusted.
    setAge(kLodAse[2], kLodBin[2], std::chrono::seconds(0));
    setAge(kLodAse[3], kLodBin[3], -kHour);

    const auto stale = [](const std::string& cache, const std::string& ase) {
        return "cMeshCont: \"" + cache + "\" is older than \"" + ase + "\"\n";
    };
    cMeshCont c;
    const std::string expected =
        cacheLine("models/kobb.m") +
        cacheLine("models/kobb_L2.m", false, stale("models/kobb_L2.m", "models/kobb_L2.ASE")) +
        aseLines("models/kobb_L2.ASE", kParts) + cacheLine("models/kobb_L4.m") +
        cacheLine("models/kobb_L8.m") +
        cacheLine("models/flame.m", false, stale("models/flame.m", "models/flame.ASE")) +
        aseLines("models/flame.ASE", {"KobbFlame"}) + cacheLine("models/trees.m");
    EXPECT_EQ(load(c), expected);
    for (cMesh* m : partsOf(c, 1))
        EXPECT_FLOAT_EQ(sizeOf(*m), kNewSize * 0.01f) << m->m_name;
    EXPECT_FLOAT_EQ(sizeOf(c.m_flame), kNewSize * 0.01f);
    EXPECT_FLOAT_EQ(sizeOf(c.m_head[3]), lodSize(3) * 0.01f);

    // The rewritten caches hold the new models and are trusted at the next start.
    cMeshCont again;
    EXPECT_EQ(load(again), secondStartLog());
    EXPECT_FLOAT_EQ(sizeOf(again.m_head[1]), kNewSize * 0.01f);
    EXPECT_FLOAT_EQ(sizeOf(again.m_flame), kNewSize * 0.01f);
}

// A stale trees cache is not read at all, not even the trees before a broken record.
TEST_F(MeshContFiles, StaleTreesCacheImportsEveryTree)
{
    {
        cMeshCont first;
        load(first);
    }
    testutil::writeTextFile("models/trees.ASE", aseFile(kTrees, 333.0f));
    setAge("models/trees.m", "models/trees.ASE", -std::chrono::seconds(2));
    cMeshCont c;
    const std::string log = load(c);
    EXPECT_NE(log.find(cacheLine("models/trees.m", false,
                                 "cMeshCont: \"models/trees.m\" is older than "
                                 "\"models/trees.ASE\"\n") +
                       aseLines("models/trees.ASE", kTrees)),
              std::string::npos)
        << log;
    for (cMesh* m : treesOf(c))
        EXPECT_FLOAT_EQ(sizeOf(*m), 3.33f) << m->m_name;
}

TEST_F(MeshContFiles, NothingThereLeavesEveryMeshEmptyAndGoesOn)
{
    for (const char* f : kLodAse)
        std::remove(f);
    std::remove("models/flame.ASE");
    std::remove("models/trees.ASE");
    cMeshCont c;
    const std::string log = load(c);
    EXPECT_EQ(log.find(" .. OK"), std::string::npos);
    for (cMesh* m : partsOf(c, 0))
        EXPECT_EQ(m->m_faceCount, 0);
    for (const char* f : kLodBin)
        EXPECT_FALSE(testutil::fileExists(f));
}

}  // namespace
