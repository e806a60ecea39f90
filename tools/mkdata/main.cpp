// main.cpp -- kobbs_mkdata DATA_DIR OUT_DIR: fills OUT_DIR with the game's data folders
#include <cstdio>
#include <filesystem>
#include <string>

#include "mkdata.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kobbs_mkdata DATA_DIR OUT_DIR\n");
        return 2;
    }
    const std::string dataDir = argv[1];
    const std::string outDir = argv[2];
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
    return ok ? 0 : 1;
}
