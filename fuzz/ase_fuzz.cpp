// ase_fuzz.cpp -- fuzz harness of the ASE import: any bytes as a model file, imported by object
// index and by the game's node names; whatever imports must survive its ".m" record unchanged
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "assets/cMesh.h"
#include "support/fuzzSupport.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

template <typename T>
bool sameArray(const T* a, const T* b, int count)
{
    if (!a || !b)
        return a == b;
    return std::memcmp(a, b, sizeof(T) * static_cast<size_t>(count)) == 0;
}

// The promises of an imported mesh, and its record read back to the same mesh.
void checkImported(cMesh& mesh)
{
    require(mesh.m_faceCount >= 0 && mesh.m_faceCount <= cMesh::kMaxFaces);
    require(mesh.m_name[cMesh::kNameSize - 1] == '\0');
    require((mesh.m_faceNormal == nullptr) == (mesh.m_normal == nullptr));
    if (mesh.m_anim) {
        require(mesh.m_frames >= 1 && mesh.m_frames <= cMesh::kMaxFrames);
        require(0 <= mesh.m_frameMin && mesh.m_frameMin <= mesh.m_frameMax &&
                mesh.m_frameMax < mesh.m_frames);
    }
    if (mesh.m_faceCount == 0)
        return;
    std::stringstream record(std::ios::in | std::ios::out | std::ios::binary);
    require(mesh.saveToBinFile(record));
    cMesh back;
    require(back.loadFromBinFile(record));
    require(std::strcmp(back.m_name, mesh.m_name) == 0);
    require(back.m_faceCount == mesh.m_faceCount && back.m_frames == mesh.m_frames);
    require(sameArray(back.m_face, mesh.m_face, mesh.m_faceCount));
    require(sameArray(back.m_faceNormal, mesh.m_faceNormal, mesh.m_faceCount));
    require(sameArray(back.m_normal, mesh.m_normal, mesh.m_faceCount));
    require(sameArray(back.m_tface, mesh.m_tface, mesh.m_faceCount));
    require(sameArray(back.m_anim, mesh.m_anim, mesh.m_anim ? mesh.m_frames : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kfuzz::writeInput("input.ASE", data, size);
    // The game asks for its nodes by name (one of them per input, chosen by the input's size);
    // the first and second objects by index cover the rest.
    const char* const names[] = {"KobbHead", "KobbFlame", "Tree1Top"};
    const struct {
        int8_t index;
        const char* node;
    } imports[] = {{0, nullptr}, {1, nullptr}, {0, names[size % 3]}};
    for (const auto& import : imports) {
        cMesh mesh;
        if (mesh.loadFromAse(path.c_str(), import.index, import.node))
            checkImported(mesh);
        else
            require(mesh.m_faceCount == 0 && mesh.m_face == nullptr);
    }
    return 0;
}
