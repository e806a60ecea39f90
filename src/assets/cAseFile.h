// cAseFile.h -- keyword reader for the subset of 3ds Max ASCII scene exports (.ASE) the game uses
#pragma once

#include <cstdio>
#include <string>

#include "assets/cVec3.h"

class cAseFile {
public:
    // Keyword ids; kEnd means the end of the file (or a stream that can no longer be read).
    enum Keyword {
        kGeomObject = 0,
        kAsciiExport = 1,
        kNodeName = 2,
        kMesh = 3,
        kMeshNumVertex = 4,
        kMeshNumFaces = 5,
        kMeshVertexList = 6,
        kMeshVertex = 7,
        kMeshFaceList = 8,
        kMeshFace = 9,
        kMeshNormals = 10,
        kMeshFaceNormal = 11,
        kMeshVertexNormal = 12,
        kTmPos = 13,
        kMeshNumTVertex = 14,
        kMeshTVertList = 15,
        kMeshTVert = 16,
        kMeshTFaceList = 17,
        kMeshTFace = 18,
        kTmAnimation = 19,
        kControlPosTrack = 20,
        kControlPosSample = 21,
        kControlRotTrack = 22,
        kControlRotSample = 23,
        kScene = 24,
        kSceneFirstFrame = 25,
        kSceneLastFrame = 26,
        kSceneTicksPerFrame = 27,
        kTmRow0 = 28,
        kTmRow1 = 29,
        kTmRow2 = 30,
        kTmRow3 = 31,
        kTmRotAxis = 32,
        kTmRotAngle = 33,
        kEnd = 100
    };

    // Longest keyword kept: the longest known one has 19 characters, so a cut keyword can never
    // match one by accident, and the buffer for it stays on the stack.
    static constexpr int kMaxKeyword = 255;

    cAseFile() = default;
    explicit cAseFile(const char* fileName);
    ~cAseFile();
    cAseFile(const cAseFile&) = delete;
    cAseFile& operator=(const cAseFile&) = delete;

    // Opens a regular file; anything else (a named pipe, a folder) is refused unread, with the
    // reason in error().
    bool open(const char* fileName);
    bool isOpen() const { return m_file != nullptr; }
    void close();
    // Why the file did not open, or the first number field that held something else
    // ("line 12: \"3.\\xff7\" is not a number").
    const std::string& error() const { return m_error; }
    // Whether a number field held something that is not a number (as opposed to none at all).
    bool garbled() const { return m_garbled; }
    // The line the reader has reached (1 for the first).
    int line() const { return m_line; }

    // Skips to the next known keyword and returns its id, or kEnd at the end of the file (or of
    // the object reading is limited to). Braces and stars inside double-quoted text are text.
    int nextKeyword();
    // Calls nextKeyword until it returns id (true) or kEnd (false).
    bool findKeyword(int id);
    // The next nextKeyword returns id again (one keyword can be given back).
    void pushBack(int id) { m_pending = id; }
    // Copies the next double-quoted string into buffer (size bytes), cutting it to fit.
    bool readString(char* buffer, int size);
    // One number after blanks. It must end at a blank or the end of the file: a field such as
    // "3.\xff7" is garbled and fails (see garbled()); a field that is missing (a keyword, a brace
    // or the end of the file comes first) fails without reading anything.
    bool readInt(int& value);
    // As readInt; the value must be finite.
    bool readFloat(float& value);
    // findKeyword(id), then three floats.
    bool readVec3(int id, cVec3& v);
    // findKeyword(id), an index (ignored), then three floats.
    bool readIndexedVec3(int id, cVec3& v);
    // A MESH_FACE line: face number (its colon may be missing), then the corner indices after the
    // labels "A:", "B:" and "C:". A line whose labels are not those three fails.
    bool readFace(int& a, int& b, int& c);
    // A MESH_TFACE line: face number, then three texture-vertex indices.
    bool readTFace(int& a, int& b, int& c);
    // MESH_FACENORMAL and the three MESH_VERTEXNORMAL lines that follow it.
    bool readNormals(cVec3& faceNormal, cVec3 cornerNormal[3]);
    // TM_ROW0 … TM_ROW3 into a column-major matrix; the fourth row is negated.
    bool readMatrix(float m[16]);
    // Rewinds, then looks for the geometry object whose node name is name.
    bool findNode(const char* name);
    // From now on reading ends with the geometry object whose GEOMOBJECT keyword was read last: at
    // its closing brace, or at the start of any other top-level object (geometry, shape, camera,
    // light, helper or group) should the brace be missing. nextKeyword then answers kEnd. Opening
    // the file again or findNode lifts the limit.
    void limitToObject();

private:
    // How a number field ends besides a blank or the end of the file.
    enum NumberEnd { kBlankOnly, kBlankOrColon };

    int get();
    int peek();
    void skipBlanks();
    // Reads a number field's characters into word (size bytes); false when it is missing or
    // garbled.
    bool readNumberWord(char* word, int size, NumberEnd end);
    bool readIntEnding(int& value, NumberEnd end);
    // Records a garbled field (the first one is kept) and fails.
    bool garbledField(const std::string& field, int line);
    bool readFloats(float* out, int count);
    // No braces open and no limit: the state at the start of the file.
    void startOfFile();
    // Skips blanks, then reads the letter and a colon.
    bool readLabel(char letter);
    // The end of the object reading is limited to has been reached.
    bool pastLimit();

    FILE* m_file = nullptr;
    std::string m_error;
    bool m_garbled = false;
    int m_line = 1;
    int m_pending = -1;      // a keyword given back, or -1
    int m_depth = 0;         // braces open at the stream's position
    int m_objectDepth = 0;   // braces open at the last GEOMOBJECT keyword
    int m_limitDepth = -1;   // braces open outside the object reading is limited to; -1: no limit
    bool m_pastLimit = false;
};
