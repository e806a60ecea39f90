// cMesh.h -- one rigid, optionally animated triangle mesh with its binary ".m" record
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>

#include "assets/cVec3.h"

// One face: the three corners A, B, C (positions, normals or texture coordinates).
struct cFace {
    cVec3 v[3];
};

struct cAnimFrame {
    cVec3 position;     // the object's position at this frame
    cVec3 axis;         // rotation axis of this frame's sample
    float angle = 0.0f; // rotation angle of this frame's sample, degrees
    float matrix[16] = {}; // complete placement, column-major, from buildFrameMatrices
};

class cMesh {
public:
    static constexpr int kNameSize = 32;
    // Largest counts a ".m" record or an ASE file may declare; a larger one marks the file as
    // corrupt before anything is allocated for it. The game's models have a few thousand faces.
    // Faces: each costs 348 bytes in memory (corners, copies for the shadow volume, normals,
    // texture coordinates and 12 shadow vertices), so a million is about 350 MB.
    static constexpr int kMaxFaces = 1000000;
    // Frames: 92 bytes each; 100,000 is nearly an hour at 30 frames a second, and the import walks
    // every frame once per track.
    static constexpr int kMaxFrames = 100000;
    // Vertices: the faces can use no more than three each.
    static constexpr int kMaxVertices = 3 * kMaxFaces;
    // Texture vertices: likewise, three for each face.
    static constexpr int kMaxTexVertices = 3 * kMaxFaces;
    // Frames that an animated mesh loops through once it has played from its first frame.
    static constexpr int kLoopFirstFrame = 20;
    static constexpr int kLoopLastFrame = 99;

    cMesh();
    ~cMesh();
    cMesh(const cMesh&) = delete;
    cMesh& operator=(const cMesh&) = delete;

    // Frees every array; counts and the active frame become 0. Name and placement are kept.
    void reset();
    // reset, then room for the vertices, faces and (when frames > 0) animation frames.
    // False when frames <= 0, a count is beyond its limit or the arrays cannot be allocated.
    bool allocate(int vertexCount, int faceCount, int frames);
    void allocateShadowVolume();

    // Builds the mesh from a 3ds Max ASCII export: the node called nodeName, or, when nodeName is
    // null, geometry object number objectIndex (0 for the first). On failure error, if given,
    // says why, with the file and the line ("models/kobb.ASE, line 12: ...").
    bool loadFromAse(const char* fileName, int8_t objectIndex, const char* nodeName,
                     std::string* error = nullptr);

    bool saveToBinFile(std::ostream& out);
    // Reads one record. A failed read names its field on the standard error stream, or, when
    // error is given, in error instead.
    bool loadFromBinFile(std::istream& in, std::string* error = nullptr);
    bool saveToFile(const char* fileName);

    // Computes every animation frame's placement matrix (no GL context needed).
    void buildFrameMatrices();

    // Draws the faces; a negative frame makes the mesh show and advance its own frame. Frames
    // outside the animation are clamped into it.
    void draw(int frame);
    // As draw, with the texture coordinates on texture units 1 and 0.
    void drawTwoUnits(int frame);
    // Builds and draws the shadow volume cast from a point light; model is row-major with the
    // translation in elements 3, 7 and 11. The volume is closed towards the light by the lit
    // faces and extruded from their silhouette away from the light: to infinity, or down to the
    // plane z = floorZ (world height) where the light shines down past it.
    void drawShadowVolume(float lightX, float lightY, float lightZ, const float model[16],
                          float floorZ = -std::numeric_limits<float>::infinity());
    // Keeps the faces in a display list for draw (needs the GL context); the mesh must not be
    // changed afterwards except by reset or a new load, which drop the list.
    void compile();

    cVec3* m_vertex = nullptr;
    int m_vertexCount = 0;
    float (*m_shadowVolume)[4] = nullptr;
    int m_shadowCapacity = 0;
    cFace* m_face = nullptr;
    cFace* m_faceTransformed = nullptr;
    int m_faceCount = 0;
    cVec3* m_faceNormal = nullptr;
    cFace* m_tface = nullptr;
    cFace* m_normal = nullptr;
    cAnimFrame* m_anim = nullptr;
    int m_frames = 0;
    int m_frameMin = 0;
    int m_frameMax = 0;
    int m_activeFrame = 0;
    char m_name[kNameSize] = {};
    float m_m[16] = {};
    cVec3 m_position;
    cVec3 m_rot;
    float m_rotAngle = 0.0f;
    bool* m_litFace = nullptr;       // per face, while a shadow volume is built
    unsigned* m_capIndex = nullptr;  // the lit faces' corners, three per face
    int* m_neighbour = nullptr;      // per face edge: the face across it, or -1
    GLuint m_list = 0;               // the faces for draw, once compiled

private:
    // Pairs every face edge with the edge of another face that runs back along it.
    void buildNeighbours();
    void releaseList();
    bool allocateArrays(int vertexCount, int faceCount, int frames, bool withAnim);
    // The matrix to draw with (advancing m_activeFrame when frame < 0), or null for a still mesh.
    const float* frameMatrix(int frame);
    void drawFaces(int frame, bool twoUnits);
    // The faces from the client arrays, on one texture unit or two.
    void drawArrays(bool twoUnits);
};
