// meshCache_fuzz.cpp -- fuzz harness of the ".m" cache file reader: any bytes as the cache of each
// kind of model file, read as they are and again with the header's name, count, record length
// and checksum made to fit (so that the records behind the checksum are reached too). A cache
// that is used holds its nodes' meshes and builds again to the same bytes; one that is not leaves
// every mesh empty.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/cMesh.h"
#include "assets/meshCache.h"
#include "support/fuzzSupport.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Kind {
    const char* ase;
    const char* nodes[8];
    int count;
};

// The three kinds of model file of the game, with their nodes in record order.
const Kind kKinds[] = {
    {"models/kobb.ASE",
     {"KobbHead", "KobbLeftHand", "KobbRightHand", "KobbPistol", "KobbLFoot", "KobbRFoot",
      "KobbBazookaOn", "KobbBazookaOff"},
     8},
    {"models/flame.ASE", {"KobbFlame"}, 1},
    {"models/trees.ASE",
     {"Tree1Stem", "Tree1Top", "Tree2Stem", "Tree2Top", "Tree3Stem", "Tree3Top"},
     6},
};

void putLe(std::string& b, size_t at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<char>(static_cast<unsigned char>(v >> (8 * i)));
}

uint64_t getLe(const std::string& b, size_t at, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// The input as the cache of kind: its name, count, record length and checksum made to fit.
std::string fitted(const std::string& input, const Kind& kind)
{
    const size_t least = meshcache::kHeaderSize + meshcache::kTrailerSize;
    std::string b = input;
    if (b.size() < least)
        b.resize(least, '\0');
    std::memcpy(&b[0], "KOBBMESH", 8);
    putLe(b, 8, meshcache::kVersion, 4);
    putLe(b, 12, static_cast<uint64_t>(kind.count), 4);
    const std::string name = meshcache::sourceName(kind.ase);
    std::memset(&b[16], 0, meshcache::kSourceNameSize);
    std::memcpy(&b[16], name.data(), name.size());
    putLe(b, 68, b.size() - least, 8);
    const size_t checked = b.size() - meshcache::kTrailerSize;
    putLe(b, checked, crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(b.data()),
                            static_cast<uInt>(checked)),
          4);
    return b;
}

// Reads bytes as a cache of kind into meshes; whether it was used.
bool readAs(const std::string& bytes, const Kind& kind, cMesh* const* meshes)
{
    const std::string path = kfuzz::writeInput(
        "input.m", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string reason;
    const meshcache::cReadResult result =
        meshcache::read(path, kind.ase, nullptr, meshes, kind.nodes, kind.count, reason);
    if (result != meshcache::kRead) {
        require(result == meshcache::kNotUsed && !reason.empty());
        for (int i = 0; i < kind.count; ++i)
            require(meshes[i]->m_faceCount == 0 && !meshes[i]->m_face && !meshes[i]->m_anim);
        return false;
    }
    for (int i = 0; i < kind.count; ++i) {
        require(std::strcmp(meshes[i]->m_name, kind.nodes[i]) == 0);
        require(meshes[i]->m_faceCount >= 0 && meshes[i]->m_faceCount <= cMesh::kMaxFaces);
    }
    return true;
}

// A cache that is used, built again from its meshes, is used again and builds to the same bytes.
void check(const std::string& bytes, const Kind& kind)
{
    cMesh meshes[8], again[8];
    cMesh* first[8];
    cMesh* second[8];
    for (int i = 0; i < 8; ++i) {
        first[i] = &meshes[i];
        second[i] = &again[i];
    }
    if (!readAs(bytes, kind, first))
        return;
    for (int i = 0; i < kind.count; ++i) {
        if (meshes[i].m_faceCount == 0)
            return;  // a mesh without faces writes no record: the game never caches one
    }
    meshcache::cSourceIdentity identity;
    identity.size = getLe(bytes, 48, 8);
    identity.modifiedNs = static_cast<int64_t>(getLe(bytes, 56, 8));
    identity.crc = static_cast<uint32_t>(getLe(bytes, 64, 4));
    const std::string built = meshcache::build(kind.ase, identity, first, kind.count);
    require(readAs(built, kind, second));
    require(meshcache::build(kind.ase, identity, second, kind.count) == built);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const Kind& kind : kKinds) {
        check(input, kind);
        check(fitted(input, kind), kind);
    }
    return 0;
}
