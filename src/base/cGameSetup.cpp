// cGameSetup.cpp -- switch logging, minimap snapshot and restore, minimap texture upload
#include "base/cGameSetup.h"

#include <cstdio>
#include <cstring>

#include "base/cCamera.h"

namespace {

void logSwitch(const char* label, bool on)
{
    std::printf("%s%d\n", label, on ? 1 : 0);
}

// Makes dst a pixel copy of src, resizing dst when the sizes differ; false when src is empty or
// dst cannot be allocated.
bool copyImage(const cImage& src, cImage& dst)
{
    if (!src.getData())
        return false;
    if (dst.getWidth() != src.getWidth() || dst.getHeight() != src.getHeight() || !dst.getData()) {
        if (!dst.create(src.getWidth(), src.getHeight()))
            return false;
    }
    const size_t count = static_cast<size_t>(src.getWidth()) * static_cast<size_t>(src.getHeight());
    std::memcpy(dst.getData(), src.getData(), count * sizeof(cPixel));
    return true;
}

}  // namespace

cGameSetup::cGameSetup() = default;

cGameSetup::~cGameSetup()
{
    if (m_miniMapTexture != 0)
        glDeleteTextures(1, &m_miniMapTexture);
}

void cGameSetup::init()
{
    std::printf("cGameSetup:\n");
    std::printf(" ");
    setLifeMeters(true);
    std::printf(" ");
    setMiniMap(true);
    std::printf(" ");
    setDynamicShadows(true);
    std::printf(" ");
    setDayCycle(true);
    std::printf(" ");
    setFov(true);
    std::printf(" ");
    setAutoLod(true);

    // The previous level start's texture is no longer shown; replace it rather than leak it.
    if (m_miniMapTexture != 0)
        glDeleteTextures(1, &m_miniMapTexture);
    m_miniMapTexture = 0;
    glGenTextures(1, &m_miniMapTexture);
    glBindTexture(GL_TEXTURE_2D, m_miniMapTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void cGameSetup::setLifeMeters(bool on)
{
    m_lifeMeters = on;
    logSwitch("Life meters = ", on);
}

void cGameSetup::setMiniMap(bool on)
{
    m_miniMap = on;
    logSwitch("Mini map = ", on);
}

void cGameSetup::setDynamicShadows(bool on)
{
    m_dynamicShadows = on;
    logSwitch("Dynamic shadows = ", on);
}

void cGameSetup::setDayCycle(bool on)
{
    m_dayCycle = on;
    logSwitch("Day cycle = ", on);
}

void cGameSetup::setFov(bool on)
{
    m_fov = on;
    logSwitch("FOV = ", on);
}

void cGameSetup::setAutoLod(bool on)
{
    m_autoLod = on;
    logSwitch("LOD = ", on);
}

void cGameSetup::snapshotMap()
{
    if (!copyImage(m_workImage, m_baseImage))
        m_baseImage.clear();
}

void cGameSetup::restoreMap()
{
    // A working copy of another size than the snapshot is brought back to the snapshot's size, so
    // the copy never runs past either picture.
    if (!copyImage(m_baseImage, m_workImage))
        return;
    m_workImage.blur();
}

void cGameSetup::uploadMiniMap()
{
    const std::unique_ptr<cPixel[]> pixels = m_workImage.resampleSquare(kMiniMapSize);
    if (!pixels)
        return;
    glBindTexture(GL_TEXTURE_2D, m_miniMapTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kMiniMapSize, kMiniMapSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.get());
}

float cGameSetup::cameraDistance() const
{
    return m_camera ? m_camera->m_z : cCamera::kStartZ;
}
