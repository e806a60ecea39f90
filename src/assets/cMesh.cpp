// cMesh.cpp -- mesh storage, the binary ".m" record, frame matrices and drawing
#include "assets/cMesh.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <unordered_map>
#include <vector>

#include "assets/cAseFile.h"
#include "assets/cMatrix4.h"
#include "platform/glExtensions.h"

namespace {

constexpr int kFloatsPerFace = 9;
// Entries reserved before an ASE list is read: a file that only claims a long list gets no more
// room than this until the entries are really there.
constexpr int kReserveAhead = 4096;
constexpr int kFloatsPerFrame = 23;  // position 3, axis 3, angle 1, matrix 16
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

// Little-endian encoding, independent of the host's byte order and of struct layout.
void encodeInt32(unsigned char* out, int32_t value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t decodeInt32(const unsigned char* in)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

void encodeFloat(unsigned char* out, float value)
{
    uint32_t u;
    std::memcpy(&u, &value, 4);
    encodeInt32(out, static_cast<int32_t>(u));
}

float decodeFloat(const unsigned char* in)
{
    const uint32_t u = static_cast<uint32_t>(decodeInt32(in));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Writes a run of floats through a small buffer.
class cFloatWriter {
public:
    explicit cFloatWriter(std::ostream& out) : m_out(out) {}
    ~cFloatWriter() { flush(); }
    void put(float f)
    {
        if (m_used == sizeof m_buffer)
            flush();
        encodeFloat(m_buffer + m_used, f);
        m_used += 4;
    }
    void put(const cVec3& v)
    {
        put(v.x);
        put(v.y);
        put(v.z);
    }
    void flush()
    {
        if (m_used)
            m_out.write(reinterpret_cast<const char*>(m_buffer),
                        static_cast<std::streamsize>(m_used));
        m_used = 0;
    }

private:
    std::ostream& m_out;
    unsigned char m_buffer[4096];
    size_t m_used = 0;
};

// Reads exactly `count` floats through a small buffer, never past the block.
class cFloatReader {
public:
    cFloatReader(std::istream& in, long long count) : m_in(in), m_left(count) {}
    bool ok() const { return m_ok; }
    float get()
    {
        if (m_pos == m_len && !refill())
            return 0.0f;
        const float f = decodeFloat(m_buffer + m_pos);
        m_pos += 4;
        return f;
    }
    cVec3 getVec3()
    {
        const float x = get();
        const float y = get();
        const float z = get();
        return cVec3(x, y, z);
    }

private:
    bool refill()
    {
        if (!m_ok || m_left <= 0) {
            m_ok = false;
            return false;
        }
        const long long floats = std::min<long long>(m_left, sizeof m_buffer / 4);
        m_in.read(reinterpret_cast<char*>(m_buffer), static_cast<std::streamsize>(floats * 4));
        if (!m_in) {
            m_ok = false;
            return false;
        }
        m_left -= floats;
        m_pos = 0;
        m_len = static_cast<size_t>(floats * 4);
        return true;
    }

    std::istream& m_in;
    long long m_left;
    unsigned char m_buffer[4096];
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_ok = true;
};

void writeInt(std::ostream& out, int value)
{
    unsigned char b[4];
    encodeInt32(b, value);
    out.write(reinterpret_cast<const char*>(b), 4);
}

void writeByte(std::ostream& out, bool flag)
{
    out.put(flag ? 1 : 0);
}

bool readInt(std::istream& in, int& value)
{
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4))
        return false;
    value = decodeInt32(b);
    return true;
}

bool readByte(std::istream& in, unsigned char& value)
{
    const int ch = in.get();
    if (ch == std::char_traits<char>::eof())
        return false;
    value = static_cast<unsigned char>(ch);
    return true;
}

bool readFloats(std::istream& in, float* out, int count)
{
    cFloatReader r(in, count);
    for (int i = 0; i < count; ++i)
        out[i] = r.get();
    return r.ok();
}

bool readVec3(std::istream& in, cVec3& v)
{
    float f[3];
    if (!readFloats(in, f, 3))
        return false;
    v = cVec3(f[0], f[1], f[2]);
    return true;
}

void writeMessage(const char* operation, const char* field, bool lineEnd = true)
{
    std::cerr << "cMesh::" << operation << ": " << field;
    if (lineEnd)
        std::cerr << '\n';
    std::cerr.flush();
}

// Reports a failed read of one record field; always false.
bool readFailed(const char* field)
{
    writeMessage("loadFromBinFile", field);
    return false;
}

// Bytes left between the stream's position and its end, or -1 when the stream cannot tell.
long long bytesLeft(std::istream& in)
{
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return -1;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    if (end == std::streampos(-1) || !in) {
        in.clear();
        in.seekg(here);
        return -1;
    }
    return static_cast<long long>(end - here);
}

template <typename T>
T* allocateArray(long long count, bool& ok)
{
    if (!ok)
        return nullptr;
    T* p = new (std::nothrow) T[static_cast<size_t>(count)];
    if (!p)
        ok = false;
    return p;
}

}  // namespace

cMesh::cMesh() = default;

cMesh::~cMesh()
{
    reset();
}

void cMesh::reset()
{
    releaseList();
    delete[] m_vertex;
    delete[] m_shadowVolume;
    delete[] m_litFace;
    delete[] m_capIndex;
    delete[] m_neighbour;
    m_litFace = nullptr;
    m_capIndex = nullptr;
    m_neighbour = nullptr;
    delete[] m_face;
    delete[] m_faceTransformed;
    delete[] m_faceNormal;
    delete[] m_tface;
    delete[] m_normal;
    delete[] m_anim;
    m_vertex = nullptr;
    m_shadowVolume = nullptr;
    m_face = nullptr;
    m_faceTransformed = nullptr;
    m_faceNormal = nullptr;
    m_tface = nullptr;
    m_normal = nullptr;
    m_anim = nullptr;
    m_vertexCount = 0;
    m_shadowCapacity = 0;
    m_faceCount = 0;
    m_frames = 0;
    m_activeFrame = 0;
}

bool cMesh::allocate(int vertexCount, int faceCount, int frames)
{
    reset();
    if (frames <= 0)
        return false;
    return allocateArrays(vertexCount, faceCount, frames, true);
}

bool cMesh::allocateArrays(int vertexCount, int faceCount, int frames, bool withAnim)
{
    reset();
    if (vertexCount < 0 || vertexCount > kMaxVertices || faceCount < 0 || faceCount > kMaxFaces ||
        frames < 0 || frames > kMaxFrames || (withAnim && frames == 0))
        return false;

    bool ok = true;
    m_vertex = allocateArray<cVec3>(vertexCount, ok);
    m_face = allocateArray<cFace>(faceCount, ok);
    m_faceTransformed = allocateArray<cFace>(faceCount, ok);
    m_faceNormal = allocateArray<cVec3>(faceCount, ok);
    m_tface = allocateArray<cFace>(faceCount, ok);
    m_normal = allocateArray<cFace>(faceCount, ok);
    if (withAnim)
        m_anim = allocateArray<cAnimFrame>(frames, ok);
    if (!ok) {
        reset();
        return false;
    }
    m_vertexCount = vertexCount;
    m_faceCount = faceCount;
    m_frames = frames;
    if (m_anim) {
        for (int i = 0; i < frames; ++i)
            m_anim[i].position = m_position;
        m_anim[0].axis = m_rot;
        m_anim[0].angle = m_rotAngle;
    }
    return true;
}

void cMesh::allocateShadowVolume()
{
    if (m_faceCount <= 0)
        return;
    delete[] m_shadowVolume;
    delete[] m_litFace;
    delete[] m_capIndex;
    delete[] m_neighbour;
    m_neighbour = nullptr;
    m_shadowCapacity = 12 * m_faceCount;
    m_shadowVolume = new (std::nothrow) float[static_cast<size_t>(m_shadowCapacity)][4];
    m_litFace = new (std::nothrow) bool[static_cast<size_t>(m_faceCount)];
    m_capIndex = new (std::nothrow) unsigned[static_cast<size_t>(3 * m_faceCount)];
    if (!m_shadowVolume || !m_litFace || !m_capIndex) {
        delete[] m_shadowVolume;
        delete[] m_litFace;
        delete[] m_capIndex;
        m_shadowVolume = nullptr;
        m_litFace = nullptr;
        m_capIndex = nullptr;
        m_shadowCapacity = 0;
    }
}

bool cMesh::saveToBinFile(std::ostream& out)
{
    if (m_faceCount <= 0 || !m_face)
        return false;
    const char* const op = "saveToBinFile";
    const bool hasNormals = m_faceNormal && m_normal;
    const bool hasTex = m_tface != nullptr;
    const bool hasAnim = m_anim != nullptr && m_frames > 0;

    // The name field is always 32 bytes: the name, its terminator and zeros.
    char name[kNameSize] = {};
    std::memcpy(name, m_name, strnlen(m_name, kNameSize - 1));
    out.write(name, kNameSize);
    if (!out)
        writeMessage(op, "m_name");
    {
        cFloatWriter w(out);
        w.put(m_position);
    }
    if (!out)
        writeMessage(op, "m_position");
    {
        cFloatWriter w(out);
        w.put(m_rot);
    }
    if (!out)
        writeMessage(op, "m_rot");
    {
        cFloatWriter w(out);
        w.put(m_rotAngle);
    }
    if (!out)
        writeMessage(op, "m_rotAngle");
    {
        cFloatWriter w(out);
        for (float f : m_m)
            w.put(f);
    }
    if (!out)
        writeMessage(op, "m_m");
    writeByte(out, hasNormals);
    if (!out)
        writeMessage(op, "bnormals");
    writeByte(out, hasTex);
    if (!out)
        writeMessage(op, "btex");
    writeByte(out, hasAnim);
    if (!out)
        writeMessage(op, "banim");
    writeInt(out, m_frames);
    if (!out)
        writeMessage(op, "m_frames");
    writeInt(out, m_frameMin);
    if (!out)
        writeMessage(op, "m_frameMin");
    writeInt(out, m_frameMax);
    if (!out)
        writeMessage(op, "m_frameMax", false);
    writeInt(out, m_activeFrame);
    if (!out)
        writeMessage(op, "m_activeFrame");
    writeInt(out, m_faceCount);
    if (!out)
        writeMessage(op, "m_faceCount");
    {
        cFloatWriter w(out);
        for (int i = 0; i < m_faceCount; ++i)
            for (const cVec3& v : m_face[i].v)
                w.put(v);
    }
    if (!out)
        writeMessage(op, "m_face");
    if (hasNormals) {
        {
            cFloatWriter w(out);
            for (int i = 0; i < m_faceCount; ++i)
                w.put(m_faceNormal[i]);
        }
        if (!out)
            writeMessage(op, "m_normal");
        {
            cFloatWriter w(out);
            for (int i = 0; i < m_faceCount; ++i)
                for (const cVec3& v : m_normal[i].v)
                    w.put(v);
        }
        if (!out)
            writeMessage(op, "m_normal");
    }
    if (hasTex) {
        {
            cFloatWriter w(out);
            for (int i = 0; i < m_faceCount; ++i)
                for (const cVec3& v : m_tface[i].v)
                    w.put(v);
        }
        if (!out)
            writeMessage(op, "m_tface");
    }
    if (hasAnim) {
        {
            cFloatWriter w(out);
            for (int i = 0; i < m_frames; ++i) {
                const cAnimFrame& a = m_anim[i];
                w.put(a.position);
                w.put(a.axis);
                w.put(a.angle);
                for (float f : a.matrix)
                    w.put(f);
            }
        }
        if (!out)
            writeMessage("loadFromBinFile", "m_anim");
    }
    return true;
}

bool cMesh::loadFromBinFile(std::istream& in)
{
    reset();

    // The fixed part is read into locals: nothing of the mesh changes unless the record is whole.
    char name[kNameSize];
    cVec3 position, rot;
    float rotAngle, matrix[16];
    unsigned char bnormals, btex, banim;
    int frames, frameMin, frameMax, activeFrame, faceCount;

    if (!in.read(name, kNameSize))
        return readFailed("m_name");
    name[kNameSize - 1] = '\0';
    if (!readVec3(in, position))
        return readFailed("m_position");
    if (!readVec3(in, rot))
        return readFailed("m_rot");
    if (!readFloats(in, &rotAngle, 1))
        return readFailed("m_rotAngle");
    if (!readFloats(in, matrix, 16))
        return readFailed("m_m");
    if (!readByte(in, bnormals))
        return readFailed("bnormals");
    if (!readByte(in, btex))
        return readFailed("btex");
    if (!readByte(in, banim))
        return readFailed("banim");
    // A still mesh keeps its scene's frame count; an animated one needs at least one frame.
    if (!readInt(in, frames) || frames < (banim ? 1 : 0) || frames > kMaxFrames)
        return readFailed("m_frames");
    if (!readInt(in, frameMin))
        return readFailed("m_frameMin");
    if (!readInt(in, frameMax))
        return readFailed("m_frameMax");
    if (!readInt(in, activeFrame))
        return readFailed("m_activeFrame");
    if (!readInt(in, faceCount) || faceCount < 0 || faceCount > kMaxFaces)
        return readFailed("m_faceCount");

    // Where the stream can tell its length, a record that cannot be complete is refused before
    // anything is allocated for it.
    const long long left = bytesLeft(in);
    if (left >= 0) {
        struct Block {
            bool present;
            long long bytes;
            const char* field;
        };
        const long long n = faceCount;
        const Block blocks[] = {{true, 36 * n, "m_face"},
                                {bnormals != 0, 12 * n, "m_faceNormal"},
                                {bnormals != 0, 36 * n, "m_normal"},
                                {btex != 0, 36 * n, "m_tface"},
                                {banim != 0, 4LL * kFloatsPerFrame * frames, "m_anim"}};
        long long needed = 0;
        for (const Block& b : blocks) {
            if (!b.present)
                continue;
            needed += b.bytes;
            if (needed > left)
                return readFailed(b.field);
        }
    }

    if (!allocateArrays(1, faceCount, frames, banim != 0))
        return false;

    {
        cFloatReader r(in, static_cast<long long>(kFloatsPerFace) * faceCount);
        for (int i = 0; i < faceCount; ++i)
            for (cVec3& v : m_face[i].v)
                v = r.getVec3();
        if (!r.ok()) {
            readFailed("m_face");
            reset();
            return false;
        }
    }
    allocateShadowVolume();

    if (bnormals) {
        cFloatReader faceNormals(in, 3LL * faceCount);
        for (int i = 0; i < faceCount; ++i)
            m_faceNormal[i] = faceNormals.getVec3();
        if (!faceNormals.ok()) {
            readFailed("m_faceNormal");
            reset();
            return false;
        }
        cFloatReader normals(in, static_cast<long long>(kFloatsPerFace) * faceCount);
        for (int i = 0; i < faceCount; ++i)
            for (cVec3& v : m_normal[i].v)
                v = normals.getVec3();
        if (!normals.ok()) {
            readFailed("m_normal");
            reset();
            return false;
        }
    } else {
        delete[] m_faceNormal;
        delete[] m_normal;
        m_faceNormal = nullptr;
        m_normal = nullptr;
    }

    if (btex) {
        cFloatReader r(in, static_cast<long long>(kFloatsPerFace) * faceCount);
        for (int i = 0; i < faceCount; ++i)
            for (cVec3& v : m_tface[i].v)
                v = r.getVec3();
        if (!r.ok()) {
            readFailed("m_tface");
            reset();
            return false;
        }
    } else {
        delete[] m_tface;
        m_tface = nullptr;
    }

    if (banim) {
        cFloatReader r(in, static_cast<long long>(kFloatsPerFrame) * frames);
        for (int i = 0; i < frames; ++i) {
            cAnimFrame& a = m_anim[i];
            a.position = r.getVec3();
            a.axis = r.getVec3();
            a.angle = r.get();
            for (float& f : a.matrix)
                f = r.get();
        }
        if (!r.ok()) {
            readFailed("m_anim");
            reset();
            return false;
        }
    }

    std::memcpy(m_name, name, kNameSize);
    m_position = position;
    m_rot = rot;
    m_rotAngle = rotAngle;
    std::memcpy(m_m, matrix, sizeof m_m);
    m_frameMin = frameMin;
    m_frameMax = frameMax;
    m_activeFrame = activeFrame;
    return true;
}

bool cMesh::saveToFile(const char* fileName)
{
    if (!fileName)
        return false;
    std::ofstream out(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;
    const bool ok = saveToBinFile(out);
    out.close();
    return ok;
}

void cMesh::buildFrameMatrices()
{
    if (!m_anim)
        return;
    // The rotation samples accumulate, the latest applied first: frame i uses
    // T(position i) * R(-angle i) * ... * R(-angle 0) * R(m_rotAngle, m_rot) * T(-m_position).
    cMatrix4 accumulated;
    for (int i = 0; i < m_frames; ++i) {
        const cAnimFrame& a = m_anim[i];
        accumulated.preMultiply(cMatrix4::rotation(-a.angle, a.axis.x, a.axis.y, a.axis.z));
        cMatrix4 m;
        m.translate(a.position.x, a.position.y, a.position.z);
        m.multiply(accumulated);
        m.rotate(m_rotAngle, m_rot.x, m_rot.y, m_rot.z);
        m.translate(-m_position.x, -m_position.y, -m_position.z);
        std::memcpy(m_anim[i].matrix, m.m, sizeof m.m);
    }
}

const float* cMesh::frameMatrix(int frame)
{
    if (!m_anim || m_frames <= 0)
        return nullptr;
    const int last = m_frames - 1;
    if (frame >= 0)
        return m_anim[std::min(frame, last)].matrix;
    // A stored active frame outside the loop or the animation restarts the loop (itself kept
    // inside the animation).
    if (m_activeFrame > m_frameMax || m_activeFrame > last || m_activeFrame < 0)
        m_activeFrame = std::clamp(m_frameMin, 0, last);
    const float* m = m_anim[m_activeFrame].matrix;
    ++m_activeFrame;
    return m;
}

void cMesh::compile()
{
    releaseList();
    if (m_faceCount <= 0 || !m_face)
        return;
    const GLuint list = glGenLists(1);
    if (list == 0)
        return;
    glNewList(list, GL_COMPILE);
    drawArrays(false);
    glEndList();
    m_list = list;
}

void cMesh::releaseList()
{
    if (m_list != 0)
        glDeleteLists(m_list, 1);
    m_list = 0;
}

void cMesh::drawFaces(int frame, bool twoUnits)
{
    if (m_faceCount <= 0 || !m_face)
        return;
    glPushMatrix();
    if (const float* m = frameMatrix(frame))
        glMultMatrixf(m);
    if (m_list != 0 && !twoUnits)
        glCallList(m_list);
    else
        drawArrays(twoUnits);
    glPopMatrix();
}

void cMesh::drawArrays(bool twoUnits)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_face);
    if (m_normal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, m_normal);
    }
    // Without the multitexture entry point only the current unit gets coordinates.
    const bool bothUnits = twoUnits && kgl::glClientActiveTextureARB;
    if (m_tface) {
        if (bothUnits) {
            kgl::glClientActiveTextureARB(GL_TEXTURE1_ARB);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(3, GL_FLOAT, 0, m_tface);
            kgl::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        }
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, 0, m_tface);
    }

    glDrawArrays(GL_TRIANGLES, 0, 3 * m_faceCount);

    glDisableClientState(GL_VERTEX_ARRAY);
    if (m_tface) {
        if (bothUnits) {
            kgl::glClientActiveTextureARB(GL_TEXTURE1_ARB);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            kgl::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        }
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (m_normal)
        glDisableClientState(GL_NORMAL_ARRAY);
}

void cMesh::draw(int frame)
{
    drawFaces(frame, false);
}

void cMesh::drawTwoUnits(int frame)
{
    drawFaces(frame, true);
}

void cMesh::buildNeighbours()
{
    delete[] m_neighbour;
    m_neighbour = new (std::nothrow) int[static_cast<size_t>(3 * m_faceCount)];
    if (!m_neighbour)
        return;
    // Faces are stored unindexed, so an edge is known by its two corner positions. Each edge is
    // paired with at most one edge of another face running the other way.
    struct EdgeKey {
        cVec3 a, b;
        bool operator==(const EdgeKey& o) const
        {
            return a.x == o.a.x && a.y == o.a.y && a.z == o.a.z && b.x == o.b.x &&
                   b.y == o.b.y && b.z == o.b.z;
        }
    };
    struct EdgeHash {
        size_t operator()(const EdgeKey& k) const
        {
            const float f[6] = {k.a.x, k.a.y, k.a.z, k.b.x, k.b.y, k.b.z};
            size_t h = 1469598103934665603ull;
            for (float v : f) {
                uint32_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
            return h;
        }
    };
    std::unordered_multimap<EdgeKey, int, EdgeHash> open;
    open.reserve(static_cast<size_t>(3 * m_faceCount));
    for (int e = 0; e < 3 * m_faceCount; ++e)
        m_neighbour[e] = -1;
    for (int i = 0; i < m_faceCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const cVec3& a = m_face[i].v[k];
            const cVec3& b = m_face[i].v[(k + 1) % 3];
            auto found = open.find(EdgeKey{b, a});
            if (found != open.end()) {
                m_neighbour[3 * i + k] = found->second / 3;
                m_neighbour[found->second] = i;
                open.erase(found);
            } else {
                open.emplace(EdgeKey{a, b}, 3 * i + k);
            }
        }
    }
}

void cMesh::drawShadowVolume(float lightX, float lightY, float lightZ, const float model[16],
                             float floorZ)
{
    if (m_faceCount <= 0 || !m_face || !m_faceTransformed || !m_faceNormal || !m_shadowVolume ||
        !model)
        return;
    if (!m_neighbour)
        buildNeighbours();
    if (!m_neighbour || !m_litFace)
        return;

    // Corners in world space, relative to the light.
    const float* M = model;
    for (int i = 0; i < m_faceCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const cVec3& p = m_face[i].v[k];
            m_faceTransformed[i].v[k] =
                cVec3(M[0] * p.x + M[1] * p.y + M[2] * p.z + M[3] - lightX,
                      M[4] * p.x + M[5] * p.y + M[6] * p.z + M[7] - lightY,
                      M[8] * p.x + M[9] * p.y + M[10] * p.z + M[11] - lightZ);
        }
        const cVec3& a = m_faceTransformed[i].v[0];
        const cVec3& b = m_faceTransformed[i].v[1];
        const cVec3& c = m_faceTransformed[i].v[2];
        const cVec3& n = m_faceNormal[i];
        // A face looks towards the light when its centre, seen from the light, runs against its
        // normal.
        m_litFace[i] = (a.x + b.x + c.x) * n.x + (a.y + b.y + c.y) * n.y +
                           (a.z + b.z + c.z) * n.z <
                       0.0f;
    }

    auto put = [this](int at, const cVec3& p, float w) {
        float* out = m_shadowVolume[at];
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        out[3] = w;
    };
    // A corner pushed away from the light: onto the floor plane when its ray comes down to it,
    // else to infinity. Nothing below the floor is ever seen, so the shorter volume shades the
    // same ground while filling far fewer pixels.
    const float floor = floorZ - lightZ;  // the floor's height seen from the light
    auto pushed = [&put, floor](int at, const cVec3& p) {
        constexpr float kLongest = 1e4f;  // a ray this much longer than its corner: infinity
        if (floor < p.z && p.z < 0.0f && floor > kLongest * p.z) {
            const float s = floor / p.z;
            put(at, cVec3(p.x * s, p.y * s, floor), 1);
        } else {
            put(at, p, 0);
        }
    };
    // The lit faces close the volume towards the light; every lit face's edge that does not
    // border another lit face is pushed to infinity away from the light (w = 0). Edges between
    // two lit faces would give two quads that cancel in the stencil count, so the volume is
    // built from the silhouette alone.
    int caps = 0;
    int quads = 0;
    for (int i = 0; i < m_faceCount; ++i) {
        if (!m_litFace[i])
            continue;
        for (int k = 0; k < 3; ++k)
            m_capIndex[3 * caps + k] = static_cast<unsigned>(3 * i + k);
        ++caps;
        for (int k = 0; k < 3; ++k) {
            const int other = m_neighbour[3 * i + k];
            if (other >= 0 && m_litFace[other])
                continue;
            // The edge runs against the face's winding, so the quad faces outwards.
            const cVec3& from = m_faceTransformed[i].v[(k + 1) % 3];
            const cVec3& to = m_faceTransformed[i].v[k];
            const int at = 4 * quads;
            put(at + 0, from, 1);
            put(at + 1, to, 1);
            pushed(at + 2, to);
            pushed(at + 3, from);
            ++quads;
        }
    }

    glPushMatrix();
    glTranslatef(lightX, lightY, lightZ);
    glColor3f(1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_faceTransformed);
    glDrawElements(GL_TRIANGLES, 3 * caps, GL_UNSIGNED_INT, m_capIndex);
    glVertexPointer(4, GL_FLOAT, 0, m_shadowVolume);
    glDrawArrays(GL_QUADS, 0, 4 * quads);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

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
            hasTex = readAseTexCoords(ase);
            break;
        case cAseFile::kMeshNormals:
            hasNormals = readAseNormals(ase);
            break;
        case cAseFile::kTmAnimation:
            // An object has one animation block; a repeated one is skipped. Without a positive
            // frame length its tracks are skipped as unknown text.
            if (!hasAnim && ticksPerFrame > 0)
                hasAnim = readAseAnimation(ase, ticksPerFrame);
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

bool cMesh::readAseTexCoords(cAseFile& ase)
{
    int count;
    // No texture vertices: no texture coordinates, and no face list to look for.
    if (!ase.readInt(count) || count <= 0 || count > kMaxTexVertices)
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
    std::vector<cFace> tfaces(static_cast<size_t>(m_faceCount));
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
    std::copy(tfaces.begin(), tfaces.end(), m_tface);
    return true;
}

bool cMesh::readAseNormals(cAseFile& ase)
{
    std::vector<cVec3> faceNormals(static_cast<size_t>(m_faceCount));
    std::vector<cFace> normals(static_cast<size_t>(m_faceCount));
    for (int i = 0; i < m_faceCount; ++i) {
        if (!ase.readNormals(faceNormals[static_cast<size_t>(i)],
                             normals[static_cast<size_t>(i)].v))
            return false;
    }
    std::copy(faceNormals.begin(), faceNormals.end(), m_faceNormal);
    std::copy(normals.begin(), normals.end(), m_normal);
    return true;
}

// Every frame takes the values of the first sample at or after it; frames after the last
// sample keep its values. Returns whether a track was read.
bool cMesh::readAseAnimation(cAseFile& ase, int ticksPerFrame)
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
        for (int f = 0; f < m_frames; ++f) {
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
                    nextSampleFrame = m_frames;
                }
            }
            if (positions) {
                m_anim[f].position = held;
            } else {
                m_anim[f].axis = held;
                m_anim[f].angle = heldAngle;
            }
        }
        hasAnim = true;
        // The id that ended the track (normally the next track) is handled next.
    }
}
