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

// Keywords that open an object at the top level of an export; none of them occurs inside one.
const char* const kObjectKeywords[] = {"GEOMOBJECT",  "SHAPEOBJECT",  "CAMERAOBJECT",
                                       "LIGHTOBJECT", "HELPEROBJECT", "GROUP"};

bool isObjectKeyword(const char* word)
{
    for (const char* k : kObjectKeywords) {
        if (std::strcmp(word, k) == 0)
            return true;
    }
    return false;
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
    startOfFile();
}

void cAseFile::startOfFile()
{
    m_depth = 0;
    m_objectDepth = 0;
    m_limitDepth = -1;
    m_pastLimit = false;
}

int cAseFile::nextKeyword()
{
    if (m_pastLimit)
        return kEnd;
    char word[kMaxKeyword + 1];
    for (;;) {
        // Skip to the next star outside quoted text, counting the braces passed. A quote is
        // closed by the line end at the latest, so a stray one cannot hide the rest of the file.
        bool quoted = false;
        int ch;
        for (;;) {
            ch = m_in.get();
            if (ch == std::char_traits<char>::eof())
                return kEnd;
            if (ch == '\n' || ch == '\r') {
                quoted = false;
            } else if (ch == '"') {
                quoted = !quoted;
            } else if (!quoted && ch == '{') {
                ++m_depth;
            } else if (!quoted && ch == '}') {
                --m_depth;
                if (pastLimit())
                    return kEnd;
            } else if (!quoted && ch == '*') {
                break;
            }
        }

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
        if (m_limitDepth >= 0 && isObjectKeyword(word)) {
            m_pastLimit = true;
            return kEnd;
        }
        for (int id = 0; id < kKeywordCount; ++id) {
            if (std::strcmp(word, kKeywords[id]) == 0) {
                if (id == kGeomObject)
                    m_objectDepth = m_depth;
                return id;
            }
        }
    }
}

bool cAseFile::pastLimit()
{
    if (m_limitDepth >= 0 && m_depth <= m_limitDepth)
        m_pastLimit = true;
    return m_pastLimit;
}

void cAseFile::limitToObject()
{
    m_limitDepth = m_objectDepth;
    m_pastLimit = false;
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

bool cAseFile::readLabel(char letter)
{
    m_in >> std::ws;
    return m_in.get() == letter && m_in.get() == ':';
}

bool cAseFile::readFace(int& a, int& b, int& c)
{
    int number;
    if (!findKeyword(kMeshFace) || !readInt(number))
        return false;
    // "0:" as 3ds Max writes it, or "0" alone as another exporter does.
    m_in >> std::ws;
    if (m_in.peek() == ':')
        m_in.get();
    return readLabel('A') && readInt(a) && readLabel('B') && readInt(b) && readLabel('C') &&
           readInt(c);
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
    startOfFile();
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
