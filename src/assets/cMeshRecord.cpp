// cMeshRecord.cpp -- the binary ".m" record of a mesh: little-endian fields, read and written
#include "assets/cMesh.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Three corners of three floats each, so every face, corner-normal and texture-corner block takes
// 36 bytes per face.
constexpr int kFloatsPerFace = 9;
constexpr int kFloatsPerFrame = 23;  // position 3, axis 3, angle 1, matrix 16

// Little-endian encoding, independent of the host's byte order and of struct layout.
void encodeInt32(unsigned char* out, int32_t value)
{
    // Byte i of the output holds bits 8i to 8i+7 of the value: 0x01020304 is written as 04 03 02
    // 01 on any host.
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

// The float's bit pattern travels as a 32-bit integer, so floats get the same little-endian order
// as ints.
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
    // Flushing on destruction lets each save step close the writer's scope and then test the
    // stream for that one field.
    ~cFloatWriter() { flush(); }
    void put(float f)
    {
        // The buffer holds 1024 floats; 4096 is a multiple of 4, so it is exactly full before the
        // next float needs room.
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
    // count bounds the whole read, so the reader never takes bytes that belong to the next block
    // of the record.
    cFloatReader(std::istream& in, long long count) : m_in(in), m_left(count) {}
    bool ok() const { return m_ok; }
    float get()
    {
        // After a failure get keeps returning 0.0f, so callers can fill a whole array and check
        // ok() once at the end.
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
        // A failure is sticky, and asking for more floats than count was given also fails.
        if (!m_ok || m_left <= 0) {
            m_ok = false;
            return false;
        }
        // At most 1024 floats per read: for a count of 2500 the reads are 1024, 1024 and 452
        // floats.
        const long long floats = std::min<long long>(m_left, sizeof m_buffer / 4);
        m_in.read(reinterpret_cast<char*>(m_buffer), static_cast<std::streamsize>(floats * 4));
        // A short read fails the whole reader; the partly filled buffer is never decoded.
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

// A fresh reader per call keeps its buffer limited to count floats, so the stream stops right
// after them.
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

// Reports a failed read of one record field, into error when there is one, else on the
// standard error stream; always false.
bool readFailed(const char* field, std::string* error)
{
    // With an error string the text is just the field name, such as "m_faceCount".
    if (error)
        *error = field;
    else
        writeMessage("loadFromBinFile", field);
    return false;
}

// Bytes left between the stream's position and its end, or -1 when the stream cannot tell.
long long bytesLeft(std::istream& in)
{
    // tellg gives -1 on streams that cannot seek, and the caller then skips the size check.
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1))
        return -1;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    // A failed seek must not spoil the later reads, so the state is cleared and the position
    // restored.
    if (end == std::streampos(-1) || !in) {
        in.clear();
        in.seekg(here);
        return -1;
    }
    return static_cast<long long>(end - here);
}

}  // namespace

// The fixed part is 147 bytes: a 32-byte name, 23 floats (92 bytes), three flag bytes and five
// int32s. The face blocks follow it. Returns false only when there are no faces; failed writes are
// logged, and the call still returns true.
bool cMesh::saveToBinFile(std::ostream& out)
{
    if (m_faceCount <= 0 || !m_face)
        return false;
    const char* const op = "saveToBinFile";
    // Both normal arrays must exist; the flag byte tells the loader whether their two blocks
    // follow.
    const bool hasNormals = m_faceNormal && m_normal;
    const bool hasTex = m_tface != nullptr;
    const bool hasAnim = m_anim != nullptr && m_frames > 0;

    // The name field is always 32 bytes: the name, its terminator and zeros.
    char name[kNameSize] = {};
    // strnlen stops at kNameSize - 1, so a name with no terminator in its buffer is cut one
    // character short and still ends with a zero.
    std::memcpy(name, m_name, strnlen(m_name, kNameSize - 1));
    out.write(name, kNameSize);
    if (!out)
        writeMessage(op, "m_name");
    {
        // Each field gets its own scope so the writer flushes before the stream is tested for that
        // field.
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
    // The frame count is written even for a still mesh, and the loader keeps it.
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
    // The blocks must come in the loader's order: faces, face normals, corner normals, texture
    // corners, animation frames.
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
            // Each frame is 23 floats (92 bytes), matching kFloatsPerFrame on the reading side.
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

bool cMesh::loadFromBinFile(std::istream& in, std::string* error)
{
    // Resetting first means the mesh is left empty whenever any later step returns false.
    reset();

    // The fixed part is read into locals: nothing of the mesh changes unless the record is whole.
    char name[kNameSize];
    cVec3 position, rot;
    float rotAngle, matrix[16];
    unsigned char bnormals, btex, banim;
    int frames, frameMin, frameMax, activeFrame, faceCount;

    if (!in.read(name, kNameSize))
        return readFailed("m_name", error);
    // The last byte is forced to zero so a name read from the file always ends inside the buffer.
    name[kNameSize - 1] = '\0';
    if (!readVec3(in, position))
        return readFailed("m_position", error);
    if (!readVec3(in, rot))
        return readFailed("m_rot", error);
    if (!readFloats(in, &rotAngle, 1))
        return readFailed("m_rotAngle", error);
    if (!readFloats(in, matrix, 16))
        return readFailed("m_m", error);
    if (!readByte(in, bnormals))
        return readFailed("bnormals", error);
    if (!readByte(in, btex))
        return readFailed("btex", error);
    if (!readByte(in, banim))
        return readFailed("banim", error);
    // A still mesh keeps its scene's frame count; an animated one needs at least one frame.
    if (!readInt(in, frames) || frames < (banim ? 1 : 0) || frames > kMaxFrames)
        return readFailed("m_frames", error);
    if (!readInt(in, frameMin))
        return readFailed("m_frameMin", error);
    if (!readInt(in, frameMax))
        return readFailed("m_frameMax", error);
    if (!readInt(in, activeFrame))
        return readFailed("m_activeFrame", error);
    // The face count is bounded before it can size any allocation or the byte estimate below.
    if (!readInt(in, faceCount) || faceCount < 0 || faceCount > kMaxFaces)
        return readFailed("m_faceCount", error);

    // Where the stream can tell its length, a record that cannot be complete is refused before
    // anything is allocated for it.
    const long long left = bytesLeft(in);
    if (left >= 0) {
        struct Block {
            bool present;
            long long bytes;
            const char* field;
        };
        // Example: 100 faces with normals and texture but no animation need 3600, then 4800, 8400
        // and 12000 bytes. If only 10000 bytes are left, the check fails at "m_tface".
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
                return readFailed(b.field, error);
        }
    }

    // A failed allocation returns false without writing to error here.
    if (!allocateArrays(1, faceCount, frames, banim != 0))
        return false;

    {
        // Bounded to exactly the face block, so a short file is caught here and not in a later
        // block.
        cFloatReader r(in, static_cast<long long>(kFloatsPerFace) * faceCount);
        for (int i = 0; i < faceCount; ++i)
            for (cVec3& v : m_face[i].v)
                v = r.getVec3();
        // reset discards the partly read arrays so no half-loaded mesh survives.
        if (!r.ok()) {
            readFailed("m_face", error);
            reset();
            return false;
        }
    }
    // allocateShadowVolume sizes the shadow buffers from m_faceCount and drops any neighbour table
    // left from earlier faces.
    allocateShadowVolume();

    if (bnormals) {
        cFloatReader faceNormals(in, 3LL * faceCount);
        for (int i = 0; i < faceCount; ++i)
            m_faceNormal[i] = faceNormals.getVec3();
        if (!faceNormals.ok()) {
            readFailed("m_faceNormal", error);
            reset();
            return false;
        }
        cFloatReader normals(in, static_cast<long long>(kFloatsPerFace) * faceCount);
        for (int i = 0; i < faceCount; ++i)
            for (cVec3& v : m_normal[i].v)
                v = normals.getVec3();
        if (!normals.ok()) {
            readFailed("m_normal", error);
            reset();
            return false;
        }
    } else {
        // Freeing and nulling the normal arrays makes a later save write the normals flag as 0.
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
            readFailed("m_tface", error);
            reset();
            return false;
        }
    } else {
        // Freeing and nulling the texture array likewise makes a later save write the texture flag
        // as 0.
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
            readFailed("m_anim", error);
            reset();
            return false;
        }
    }

    // The fixed fields reach the mesh only now, after every block has been read whole.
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
    // trunc replaces any existing file, so a failed save can leave it shorter than before.
    std::ofstream out(fileName, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;
    // The result reflects only saveToBinFile, which is true whenever the mesh has faces.
    const bool ok = saveToBinFile(out);
    out.close();
    return ok;
}
