// mkMeshSeeds.cpp -- writes ".m" seed files: for the record harness every geometry object of each
// ASE file given, imported and written as one file of records, as the game's caches hold them;
// with --caches the game's own cache files, made from the models of the working folder
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/cMesh.h"
#include "assets/cMeshCont.h"

namespace {

constexpr int kMaxObjects = 16;

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--caches") == 0) {
        // The container imports the models of the working folder and writes their caches.
        cMeshCont meshes;
        meshes.setCacheFolder(argv[2]);
        meshes.load();
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT-FOLDER FILE.ASE...\n       %s --caches OUT-FOLDER\n",
                     argv[0], argv[0]);
        return 1;
    }
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string name = std::filesystem::path(argv[i]).stem().string();
        std::ofstream out(std::string(argv[1]) + "/" + name + ".m", std::ios::binary);
        for (int object = 0; object < kMaxObjects; ++object) {
            cMesh mesh;
            if (!mesh.loadFromAse(argv[i], static_cast<int8_t>(object), nullptr))
                break;
            if (mesh.saveToBinFile(out))
                ++written;
        }
    }
    std::printf("%d records written\n", written);
    return 0;
}
