// meshCache.h -- the ".m" cache files: a header naming the model file the meshes were imported
// from with that file's identity, the mesh records, and a checksum of the whole file
#pragma once

#include <cstdint>
#include <string>

class cMesh;

namespace meshcache {

// Layout of a cache file (little-endian, no padding):
//   0   8  magic "KOBBMESH"
//   8   4  format version (kVersion)
//  12   4  number of records
//  16  32  the model file's name without its folder ("kobb_L2.ASE"), NUL-padded
//  48   8  the model file's size, bytes
//  56   8  the model file's modification time, nanoseconds since 1970
//  64   4  the model file's CRC-32
//  68   8  length of the records, bytes
//  76      the records, one per mesh, each in the ".m" record layout of cMesh
//  end-4 4 CRC-32 of every byte before it
constexpr uint32_t kVersion = 1;
constexpr int kHeaderSize = 76;
constexpr int kTrailerSize = 4;
constexpr int kSourceNameSize = 32;
// Largest cache file read: the game's caches are about a megabyte; a larger file is refused
// before it is read into memory.
constexpr uint64_t kMaxCacheBytes = 256ull << 20;

// What identifies the model file a cache was made from.
struct cSourceIdentity {
    uint64_t size = 0;        // bytes
    int64_t modifiedNs = 0;   // modification time, nanoseconds since 1970
    uint32_t crc = 0;         // CRC-32 of the file's bytes
};

bool operator==(const cSourceIdentity& a, const cSourceIdentity& b);

// Reads the identity of a model file; false with the reason in error when it cannot be read.
bool readSourceIdentity(const char* path, cSourceIdentity& identity, std::string& error);

// The model file's name as a cache records it: the path without its folders.
std::string sourceName(const char* path);

// Results of read.
enum cReadResult {
    kRead,       // every mesh was read from the cache
    kNoCache,    // there is no cache file
    kNotUsed,    // the cache was not used; why is in reason
};

// Reads a cache into meshes[0 … count-1]. It is used only when it is whole (its checksum holds),
// holds count records carrying the names in nodes, was made from the model file called
// sourceFile and, when source is given (the model file could be read), from exactly that file.
// When it is not used, reason completes "cache "…" " with why ("is truncated", "is older than
// "models/kobb.ASE"", …) and every mesh is left empty.
cReadResult read(const std::string& path, const char* sourceFile, const cSourceIdentity* source,
                 cMesh* const* meshes, const char* const* nodes, int count, std::string& reason);

// The bytes of a cache file holding meshes[0 … count-1], made from the model file sourceFile.
std::string build(const char* sourceFile, const cSourceIdentity& source, cMesh* const* meshes,
                  int count);

}  // namespace meshcache
