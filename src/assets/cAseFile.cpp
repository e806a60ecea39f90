// cAseFile.cpp -- keyword reader for ASE files; the stream position is the parser's only state
#include "assets/cAseFile.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/fileAccess.h"

namespace {

// Longest number field read: far beyond any written number; a longer one is garbled.
constexpr int kMaxNumberLength = 64;
// Characters of a garbled field shown in the error.
constexpr size_t kShownFieldLength = 24;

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
// Counts the ids the lookup loop tries; the ids in the Keyword enum must match these array
// positions.
constexpr int kKeywordCount = static_cast<int>(sizeof kKeywords / sizeof kKeywords[0]);

// Only these four characters end a keyword; \v or \f would become part of it.
bool endsKeyword(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

bool isBlank(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

// Accepts these characters in any order; std::from_chars decides later whether the field is a
// number.
bool isNumberChar(int ch)
{
    return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'e' ||
           ch == 'E';
}

// Where a missing number field leaves off: the next keyword, a brace, a quoted name.
bool startsOtherItem(int ch)
{
    return ch == '*' || ch == '{' || ch == '}' || ch == '"' || ch == EOF;
}

// The field as it can be shown in a log line: printable ASCII as it is, other bytes as \xNN.
std::string printable(const std::string& field)
{
    // Quote and backslash are also written as \xNN, so the result can sit inside the quotes of the
    // error message. At most kShownFieldLength characters are shown, followed by "..." when the
    // field was longer.
    std::string out;
    for (size_t i = 0; i < field.size() && i < kShownFieldLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (field.size() > kShownFieldLength)
        out += "...";
    return out;
}

// A leading '+' is allowed; std::from_chars does not take one.
const char* skipPlus(const char* first, const char* last)
{
    return first != last && *first == '+' ? first + 1 : first;
}

// Keywords that open an object at the top level of an export; none of them occurs inside one.
const char* const kObjectKeywords[] = {"GEOMOBJECT",  "SHAPEOBJECT",  "CAMERAOBJECT",
                                       "LIGHTOBJECT", "HELPEROBJECT", "GROUP"};

// Compares whole words exactly, so a keyword such as GEOMOBJECT_X does not match.
bool isObjectKeyword(const char* word)
{
    for (const char* k : kObjectKeywords) {
        if (std::strcmp(word, k) == 0)
            return true;
    }
    return false;
}

}  // namespace

// A failure to open is seen only through isOpen() and error().
cAseFile::cAseFile(const char* fileName)
{
    open(fileName);
}

cAseFile::~cAseFile()
{
    close();
}

bool cAseFile::open(const char* fileName)
{
    // Closing first resets the garbled flag, the line count, braces and any object limit, so
    // reopening starts clean.
    close();
    m_error.clear();
    // Binary reading gives the same bytes on every system; line ends are handled as blanks.
    m_file = openRegularFileStdio(fileName, m_error);
    return m_file != nullptr;
}

// m_error is kept here; only open clears it.
void cAseFile::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_garbled = false;
    startOfFile();
}

// Leaves m_error and m_garbled alone, so findNode can rewind without losing an earlier error.
void cAseFile::startOfFile()
{
    m_line = 1;
    m_pending = -1;
    m_depth = 0;
    m_objectDepth = 0;
    m_limitDepth = -1;
    m_pastLimit = false;
}

int cAseFile::get()
{
    if (!m_file)
        return EOF;
    const int ch = getc_unlocked(m_file);
    if (ch == '\n')
        ++m_line;
    return ch;
}

// Reads and pushes back without going through get, so peeking at a '\n' does not count a line.
int cAseFile::peek()
{
    if (!m_file)
        return EOF;
    const int ch = getc_unlocked(m_file);
    if (ch != EOF)
        ungetc(ch, m_file);
    return ch;
}

void cAseFile::skipBlanks()
{
    while (isBlank(peek()))
        get();
}

int cAseFile::nextKeyword()
{
    // A pushed-back keyword is returned even after the limit has been passed.
    if (m_pending >= 0) {
        const int id = m_pending;
        m_pending = -1;
        return id;
    }
    // The limit is sticky; no more of the stream is read until open or findNode resets it.
    if (m_pastLimit)
        return kEnd;
    char word[kMaxKeyword + 1];
    for (;;) {
        // Skip to the next star outside quoted text, counting the braces passed. A quote is
        // closed by the line end at the latest, so a stray one cannot hide the rest of the file.
        bool quoted = false;
        int ch;
        for (;;) {
            ch = get();
            if (ch == EOF)
                return kEnd;
            if (ch == '\n' || ch == '\r') {
                quoted = false;
            } else if (ch == '"') {
                quoted = !quoted;
            } else if (!quoted && ch == '{') {
                ++m_depth;
            } else if (!quoted && ch == '}') {
                // Example: GEOMOBJECT read at depth 0 gives m_objectDepth 0, and limitToObject
                // sets the limit to 0. Its '{' raises the depth to 1, a nested pair goes 2 and
                // back to 1, and the final '}' drops to 0 ≤ 0, ending reading.
                --m_depth;
                if (pastLimit())
                    return kEnd;
            } else if (!quoted && ch == '*') {
                break;
            }
        }

        int length = 0;
        for (;;) {
            ch = get();
            // A keyword that the file ends in is incomplete.
            if (ch == EOF)
                return kEnd;
            if (endsKeyword(ch))
                break;
            // A longer keyword is cut to kMaxKeyword characters but still read to its end, so the
            // stream stays aligned.
            if (length < kMaxKeyword)
                word[length++] = static_cast<char>(ch);
        }
        word[length] = '\0';
        // This is checked before the known-keyword table, so under a limit even a new GEOMOBJECT
        // ends reading instead of being returned.
        if (m_limitDepth >= 0 && isObjectKeyword(word)) {
            m_pastLimit = true;
            return kEnd;
        }
        // Unknown keywords fall through and the outer loop scans for the next star.
        for (int id = 0; id < kKeywordCount; ++id) {
            if (std::strcmp(word, kKeywords[id]) == 0) {
                // This records the depth at which the object opens, for a later limitToObject.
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

// If no GEOMOBJECT has been read yet, m_objectDepth is 0, so reading ends at the first brace that
// closes back to the top level.
void cAseFile::limitToObject()
{
    m_limitDepth = m_objectDepth;
    m_pastLimit = false;
}

// Every keyword passed on the way is consumed. On false the stream has been read to the end of the
// file or of the limit.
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

// Everything up to the first double quote is skipped, across lines and keywords. Text past size -
// 1 characters is still consumed up to the closing quote. End of file before the opening quote
// leaves buffer untouched.
bool cAseFile::readString(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    int ch;
    do {
        ch = get();
        if (ch == EOF)
            return false;
    } while (ch != '"');

    int length = 0;
    for (;;) {
        ch = get();
        if (ch == EOF) {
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

// Always returns false so that callers can return its result directly.
bool cAseFile::garbledField(const std::string& field, int line)
{
    if (!m_garbled) {
        m_garbled = true;
        m_error = "line " + std::to_string(line) + ": \"" + printable(field) + "\" is not a number";
    }
    return false;
}

bool cAseFile::readNumberWord(char* word, int size, NumberEnd end)
{
    skipBlanks();
    // The line is taken after the blanks, so the error names the line the field starts on.
    const int line = m_line;
    int length = 0;
    int ch = peek();
    if (startsOtherItem(ch))
        return false;  // missing, not garbled
    while (isNumberChar(ch) && length < size - 1) {
        word[length++] = static_cast<char>(get());
        ch = peek();
    }
    word[length] = '\0';
    // Example with kBlankOrColon: "12:" gives word "12" and leaves the colon for readFace. A lone
    // ":" has length 0 and counts as garbled.
    if (isBlank(ch) || ch == EOF || (end == kBlankOrColon && ch == ':' && length > 0))
        return true;
    // Whatever else runs on up to the next blank belongs to the garbled field.
    std::string field(word, static_cast<size_t>(length));
    // A field longer than the buffer also lands here, because its next character is a number
    // character and not a blank.
    while (!isBlank(ch) && ch != EOF && field.size() < static_cast<size_t>(kMaxNumberLength)) {
        field += static_cast<char>(get());
        ch = peek();
    }
    return garbledField(field, line);
}

bool cAseFile::readIntEnding(int& value, NumberEnd end)
{
    char word[kMaxNumberLength + 1];
    const int line = m_line;
    if (!readNumberWord(word, sizeof word, end))
        return false;
    const int length = static_cast<int>(std::strlen(word));
    const char* last = word + length;
    int parsed = 0;
    // from_chars must consume the whole word. "1.5" stops at '.' and "99999999999" is out of
    // range, so both count as garbled.
    const auto result = std::from_chars(skipPlus(word, last), last, parsed);
    if (result.ec != std::errc() || result.ptr != last)
        return garbledField(std::string(word, static_cast<size_t>(length)), line);
    value = parsed;
    return true;
}

bool cAseFile::readInt(int& value)
{
    return readIntEnding(value, kBlankOnly);
}

bool cAseFile::readFloat(float& value)
{
    char word[kMaxNumberLength + 1];
    const int line = m_line;
    if (!readNumberWord(word, sizeof word, kBlankOnly))
        return false;
    const int length = static_cast<int>(std::strlen(word));
    const char* last = word + length;
    float parsed = 0.0f;
    const auto result = std::from_chars(skipPlus(word, last), last, parsed);
    // The range check rejects values beyond float range such as "1e99"; the finiteness check is an
    // extra guard.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed))
        return garbledField(std::string(word, static_cast<size_t>(length)), line);
    value = parsed;
    return true;
}

bool cAseFile::readFloats(float* out, int count)
{
    // Stops at the first failure; the elements read before it have already been written to out.
    for (int i = 0; i < count; ++i) {
        if (!readFloat(out[i]))
            return false;
    }
    return true;
}

bool cAseFile::readVec3(int id, cVec3& v)
{
    float f[3];
    // v is changed only when all three floats were read.
    if (!findKeyword(id) || !readFloats(f, 3))
        return false;
    v = cVec3(f[0], f[1], f[2]);
    return true;
}

bool cAseFile::readIndexedVec3(int id, cVec3& v)
{
    int index;
    float f[3];
    // The index must still parse as an int; its value is discarded.
    if (!findKeyword(id) || !readInt(index) || !readFloats(f, 3))
        return false;
    v = cVec3(f[0], f[1], f[2]);
    return true;
}

bool cAseFile::readLabel(char letter)
{
    skipBlanks();
    // The letter is consumed even when the colon does not follow. No blank is allowed between the
    // letter and the colon.
    return get() == letter && get() == ':';
}

bool cAseFile::readFace(int& a, int& b, int& c)
{
    int number;
    // "0:" as 3ds Max writes it, or "0" alone as another exporter does.
    if (!findKeyword(kMeshFace) || !readIntEnding(number, kBlankOrColon))
        return false;
    skipBlanks();
    // This also accepts "0 :", where the colon comes after a blank. Fields after the C index are
    // left for the keyword scan to skip.
    if (peek() == ':')
        get();
    return readLabel('A') && readInt(a) && readLabel('B') && readInt(b) && readLabel('C') &&
           readInt(c);
}

bool cAseFile::readTFace(int& a, int& b, int& c)
{
    int number;
    // The face number is read and discarded.
    return findKeyword(kMeshTFace) && readInt(number) && readInt(a) && readInt(b) && readInt(c);
}

bool cAseFile::readNormals(cVec3& faceNormal, cVec3 cornerNormal[3])
{
    // The face normal comes first, then exactly three vertex normals; any other order fails.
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
        // TM_ROWn fills m[4n..4n+2], which in column-major order is column n. Its fourth element
        // is then set to 0.
        if (!findKeyword(kTmRow0 + row) || !readFloats(&m[row * 4], 3))
            return false;
        m[row * 4 + 3] = 0.0f;
    }
    // TM_ROW3 ends up in the translation column. For example, a row of 10 0 -5 gives m[12..14] =
    // -10, 0, 5, and m[15] = 1 completes the matrix.
    m[12] = -m[12];
    m[13] = -m[13];
    m[14] = -m[14];
    m[15] = 1.0f;
    return true;
}

bool cAseFile::findNode(const char* name)
{
    if (!name || !m_file)
        return false;
    if (std::fseek(m_file, 0, SEEK_SET) != 0)
        return false;
    // Rewinding also clears the depth count, a pushed-back keyword and any limit, since the brace
    // counts no longer match the stream.
    startOfFile();
    char found[kMaxKeyword + 1];
    for (;;) {
        // Each object is tested by the first NODE_NAME after its GEOMOBJECT keyword. The name is
        // compared after being cut to kMaxKeyword characters.
        if (!findKeyword(kGeomObject) || !findKeyword(kNodeName))
            return false;
        if (!readString(found, sizeof found))
            return false;
        // The stream stops just after the name. m_objectDepth is set for this object, so
        // limitToObject may follow.
        if (std::strcmp(found, name) == 0)
            return true;
    }
}
