// cAseFile.cpp -- keyword reader for ASE files; the stream position is the parser's only state
#include "assets/cAseFile.h"

#include <cstring>

namespace {

// Index = keyword id.
const char* const kKeywords[] = {
    "GEOMOBJECT",         "3DSMAX_ASCIIEXPORT", "NODE_NAME",          "MESH",
    "MESH_NUMVERTEX",     "MESH_NUMFACES",      "MESH_VERTEX_LIST",   "MESH_VERTEX",
    "MESH_FACE_LIST",     "MESH_FACE",          "MESH_NORMALS",       "MESH_FACENORMAL",
    "MESH_VERTEXNORMAL",  "TM_POS",             "MESH_NUMTVERTEX",    "MESH_TVERTLIST",
    "MESH_TVERT",         "MESH_TFACELIST",     "MESH_TFACE",         "TM_ANIMATION",
    "CONTROL_POS_TRACK",  "CONTROL_POS_SAMPLE", "CONTROL_ROT_TRACK",  "CONTROL_ROT_SAMPLE",
    "SCENE",              "SCENE_FIRSTFRAME",   "SCENE_LASTFRAME",    "SCENE_TICKSPERFRAME",
    "TM_ROW0",            "TM_ROW1",            "TM_ROW2",            "TM_ROW3",
    "TM_ROTAXIS",         "TM_ROTANGLE"};
constexpr int kKeywordCount = static_cast<int>(sizeof kKeywords / sizeof kKeywords[0]);

bool endsKeyword(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

}  // namespace

cAseFile::cAseFile(const char* fileName)
{
    open(fileName);
}

bool cAseFile::open(const char* fileName)
{
    close();
    if (!fileName)
        return false;
    // Binary mode reads the same bytes on every system; line ends are handled as blanks.
    m_in.open(fileName, std::ios::in | std::ios::binary);
    return m_in.is_open();
}

void cAseFile::close()
{
    if (m_in.is_open())
        m_in.close();
    m_in.clear();
}

int cAseFile::nextKeyword()
{
    char word[kMaxKeyword + 1];
    for (;;) {
        int ch;
        do {
            ch = m_in.get();
            if (ch == std::char_traits<char>::eof())
                return kEnd;
        } while (ch != '*');

        int length = 0;
        for (;;) {
            ch = m_in.get();
            // A keyword that the file ends in is incomplete.
            if (ch == std::char_traits<char>::eof())
                return kEnd;
            if (endsKeyword(ch))
                break;
            if (length < kMaxKeyword)
                word[length++] = static_cast<char>(ch);
        }
        word[length] = '\0';
        for (int id = 0; id < kKeywordCount; ++id) {
            if (std::strcmp(word, kKeywords[id]) == 0)
                return id;
        }
    }
}

bool cAseFile::findKeyword(int id)
{
    for (;;) {
        const int found = nextKeyword();
        if (found == id)
            return true;
        if (found == kEnd)
            return false;
    }
}

bool cAseFile::readString(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    int ch;
    do {
        ch = m_in.get();
        if (ch == std::char_traits<char>::eof())
            return false;
    } while (ch != '"');

    int length = 0;
    for (;;) {
        ch = m_in.get();
        if (ch == std::char_traits<char>::eof()) {
            buffer[length] = '\0';
            return false;
        }
        if (ch == '"')
            break;
        if (length < size - 1)
            buffer[length++] = static_cast<char>(ch);
    }
    buffer[length] = '\0';
    return true;
}

bool cAseFile::readInt(int& value)
{
    return static_cast<bool>(m_in >> value);
}

bool cAseFile::readFloat(float& value)
{
    return static_cast<bool>(m_in >> value);
}

bool cAseFile::readFloats(float* out, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!readFloat(out[i]))
            return false;
    }
    return true;
}

bool cAseFile::readVec3(int id, cVec3& v)
{
    float f[3];
    if (!findKeyword(id) || !readFloats(f, 3))
        return false;
    v = cVec3(f[0], f[1], f[2]);
    return true;
}

bool cAseFile::readIndexedVec3(int id, cVec3& v)
{
    int index;
    float f[3];
    if (!findKeyword(id) || !readInt(index) || !readFloats(f, 3))
        return false;
    v = cVec3(f[0], f[1], f[2]);
    return true;
}

bool cAseFile::readFace(int& a, int& b, int& c)
{
    int number;
    char skip[3];
    if (!findKeyword(kMeshFace) || !readInt(number))
        return false;
    // ":", "A", ":" on a normal line; then "B", ":" and "C", ":".
    if (!(m_in >> skip[0] >> skip[1] >> skip[2]) || !readInt(a))
        return false;
    if (!(m_in >> skip[0] >> skip[1]) || !readInt(b))
        return false;
    if (!(m_in >> skip[0] >> skip[1]) || !readInt(c))
        return false;
    return true;
}

bool cAseFile::readTFace(int& a, int& b, int& c)
{
    int number;
    return findKeyword(kMeshTFace) && readInt(number) && readInt(a) && readInt(b) && readInt(c);
}

bool cAseFile::readNormals(cVec3& faceNormal, cVec3 cornerNormal[3])
{
    if (!readIndexedVec3(kMeshFaceNormal, faceNormal))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!readIndexedVec3(kMeshVertexNormal, cornerNormal[i]))
            return false;
    }
    return true;
}

bool cAseFile::readMatrix(float m[16])
{
    for (int row = 0; row < 4; ++row) {
        if (!findKeyword(kTmRow0 + row) || !readFloats(&m[row * 4], 3))
            return false;
        m[row * 4 + 3] = 0.0f;
    }
    m[12] = -m[12];
    m[13] = -m[13];
    m[14] = -m[14];
    m[15] = 1.0f;
    return true;
}

bool cAseFile::findNode(const char* name)
{
    if (!name || !m_in.is_open())
        return false;
    m_in.clear();
    m_in.seekg(0);
    char found[kMaxKeyword + 1];
    for (;;) {
        if (!findKeyword(kGeomObject) || !findKeyword(kNodeName))
            return false;
        if (!readString(found, sizeof found))
            return false;
        if (std::strcmp(found, name) == 0)
            return true;
    }
}
