// cMeshCont.cpp -- loads every mesh from its checked ".m" cache or its ASE file, and writes a cache
// after each fresh import
#include "assets/cMeshCont.h"

#include <iostream>
#include <utility>
#include <vector>

#include "assets/meshCache.h"
#include "platform/fileAccess.h"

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
const char* const kFlameNode[1] = {"KobbFlame"};
constexpr int kTreeMeshes = 2 * cMeshCont::kTreeKinds;
// Record order of the trees file.
const char* const kTreeNode[kTreeMeshes] = {"Tree1Stem", "Tree1Top", "Tree2Stem",
                                            "Tree2Top",  "Tree3Stem", "Tree3Top"};
constexpr int kMostMeshes = kBodyParts;  // meshes in one model file at most

// One model file: its ASE file, its cache and its meshes in record order.
struct ModelFile {
    ModelFile(const char* aseFile, std::string cacheFile, const char* const* nodeNames,
              const char* const* logLabels, int meshCount)
        : ase(aseFile), cache(std::move(cacheFile)), nodes(nodeNames), labels(logLabels),
          count(meshCount)
    {
    }

    const char* ase;
    std::string cache;  // empty: no cache is read or written
    cMesh* meshes[kMostMeshes] = {};
    const char* const* nodes;
    const char* const* labels;
    int count;
    bool imported = false;  // imported at this start, so its cache is written
    bool known = false;     // the ASE file could be read and identity holds it
    meshcache::cSourceIdentity identity;
};

void printHeader(const char* fileName)
{
    std::cerr << "cMeshCont: Loading mesh from \"" << fileName << "\" .. ";
}

// Takes the meshes from the cache when it is whole and was made from this very ASE file;
// otherwise imports them from the ASE file, with one line saying why the cache was not used.
void loadModel(ModelFile& f)
{
    std::string error;
    f.known = meshcache::readSourceIdentity(f.ase, f.identity, error);
    if (!f.cache.empty()) {
        std::string reason;
        const meshcache::cReadResult result =
            meshcache::read(f.cache, f.ase, f.known ? &f.identity : nullptr, f.meshes, f.nodes,
                            f.count, reason);
        if (result == meshcache::kRead) {
            printHeader(f.cache.c_str());
            std::cerr << "OK" << std::endl;
            return;
        }
        if (result == meshcache::kNotUsed)
            std::cerr << "cMeshCont: cache \"" << f.cache << "\" " << reason << "; importing \""
                      << f.ase << "\"" << std::endl;
    }
    printHeader(f.ase);
    if (!f.known) {
        // Nothing to import from: one line with the reason, the meshes stay empty.
        std::cerr << "FAILED (" << error << ")" << std::endl;
        return;
    }
    std::cerr << std::endl;
    for (int i = 0; i < f.count; ++i) {
        std::cerr << "       " << f.labels[i] << " .. ";
        std::string why;
        if (f.meshes[i]->loadFromAse(f.ase, 0, f.nodes[i], &why))
            std::cerr << "OK" << std::endl;
        else
            std::cerr << "FAILED (" << why << ")" << std::endl;
    }
    f.imported = true;
}

bool anyEmpty(const ModelFile& f)
{
    for (int i = 0; i < f.count; ++i) {
        if (f.meshes[i]->m_faceCount <= 0)
            return true;
    }
    return false;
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
    std::vector<ModelFile> files;
    for (int l = 0; l < kLodCount; ++l) {
        files.emplace_back(m_aseFile[l], cachePath(kCharacterBin[l]), kPartNode, kPartLabel,
                           kBodyParts);
        bodyParts(l, files.back().meshes);
    }
    files.emplace_back(kFlameAse, cachePath(kFlameBin), kFlameNode, kFlameNode, 1);
    files.back().meshes[0] = &m_flame;
    files.emplace_back(kTreesAse, cachePath(kTreesBin), kTreeNode, kTreeNode, kTreeMeshes);
    treeMeshes(files.back().meshes);

    for (ModelFile& f : files)
        loadModel(f);

    // A cache is written only after a fresh import, and only whole: a file one of whose meshes
    // failed would hold fewer records than its readers expect. Each is written to a new file
    // that then replaces the old one, so a write that fails (a full disk, a killed game) leaves
    // the old cache, or none, never a torn one. After the first failure no more are tried: one
    // line says why.
    for (const ModelFile& f : files) {
        if (!f.imported || f.cache.empty())
            continue;
        if (anyEmpty(f)) {
            std::cerr << "cMeshCont: not writing the cache \"" << f.cache
                      << "\": a mesh failed to import" << std::endl;
            continue;
        }
        std::string error;
        const std::string bytes = meshcache::build(f.ase, f.identity, f.meshes, f.count);
        const cReplaceFailure failure = replaceFile(f.cache, bytes, error);
        if (failure == kReplaceCannotCreate) {
            std::cerr << "cMeshCont: the caches cannot be written in \"" << m_cacheFolder
                      << "\": " << error << std::endl;
            break;
        }
        if (failure == kReplaceCannotWrite) {
            std::cerr << "cMeshCont: cannot write the cache \"" << f.cache << "\": " << error
                      << "; the models are imported again at the next start" << std::endl;
            break;
        }
    }
    compileAll();
    return true;
}

std::string cMeshCont::cachePath(const char* cacheName) const
{
    // Without a cache folder the path is empty: no cache is read or written.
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
