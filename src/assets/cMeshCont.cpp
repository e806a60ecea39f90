// cMeshCont.cpp -- loads every mesh from its ".m" cache or its ASE file and rewrites the caches
#include "assets/cMeshCont.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

const char* const kCharacterAse[cMeshCont::kLodCount] = {
    "models/kobb.ASE", "models/kobb_L2.ASE", "models/kobb_L4.ASE", "models/kobb_L8.ASE"};
// Cache names; cachePath puts them in the cache folder.
const char* const kCharacterBin[cMeshCont::kLodCount] = {"kobb.m", "kobb_L2.m", "kobb_L4.m",
                                                         "kobb_L8.m"};
const char* const kFlameAse = "models/flame.ASE";
const char* const kFlameBin = "flame.m";
const char* const kTreesAse = "models/trees.ASE";
const char* const kTreesBin = "trees.m";

constexpr int kBodyParts = 8;
// Record order of a character file, with each part's node name and log label.
const char* const kPartNode[kBodyParts] = {"KobbHead",  "KobbLeftHand", "KobbRightHand",
                                           "KobbPistol", "KobbLFoot",    "KobbRFoot",
                                           "KobbBazookaOn", "KobbBazookaOff"};
const char* const kPartLabel[kBodyParts] = {"KobbHead",  "KobbLHand", "KobbRHand",
                                            "KobbPistol", "KobbLFoot", "KobbRFoot",
                                            "KobbBazookaOn", "KobbBazookaOff"};
const char* const kFlameNode = "KobbFlame";
constexpr int kTreeMeshes = 2 * cMeshCont::kTreeKinds;
// Record order of the trees file.
const char* const kTreeNode[kTreeMeshes] = {"Tree1Stem", "Tree1Top", "Tree2Stem",
                                            "Tree2Top",  "Tree3Stem", "Tree3Top"};

void printHeader(const char* fileName)
{
    std::cerr << "cMeshCont: Loading mesh from \"" << fileName << "\" .. ";
}

void printResult(bool ok)
{
    std::cerr << (ok ? "OK" : "FAILED") << std::endl;
}

// Imports one mesh from an ASE file with its log line.
void importMesh(cMesh& mesh, const char* aseFile, const char* node, const char* label)
{
    std::cerr << "       " << label << " .. ";
    printResult(mesh.loadFromAse(aseFile, 0, node));
}

// A cache written before its ASE file last changed holds the old model. Without the ASE file, or
// when a time cannot be read, the cache is all there is and is trusted.
bool cacheIsCurrent(const char* cacheFile, const char* aseFile)
{
    std::error_code error;
    const auto aseTime = std::filesystem::last_write_time(aseFile, error);
    if (error)
        return true;
    const auto cacheTime = std::filesystem::last_write_time(cacheFile, error);
    return error || cacheTime >= aseTime;
}

// Opens a cache and, when it opens, prints its header and reads records into meshes[0 … count-1]
// in order, each of which must carry the name of its node: a record of another name means one
// went missing, and the records after it would all be read shifted. A cache older than its ASE
// file reads nothing. Returns how many were read whole before the first failure, or -1 when the
// file does not open.
int readRecords(const char* fileName, const char* aseFile, cMesh* const* meshes,
                const char* const* nodes, int count)
{
    std::ifstream in(fileName, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return -1;
    printHeader(fileName);
    if (!cacheIsCurrent(fileName, aseFile)) {
        std::cerr << "cMeshCont: \"" << fileName << "\" is older than \"" << aseFile << "\""
                  << std::endl;
        return 0;
    }
    int read = 0;
    for (; read < count && meshes[read]->loadFromBinFile(in); ++read) {
        cMesh& mesh = *meshes[read];
        if (std::strcmp(mesh.m_name, nodes[read]) != 0) {
            std::cerr << "cMeshCont: found \"" << mesh.m_name << "\" where \"" << nodes[read]
                      << "\" belongs" << std::endl;
            mesh.reset();
            break;
        }
    }
    return read;
}

bool canOpen(const char* fileName)
{
    return std::ifstream(fileName, std::ios::in | std::ios::binary).is_open();
}

bool anyEmpty(cMesh* const* meshes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (meshes[i]->m_faceCount <= 0)
            return true;
    }
    return false;
}

// A cache holding fewer records than its readers expect would shift every later record.
void printNotWritten(const char* fileName)
{
    std::cerr << "cMeshCont: Not rewriting \"" << fileName << "\": a mesh failed to load"
              << std::endl;
}

}  // namespace

cMeshCont::cMeshCont()
{
    for (int l = 0; l < kLodCount; ++l)
        m_aseFile[l] = kCharacterAse[l];
}

cMeshCont::~cMeshCont()
{
    for (int l = 0; l < kLodCount; ++l) {
        for (cMesh* part : {&m_head[l], &m_leftHand[l], &m_rightHand[l], &m_pistol[l],
                            &m_leftFoot[l], &m_rightFoot[l], &m_bazookaOn[l], &m_bazookaOff[l]})
            part->reset();
    }
    m_flame.reset();
    for (cTreeModel& tree : m_tree) {
        tree.m_stem.reset();
        tree.m_top.reset();
    }
}

bool cMeshCont::load()
{
    // Characters: a cache that opens and reads whole is used; otherwise the ASE file. When the
    // ASE file is gone too, the records that did read are the best there is and are kept.
    for (int l = 0; l < kLodCount; ++l) {
        cMesh* parts[kBodyParts];
        bodyParts(l, parts);
        const int read = readRecords(cachePath(kCharacterBin[l]).c_str(), m_aseFile[l], parts,
                                     kPartNode, kBodyParts);
        if (read >= 0) {
            printResult(read == kBodyParts);
            if (read == kBodyParts)
                continue;
        }
        printHeader(m_aseFile[l]);
        std::cerr << std::endl;
        const int first = read > 0 && !canOpen(m_aseFile[l]) ? read : 0;
        for (int p = first; p < kBodyParts; ++p)
            importMesh(*parts[p], m_aseFile[l], kPartNode[p], kPartLabel[p]);
    }

    // The flame, the same way.
    {
        cMesh* flame[1] = {&m_flame};
        const char* const node[1] = {kFlameNode};
        const int read = readRecords(cachePath(kFlameBin).c_str(), kFlameAse, flame, node, 1);
        if (read >= 0)
            printResult(read == 1);
        if (read != 1) {
            printHeader(kFlameAse);
            std::cerr << std::endl;
            importMesh(m_flame, kFlameAse, kFlameNode, kFlameNode);
        }
    }

    // Trees: those read whole from the cache are kept; from the first failed one on, the trees
    // come from the ASE file, or, when that is gone, every record that did read is kept.
    {
        cMesh* trees[kTreeMeshes];
        treeMeshes(trees);
        const int read =
            readRecords(cachePath(kTreesBin).c_str(), kTreesAse, trees, kTreeNode, kTreeMeshes);
        if (read >= 0)
            printResult(read == kTreeMeshes);
        if (read < kTreeMeshes) {
            printHeader(kTreesAse);
            std::cerr << std::endl;
            const int wholeTrees = read < 0 ? 0 : read / 2;
            const int first = read > 0 && !canOpen(kTreesAse) ? read : 2 * wholeTrees;
            for (int m = first; m < kTreeMeshes; ++m)
                importMesh(*trees[m], kTreesAse, kTreeNode[m], kTreeNode[m]);
        }
    }

    writeCaches();
    compileAll();
    return true;
}

void cMeshCont::writeCaches()
{
    for (int l = 0; l < kLodCount; ++l) {
        cMesh* parts[kBodyParts];
        bodyParts(l, parts);
        if (anyEmpty(parts, kBodyParts)) {
            printNotWritten(cachePath(kCharacterBin[l]).c_str());
            continue;
        }
        std::ofstream out(cachePath(kCharacterBin[l]),
                          std::ios::out | std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            break;  // the models folder is not writable: the other levels would fail too
        for (cMesh* part : parts)
            part->saveToBinFile(out);
    }

    if (m_flame.m_faceCount > 0)
        m_flame.saveToFile(cachePath(kFlameBin).c_str());
    else
        printNotWritten(cachePath(kFlameBin).c_str());

    cMesh* trees[kTreeMeshes];
    treeMeshes(trees);
    if (anyEmpty(trees, kTreeMeshes)) {
        printNotWritten(cachePath(kTreesBin).c_str());
        return;
    }
    std::ofstream out(cachePath(kTreesBin), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return;
    for (cMesh* tree : trees)
        tree->saveToBinFile(out);
}

std::string cMeshCont::cachePath(const char* cacheName) const
{
    // Without a cache folder the path is empty: it neither opens for reading nor for writing.
    return m_cacheFolder.empty() ? std::string() : m_cacheFolder + "/" + cacheName;
}

void cMeshCont::bodyParts(int lod, cMesh* parts[8])
{
    parts[0] = &m_head[lod];
    parts[1] = &m_leftHand[lod];
    parts[2] = &m_rightHand[lod];
    parts[3] = &m_pistol[lod];
    parts[4] = &m_leftFoot[lod];
    parts[5] = &m_rightFoot[lod];
    parts[6] = &m_bazookaOn[lod];
    parts[7] = &m_bazookaOff[lod];
}

void cMeshCont::treeMeshes(cMesh* meshes[6])
{
    for (int i = 0; i < kTreeKinds; ++i) {
        meshes[2 * i] = &m_tree[i].m_stem;
        meshes[2 * i + 1] = &m_tree[i].m_top;
    }
}

void cMeshCont::compileAll()
{
    for (int l = 0; l < kLodCount; ++l) {
        cMesh* parts[kBodyParts];
        bodyParts(l, parts);
        for (cMesh* part : parts)
            part->compile();
    }
    m_flame.compile();
    cMesh* trees[2 * kTreeKinds];
    treeMeshes(trees);
    for (cMesh* tree : trees)
        tree->compile();
}
