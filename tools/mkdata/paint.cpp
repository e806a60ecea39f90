// paint.cpp -- anti-aliased shapes, noise and BMP output for the generator's pictures
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/cImage.h"

// Provides colour arithmetic, a repeatable xorshift random source, tiling value noise, and a float
// canvas that paints anti-aliased shapes. Each shape method finds a bounding box and builds a
// signed-distance lambda. It hands both to fillDistance, which turns the distance at each pixel
// centre into coverage and composites through blend in premultiplied form. erase clears pixels
// back to zero coverage. toImage converts the canvas into a bottom-up cImage, optionally keying
// weakly covered pixels to magenta, and saveImage writes it; curve supplies point lists for
// stroke.
cColor rgb(int r, int g, int b)
{
    // No clamping: 255 maps to 1.0 and 128 to about 0.502, and inputs outside 0..255 give
    // components outside 0..1.
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

cColor mix(const cColor& a, const cColor& b, float t)
{
    // Per-channel linear interpolation: t = 0 gives a and t = 1 gives b; t is not clamped, so
    // values outside 0..1 extrapolate.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

cColor scaled(const cColor& c, float f)
{
    return {c.r * f, c.g * f, c.b * f};
}

uint32_t cRandom::next()
{
    // Xorshift32 with shifts 13, 17, 5; a zero state would stay zero forever, which is why the
    // constructor replaces seed 0.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

float cRandom::unit()
{
    // Keeps the top 24 bits and divides by 2^24, so every result is exact in a float and lies in
    // [0, 1), at most (2^24 - 1) / 2^24.
    return static_cast<float>(next() >> 8) / 16777216.0f;
}

namespace {

float latticeValue(int x, int y, uint32_t seed)
{
    // Multiplications wrap modulo 2^32. The xor-shifts mix high bits down, so neighbouring cells
    // and seeds give unrelated values. The same (x, y, seed) always yields the same value.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Low 24 bits divided by 2^24 - 1, so the result covers [0, 1] inclusive.
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

float smooth(float t)
{
    // Cubic 3t^2 - 2t^3 with zero slope at both ends, so interpolated noise has no creases at cell
    // borders; t = 0.25 gives 0.15625.
    return t * t * (3.0f - 2.0f * t);
}

int wrap(int v, int period)
{
    // C++ % keeps the sign of v, so -1 % 4 is -1 and adding the period gives 3.
    const int m = v % period;
    return m < 0 ? m + period : m;
}

float segmentDistance(float px, float py, const cPoint& a, const cPoint& b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // t is the projection of the point onto AB as a fraction of its length; a zero-length segment
    // uses t = 0, giving the distance to a.
    float t = len2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0f;
    // Clamping keeps the nearest point on the segment rather than the infinite line.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = px - (a.x + t * dx);
    const float ey = py - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

float valueNoise(float x, float y, int period, uint32_t seed)
{
    // floor rather than truncation so negative coordinates find the right cell: x = -0.5 gives
    // cell -1 with fraction 0.5.
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float fx = smooth(x - ix);
    const float fy = smooth(y - iy);
    // Wrapping the corner indices makes x and x + period read the same lattice values, which is
    // what makes the noise tile.
    const int x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
    const int y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
    const float top =
        latticeValue(x0, y0, seed) + (latticeValue(x1, y0, seed) - latticeValue(x0, y0, seed)) * fx;
    const float bottom =
        latticeValue(x0, y1, seed) + (latticeValue(x1, y1, seed) - latticeValue(x0, y1, seed)) * fx;
    // Bilinear blend of four values in [0, 1] with smoothed weights, so the result also stays in
    // [0, 1].
    return top + (bottom - top) * fy;
}

float fractalNoise(float x, float y, int period, int octaves, uint32_t seed)
{
    float sum = 0.0f;
    float amplitude = 0.5f;
    float total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Each octave uses a seed offset by 101 per octave, so the layers are uncorrelated.
        sum += amplitude * valueNoise(x, y, period, seed + static_cast<uint32_t>(o) * 101u);
        total += amplitude;
        x *= 2.0f;
        y *= 2.0f;
        // Doubling the period along with the coordinates keeps every octave tiling at the same
        // size in the caller's units.
        period *= 2;
        amplitude *= 0.5f;
    }
    // Dividing by the summed amplitudes keeps the result in 0..1; three octaves weigh 0.5, 0.25
    // and 0.125 out of 0.875.
    return sum / total;
}

// Sizes are at least 1, so the clamps in colorAt always have a valid range; all pixels start at
// zero colour and zero coverage, fully transparent.
cCanvas::cCanvas(int width, int height)
    : m_width(std::max(1, width)), m_height(std::max(1, height)),
      m_rgba(static_cast<size_t>(m_width) * m_height * 4, 0.0f)
{
}

void cCanvas::fill(const cColor& c)
{
    for (size_t i = 0; i < m_rgba.size(); i += 4) {
        m_rgba[i] = c.r;
        m_rgba[i + 1] = c.g;
        m_rgba[i + 2] = c.b;
        // fill overwrites with full coverage, discarding anything painted before.
        m_rgba[i + 3] = 1.0f;
    }
}

void cCanvas::blend(int x, int y, const cColor& c, float a)
{
    // Silently ignoring outside pixels lets callers pass boxes that reach past the edges.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || a <= 0.0f)
        return;
    a = std::min(a, 1.0f);
    float* p = &m_rgba[(static_cast<size_t>(y) * m_width + x) * 4];
    // Premultiplied over: an empty pixel blended with a = 0.5 stores c/2 with coverage 0.5, and a
    // second identical blend gives 0.75c with coverage 0.75.
    p[0] = c.r * a + p[0] * (1.0f - a);
    p[1] = c.g * a + p[1] * (1.0f - a);
    p[2] = c.b * a + p[2] * (1.0f - a);
    p[3] = a + p[3] * (1.0f - a);
}

cColor cCanvas::colorAt(int x, int y) const
{
    // Out-of-range coordinates read the nearest edge pixel.
    x = std::clamp(x, 0, m_width - 1);
    y = std::clamp(y, 0, m_height - 1);
    const float* p = &m_rgba[(static_cast<size_t>(y) * m_width + x) * 4];
    if (p[3] <= 0.0f)
        return {};
    // Dividing by coverage undoes premultiplication; zero coverage returns black.
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

float cCanvas::coverageAt(int x, int y) const
{
    // Unlike colorAt, pixels outside the canvas report no coverage instead of the edge value.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0.0f;
    return m_rgba[(static_cast<size_t>(y) * m_width + x) * 4 + 3];
}

void cCanvas::fillDistance(float x0, float y0, float x1, float y1, const cColor& c, float alpha,
                           const std::function<float(float, float)>& d)
{
    // The box is widened by one pixel and clipped to the canvas, so soft edge pixels just past the
    // nominal box are still visited.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(m_width - 1, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(m_height - 1, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y) {
        for (int x = ix0; x <= ix1; ++x) {
            const float dist = d(x + 0.5f, y + 0.5f);
            // Sampled at the pixel centre: a distance of -0.5 or deeper gives full coverage, 0
            // gives half, and +0.5 or more gives none.
            const float cover = std::clamp(0.5f - dist, 0.0f, 1.0f);
            if (cover > 0.0f)
                blend(x, y, c, cover * alpha);
        }
    }
}

void cCanvas::fillEllipse(float cx, float cy, float rx, float ry, const cColor& c, float alpha)
{
    const float rmin = std::min(rx, ry);
    fillDistance(cx - rx, cy - ry, cx + rx, cy + ry, c, alpha, [=](float x, float y) {
        const float nx = (x - cx) / rx;
        const float ny = (y - cy) / ry;
        // Normalised radius minus one, scaled by the smaller radius, approximates pixel distance;
        // it is exact for circles, e.g. r = 10 at distance 10.5 gives 0.5, so no coverage.
        return (std::sqrt(nx * nx + ny * ny) - 1.0f) * rmin;
    });
}

void cCanvas::fillRect(float x0, float y0, float x1, float y1, const cColor& c, float alpha)
{
    fillDistance(x0, y0, x1, y1, c, alpha, [=](float x, float y) {
        // The largest of the four signed edge distances, negative inside; for the box 0..10, point
        // (5.5, 5.5) gives -4.5, full coverage.
        return std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1));
    });
}

void cCanvas::stroke(const std::vector<cPoint>& points, float width, const cColor& c, float alpha)
{
    if (points.empty())
        return;
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const cPoint& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const float half = width * 0.5f;
    // Distance to the nearest segment minus half the width gives round caps and joins; a single
    // point paints a disc of diameter width.
    fillDistance(x0 - half, y0 - half, x1 + half, y1 + half, c, alpha, [&](float x, float y) {
        float best = 1e9f;
        if (points.size() == 1)
            best = std::hypot(x - points[0].x, y - points[0].y);
        for (size_t i = 1; i < points.size(); ++i)
            best = std::min(best, segmentDistance(x, y, points[i - 1], points[i]));
        return best - half;
    });
}

void cCanvas::fillPolygon(const std::vector<cPoint>& points, const cColor& c, float alpha)
{
    if (points.size() < 3)
        return;
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const cPoint& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // No margin is added because the edge itself sits at distance zero; fillDistance's one-pixel
    // widening covers the soft edge.
    fillDistance(x0, y0, x1, y1, c, alpha, [&](float x, float y) {
        // Even-odd inside test, signed by the distance to the nearest edge.
        bool inside = false;
        float best = 1e9f;
        // j trails i and starts at the last point, so the closing edge is tested too.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const cPoint& a = points[i];
            const cPoint& b = points[j];
            // The straddle test guarantees a.y != b.y, so the division is defined; an odd number
            // of crossings to the right of x means inside.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
            best = std::min(best, segmentDistance(x, y, a, b));
        }
        return inside ? -best : best;
    });
}

void cCanvas::erase(const std::function<bool(float, float)>& inside)
{
    // A hard cut: whole pixels whose centre passes the test lose all colour and coverage, with no
    // soft edge.
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (inside(x + 0.5f, y + 0.5f))
                std::fill_n(&m_rgba[(static_cast<size_t>(y) * m_width + x) * 4], 4, 0.0f);
}

void cCanvas::toImage(cImage& img, bool keyed) const
{
    img.create(m_width, m_height);
    cPixel* out = img.getData();
    // If create leaves no pixel storage, nothing is written.
    if (!out)
        return;
    const auto toByte = [](float v) {
        // Clamped and rounded, so 0.5 becomes 128.
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (int y = 0; y < m_height; ++y) {
        // Viewing row y is BMP row height - 1 - y: files store the bottom row first.
        cPixel* row = out + static_cast<size_t>(m_height - 1 - y) * m_width;
        for (int x = 0; x < m_width; ++x) {
            const float* p = &m_rgba[(static_cast<size_t>(y) * m_width + x) * 4];
            if (keyed && p[3] < 0.5f) {
                row[x] = cPixel(255, 0, 255, 255);
                continue;
            }
            // Keyed pixels reaching here have coverage of at least 0.5, so dividing cannot blow
            // up, and half-covered edges show full colour rather than a darkened one.
            const float cover = keyed ? p[3] : 1.0f;
            cPixel px(toByte(p[0] / cover), toByte(p[1] / cover), toByte(p[2] / cover), 255);
            // A painted pixel must never read as the transparent key.
            if (keyed && px == cPixel(255, 0, 255, 255))
                px.b = 254;
            row[x] = px;
        }
    }
}

bool saveImage(const cImage& img, const std::string& path)
{
    // On failure the image's own error text is reported beside the path.
    if (img.saveBmp(path.c_str()))
        return true;
    std::fprintf(stderr, "kobbs_mkdata: cannot write %s: %s\n", path.c_str(),
                 img.getError().c_str());
    return false;
}

std::vector<cPoint> curve(cPoint a, cPoint c, cPoint b, int steps)
{
    std::vector<cPoint> points;
    // At least one step, so the division is defined; steps + 1 points include both ends. With
    // steps = 2 the middle point is 0.25a + 0.5c + 0.25b.
    steps = std::max(1, steps);
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        const float u = 1.0f - t;
        points.push_back({u * u * a.x + 2 * u * t * c.x + t * t * b.x,
                          u * u * a.y + 2 * u * t * c.y + t * t * b.y});
    }
    return points;
}
