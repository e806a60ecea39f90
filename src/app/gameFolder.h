// gameFolder.h -- the search for the folder that holds the game data
#pragma once

#include <string>
#include <vector>

// One folder where the game data may be.
struct cFolderPlace {
    std::string m_path;
    std::string m_what;        // how the search came to it, e.g. "the working folder"
    bool m_installed = false;  // an installed data folder, which the game never writes into
};

// The data folders every game folder holds.
constexpr int kGameDataFolderCount = 5;
extern const char* const kGameDataFolders[kGameDataFolderCount];

// What the folder lacks of the game data: empty when it holds all of it, else "does not exist"
// or "no " and the missing folders ("no textures, maps").
std::string missingGameData(const std::string& folder);

// The places the game looks in, in order: the working folder, the executable's folder, the
// installed data folder found from the executable (installedBelowExe is its path relative to
// the executable's folder, for an installed tree moved elsewhere) and the installed data folder
// the game was built for. Empty paths are left out, and so are repeats of one folder.
std::vector<cFolderPlace> gameFolderPlaces(const std::string& working, const std::string& exeFolder,
                                           const std::string& installedBelowExe,
                                           const std::string& installedData);

// Whether two paths name one folder (after links and "..").
bool sameFolder(const std::string& a, const std::string& b);

// The one place of --data DIR; it counts as installed when it is one of the installed places.
cFolderPlace namedGameFolder(const std::string& dir, const std::vector<cFolderPlace>& places);

// The first place that holds the game data goes into found. Otherwise false, and report is one
// message naming every place tried with what it lacks, and how to point the game at its data.
bool findGameFolder(const std::vector<cFolderPlace>& places, cFolderPlace& found,
                    std::string& report);
