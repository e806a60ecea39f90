// paint.h -- anti-aliased painting for the generator's pictures and a repeatable random source
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class cImage;

struct cColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// Colour from 0..255 components.
cColor rgb(int r, int g, int b);
cColor mix(const cColor& a, const cColor& b, float t);
cColor scaled(const cColor& c, float f);

struct cPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Deterministic xorshift generator, so every run writes the same files.
class cRandom {
public:
    explicit cRandom(uint32_t seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    uint32_t next();
    // Uniform in [0, 1).
    float unit();
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<uint32_t>(n)) : 0; }

private:
    uint32_t m_state;
};

// Smooth value noise in 0..1 on a lattice of period `period` cells (tiles seamlessly), and the
// sum of `octaves` of it with halving amplitude.
float valueNoise(float x, float y, int period, uint32_t seed);
float fractalNoise(float x, float y, int period, int octaves, uint32_t seed);

// A picture in viewing order (row 0 at the top) with premultiplied coverage per pixel, so
// shapes painted on a transparent canvas keep clean edges when transparency becomes magenta.
class cCanvas {
public:
    cCanvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    void fill(const cColor& c);
    // Paints colour c with opacity a over pixel (x, y); outside pixels are ignored.
    void blend(int x, int y, const cColor& c, float a);
    cColor colorAt(int x, int y) const;
    float coverageAt(int x, int y) const;

    // Paints c wherever the signed distance d(x, y) (pixels, negative inside) is below zero,
    // with a one-pixel soft edge; only the bounding box [x0, x1] x [y0, y1] is visited.
    void fillDistance(float x0, float y0, float x1, float y1, const cColor& c, float alpha,
                      const std::function<float(float, float)>& d);

    void fillEllipse(float cx, float cy, float rx, float ry, const cColor& c, float alpha = 1.0f);
    void fillRect(float x0, float y0, float x1, float y1, const cColor& c, float alpha = 1.0f);
    // A round-capped line through the points.
    void stroke(const std::vector<cPoint>& points, float width, const cColor& c,
                float alpha = 1.0f);
    void fillPolygon(const std::vector<cPoint>& points, const cColor& c, float alpha = 1.0f);
    // Makes pixels where inside(x, y) holds fully transparent again (cut-outs on keyed pictures).
    void erase(const std::function<bool(float, float)>& inside);

    // Writes the picture into img, bottom row first as BMP files store it. With keyed set,
    // pixels less than half covered become magenta (255, 0, 255), the rest take their own
    // colour at full strength; without it, the colour is used as painted.
    void toImage(cImage& img, bool keyed) const;

private:
    int m_width;
    int m_height;
    std::vector<float> m_rgba;  // premultiplied r, g, b and coverage per pixel
};

// Saves img as a BMP at path; on failure says why on standard error and returns false.
bool saveImage(const cImage& img, const std::string& path);
// Sample points of a quadratic Bezier curve from a over control c to b.
std::vector<cPoint> curve(cPoint a, cPoint c, cPoint b, int steps = 24);
