// cMeshAse.cpp -- building a mesh from one geometry object of a 3ds Max ASCII export
#include "assets/cMesh.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "assets/cAseFile.h"

namespace {

// Entries reserved before an ASE list is read: a file that only claims a long list gets no more
// room than this until the entries are really there.
constexpr int kReserveAhead = 4096;
// ASE files are in centimetres; the game's world unit is a metre.
constexpr double kAseScale = 0.01;
constexpr double kPi = 3.141592653589793;

float toWorld(float v)
{
    return static_cast<float>(v * kAseScale);
}

cVec3 toWorld(const cVec3& v)
{
    return cVec3(toWorld(v.x), toWorld(v.y), toWorld(v.z));
}

float toDegrees(float radians)
{
    return static_cast<float>(radians * 180.0 / kPi);
}

// The texture vertices and faces after MESH_NUMTVERTEX; whether they are now present.
bool readTexCoords(cAseFile& ase, cMesh& mesh)
{
    int count;
    // No texture vertices: no texture coordinates, and no face list to look for.
    if (!ase.readInt(count) || count <= 0 || count > cMesh::kMaxTexVertices)
        return false;
    std::vector<cVec3> tverts;
    tverts.reserve(static_cast<size_t>(std::min(count, kReserveAhead)));
    for (int i = 0; i < count; ++i) {
        cVec3 t;
        if (!ase.readIndexedVec3(cAseFile::kMeshTVert, t))
            return false;
        tverts.push_back(t);
    }
    if (!ase.findKeyword(cAseFile::kMeshTFaceList))
        return false;
    std::vector<cFace> tfaces(static_cast<size_t>(mesh.m_faceCount));
    for (cFace& face : tfaces) {
        int index[3];
        if (!ase.readTFace(index[0], index[1], index[2]))
            return false;
        for (int k = 0; k < 3; ++k) {
            if (index[k] < 0 || index[k] >= count)
                return false;
            face.v[k] = tverts[static_cast<size_t>(index[k])];
        }
    }
    std::copy(tfaces.begin(), tfaces.end(), mesh.m_tface);
    return true;
}

// A MESH_NORMALS block; whether the normals are now present.
bool readNormals(cAseFile& ase, cMesh& mesh)
{
    std::vector<cVec3> faceNormals(static_cast<size_t>(mesh.m_faceCount));
    std::vector<cFace> normals(static_cast<size_t>(mesh.m_faceCount));
    for (int i = 0; i < mesh.m_faceCount; ++i) {
        if (!ase.readNormals(faceNormals[static_cast<size_t>(i)],
                             normals[static_cast<size_t>(i)].v))
            return false;
    }
    std::copy(faceNormals.begin(), faceNormals.end(), mesh.m_faceNormal);
    std::copy(normals.begin(), normals.end(), mesh.m_normal);
    return true;
}

// Every frame takes the values of the first sample at or after it; frames after the last
// sample keep its values. Returns whether a track was read.
bool readAnimation(cAseFile& ase, cMesh& mesh, int ticksPerFrame)
{
    bool hasAnim = false;
    // Each track kind is read once: a repeated track ends the block, so a file cannot make
    // the import walk the frames over and over.
    bool readPositions = false, readRotations = false;
    int id = ase.nextKeyword();
    for (;;) {
        if (id == cAseFile::kNodeName || id == cAseFile::kControlPosSample ||
            id == cAseFile::kControlRotSample) {
            // The node name, or samples beyond the last frame.
            id = ase.nextKeyword();
            continue;
        }
        if (id != cAseFile::kControlPosTrack && id != cAseFile::kControlRotTrack)
            return hasAnim;
        const bool positions = id == cAseFile::kControlPosTrack;
        bool& done = positions ? readPositions : readRotations;
        if (done)
            return hasAnim;
        done = true;

        const int sampleId = positions ? cAseFile::kControlPosSample : cAseFile::kControlRotSample;
        cVec3 held;
        float heldAngle = 0.0f;
        long long nextSampleFrame = -1;
        for (int f = 0; f < mesh.m_frames; ++f) {
            if (f > nextSampleFrame) {
                id = ase.nextKeyword();
                int tick;
                float v[4];
                const int floats = positions ? 3 : 4;
                bool ok = id == sampleId && ase.readInt(tick);
                for (int k = 0; ok && k < floats; ++k)
                    ok = ase.readFloat(v[k]);
                if (ok) {
                    nextSampleFrame = tick / ticksPerFrame;
                    held = toWorld(cVec3(v[0], v[1], v[2]));
                    if (!positions)
                        heldAngle = toDegrees(v[3]);
                } else {
                    nextSampleFrame = mesh.m_frames;
                }
            }
            if (positions) {
                mesh.m_anim[f].position = held;
            } else {
                mesh.m_anim[f].axis = held;
                mesh.m_anim[f].angle = heldAngle;
            }
        }
        hasAnim = true;
        // The id that ended the track (normally the next track) is handled next.
    }
}

}  // namespace

bool cMesh::loadFromAse(const char* fileName, int8_t objectIndex, const char* nodeName)
{
    reset();
    cAseFile ase;
    if (!fileName || !ase.open(fileName))
        return false;

    // Scene: the frame range and the ticks of one frame.
    int first, last, ticksPerFrame;
    if (!ase.findKeyword(cAseFile::kScene) || !ase.findKeyword(cAseFile::kSceneFirstFrame) ||
        !ase.readInt(first) || !ase.findKeyword(cAseFile::kSceneLastFrame) ||
        !ase.readInt(last) || !ase.findKeyword(cAseFile::kSceneTicksPerFrame) ||
        !ase.readInt(ticksPerFrame))
        return false;
    // Without a positive frame length no sample can be placed on a frame: the mesh then imports
    // without its animation.
    const long long frames = static_cast<long long>(last) - first + 1;
    if (frames < 1 || frames > kMaxFrames)
        return false;

    // The object: by node name, or the objectIndex-th geometry object.
    if (nodeName) {
        std::memset(m_name, 0, sizeof m_name);
        std::memcpy(m_name, nodeName, strnlen(nodeName, kNameSize - 1));
        if (!ase.findNode(nodeName))
            return false;
        ase.limitToObject();
    } else {
        if (objectIndex < 0)
            return false;
        for (int i = 0; i <= objectIndex; ++i) {
            if (!ase.findKeyword(cAseFile::kGeomObject))
                return false;
        }
        ase.limitToObject();
        if (!ase.findKeyword(cAseFile::kNodeName) || !ase.readString(m_name, kNameSize))
            return false;
    }
    // Everything below is read from this object only: what follows it in the file (another
    // object's mesh, or the animation of a camera or helper placed after it) is not its own.

    // Node transformation.
    float matrix[16];
    cVec3 position, rot;
    float rotAngle;
    if (!ase.readMatrix(matrix) || !ase.readVec3(cAseFile::kTmPos, position) ||
        !ase.readVec3(cAseFile::kTmRotAxis, rot) || !ase.findKeyword(cAseFile::kTmRotAngle) ||
        !ase.readFloat(rotAngle))
        return false;
    std::memcpy(m_m, matrix, sizeof m_m);
    m_position = toWorld(position);
    m_rot = toWorld(rot);
    m_rotAngle = toDegrees(rotAngle);

    // Counts.
    int vertexCount, faceCount;
    if (!ase.findKeyword(cAseFile::kMesh) || !ase.findKeyword(cAseFile::kMeshNumVertex) ||
        !ase.readInt(vertexCount) || !ase.findKeyword(cAseFile::kMeshNumFaces) ||
        !ase.readInt(faceCount))
        return false;
    if (vertexCount < 0 || vertexCount > kMaxVertices || faceCount < 0 || faceCount > kMaxFaces)
        return false;

    // Vertices and faces are collected first, so a file that only claims large counts never
    // gets the room for them.
    std::vector<cVec3> vertices;
    vertices.reserve(static_cast<size_t>(std::min(vertexCount, kReserveAhead)));
    if (!ase.findKeyword(cAseFile::kMeshVertexList))
        return false;
    for (int i = 0; i < vertexCount; ++i) {
        cVec3 v;
        if (!ase.readIndexedVec3(cAseFile::kMeshVertex, v))
            return false;
        vertices.push_back(toWorld(v));
    }
    struct Corners {
        int index[3];
    };
    std::vector<Corners> faces;
    faces.reserve(static_cast<size_t>(std::min(faceCount, kReserveAhead)));
    if (!ase.findKeyword(cAseFile::kMeshFaceList))
        return false;
    for (int i = 0; i < faceCount; ++i) {
        Corners f;
        if (!ase.readFace(f.index[0], f.index[1], f.index[2]))
            return false;
        for (int k : f.index) {
            if (k < 0 || k >= vertexCount)
                return false;
        }
        faces.push_back(f);
    }

    if (!allocate(vertexCount, faceCount, static_cast<int>(frames)))
        return false;
    std::copy(vertices.begin(), vertices.end(), m_vertex);
    for (int i = 0; i < faceCount; ++i)
        for (int k = 0; k < 3; ++k)
            m_face[i].v[k] = m_vertex[faces[static_cast<size_t>(i)].index[k]];
    allocateShadowVolume();

    // Optional sections, up to the end of the object (or a second MESH inside it).
    bool hasTex = false, hasNormals = false, hasAnim = false;
    for (bool more = true; more;) {
        switch (ase.nextKeyword()) {
        case cAseFile::kMeshNumTVertex:
            hasTex = readTexCoords(ase, *this);
            break;
        case cAseFile::kMeshNormals:
            hasNormals = readNormals(ase, *this);
            break;
        case cAseFile::kTmAnimation:
            // An object has one animation block; a repeated one is skipped. Without a positive
            // frame length its tracks are skipped as unknown text.
            if (!hasAnim && ticksPerFrame > 0)
                hasAnim = readAnimation(ase, *this, ticksPerFrame);
            break;
        case cAseFile::kMesh:
        case cAseFile::kEnd:
            more = false;
            break;
        default:
            break;
        }
    }

    if (!hasTex) {
        delete[] m_tface;
        m_tface = nullptr;
    }
    if (!hasNormals) {
        delete[] m_faceNormal;
        delete[] m_normal;
        m_faceNormal = nullptr;
        m_normal = nullptr;
    }
    if (hasAnim) {
        // The loop runs over frames 20 … 99, kept inside the frames the scene has.
        m_frameMax = std::min(kLoopLastFrame, m_frames - 1);
        m_frameMin = std::min(kLoopFirstFrame, m_frameMax);
        buildFrameMatrices();
    } else {
        delete[] m_anim;
        m_anim = nullptr;
        m_frameMin = 0;
        m_frameMax = 0;
    }
    return true;
}
