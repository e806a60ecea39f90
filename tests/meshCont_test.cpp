// meshCont_test.cpp -- the mesh container: checked caches or ASE files, the log, writing caches
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/cMeshCont.h"
#include "platform/folderList.h"
#include "support/gameProcess.h"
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

// The log of a file whose meshes come from the ASE file; failed gives the reasons of the parts
// that fail.
std::string aseLines(const std::string& file, const std::vector<std::string>& labels,
                     const std::map<int, std::string>& failed = {})
{
    std::string log = header(file) + "\n";
    for (size_t i = 0; i < labels.size(); ++i) {
        const auto reason = failed.find(static_cast<int>(i));
        log += "       " + labels[i] + " .. " +
               (reason == failed.end() ? "OK" : "FAILED (" + reason->second + ")") + "\n";
    }
    return log;
}

// The log of a cache that is used.
std::string cacheLine(const std::string& file)
{
    return header(file) + "OK\n";
}

// The line of a cache that is not used, and why.
std::string notUsed(const std::string& cache, const std::string& reason, const std::string& ase)
{
    return "cMeshCont: cache \"" + cache + "\" " + reason + "; importing \"" + ase + "\"\n";
}

const std::vector<std::string> kParts(std::begin(kPartLabels), std::end(kPartLabels));
const std::vector<std::string> kTrees(std::begin(kTreeNodes), std::end(kTreeNodes));
const char* const kAllCaches[] = {"models/kobb.m",    "models/kobb_L2.m", "models/kobb_L4.m",
                                  "models/kobb_L8.m", "models/flame.m",   "models/trees.m"};
const char* const kAllAse[] = {"models/kobb.ASE",    "models/kobb_L2.ASE", "models/kobb_L4.ASE",
                               "models/kobb_L8.ASE", "models/flame.ASE",   "models/trees.ASE"};

std::vector<std::string> labelsOf(int file)
{
    return file < 4 ? kParts : file == 4 ? std::vector<std::string>{"KobbFlame"} : kTrees;
}

std::string firstStartLog()
{
    std::string log;
    for (int f = 0; f < 6; ++f)
        log += aseLines(kAllAse[f], labelsOf(f));
    return log;
}

std::string secondStartLog()
{
    std::string log;
    for (const char* cache : kAllCaches)
        log += cacheLine(cache);
    return log;
}

// The log of a start at which every cache is used but one, which is not used for reason.
std::string oneNotUsedLog(int file, const std::string& reason)
{
    std::string log;
    for (int f = 0; f < 6; ++f)
        log += f == file ? notUsed(kAllCaches[f], reason, kAllAse[f]) +
                               aseLines(kAllAse[f], labelsOf(f))
                         : cacheLine(kAllCaches[f]);
    return log;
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

std::vector<cMesh*> meshesOf(cMeshCont& c, int file)
{
    return file < 4 ? partsOf(c, file) : file == 4 ? std::vector<cMesh*>{&c.m_flame} : treesOf(c);
}

using Bytes = std::vector<unsigned char>;

// The layout of a cache file: a header, the records, a CRC-32 of everything before it.
constexpr size_t kHeader = 76;
constexpr size_t kTrailer = 4;

uint64_t getLe(const Bytes& b, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(b[at + i]) << (8 * i);
    return v;
}

void putLe(Bytes& b, size_t at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t crcOf(const unsigned char* data, size_t size)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

// Makes the record length and the checksum fit records that were changed, as a careless writer
// of the right format would.
void reseal(Bytes& file)
{
    putLe(file, 68, file.size() - kHeader - kTrailer, 8);
    putLe(file, file.size() - kTrailer, crcOf(file.data(), file.size() - kTrailer), 4);
}

// Which file a path names now, and when it was last written: a file replaced through a rename is
// another file even with the same bytes.
std::pair<ino_t, int64_t> fileIdentity(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {0, 0};
    return {st.st_ino, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

class MeshContFiles : public ::testing::Test {
protected:
    MeshContFiles() : m_chdir(m_dir.path())
    {
        testutil::makeDir("models");
        for (int l = 0; l < 4; ++l)
            testutil::writeTextFile(kLodAse[l], aseFile(kNodes, lodSize(l)));
        testutil::writeTextFile("models/flame.ASE", aseFile({"KobbFlame"}, kFlameSize));
        testutil::writeTextFile("models/trees.ASE", aseFile(kTrees, kTreeSize));
    }

    static float lodSize(int lod) { return 100.0f * (lod + 1); }
    static constexpr float kFlameSize = 700.0f;
    static constexpr float kTreeSize = 900.0f;
    const std::vector<std::string> kNodes{std::begin(kPartNodes), std::end(kPartNodes)};

    // Runs load on a fresh container and returns its log.
    std::string load(cMeshCont& c)
    {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(c.load());
        return testing::internal::GetCapturedStderr();
    }

    // A start whose container is thrown away; its log.
    std::string start()
    {
        cMeshCont c;
        return load(c);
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
    static constexpr std::chrono::hours kDay{24};

    std::vector<Bytes> caches()
    {
        std::vector<Bytes> files;
        for (const char* f : kAllCaches)
            files.push_back(testutil::readFile(f));
        return files;
    }

    std::vector<std::pair<ino_t, int64_t>> cacheIdentities()
    {
        std::vector<std::pair<ino_t, int64_t>> ids;
        for (const char* f : kAllCaches)
            ids.push_back(fileIdentity(f));
        return ids;
    }

    // What the models folder holds besides the ASE files.
    std::vector<std::string> modelsFolderExtras(const std::string& folder = "models")
    {
        std::vector<std::string> names, extras;
        listFolder(folder, names);
        for (const std::string& n : names)
            if (n.size() < 4 || n.compare(n.size() - 4, 4, ".ASE") != 0)
                extras.push_back(n);
        return extras;
    }

    const std::vector<std::string> kCacheNames{"flame.m", "kobb.m",  "kobb_L2.m",
                                               "kobb_L4.m", "kobb_L8.m", "trees.m"};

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
    EXPECT_EQ(modelsFolderExtras(), kCacheNames);
}

// A cache is a header (what it is, how many meshes, the model file it was made from and that
// file's identity), the meshes' records as the mesh writes them, and a CRC-32 of all of it.
TEST_F(MeshContFiles, CacheFileIsAHeaderTheRecordsAndAChecksum)
{
    cMeshCont c;
    load(c);
    // A record of a one-face mesh with normals and 101 frames is 147 + 84 + 92 × 101 bytes.
    const size_t record = 147 + 84 + 92 * 101;
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(kAllCaches[f]);
        const Bytes file = testutil::readFile(kAllCaches[f]);
        const std::vector<cMesh*> meshes = meshesOf(c, f);
        ASSERT_EQ(file.size(), kHeader + meshes.size() * record + kTrailer);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "KOBBMESH");
        EXPECT_EQ(getLe(file, 8, 4), 1u);
        EXPECT_EQ(getLe(file, 12, 4), meshes.size());
        const std::string name(reinterpret_cast<const char*>(&file[16]));
        EXPECT_EQ(name, std::string(kAllAse[f]).substr(7));
        EXPECT_TRUE(std::all_of(file.begin() + 16 + name.size(), file.begin() + 48,
                                [](unsigned char b) { return b == 0; }));
        const Bytes ase = testutil::readFile(kAllAse[f]);
        struct stat st;
        ASSERT_EQ(stat(kAllAse[f], &st), 0);
        EXPECT_EQ(getLe(file, 48, 8), ase.size());
        EXPECT_EQ(static_cast<int64_t>(getLe(file, 56, 8)),
                  static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
        EXPECT_EQ(getLe(file, 64, 4), crcOf(ase.data(), ase.size()));
        EXPECT_EQ(getLe(file, 68, 8), meshes.size() * record);
        std::ostringstream records(std::ios::binary);
        for (cMesh* m : meshes)
            m->saveToBinFile(records);
        EXPECT_EQ(std::string(file.begin() + kHeader, file.end() - kTrailer), records.str());
        EXPECT_EQ(getLe(file, file.size() - kTrailer, 4),
                  crcOf(file.data(), file.size() - kTrailer));
    }
}

// Later starts read the caches and write nothing, with or without the ASE files beside them.
TEST_F(MeshContFiles, LaterStartsReadTheCachesAndWriteNothing)
{
    start();
    const auto written = caches();
    const auto files = cacheIdentities();
    cMeshCont c;
    EXPECT_EQ(load(c), secondStartLog());
    expectAllLoaded(c);
    ASSERT_NE(c.m_bazookaOff[3].m_anim, nullptr);
    EXPECT_EQ(c.m_bazookaOff[3].m_frames, 101);
    EXPECT_EQ(caches(), written);
    EXPECT_EQ(cacheIdentities(), files);

    // Without the ASE files the caches alone must do.
    for (const char* f : kAllAse)
        std::remove(f);
    cMeshCont alone;
    EXPECT_EQ(load(alone), secondStartLog());
    expectAllLoaded(alone);
    EXPECT_EQ(cacheIdentities(), files);
}

TEST_F(MeshContFiles, OneMissingCacheImportsAndWritesOnlyThatFile)
{
    start();
    const auto written = caches();
    const auto files = cacheIdentities();
    std::remove("models/kobb_L4.m");
    cMeshCont c;
    const std::string expected = cacheLine("models/kobb.m") + cacheLine("models/kobb_L2.m") +
                                 aseLines("models/kobb_L4.ASE", kParts) +
                                 cacheLine("models/kobb_L8.m") + cacheLine("models/flame.m") +
                                 cacheLine("models/trees.m");
    EXPECT_EQ(load(c), expected);
    expectAllLoaded(c);
    EXPECT_EQ(caches(), written);
    const auto now = cacheIdentities();
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(now[f] == files[f], f != 2) << kAllCaches[f];
}

// A cache that is damaged, cut short, of an older game, or not made from its model file is not
// used: one line says why, the models come from the ASE files, and the cache is written whole
// again.
TEST_F(MeshContFiles, DamagedOrForeignCachesAreNotUsed)
{
    start();
    const auto written = caches();
    const size_t record = (written[0].size() - kHeader - kTrailer) / 8;
    const size_t firstFace = kHeader + 147;  // the first record's first face
    const size_t normals = firstFace + 36;    // the first record's normals
    struct Case {
        const char* what;
        int file;  // index into kAllCaches
        std::function<void(Bytes&)> damage;
        std::string reason;
    };
    const Case cases[] = {
        {"cut inside its last record", 1, [](Bytes& b) { b.resize(b.size() - 10); },
         "is truncated"},
        {"cut inside its header", 3, [](Bytes& b) { b.resize(40); }, "is truncated"},
        {"empty", 4, [](Bytes& b) { b.clear(); }, "is truncated"},
        {"a corner raised, its length kept", 0,
         [&](Bytes& b) { putLe(b, firstFace + 8, 0x40a00000, 4); },  // z = 5.0
         "is damaged (its checksum does not match its bytes)"},
        {"64 bytes of its normals flipped", 5,
         [&](Bytes& b) {
             for (size_t i = normals; i < normals + 64; ++i)
                 b[i] ^= 0xff;
         },
         "is damaged (its checksum does not match its bytes)"},
        {"bytes added after it", 2, [](Bytes& b) { b.push_back(0); },
         "is damaged (its checksum does not match its bytes)"},
        {"the coarsest soldier's cache over the finest", 0,
         [&](Bytes& b) { b = written[3]; },
         "does not match \"models/kobb.ASE\" (it was made from \"kobb_L8.ASE\")"},
        {"the trees' cache over the flame's", 4, [&](Bytes& b) { b = written[5]; },
         "does not match \"models/flame.ASE\" (it was made from \"trees.ASE\")"},
        {"six meshes where eight belong", 2,
         [&](Bytes& b) {
             b = written[5];
             const char name[32] = "kobb_L4.ASE";
             std::copy(name, name + 32, b.begin() + 16);
             reseal(b);
         },
         "does not match \"models/kobb_L4.ASE\" (it holds 6 meshes, not 8)"},
        {"records alone, as the previous version wrote them", 3,
         [](Bytes& b) { b = Bytes(b.begin() + kHeader, b.end() - kTrailer); },
         "has no check (it was written by an older version of the game)"},
        {"another format version", 1, [](Bytes& b) { putLe(b, 8, 2, 4); reseal(b); },
         "is of another format (version 2)"},
        {"resealed without its third record", 1,
         [&](Bytes& b) {
             b.erase(b.begin() + kHeader + 2 * record, b.begin() + kHeader + 3 * record);
             reseal(b);
         },
         "is damaged (mesh 3, \"KobbRightHand\", holds \"KobbPistol\")"},
        {"resealed with a face count beyond the limit", 3,
         [&](Bytes& b) {
             putLe(b, kHeader + 2 * record + 143, 0x40000000, 4);
             reseal(b);
         },
         "is damaged (mesh 3, \"KobbRightHand\": m_faceCount)"},
        {"a named pipe", 5,
         [](Bytes&) {
             std::remove("models/trees.m");
             testutil::makeFifo("models/trees.m");
         },
         "cannot be read (not a regular file (a named pipe))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cache = kAllCaches[c.file];
        Bytes bytes = written[static_cast<size_t>(c.file)];
        c.damage(bytes);
        if (testutil::fileExists(cache) && !std::filesystem::is_fifo(cache))
            testutil::writeFile(cache, bytes);
        testutil::FifoWatchdog watchdog(cache);
        cMeshCont meshes;
        EXPECT_EQ(load(meshes), oneNotUsedLog(c.file, c.reason));
        EXPECT_FALSE(watchdog.released());
        expectAllLoaded(meshes);
        EXPECT_EQ(caches(), written);
        EXPECT_EQ(modelsFolderExtras(), kCacheNames);
    }
}

// Without its ASE file a cache that fails its check is all there is, and it is still not used:
// the meshes stay empty and the cache stays as it is on disk.
TEST_F(MeshContFiles, DamagedCacheWithoutItsAseFileIsNotUsedEither)
{
    start();
    auto kobb = testutil::readFile("models/kobb.m");
    kobb.resize(kobb.size() / 2);
    testutil::writeFile("models/kobb.m", kobb);
    std::remove("models/kobb.ASE");

    cMeshCont c;
    std::string expected = notUsed("models/kobb.m", "is truncated", "models/kobb.ASE") +
                           header("models/kobb.ASE") +
                           "FAILED (cannot open: No such file or directory)\n";
    for (int f = 1; f < 6; ++f)
        expected += cacheLine(kAllCaches[f]);
    EXPECT_EQ(load(c), expected);
    for (cMesh* m : partsOf(c, 0))
        EXPECT_EQ(m->m_faceCount, 0) << m->m_name;
    EXPECT_FLOAT_EQ(sizeOf(c.m_head[1]), lodSize(1) * 0.01f);
    EXPECT_EQ(testutil::readFile("models/kobb.m"), kobb);
}

// A part that fails to import says why on its line (a garbled number with its file and line);
// its file's cache is not written, so no record can shift. A model file that is a named pipe is
// refused unread.
TEST_F(MeshContFiles, FailedImportsSayWhyAndWriteNoCache)
{
    std::vector<std::string> parts(kNodes);
    parts.erase(parts.begin() + 3);  // no pistol in level 3
    testutil::writeTextFile("models/kobb_L8.ASE", aseFile(parts, lodSize(3)));
    std::string garbled = aseFile(kNodes, lodSize(1));
    const size_t at = garbled.find("*MESH_VERTEX 1\t200.00", garbled.find("\"KobbLFoot\""));
    garbled.replace(at, 21, std::string("*MESH_VERTEX 1\t2\x01") + "0.00");
    const int line = 1 + static_cast<int>(std::count(garbled.begin(), garbled.begin() + at, '\n'));
    testutil::writeTextFile("models/kobb_L2.ASE", garbled);
    testutil::writeTextFile("models/trees.ASE", aseFile({"Tree1Stem", "Tree1Top"}, kTreeSize));
    std::remove("models/flame.ASE");
    testutil::makeFifo("models/flame.ASE");
    testutil::FifoWatchdog watchdog("models/flame.ASE");

    cMeshCont c;
    const auto missing = [](const char* file, const char* node) {
        return std::string(file) + ": no geometry object named \"" + node + "\"";
    };
    const std::string expected =
        aseLines("models/kobb.ASE", kParts) +
        aseLines("models/kobb_L2.ASE", kParts,
                 {{4, "models/kobb_L2.ASE, line " + std::to_string(line) +
                          ": \"2\\x010.00\" is not a number"}}) +
        aseLines("models/kobb_L4.ASE", kParts) +
        aseLines("models/kobb_L8.ASE", kParts, {{3, missing("models/kobb_L8.ASE", "KobbPistol")}}) +
        header("models/flame.ASE") + "FAILED (not a regular file (a named pipe))\n" +
        aseLines("models/trees.ASE", kTrees,
                 {{2, missing("models/trees.ASE", "Tree2Stem")},
                  {3, missing("models/trees.ASE", "Tree2Top")},
                  {4, missing("models/trees.ASE", "Tree3Stem")},
                  {5, missing("models/trees.ASE", "Tree3Top")}}) +
        "cMeshCont: not writing the cache \"models/kobb_L2.m\": a mesh failed to import\n"
        "cMeshCont: not writing the cache \"models/kobb_L8.m\": a mesh failed to import\n"
        "cMeshCont: not writing the cache \"models/trees.m\": a mesh failed to import\n";
    EXPECT_EQ(load(c), expected);
    EXPECT_FALSE(watchdog.released());
    EXPECT_EQ(c.m_leftFoot[1].m_faceCount, 0);
    EXPECT_EQ(c.m_pistol[3].m_faceCount, 0);
    EXPECT_GT(c.m_pistol[2].m_faceCount, 0);
    EXPECT_EQ(c.m_flame.m_faceCount, 0);
    EXPECT_EQ(c.m_tree[1].m_stem.m_faceCount, 0);
    EXPECT_EQ(modelsFolderExtras(), (std::vector<std::string>{"kobb.m", "kobb_L4.m"}));
}

TEST_F(MeshContFiles, ACacheFolderTakesEveryCacheAndNoneGoesBesideTheModels)
{
    testutil::TempDir cache;
    {
        cMeshCont first;
        first.setCacheFolder(cache.path());
        EXPECT_EQ(load(first), firstStartLog());
    }
    EXPECT_EQ(modelsFolderExtras(cache.path()), kCacheNames);
    EXPECT_TRUE(modelsFolderExtras().empty());
    // The next start reads them there, and only there.
    cMeshCont c;
    c.setCacheFolder(cache.path());
    std::string expected;
    for (const char* name : kAllCaches)
        expected += cacheLine(cache.file(std::string(name).substr(7)));
    EXPECT_EQ(load(c), expected);
    expectAllLoaded(c);
    EXPECT_TRUE(modelsFolderExtras().empty());

    // Without a cache folder nothing is read or written: every start imports.
    cMeshCont none;
    none.setCacheFolder("");
    EXPECT_EQ(load(none), firstStartLog());
    expectAllLoaded(none);
    EXPECT_TRUE(modelsFolderExtras().empty());
}

// A model changed after its cache was made is imported again and cached anew, whatever its
// time says: edited later, or replaced by another version of the same size and time.
TEST_F(MeshContFiles, AChangedModelIsImportedAgainAndCachedAnew)
{
    start();
    constexpr float kNewSize = 555.0f;  // written as many bytes as the old sizes
    testutil::writeTextFile("models/kobb_L2.ASE", aseFile(kNodes, kNewSize));
    setAge("models/kobb_L2.ASE", "models/kobb_L2.m", std::chrono::seconds(1));
    // Only the bytes tell this one apart: same size, same time.
    const auto flameTime = std::filesystem::last_write_time("models/flame.ASE");
    testutil::writeTextFile("models/flame.ASE", aseFile({"KobbFlame"}, kNewSize));
    std::filesystem::last_write_time("models/flame.ASE", flameTime);

    cMeshCont c;
    std::string expected;
    for (int f = 0; f < 6; ++f) {
        if (f == 1)
            expected += notUsed("models/kobb_L2.m", "is older than \"models/kobb_L2.ASE\"",
                                "models/kobb_L2.ASE") +
                        aseLines("models/kobb_L2.ASE", kParts);
        else if (f == 4)
            expected += notUsed("models/flame.m",
                                "does not match \"models/flame.ASE\" (another version of it)",
                                "models/flame.ASE") +
                        aseLines("models/flame.ASE", {"KobbFlame"});
        else
            expected += cacheLine(kAllCaches[f]);
    }
    EXPECT_EQ(load(c), expected);
    for (cMesh* m : partsOf(c, 1))
        EXPECT_FLOAT_EQ(sizeOf(*m), kNewSize * 0.01f) << m->m_name;
    EXPECT_FLOAT_EQ(sizeOf(c.m_flame), kNewSize * 0.01f);
    EXPECT_FLOAT_EQ(sizeOf(c.m_head[3]), lodSize(3) * 0.01f);

    // The new caches hold the new models and are used at the next start.
    cMeshCont again;
    EXPECT_EQ(load(again), secondStartLog());
    EXPECT_FLOAT_EQ(sizeOf(again.m_head[1]), kNewSize * 0.01f);
    EXPECT_FLOAT_EQ(sizeOf(again.m_flame), kNewSize * 0.01f);
}

// Two installed versions of the game share one cache folder; an upgrade keeps its models' times,
// older than the caches of the version before it. Whichever version starts gets its own models.
TEST_F(MeshContFiles, TwoVersionsOfAModelInTurnEachGetTheirOwn)
{
    testutil::TempDir cache;
    const auto startWith = [&](cMeshCont& c) {
        c.setCacheFolder(cache.path());
        return load(c);
    };
    const std::string kobb = cache.file("kobb.m");
    const auto version = [](float size, std::filesystem::file_time_type time) {
        testutil::writeTextFile("models/kobb.ASE", aseFile({std::begin(kPartNodes),
                                                            std::end(kPartNodes)}, size));
        std::filesystem::last_write_time("models/kobb.ASE", time);
    };
    const auto time = std::filesystem::last_write_time("models/kobb.ASE");
    const auto older = time - kDay;
    struct Start {
        const char* what;
        float size;
        std::filesystem::file_time_type time;
        std::string reason;  // empty: the cache is used
    };
    const Start starts[] = {
        {"version 1, first start", 100, time, "-"},
        {"version 2, an upgrade with older times", 222, older,
         "does not match \"models/kobb.ASE\" (another version of it)"},
        {"version 2 again", 222, older, ""},
        {"version 1 again", 100, time, "is older than \"models/kobb.ASE\""},
        {"version 1 once more", 100, time, ""},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.what);
        version(s.size, s.time);
        cMeshCont c;
        const std::string log = startWith(c);
        const std::string first = log.substr(0, log.find('\n') + 1);
        if (s.reason.empty())
            EXPECT_EQ(first, cacheLine(kobb));
        else if (s.reason == "-")
            EXPECT_EQ(first, header("models/kobb.ASE") + "\n");
        else
            EXPECT_EQ(first, notUsed(kobb, s.reason, "models/kobb.ASE"));
        for (cMesh* m : partsOf(c, 0))
            EXPECT_FLOAT_EQ(sizeOf(*m), s.size * 0.01f) << m->m_name;
    }
}

TEST_F(MeshContFiles, NothingThereLeavesEveryMeshEmptyAndGoesOn)
{
    for (const char* f : kAllAse)
        std::remove(f);
    cMeshCont c;
    std::string expected;
    for (const char* ase : kAllAse)
        expected += header(ase) + "FAILED (cannot open: No such file or directory)\n";
    EXPECT_EQ(load(c), expected);
    for (int f = 0; f < 6; ++f)
        for (cMesh* m : meshesOf(c, f))
            EXPECT_EQ(m->m_faceCount, 0);
    EXPECT_TRUE(modelsFolderExtras().empty());
}

// A cache that cannot be written whole (here the write runs into a limit on the size of files
// the process may write) names itself and the reason, once; the old caches stay as they were,
// and no temporary file is left behind.
TEST_F(MeshContFiles, AFailedWriteLeavesTheOldCachesAndSaysWhyOnce)
{
    start();
    const auto written = caches();
    // New versions of the finest soldier and of the flame, both to be imported and cached.
    testutil::writeTextFile("models/kobb.ASE", aseFile(kNodes, 111));
    setAge("models/kobb.ASE", "models/kobb.m", kDay);
    testutil::writeTextFile("models/flame.ASE", aseFile({"KobbFlame"}, 777));
    setAge("models/flame.ASE", "models/flame.m", kDay);

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = written[0].size() / 2;  // room for the log, not for the soldier's cache
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string log = start();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    const std::string line = "cMeshCont: cannot write the cache \"models/kobb.m\": File too large; "
                             "the models are imported again at the next start\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot write"), log.rfind("cannot write")) << log;
    EXPECT_EQ(log.substr(log.size() - line.size()), line) << log;
    EXPECT_EQ(caches(), written);
    EXPECT_EQ(modelsFolderExtras(), kCacheNames);

    // With room again the next start imports both and writes them.
    start();
    cMeshCont c;
    EXPECT_EQ(load(c), secondStartLog());
    EXPECT_FLOAT_EQ(sizeOf(c.m_head[0]), 1.11f);
    EXPECT_FLOAT_EQ(sizeOf(c.m_flame), 7.77f);
}

// A full disk and a read-only cache folder, each a small file system of the test's own. Mounting
// one needs a user and a mount namespace of the test's own; where the system allows none, the
// test is skipped. The test runs itself again as a child inside them (KOBBS_OWN_MOUNTS is set
// there), and the child does the work.
TEST_F(MeshContFiles, AFullDiskOrAReadOnlyCacheFolderIsNamedOnce)
{
    constexpr const char* kChild = "KOBBS_OWN_MOUNTS";
    if (!std::getenv(kChild)) {
        std::string output;
        if (testgame::runStatus("unshare --user --map-root-user --mount true", output) != 0)
            GTEST_SKIP() << "no user and mount namespaces here: " << output;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const int status = testgame::runStatus(
            std::string(kChild) + "=1 ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 unshare --user "
            "--map-root-user --mount '" + self + "' --gtest_filter='MeshContFiles." + name + "'",
            output);
        if (output.find("[  SKIPPED ]") != std::string::npos)
            GTEST_SKIP() << output;
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }

    // The full disk: the caches of a first start fit; then the rest of the space is filled.
    testutil::makeDir("full");
    testutil::makeDir("readOnly");
    if (mount("tmpfs", "full", "tmpfs", 0, "size=1m") != 0 ||
        mount("tmpfs", "readOnly", "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    {
        cMeshCont first;
        first.setCacheFolder("full");
        load(first);
    }
    const Bytes kobbBefore = testutil::readFile("full/kobb.m");
    ASSERT_FALSE(kobbBefore.empty());
    {
        std::FILE* filler = std::fopen("full/filler", "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    testutil::writeTextFile("models/kobb.ASE", aseFile(kNodes, 111));
    setAge("models/kobb.ASE", "full/kobb.m", kDay);
    cMeshCont full;
    full.setCacheFolder("full");
    const std::string log = load(full);
    const std::string line = "cMeshCont: cannot write the cache \"full/kobb.m\": No space left on "
                             "device; the models are imported again at the next start\n";
    EXPECT_EQ(log.substr(log.size() - line.size()), line) << log;
    EXPECT_EQ(log.find("cannot write"), log.rfind("cannot write")) << log;
    EXPECT_FLOAT_EQ(sizeOf(full.m_head[0]), 1.11f);
    EXPECT_EQ(testutil::readFile("full/kobb.m"), kobbBefore);
    std::vector<std::string> names;
    listFolder("full", names);
    names.erase(std::remove(names.begin(), names.end(), "filler"), names.end());
    EXPECT_EQ(names, kCacheNames);

    // The read-only folder: every model is imported, and one line says why none is cached.
    cMeshCont readOnly;
    readOnly.setCacheFolder("readOnly");
    const std::string roLog = load(readOnly);
    const std::string roLine =
        "cMeshCont: the caches cannot be written in \"readOnly\": Read-only file system\n";
    EXPECT_EQ(roLog.substr(roLog.size() - roLine.size()), roLine) << roLog;
    EXPECT_EQ(roLog.find("cannot be written"), roLog.rfind("cannot be written")) << roLog;
    EXPECT_FLOAT_EQ(sizeOf(readOnly.m_flame), kFlameSize * 0.01f);
    EXPECT_TRUE(modelsFolderExtras("readOnly").empty());
    umount("full");
    umount("readOnly");
}

}  // namespace
