// cMeshAse.cpp -- building a mesh from one geometry object of a 3ds Max ASCII export
#include "assets/cMesh.h"

#include <algorithm>
#include <cstring>
#include <string>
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

// The vertex numbers of a face's corners A, B and C.
struct Corners {
    int index[3];
};

// The entries of a MESH_NORMALS block, in file order.
struct NormalsBlock {
    struct VertexNormal {
        int vertex;         // the number written on the line
        cVec3 normal;
        size_t afterFaces;  // face normals read before this line
    };
    bool read = false;      // a whole block was read
    std::vector<cVec3> faceNormals;
    std::vector<VertexNormal> vertexNormals;
};

bool readIndexedValues(cAseFile& ase, int& index, cVec3& v)
{
    return ase.readInt(index) && ase.readFloat(v.x) && ase.readFloat(v.y) && ase.readFloat(v.z);
}

// Reads the entries after a MESH_NORMALS keyword up to the first keyword that is neither a face
// nor a vertex normal, which is given back. False, and nothing kept, when an entry is incomplete
// or there are more than maxEntries.
bool readNormalsBlock(cAseFile& ase, size_t maxEntries, NormalsBlock& block)
{
    NormalsBlock b;
    for (;;) {
        const int id = ase.nextKeyword();
        int index;
        cVec3 v;
        if (id == cAseFile::kMeshFaceNormal) {
            if (!readIndexedValues(ase, index, v))
                return false;
            b.faceNormals.push_back(v);
        } else if (id == cAseFile::kMeshVertexNormal) {
            if (!readIndexedValues(ase, index, v))
                return false;
            b.vertexNormals.push_back({index, v, b.faceNormals.size()});
        } else {
            ase.pushBack(id);
            break;
        }
        if (b.faceNormals.size() + b.vertexNormals.size() > maxEntries)
            return false;
    }
    b.read = true;
    block = std::move(b);
    return true;
}

// Gives the mesh the normals of a block in either layout that exporters write: 3ds Max follows
// each face normal with the normals of its three corners; another writer lists every face
// normal first, then one normal per vertex, numbered by vertex. False when the block fits
// neither.
bool applyNormals(const NormalsBlock& block, const std::vector<Corners>& faces, int vertexCount,
                  cMesh& mesh)
{
    const size_t n = faces.size();
    if (!block.read || block.faceNormals.size() != n || n == 0)
        return false;
    const auto& vn = block.vertexNormals;
    bool perCorner = vn.size() == 3 * n;
    for (size_t j = 0; perCorner && j < vn.size(); ++j)
        perCorner = vn[j].afterFaces == j / 3 + 1;
    if (perCorner) {
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                mesh.m_normal[i].v[k] = vn[3 * i + static_cast<size_t>(k)].normal;
    } else {
        std::vector<cVec3> byVertex(static_cast<size_t>(vertexCount));
        std::vector<bool> known(static_cast<size_t>(vertexCount), false);
        for (const auto& entry : vn) {
            if (entry.afterFaces != n || entry.vertex < 0 || entry.vertex >= vertexCount)
                return false;
            byVertex[static_cast<size_t>(entry.vertex)] = entry.normal;
            known[static_cast<size_t>(entry.vertex)] = true;
        }
        for (const Corners& f : faces)
            for (int k : f.index)
                if (!known[static_cast<size_t>(k)])
                    return false;
        for (size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                mesh.m_normal[i].v[k] = byVertex[static_cast<size_t>(faces[i].index[k])];
    }
    std::copy(block.faceNormals.begin(), block.faceNormals.end(), mesh.m_faceNormal);
    return true;
}

// Looks for the keyword id as findKeyword does; a MESH_NORMALS block met on the way (some
// exporters write it before the face list) is read into normals.
bool findPast(cAseFile& ase, int id, size_t maxNormals, NormalsBlock& normals)
{
    for (;;) {
        const int found = ase.nextKeyword();
        if (found == id)
            return true;
        if (found == cAseFile::kEnd)
            return false;
        if (found == cAseFile::kMeshNormals && !normals.read)
            readNormalsBlock(ase, maxNormals, normals);
    }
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

bool cMesh::loadFromAse(const char* fileName, int8_t objectIndex, const char* nodeName,
                        std::string* error)
{
    reset();
    cAseFile ase;
    const std::string file = fileName ? fileName : "";
    // Fails with the reason: a garbled number, or else what was wrong, with the file's name and,
    // where it helps, the line the reader had reached.
    auto failWith = [&](const std::string& what, bool withLine) {
        reset();
        if (error) {
            if (ase.garbled())
                *error = file + ", " + ase.error();
            else if (withLine)
                *error = file + ", line " + std::to_string(ase.line()) + ": " + what;
            else
                *error = file + ": " + what;
        }
        return false;
    };
    auto fail = [&](const std::string& what) { return failWith(what, true); };
    // For what was searched through the whole file: the line would be its end.
    auto failNotFound = [&](const std::string& what) { return failWith(what, false); };
    if (!fileName || !ase.open(fileName)) {
        if (error)
            *error = file + ": " + (fileName ? ase.error() : "no file name");
        return false;
    }

    // Scene: the frame range and the ticks of one frame.
    int first, last, ticksPerFrame;
    if (!ase.findKeyword(cAseFile::kScene) || !ase.findKeyword(cAseFile::kSceneFirstFrame) ||
        !ase.readInt(first) || !ase.findKeyword(cAseFile::kSceneLastFrame) ||
        !ase.readInt(last) || !ase.findKeyword(cAseFile::kSceneTicksPerFrame) ||
        !ase.readInt(ticksPerFrame))
        return failNotFound("no scene with its frame range");
    // Without a positive frame length no sample can be placed on a frame: the mesh then imports
    // without its animation.
    const long long frames = static_cast<long long>(last) - first + 1;
    if (frames < 1 || frames > kMaxFrames)
        return fail("the scene's frames " + std::to_string(first) + " ... " +
                    std::to_string(last) + " are not 1 ... " + std::to_string(kMaxFrames));

    // The object: by node name, or the objectIndex-th geometry object.
    if (nodeName) {
        std::memset(m_name, 0, sizeof m_name);
        std::memcpy(m_name, nodeName, strnlen(nodeName, kNameSize - 1));
        if (!ase.findNode(nodeName))
            return failNotFound(std::string("no geometry object named \"") + m_name + "\"");
        ase.limitToObject();
    } else {
        if (objectIndex < 0)
            return failNotFound("no geometry object number " + std::to_string(objectIndex));
        for (int i = 0; i <= objectIndex; ++i) {
            if (!ase.findKeyword(cAseFile::kGeomObject))
                return failNotFound("no geometry object number " +
                                    std::to_string(objectIndex));
        }
        ase.limitToObject();
        if (!ase.findKeyword(cAseFile::kNodeName) || !ase.readString(m_name, kNameSize))
            return fail("a geometry object without its name");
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
        return fail("the node's transformation is incomplete");
    std::memcpy(m_m, matrix, sizeof m_m);
    m_position = toWorld(position);
    m_rot = toWorld(rot);
    m_rotAngle = toDegrees(rotAngle);

    // Counts.
    int vertexCount, faceCount;
    if (!ase.findKeyword(cAseFile::kMesh) || !ase.findKeyword(cAseFile::kMeshNumVertex) ||
        !ase.readInt(vertexCount) || !ase.findKeyword(cAseFile::kMeshNumFaces) ||
        !ase.readInt(faceCount))
        return fail("no mesh with its vertex and face counts");
    if (vertexCount < 0 || vertexCount > kMaxVertices || faceCount < 0 || faceCount > kMaxFaces)
        return fail(std::to_string(vertexCount) + " vertices and " + std::to_string(faceCount) +
                    " faces are beyond the limits of " + std::to_string(kMaxVertices) + " and " +
                    std::to_string(kMaxFaces));
    // A normals block holds a face normal and three vertex normals per face at most, or one per
    // vertex.
    const size_t maxNormals =
        4 * static_cast<size_t>(faceCount) + static_cast<size_t>(vertexCount);
    NormalsBlock normals;

    // Vertices and faces are collected first, so a file that only claims large counts never
    // gets the room for them.
    std::vector<cVec3> vertices;
    vertices.reserve(static_cast<size_t>(std::min(vertexCount, kReserveAhead)));
    if (!findPast(ase, cAseFile::kMeshVertexList, maxNormals, normals))
        return fail("no vertex list");
    for (int i = 0; i < vertexCount; ++i) {
        cVec3 v;
        if (!ase.readIndexedVec3(cAseFile::kMeshVertex, v))
            return fail("vertex " + std::to_string(i) + " of " + std::to_string(vertexCount) +
                        " is missing");
        vertices.push_back(toWorld(v));
    }
    std::vector<Corners> faces;
    faces.reserve(static_cast<size_t>(std::min(faceCount, kReserveAhead)));
    if (!findPast(ase, cAseFile::kMeshFaceList, maxNormals, normals))
        return fail("no face list");
    for (int i = 0; i < faceCount; ++i) {
        Corners f;
        if (!ase.readFace(f.index[0], f.index[1], f.index[2]))
            return fail("face " + std::to_string(i) + " of " + std::to_string(faceCount) +
                        " is missing or malformed");
        for (int k : f.index) {
            if (k < 0 || k >= vertexCount)
                return fail("face " + std::to_string(i) + " uses vertex " + std::to_string(k) +
                            " of " + std::to_string(vertexCount));
        }
        faces.push_back(f);
    }

    if (!allocate(vertexCount, faceCount, static_cast<int>(frames)))
        return fail("out of memory");
    std::copy(vertices.begin(), vertices.end(), m_vertex);
    for (int i = 0; i < faceCount; ++i)
        for (int k = 0; k < 3; ++k)
            m_face[i].v[k] = m_vertex[faces[static_cast<size_t>(i)].index[k]];
    allocateShadowVolume();

    // Optional sections, up to the end of the object (or a second MESH inside it).
    bool hasTex = false, hasAnim = false;
    for (bool more = true; more;) {
        switch (ase.nextKeyword()) {
        case cAseFile::kMeshNumTVertex:
            hasTex = readTexCoords(ase, *this);
            break;
        case cAseFile::kMeshNormals:
            if (!normals.read)
                readNormalsBlock(ase, maxNormals, normals);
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
        // A number that is no number is damage, not an incomplete section: the node fails.
        if (ase.garbled())
            return fail("");
    }
    const bool hasNormals = applyNormals(normals, faces, vertexCount, *this);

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
