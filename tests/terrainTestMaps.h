// terrainTestMaps.h -- small map pictures written as rows of characters, for the terrain tests
#pragma once

#include <string>
#include <vector>

#include "base/cImage.h"

namespace testmaps {

// rows[0] is image row 0 (the first row stored in a file, the picture's bottom row), so the
// source text shows the map upside down. '.' plain, 'F' forest (black), 'W' water (blue),
// 'R' enemy (red), 'G' squad (green), 'S' white, any other character grey.
inline void fill(cImage& image, const std::vector<std::string>& rows)
{
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows[0].size());
    image.create(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t r = 128, g = 128, b = 128;
            switch (rows[y][x]) {
            case '.': r = 200, g = 180, b = 60; break;
            case 'F': r = 0, g = 0, b = 0; break;
            case 'W': r = 0, g = 0, b = 255; break;
            case 'R': r = 255, g = 0, b = 0; break;
            case 'G': r = 0, g = 255, b = 0; break;
            case 'S': r = 255, g = 255, b = 255; break;
            default: break;
            }
            image.setPixel(x, y, r, g, b, 255);
        }
    }
}

// A map of w x h cells of one kind.
inline std::vector<std::string> uniform(int w, int h, char kind)
{
    const std::string row(static_cast<size_t>(w), kind);
    return std::vector<std::string>(static_cast<size_t>(h), row);
}

}  // namespace testmaps
