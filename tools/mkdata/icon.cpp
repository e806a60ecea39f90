// icon.cpp -- generator for the desktop icon: a soldier's round head in his helmet, as a PNG
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../pngShot.h"
#include "mkdata.h"
#include "paint.h"

namespace {

constexpr int kIconSize = 256;  // pixels a side, the size the desktop installs it at
const cColor kInk = rgb(30, 24, 28);

cCanvas makeIcon()
{
    const float n = kIconSize;
    const float cx = n / 2.0f;
    const float cy = n * 0.56f;
    const float r = n * 0.40f;
    cCanvas c(kIconSize, kIconSize);
    // Shadow on the ground, the head with its outline and a light from the upper left.
    c.fillEllipse(cx, n * 0.95f, r * 0.8f, n * 0.035f, rgb(20, 30, 20), 0.35f);
    c.fillEllipse(cx, cy, r + 5.0f, r + 5.0f, kInk);
    c.fillEllipse(cx, cy, r, r, rgb(236, 180, 120));
    c.fillEllipse(cx - r * 0.30f, cy - r * 0.05f, r * 0.55f, r * 0.45f, rgb(250, 205, 150), 0.6f);
    // Eyes looking a little to the right, brows set for battle.
    for (float side : {-1.0f, 1.0f}) {
        const float ex = cx + side * r * 0.36f;
        const float ey = cy + r * 0.02f;
        c.fillEllipse(ex, ey, r * 0.19f, r * 0.24f, kInk);
        c.fillEllipse(ex, ey, r * 0.16f, r * 0.21f, rgb(252, 252, 252));
        c.fillEllipse(ex + r * 0.05f, ey + r * 0.04f, r * 0.10f, r * 0.13f, rgb(70, 120, 190));
        c.fillEllipse(ex + r * 0.05f, ey + r * 0.04f, r * 0.06f, r * 0.08f, rgb(18, 16, 24));
        c.fillEllipse(ex + r * 0.02f, ey - r * 0.01f, r * 0.03f, r * 0.03f, rgb(255, 255, 255));
        c.stroke({{ex - side * r * 0.20f, ey - r * 0.33f}, {ex + side * r * 0.12f, ey - r * 0.25f}},
                 r * 0.08f, kInk);
    }
    // A determined grin.
    c.stroke(curve({cx - r * 0.30f, cy + r * 0.45f}, {cx, cy + r * 0.62f},
                   {cx + r * 0.30f, cy + r * 0.45f}),
             r * 0.07f, kInk);
    // The helmet: a dome over the brow with a rim and a strap down the cheeks.
    std::vector<cPoint> dome;
    for (int i = 0; i <= 48; ++i) {
        const float a = 3.14159265f * (1.0f + i / 48.0f);
        dome.push_back(
            {cx + std::cos(a) * (r + 12.0f), cy - r * 0.30f + std::sin(a) * (r * 0.85f)});
    }
    c.fillPolygon(dome, kInk);
    for (cPoint& p : dome)
        p = {cx + (p.x - cx) * 0.95f, cy - r * 0.30f + (p.y - (cy - r * 0.30f)) * 0.93f};
    c.fillPolygon(dome, rgb(92, 112, 58));
    c.fillEllipse(cx - r * 0.35f, cy - r * 0.80f, r * 0.30f, r * 0.16f, rgb(130, 150, 90), 0.7f);
    c.stroke({{cx - r - 14.0f, cy - r * 0.30f}, {cx + r + 14.0f, cy - r * 0.30f}}, r * 0.13f,
             rgb(70, 86, 44));
    return c;
}

// Writes the canvas as an 8-bit RGBA PNG: the painted colour, and the coverage as alpha.
bool writeIconPng(const cCanvas& canvas, const std::string& path)
{
    const int w = canvas.width();
    const int h = canvas.height();
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const cColor col = canvas.colorAt(x, y);
            const float a = canvas.coverageAt(x, y);
            unsigned char* p = &rows[(static_cast<size_t>(y) * w + x) * 4];
            const float values[4] = {col.r, col.g, col.b, a};
            for (int k = 0; k < 4; ++k) {
                const float v = std::fmin(1.0f, std::fmax(0.0f, values[k]));
                p[k] = static_cast<unsigned char>(std::lround(v * 255.0f));
            }
        }
    }
    return ::writePng(path, w, h, 4, rows.data(), false, "kobbs_mkdata");
}

}  // namespace

bool makeIcon(const std::string& outDir)
{
    return writeIconPng(makeIcon(), outDir + "/graphics/kobbs.png");
}
