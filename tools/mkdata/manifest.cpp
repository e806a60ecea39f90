// manifest.cpp -- the list of generated files with their sizes and hashes, so that a rebuild can
// tell a deleted or damaged file and make the data again
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mkdata.h"

namespace fs = std::filesystem;

namespace {

// The manifest sits hidden in the game folder's root; it is written only after a complete build,
// so a later --repair that finds it missing makes all the data again.
constexpr const char* kManifest = ".data-manifest";
// Its lines name the maps makeMaps wrote; each becomes a manifest entry, and the list is hashed
// too, so editing or deleting it counts as a change.
constexpr const char* kMapManifest = "maps/.generated";  // the maps the generator wrote
// Folders whose every visible file is generated; in models the ".m" caches are the game's own.
const char* const kGeneratedFolders[] = {"textures", "graphics", "models", "sounds"};
// Files with this extension are skipped in all four folders, so they are neither hashed nor
// required by the check.
constexpr const char* kCacheExtension = ".m";

// One manifest line: 16 lowercase hex digits of the hash, the decimal size, then the path,
// separated by spaces.
struct Entry {
    std::string path;  // relative to the game folder
    uint64_t size = 0;
    uint64_t hash = 0;
};

// FNV-1a over the file's bytes; false when it cannot be read.
bool hashFile(const std::string& path, uint64_t& size, uint64_t& hash)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // 64-bit FNV-1a: each byte is XORed in and then multiplied by the prime, wrapping modulo 2^64;
    // an empty file yields the offset basis with size 0.
    hash = 14695981039346656037ull;
    size = 0;
    char buffer[1 << 16];
    // The last short read sets eof, but gcount still reports its bytes, so the tail is hashed
    // before the loop ends.
    while (in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i) {
            hash ^= static_cast<unsigned char>(buffer[i]);
            hash *= 1099511628211ull;
        }
        size += static_cast<uint64_t>(n);
    }
    // True only when reading stopped at end of file, not on a read error.
    return in.eof();
}

// The generated files of the game folder, as relative paths.
std::vector<std::string> generatedFiles(const std::string& outDir)
{
    // The set sorts the paths and drops duplicates, so the manifest lists files in the same order
    // on every run.
    std::set<std::string> files;
    std::error_code ec;
    for (const char* folder : kGeneratedFolders) {
        // A missing or unlistable folder contributes nothing instead of throwing; listing stops at
        // the first error.
        for (fs::directory_iterator it(fs::path(outDir) / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name[0] == '.' || it->path().extension() == kCacheExtension ||
                !it->is_regular_file(ec))
                continue;
            files.insert(std::string(folder) + "/" + name);
        }
    }
    // Map names get the same filter as in maps.cpp: no slash and no leading dot. A missing list
    // adds no maps.
    std::ifstream maps(fs::path(outDir) / kMapManifest);
    std::string name;
    while (std::getline(maps, name))
        if (!name.empty() && name.find('/') == std::string::npos && name[0] != '.')
            files.insert("maps/" + name);
    if (fs::exists(fs::path(outDir) / kMapManifest, ec))
        files.insert(kMapManifest);
    return {files.begin(), files.end()};
}

}  // namespace

// Every file is hashed before the manifest is opened, so a read failure returns early and leaves
// the previous manifest as it was.
bool writeManifest(const std::string& outDir)
{
    std::ostringstream text;
    for (const std::string& file : generatedFiles(outDir)) {
        Entry e{file};
        if (!hashFile(outDir + "/" + file, e.size, e.hash)) {
            std::fprintf(stderr, "kobbs_mkdata: cannot read %s/%s\n", outDir.c_str(), file.c_str());
            return false;
        }
        char line[64];
        // For example, hash 0x1f and size 300 give "000000000000001f 300 " before the path.
        std::snprintf(line, sizeof line, "%016" PRIx64 " %" PRIu64 " ", e.hash, e.size);
        text << line << e.path << '\n';
    }
    std::ofstream out(outDir + "/" + kManifest, std::ios::trunc);
    out << text.str();
    if (!out) {
        std::fprintf(stderr, "kobbs_mkdata: cannot write %s/%s\n", outDir.c_str(), kManifest);
        return false;
    }
    return true;
}

bool checkManifest(const std::string& outDir, std::string& problem)
{
    std::ifstream in(outDir + "/" + kManifest);
    if (!in) {
        problem = std::string(kManifest) + " is missing";
        return false;
    }
    std::string line;
    int entries = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string hashText;
        Entry listed;
        // The path is the rest of the line after the whitespace, so it may hold spaces; an empty
        // path makes getline fail, which counts as damage.
        fields >> hashText >> listed.size;
        std::getline(fields >> std::ws, listed.path);
        // Only the exact form writeManifest prints is accepted; uppercase hex counts as damage,
        // and stoull cannot then throw.
        if (fields.fail() || hashText.size() != 16 ||
            hashText.find_first_not_of("0123456789abcdef") != std::string::npos) {
            problem = std::string(kManifest) + " is damaged";
            return false;
        }
        listed.hash = std::stoull(hashText, nullptr, 16);
        Entry found;
        // A file that cannot be read is reported as missing.
        if (!hashFile(outDir + "/" + listed.path, found.size, found.hash)) {
            problem = listed.path + " is missing";
            return false;
        }
        if (found.size != listed.size || found.hash != listed.hash) {
            problem = listed.path + " has changed";
            return false;
        }
        ++entries;
    }
    // An empty manifest never passes, so a truncated file is treated like a missing one.
    if (entries == 0) {
        problem = std::string(kManifest) + " is empty";
        return false;
    }
    return true;
}
