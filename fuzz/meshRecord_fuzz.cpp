// meshRecord_fuzz.cpp -- fuzz harness of the ".m" record reader: any bytes as a cache file, read
// record after record from a stream that can seek and from one that cannot; every mesh read is
// drawn (stored and clamped frames), casts a shadow volume, and is written back unchanged
#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <streambuf>

#include "assets/cMesh.h"
#include "support/fuzzSupport.h"

namespace {

constexpr int kMaxRecords = 16;  // the trees file, the longest, has six
constexpr int kWindowSide = 32;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A stream over the input that can only go forward, as a pipe would: it cannot tell its length.
class cForwardBuf : public std::streambuf {
public:
    cForwardBuf(const uint8_t* data, size_t size)
    {
        char* p = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(p, p, p + size);
    }
};

void exercise(cMesh& mesh)
{
    require(mesh.m_faceCount >= 0 && mesh.m_faceCount <= cMesh::kMaxFaces);
    require((mesh.m_faceNormal == nullptr) == (mesh.m_normal == nullptr));
    require(!mesh.m_anim || (mesh.m_frames >= 1 && mesh.m_frames <= cMesh::kMaxFrames));
    // Self-advancing frames from whatever the record stored, and frames the caller clamps.
    for (int i = 0; i < 3; ++i)
        mesh.draw(-1);
    for (int frame : {0, mesh.m_frames - 1, mesh.m_frames, 1 << 30})
        mesh.draw(frame);
    mesh.drawTwoUnits(-1);
    const float model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mesh.drawShadowVolume(5.0f, 5.0f, 20.0f, model);

    std::stringstream record(std::ios::in | std::ios::out | std::ios::binary);
    require(mesh.saveToBinFile(record));
    cMesh back;
    require(back.loadFromBinFile(record));
    require(back.m_faceCount == mesh.m_faceCount && back.m_frames == mesh.m_frames);
    require(std::memcmp(back.m_face, mesh.m_face, sizeof(cFace) * mesh.m_faceCount) == 0);
}

void readAll(std::istream& in)
{
    for (int i = 0; i < kMaxRecords; ++i) {
        cMesh mesh;
        if (!mesh.loadFromBinFile(in)) {
            // A failed read leaves nothing behind.
            require(mesh.m_faceCount == 0 && !mesh.m_face && !mesh.m_anim);
            return;
        }
        if (mesh.m_faceCount > 0)
            exercise(mesh);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!kfuzz::openHiddenWindow(kWindowSide, kWindowSide))
        std::exit(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    {
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        std::istringstream in(bytes, std::ios::in | std::ios::binary);
        readAll(in);
    }
    {
        cForwardBuf buf(data, size);
        std::istream in(&buf);
        readAll(in);
    }
    return 0;
}
