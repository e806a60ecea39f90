// cGameSetup.h -- a level's settings record: display switches, minimap pictures, shared view state
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <memory>

#include "base/cImage.h"

class cCamera;

class cGameSetup {
public:
    // Side of the minimap texture in pixels, whatever the map size.
    static constexpr int kMiniMapSize = 64;

    cGameSetup();
    ~cGameSetup();
    cGameSetup(const cGameSetup&) = delete;
    cGameSetup& operator=(const cGameSetup&) = delete;

    // Once per level start: logs the heading, switches all six on, creates a fresh minimap texture.
    void init();

    void setLifeMeters(bool on);
    void setMiniMap(bool on);
    void setDynamicShadows(bool on);
    void setDayCycle(bool on);
    void setFov(bool on);
    void setAutoLod(bool on);

    // Keeps the map colours the terrain has just written into the working copy.
    void snapshotMap();
    // Every frame while the minimap is on: erases last frame's marks, then blurs once. The
    // blurred snapshot is made once per snapshot and copied back every frame.
    void restoreMap();
    // Resamples the working copy to 64 x 64 and uploads it into the minimap texture (its storage
    // is made by the first upload after init and refilled afterwards).
    void uploadMiniMap();
    // The camera's signed viewing distance (negative), for the units' detail and life meters;
    // the start distance while no camera is lent.
    float cameraDistance() const;

    cImage m_baseImage;
    double m_modelView[16] = {};
    double m_projection[16] = {};
    int32_t m_viewport[4] = {};
    int32_t* m_winW = nullptr;
    int32_t* m_winH = nullptr;
    bool m_lifeMeters = false;
    cImage m_workImage;
    GLuint m_miniMapTexture = 0;
    bool m_miniMap = false;
    bool m_dynamicShadows = false;
    bool m_dayCycle = false;
    bool m_fov = false;
    bool m_autoLod = false;
    cCamera* m_camera = nullptr;
    // Only every n-th visible tree casts a shadow; the level sets it before init.
    int32_t m_shadowTreeStep = 10;

private:
    cImage m_blurredBase;        // the snapshot blurred once, while m_blurredReady
    bool m_blurredReady = false;
    std::unique_ptr<cPixel[]> m_miniMapPixels;  // kMiniMapSize squared, reused every frame
    bool m_miniMapStored = false;  // the texture has its storage
};
