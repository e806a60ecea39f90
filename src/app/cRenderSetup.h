// cRenderSetup.h -- the fixed OpenGL state of the game and the window size everything reads
#pragma once

#include <cstdint>

class cRenderSetup {
public:
    static constexpr int32_t kStartWidth = 800;
    static constexpr int32_t kStartHeight = 600;

    // Once, with the context current: depth test, line smoothing, the two lights, the default
    // material, smooth shading, black clear colour.
    void apply() const;

    float m_lightPos[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The window size: the size the window is opened with until the first reshape tells the real
    // one (which may come before or after the game's init).
    int32_t m_width = kStartWidth;
    int32_t m_height = kStartHeight;
};
