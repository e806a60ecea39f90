// gameFolder.cpp -- the search for the game folder: the places, what each lacks, the report
#include "app/gameFolder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

const char* const kGameDataFolders[kGameDataFolderCount] = {"textures", "graphics", "models",
                                                            "sounds", "maps"};

namespace {

// One spelling per folder, so that a folder reached two ways is searched once.
std::string sameFolderKey(const std::string& path)
{
    // weakly_canonical resolves links and ".." for the part of the path that exists, so a folder
    // that is not there still gets a key. If it fails, the key falls back to a purely lexical
    // normalisation.
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? fs::path(path).lexically_normal().string() : canonical.string();
}

}  // namespace

std::string missingGameData(const std::string& folder)
{
    std::error_code ec;
    // A query that fails returns false here, so an unreadable path reports "does not exist" rather
    // than an error.
    if (!fs::is_directory(folder, ec))
        return fs::exists(folder, ec) ? "not a folder" : "does not exist";
    std::string missing;
    for (const char* data : kGameDataFolders) {
        if (fs::is_directory(fs::path(folder) / data, ec))
            continue;
        missing += missing.empty() ? "no " : ", ";
        missing += data;
    }
    return missing;
}

std::vector<cFolderPlace> gameFolderPlaces(const std::string& working, const std::string& exeFolder,
                                           const std::string& installedBelowExe,
                                           const std::string& installedData)
{
    std::vector<cFolderPlace> candidates;
    candidates.push_back({working, "the working folder", false});
    candidates.push_back({exeFolder, "beside the executable", false});
    // The relative installed path is only joined to a known executable folder, so it is left out
    // when either part is empty.
    if (!exeFolder.empty() && !installedBelowExe.empty())
        candidates.push_back({(fs::path(exeFolder) / installedBelowExe).lexically_normal().string(),
                              "the installed data folder", true});
    candidates.push_back({installedData, "the installed data folder", true});

    std::vector<cFolderPlace> places;
    std::vector<std::string> keys;
    for (cFolderPlace& c : candidates) {
        if (c.m_path.empty())
            continue;
        // A folder reached two ways is one place that names both.
        const std::string key = sameFolderKey(c.m_path);
        size_t same = 0;
        // keys and places grow together, so the index of a matching key is the index of its place.
        while (same < keys.size() && keys[same] != key)
            ++same;
        if (same < keys.size()) {
            // Labels merge without repeats. A working folder that is also the executable's folder
            // reads "the working folder, beside the executable", while the two installed entries
            // reaching one folder keep a single label.
            if (places[same].m_what != c.m_what)
                places[same].m_what += ", " + c.m_what;
            // A place is installed if any way of reaching it was.
            places[same].m_installed = places[same].m_installed || c.m_installed;
            continue;
        }
        keys.push_back(key);
        places.push_back(std::move(c));
    }
    return places;
}

bool sameFolder(const std::string& a, const std::string& b)
{
    return sameFolderKey(a) == sameFolderKey(b);
}

cFolderPlace namedGameFolder(const std::string& dir, const std::vector<cFolderPlace>& places)
{
    const std::string key = sameFolderKey(dir);
    // The path stored is the key, not dir as given, so the place carries the resolved spelling.
    cFolderPlace named{key, "named with --data", false};
    for (const cFolderPlace& p : places)
        named.m_installed = named.m_installed || (p.m_installed && sameFolderKey(p.m_path) == key);
    return named;
}

bool findGameFolder(const std::vector<cFolderPlace>& places, cFolderPlace& found,
                    std::string& report)
{
    report = "kobbs: the game data was not found. Looked in:\n";
    for (const cFolderPlace& p : places) {
        const std::string missing = missingGameData(p.m_path);
        // Places are tried in their given order and the first complete one wins; later ones are
        // never checked.
        if (missing.empty()) {
            found = p;
            report.clear();
            return true;
        }
        // Each failed place adds one line with its path, how it was reached and what it lacks.
        report += "  " + p.m_path + " (" + p.m_what + "): " + missing + "\n";
    }
    report += "The game data is the folders textures, graphics, models, sounds and maps that\n"
              "the build makes. Start kobbs in its game folder, name that folder with\n"
              "--data DIR, or install the game (cmake --install).\n";
    return false;
}
