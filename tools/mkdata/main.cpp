// main.cpp -- kobbs_mkdata [--repair] DATA_DIR OUT_DIR: fills OUT_DIR with the game's data folders
#include <cstdio>
#include <filesystem>
#include <string>

#include "mkdata.h"

// With --repair the data is made only when a generated file is missing or not as it was made, or
// a level grid was added or removed (every build runs it, so that a rebuild restores the game
// folder).
int main(int argc, char** argv)
{
    const bool repair = argc == 4 && std::string(argv[1]) == "--repair";
    if (argc != 3 && !repair) {
        std::fprintf(stderr, "usage: kobbs_mkdata [--repair] DATA_DIR OUT_DIR\n");
        return 2;
    }
    const std::string dataDir = argv[argc - 2];
    const std::string outDir = argv[argc - 1];
    if (repair) {
        std::string problem;
        // A grid added or removed since the last build changes the campaign too.
        if (checkManifest(outDir, problem) && checkMapSources(dataDir, outDir, problem))
            return 0;
        std::printf("kobbs_mkdata: %s in %s: making the game data again\n", problem.c_str(),
                    outDir.c_str());
    }
    std::error_code ec;
    for (const char* folder : {"textures", "graphics", "models", "sounds", "maps"}) {
        std::filesystem::create_directories(outDir + "/" + folder, ec);
        if (ec) {
            std::fprintf(stderr, "kobbs_mkdata: cannot create %s/%s: %s\n", outDir.c_str(), folder,
                         ec.message().c_str());
            return 1;
        }
    }
    bool ok = makeTextures(outDir);
    ok = makeGraphics(outDir) && ok;
    ok = makeModels(outDir) && ok;
    ok = makeSounds(outDir) && ok;
    ok = makeMaps(dataDir, outDir) && ok;
    ok = makeIcon(outDir) && ok;
    // Only a complete folder gets a manifest: the next repair then makes the data again.
    if (ok)
        ok = writeManifest(outDir);
    else
        std::remove((outDir + "/.data-manifest").c_str());
    return ok ? 0 : 1;
}
