// cGameSetup.cpp -- switch logging, minimap snapshot and restore, minimap texture upload
#include "base/cGameSetup.h"

#include <cstdio>
#include <cstring>
#include <new>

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
    m_miniMapStored = false;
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
    m_blurredReady = false;
    if (!copyImage(m_workImage, m_baseImage))
        m_baseImage.clear();
}

void cGameSetup::restoreMap()
{
    if (!m_baseImage.getData())
        return;
    // The snapshot does not change between snapshots, so neither does its blur: it is made once,
    // not every frame (a frame of a large map would otherwise blur, and allocate, megabytes).
    if (!m_blurredReady) {
        if (!copyImage(m_baseImage, m_blurredBase))
            return;
        m_blurredBase.blur();
        m_blurredReady = true;
    }
    // A working copy of another size than the snapshot is brought back to the snapshot's size, so
    // the copy never runs past either picture.
    copyImage(m_blurredBase, m_workImage);
}

void cGameSetup::uploadMiniMap()
{
    const size_t texels = static_cast<size_t>(kMiniMapSize) * kMiniMapSize;
    if (!m_miniMapPixels)
        m_miniMapPixels.reset(new (std::nothrow) cPixel[texels]);
    if (!m_miniMapPixels || !m_workImage.resampleSquare(kMiniMapSize, m_miniMapPixels.get()))
        return;
    glBindTexture(GL_TEXTURE_2D, m_miniMapTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The texture keeps its size: after the first upload only its texels are replaced.
    if (m_miniMapStored) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kMiniMapSize, kMiniMapSize, GL_RGBA,
                        GL_UNSIGNED_BYTE, m_miniMapPixels.get());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kMiniMapSize, kMiniMapSize, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, m_miniMapPixels.get());
        m_miniMapStored = true;
    }
}

float cGameSetup::cameraDistance() const
{
    return m_camera ? m_camera->m_z : cCamera::kStartZ;
}
