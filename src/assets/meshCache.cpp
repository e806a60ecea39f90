// meshCache.cpp -- reading and building ".m" cache files, checked by the identity of their model
// file and a CRC-32 of their own bytes
#include "assets/meshCache.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "assets/cMesh.h"
#include "platform/fileAccess.h"

namespace meshcache {

namespace {

const char kMagic[8] = {'K', 'O', 'B', 'B', 'M', 'E', 'S', 'H'};
constexpr size_t kReadChunk = 64 * 1024;  // bytes of a model file hashed at a time

uint32_t crcOf(const char* data, size_t size)
{
    // The CRC-32 starting value, from a call with no buffer.
    const uLong start = crc32_z(0L, Z_NULL, 0);
    return static_cast<uint32_t>(crc32_z(start, reinterpret_cast<const Bytef*>(data), size));
}

// Little-endian, lowest byte first, matching getU32 and the layout in the header.
void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(static_cast<unsigned char>(v >> (8 * i)));
}

void putU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(static_cast<unsigned char>(v >> (8 * i)));
}

// The caller must already know that at + 4 lies within in.
uint32_t getU32(const std::string& in, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

uint64_t getU64(const std::string& in, size_t at)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

// Every rejection path calls this, so half-read meshes never reach the caller.
void resetAll(cMesh* const* meshes, int count)
{
    for (int i = 0; i < count; ++i)
        meshes[i]->reset();
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

}  // namespace

bool operator==(const cSourceIdentity& a, const cSourceIdentity& b)
{
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.crc == b.crc;
}

bool readSourceIdentity(const char* path, cSourceIdentity& identity, std::string& error)
{
    cFileStat stat;
    FILE* file = openRegularFileStdio(path, error, &stat);
    if (!file)
        return false;
    // Fixed chunks keep memory flat however large the model file is; a short read ends the loop at
    // the end of the file or on an error, which ferror tells apart below.
    uLong crc = crc32_z(0L, Z_NULL, 0);
    uint64_t total = 0;
    std::string chunk(kReadChunk, '\0');
    for (;;) {
        const size_t n = std::fread(&chunk[0], 1, chunk.size(), file);
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(chunk.data()), n);
        total += n;
        if (n < chunk.size())
            break;
    }
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    const int savedErrno = errno;
    std::fclose(file);
    if (failed) {
        error = std::strerror(savedErrno);
        return false;
    }
    identity.size = total;
    identity.modifiedNs = stat.modifiedNs;
    identity.crc = static_cast<uint32_t>(crc);
    return true;
}

std::string sourceName(const char* path)
{
    // Only '/' splits folders: "models/kobb.ASE" gives "kobb.ASE", and a null path gives an empty
    // name.
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : (path ? path : "");
}

cReadResult read(const std::string& path, const char* sourceFile, const cSourceIdentity* source,
                 cMesh* const* meshes, const char* const* nodes, int count, std::string& reason)
{
    // Emptied first, so every return, kNoCache included, leaves the meshes empty unless all
    // records are read.
    resetAll(meshes, count);
    const std::string model = sourceFile ? sourceFile : "";
    std::string bytes, error;
    if (!readRegularFile(path.c_str(), kMaxCacheBytes, bytes, error)) {
        // A missing file is recognised by the text of error and is not a failure: the caller
        // simply has no cache yet.
        if (error == std::string("cannot open: ") + std::strerror(ENOENT))
            return kNoCache;
        reason = "cannot be read (" + error + ")";
        return kNotUsed;
    }

    // Whole: a file cut short by a killed or failed write, or changed on disk, is never read.
    const size_t magicBytes = sizeof kMagic;
    if (bytes.size() < magicBytes && std::memcmp(bytes.data(), kMagic, bytes.size()) == 0) {
        reason = "is truncated";
        return kNotUsed;
    }
    if (std::memcmp(bytes.data(), kMagic, magicBytes) != 0) {
        reason = "has no check (it was written by an older version of the game)";
        return kNotUsed;
    }
    // Example: with no records at all a file still needs 76 + 4 = 80 bytes for its header and
    // trailing CRC.
    if (bytes.size() < static_cast<size_t>(kHeaderSize + kTrailerSize)) {
        reason = "is truncated";
        return kNotUsed;
    }
    const uint32_t version = getU32(bytes, 8);
    if (version != kVersion) {
        reason = "is of another format (version " + std::to_string(version) + ")";
        return kNotUsed;
    }
    const uint64_t recordBytes = getU64(bytes, 68);
    // The stored record length must equal the bytes between header and trailer: longer is reported
    // as truncation, shorter as damage below.
    const uint64_t whole = bytes.size() - kHeaderSize - kTrailerSize;
    if (recordBytes > whole) {
        reason = "is truncated";
        return kNotUsed;
    }
    const size_t checked = bytes.size() - kTrailerSize;
    // The CRC covers the header too, so a changed name or identity field fails here as well.
    if (recordBytes < whole || crcOf(bytes.data(), checked) != getU32(bytes, checked)) {
        reason = "is damaged (its checksum does not match its bytes)";
        return kNotUsed;
    }

    // Made from this model file, and from this very version of it.
    const std::string madeFrom(bytes.data() + 16, strnlen(bytes.data() + 16, kSourceNameSize));
    const uint32_t records = getU32(bytes, 12);
    // Compared as build stores it: at most 31 characters, since the field's last byte is always
    // NUL.
    if (madeFrom != sourceName(sourceFile).substr(0, kSourceNameSize - 1)) {
        reason = "does not match " + quoted(model) + " (it was made from " + quoted(madeFrom) + ")";
        return kNotUsed;
    }
    if (records != static_cast<uint32_t>(count)) {
        reason = "does not match " + quoted(model) + " (it holds " + std::to_string(records) +
                 " meshes, not " + std::to_string(count) + ")";
        return kNotUsed;
    }
    if (source) {
        cSourceIdentity made;
        made.size = getU64(bytes, 48);
        made.modifiedNs = static_cast<int64_t>(getU64(bytes, 56));
        made.crc = getU32(bytes, 64);
        // A model file newer than the recorded one gets its own reason before the full identity
        // check.
        if (source->modifiedNs > made.modifiedNs) {
            reason = "is older than " + quoted(model);
            return kNotUsed;
        }
        if (!(made == *source)) {
            reason = "does not match " + quoted(model) + " (another version of it)";
            return kNotUsed;
        }
    }

    // Only the records are parsed, so a record that reads too far fails at the stream's end
    // instead of reading the trailer.
    std::istringstream in(bytes.substr(kHeaderSize, static_cast<size_t>(recordBytes)),
                          std::ios::in | std::ios::binary);
    for (int i = 0; i < count; ++i) {
        std::string field;
        const bool read = meshes[i]->loadFromBinFile(in, &field);
        // Each record must carry the name expected at its position; meshes in another order are
        // rejected.
        if (!read || std::strcmp(meshes[i]->m_name, nodes[i]) != 0) {
            reason = "is damaged (mesh " + std::to_string(i + 1) + ", " + quoted(nodes[i]) +
                     (read ? ", holds " + quoted(meshes[i]->m_name) : ": " + field) + ")";
            resetAll(meshes, count);
            return kNotUsed;
        }
    }
    // All count records were read yet bytes remain.
    if (in.peek() != std::char_traits<char>::eof()) {
        reason = "is damaged (bytes after its last mesh)";
        resetAll(meshes, count);
        return kNotUsed;
    }
    return kRead;
}

std::string build(const char* sourceFile, const cSourceIdentity& source, cMesh* const* meshes,
                  int count)
{
    // The records are made first because their length goes into the header ahead of them.
    std::ostringstream records(std::ios::out | std::ios::binary);
    for (int i = 0; i < count; ++i)
        meshes[i]->saveToBinFile(records);
    const std::string body = records.str();

    std::string out(kMagic, sizeof kMagic);
    putU32(out, kVersion);
    putU32(out, static_cast<uint32_t>(count));
    // Zero-filled and given at most 31 name bytes, so the field always ends in the NUL that read's
    // strnlen looks for.
    char name[kSourceNameSize] = {};
    const std::string base = sourceName(sourceFile);
    std::memcpy(name, base.data(), std::min(base.size(), sizeof name - 1));
    out.append(name, sizeof name);
    putU64(out, source.size);
    putU64(out, static_cast<uint64_t>(source.modifiedNs));
    putU32(out, source.crc);
    putU64(out, body.size());
    out += body;
    // The CRC of every byte written so far, header and records, appended last as read expects.
    putU32(out, crcOf(out.data(), out.size()));
    return out;
}

}  // namespace meshcache
