// cMesh.cpp -- mesh storage, frame matrices and drawing
#include "assets/cMesh.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "assets/cMatrix4.h"
#include "platform/glExtensions.h"

namespace {

// Once ok is false, later calls allocate nothing and return null, so a chain of calls needs only
// one check at the end. A count of 0 still gives a non-null zero-length array.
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

// Position, rotation and the loop bounds are not reset here; only the arrays, the display list and
// the counts are.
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
    // frames must be at least 1 here, because the animation table is always allocated.
    reset();
    if (frames <= 0)
        return false;
    return allocateArrays(vertexCount, faceCount, frames, true);
}

bool cMesh::allocateArrays(int vertexCount, int faceCount, int frames, bool withAnim)
{
    reset();
    // Without animation, frames may be 0 and m_anim stays null.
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
    // Any failed allocation frees all of them again, leaving every count at 0.
    if (!ok) {
        reset();
        return false;
    }
    m_vertexCount = vertexCount;
    m_faceCount = faceCount;
    m_frames = frames;
    if (m_anim) {
        // Every frame starts at the rest position. Only frame 0 gets the rest rotation; the other
        // frames keep their axis and angle as constructed.
        for (int i = 0; i < frames; ++i)
            m_anim[i].position = m_position;
        m_anim[0].axis = m_rot;
        m_anim[0].angle = m_rotAngle;
    }
    return true;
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
        // Pre-multiplying puts each new sample's rotation to the left of the earlier ones. For
        // example, frame 1 holds R(-a1)·R(-a0).
        accumulated.preMultiply(cMatrix4::rotation(-a.angle, a.axis.x, a.axis.y, a.axis.z));
        cMatrix4 m;
        m.translate(a.position.x, a.position.y, a.position.z);
        m.multiply(accumulated);
        m.rotate(m_rotAngle, m_rot.x, m_rot.y, m_rot.z);
        m.translate(-m_position.x, -m_position.y, -m_position.z);
        // Call this after the frames and the rest position and rotation are set; the matrices are
        // not rebuilt on their own.
        std::memcpy(m_anim[i].matrix, m.m, sizeof m.m);
    }
}

const float* cMesh::frameMatrix(int frame)
{
    if (!m_anim || m_frames <= 0)
        return nullptr;
    const int last = m_frames - 1;
    // A fixed frame is clamped to the last one. With 10 frames, frame 25 gives frame 9.
    if (frame >= 0)
        return m_anim[std::min(frame, last)].matrix;
    // A stored active frame outside the loop or the animation restarts the loop (itself kept
    // inside the animation).
    if (m_activeFrame > m_frameMax || m_activeFrame > last || m_activeFrame < 0)
        m_activeFrame = std::clamp(m_frameMin, 0, last);
    // Playback example: m_frameMin 2, m_frameMax 5 and 10 frames return 2, 3, 4, 5. The next call
    // sees 6 > 5 and starts again at 2.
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
    // Without a list, every draw falls back to drawArrays.
    if (list == 0)
        return;
    // Compiling a display list copies the array data as it stands, so later changes to m_face need
    // another compile.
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
    // The push and pop keep the frame matrix from leaking into the caller's modelview.
    glPushMatrix();
    if (const float* m = frameMatrix(frame))
        glMultMatrixf(m);
    // The list was recorded with one texture unit, so a two-unit draw always goes through the
    // arrays.
    if (m_list != 0 && !twoUnits)
        glCallList(m_list);
    else
        drawArrays(twoUnits);
    glPopMatrix();
}

void cMesh::drawArrays(bool twoUnits)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    // m_face is read as packed float triples, one per corner, drawn as unindexed triangles.
    glVertexPointer(3, GL_FLOAT, 0, m_face);
    if (m_normal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, m_normal);
    }
    // Without the multitexture entry point only the current unit gets coordinates.
    const bool bothUnits = twoUnits && kgl::glClientActiveTextureARB;
    if (m_tface) {
        if (bothUnits) {
            // Unit 1 is set up first and the client unit is then put back to 0, so the lines after
            // it also give unit 0 the same coordinates.
            kgl::glClientActiveTextureARB(GL_TEXTURE1_ARB);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(3, GL_FLOAT, 0, m_tface);
            kgl::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        }
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, 0, m_tface);
    }

    // Three vertices per face, e.g. 100 faces draw 300 vertices.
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

// This is for multitexture drawing; both units get the same texture coordinates.
void cMesh::drawTwoUnits(int frame)
{
    drawFaces(frame, true);
}
