// mkdata.h -- the game-data generator: every texture, picture, model, sound and level
#pragma once

#include <string>

// Each writes its folder under outDir (which exists) and returns false, after saying why on
// standard error, if something could not be made.
bool makeTextures(const std::string& outDir);
bool makeGraphics(const std::string& outDir);
bool makeModels(const std::string& outDir);
bool makeSounds(const std::string& outDir);
// Levels are made from the text grids in dataDir/levels.
bool makeMaps(const std::string& dataDir, const std::string& outDir);
// True when the maps made last time are exactly those of the grids in dataDir/levels now;
// otherwise false, with the first grid added or removed since in problem.
bool checkMapSources(const std::string& dataDir, const std::string& outDir, std::string& problem);
// The desktop icon, graphics/kobbs.png.
bool makeIcon(const std::string& outDir);

// Lists every generated file of outDir with its size and hash in outDir/.data-manifest.
bool writeManifest(const std::string& outDir);
// True when every file of the manifest is there as it was made; otherwise false, with what is
// wrong (the first file missing or changed, or the manifest itself) in problem.
bool checkManifest(const std::string& outDir, std::string& problem);
