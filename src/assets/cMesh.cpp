// cMesh.cpp -- mesh storage; the ".m" format, import and drawing come with the asset code
#include "assets/cMesh.h"

#include <new>

cMesh::cMesh() = default;

cMesh::~cMesh()
{
    reset();
}

void cMesh::reset()
{
    delete[] m_vertex;
    delete[] m_shadowVolume;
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

bool cMesh::allocate(int, int, int)
{
    reset();
    return false;
}

void cMesh::allocateShadowVolume() {}

bool cMesh::loadFromAse(const char*, int8_t, const char*)
{
    reset();
    return false;
}

bool cMesh::saveToBinFile(std::ostream&)
{
    return false;
}

bool cMesh::loadFromBinFile(std::istream&)
{
    reset();
    return false;
}

bool cMesh::saveToFile(const char*)
{
    return false;
}

void cMesh::buildFrameMatrices() {}

void cMesh::draw(int) {}

void cMesh::drawTwoUnits(int) {}

void cMesh::drawShadowVolume(float, float, float, const float*) {}
