// graphics.cpp -- generator for the game's pictures: the glyph font, the menu picture, weapon icons
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/cImage.h"
#include "mkdata.h"
#include "paint.h"

namespace {

constexpr float kPi = 3.14159265f;

// The font picture: 16 x 16 cells, character 32 in the top-left cell, codes ascending row by row.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kCell = 32;                   // pixels per glyph cell
constexpr int kGrid = 16;                   // cells per row and column
constexpr int kFirstCode = 32;              // character in the first cell
constexpr int kLastCode = 255;              // texts are single bytes
constexpr int kLargestFontPixels = 31;      // em size tried first
constexpr int kSmallestFontPixels = 16;
constexpr int kInkTop = 1;                  // ink stays off the cell's top row
constexpr int kInkBottom = kCell - 2;       // and off its bottom row
constexpr int kMaxGlyphWidth = kCell - 2;   // wider glyphs are squeezed to fit
constexpr int kInkThreshold = 100;          // coverage (0..255) that becomes a white pixel
constexpr int kFitTries = 40;               // steps of 3 % when shrinking a glyph to fit

// Weapon icons: drawn over the 42 x 30 buttons; the box's count digits cover their right half.
constexpr int kIconW = 40;
constexpr int kIconH = 27;

struct FreeType {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ~FreeType()
    {
        if (face)
            FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
};

// Renders one character scaled by (sx, sy) about its origin on the baseline, for the glyph slot.
// False when it has no grey bitmap (a blank or a missing character).
bool renderScaled(FT_Face face, unsigned long code, float sx, float sy)
{
    FT_Matrix scale;
    scale.xx = static_cast<FT_Fixed>(65536.0f * sx);
    scale.xy = 0;
    scale.yx = 0;
    scale.yy = static_cast<FT_Fixed>(65536.0f * sy);
    FT_Set_Transform(face, &scale, nullptr);
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
        return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    return bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0;
}

// The first and last rows of the rendered glyph that hold ink, counted from the baseline (the row
// just below it is 0, rows above it are negative). False without ink.
bool inkRows(const FT_GlyphSlot g, int& first, int& last)
{
    first = kCell;
    last = -kCell;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
        for (unsigned col = 0; col < bm.width; ++col) {
            if (bm.buffer[row * bm.pitch + col] < kInkThreshold)
                continue;
            const int y = static_cast<int>(row) - g->bitmap_top;
            first = std::min(first, y);
            last = std::max(last, y);
        }
    }
    return first <= last;
}

// The horizontal squeeze that keeps the character's advance and ink within kMaxGlyphWidth.
float widthSqueeze(FT_Face face, unsigned long code)
{
    FT_Set_Transform(face, nullptr, nullptr);
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0)
        return 1.0f;
    const float advance = face->glyph->advance.x / 64.0f;
    const float bitmapWidth = face->glyph->metrics.width / 64.0f;
    const float widest = std::max(advance, bitmapWidth);
    return widest > kMaxGlyphWidth ? kMaxGlyphWidth / widest : 1.0f;
}

// Renders one character into the cell whose top-left corner is (left, top) of the picture,
// centred horizontally and sitting on the baseline (a cell row). A glyph too tall for the rows
// kInkTop .. kInkBottom (an accented capital, a deep descender) is scaled down about the baseline
// until its ink fits.
void drawGlyph(FT_Face face, unsigned long code, cImage& img, int left, int top, int baseline)
{
    const float squeeze = widthSqueeze(face, code);
    float scale = 1.0f;
    int first = 0, last = 0;
    for (int tries = 0;; ++tries) {
        if (!renderScaled(face, code, squeeze * scale, scale) ||
            !inkRows(face->glyph, first, last))
            return;
        const bool fits = baseline + first >= kInkTop && baseline + last <= kInkBottom;
        if (fits)
            break;
        if (tries == kFitTries) {
            std::fprintf(stderr, "kobbs_mkdata: character %lu does not fit its font cell\n", code);
            return;
        }
        scale *= 0.97f;
    }
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int gx = left + (kCell - static_cast<int>(bm.width)) / 2;
    const int gy = top + baseline - g->bitmap_top;
    const int h = img.getHeight();
    for (unsigned row = 0; row < bm.rows; ++row) {
        for (unsigned col = 0; col < bm.width; ++col) {
            const int px = gx + static_cast<int>(col);
            const int py = gy + static_cast<int>(row);
            // Stay inside the glyph's own cell; a stray pixel must not touch a neighbour.
            if (px < left || px >= left + kCell || py < top || py >= top + kCell)
                continue;
            const unsigned char cover = bm.buffer[row * bm.pitch + col];
            if (cover >= kInkThreshold)
                img.setPixel(px, h - 1 - py, 255, 255, 255, 255);
        }
    }
}

// The largest em size at which every printable ASCII character fits the ink rows at full size,
// and the baseline that centres them there. Latin-1 letters taller than that are shrunk one by
// one (drawGlyph), so plain text keeps its size.
bool chooseFontSize(FT_Face face, int& pixels, int& baseline)
{
    for (pixels = kLargestFontPixels; pixels >= kSmallestFontPixels; --pixels) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0)
            return false;
        int above = 0;  // rows of ink above the baseline
        int below = 0;  // rows of ink from the baseline down
        for (unsigned long code = 33; code < 127; ++code) {
            int first = 0, last = 0;
            if (renderScaled(face, code, widthSqueeze(face, code), 1.0f) &&
                inkRows(face->glyph, first, last)) {
                above = std::max(above, -first);
                below = std::max(below, last + 1);
            }
        }
        const int room = kInkBottom - kInkTop + 1;
        if (above + below <= room) {
            baseline = kInkTop + above + (room - above - below) / 2;
            return true;
        }
    }
    return false;
}

bool makeFont(const std::string& path)
{
    FreeType ft;
    if (FT_Init_FreeType(&ft.lib) != 0) {
        std::fprintf(stderr, "kobbs_mkdata: cannot start FreeType\n");
        return false;
    }
    if (FT_New_Face(ft.lib, kFontFile, 0, &ft.face) != 0) {
        std::fprintf(stderr,
                     "kobbs_mkdata: cannot open the font %s (install fonts-dejavu-core, e.g. with "
                     "scripts/install-deps.sh)\n",
                     kFontFile);
        return false;
    }
    int pixels = 0;
    int baseline = 0;
    if (!chooseFontSize(ft.face, pixels, baseline)) {
        std::fprintf(stderr, "kobbs_mkdata: cannot size the font %s to its cells\n", kFontFile);
        return false;
    }
    cImage img(kCell * kGrid, kCell * kGrid);
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        if (code >= 127 && code < 161)
            continue;  // control codes and the no-break space stay empty
        const int cell = code - kFirstCode;
        drawGlyph(ft.face, static_cast<unsigned long>(code), img, (cell % kGrid) * kCell,
                  (cell / kGrid) * kCell, baseline);
    }
    return saveImage(img, path);
}

// A wheat field full of poppies and cornflowers under a summer sky.
cCanvas makeCornPoppy()
{
    const int n = 512;
    cCanvas c(n, n);
    const float horizon = 210.0f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            cColor col;
            if (y < horizon) {
                const float t = y / horizon;
                col = mix(rgb(70, 130, 215), rgb(190, 220, 245), t);
                const float cloud = fractalNoise(x / 96.0f, y / 40.0f, 8, 5, 301);
                const float amount =
                    std::clamp((cloud - 0.55f) * 4.0f, 0.0f, 1.0f) * (1.0f - t * 0.6f);
                col = mix(col, rgb(255, 255, 255), amount);
            } else {
                const float t = (y - horizon) / (n - horizon);
                const float grain = fractalNoise(x / 6.0f, y / 3.0f, 128, 3, 302);
                col = mix(rgb(220, 190, 95), rgb(200, 150, 50), t);
                col = scaled(col, 0.85f + 0.25f * grain);
            }
            c.blend(x, y, col, 1.0f);
        }
    }
    // Far hills and a line of trees on the horizon.
    std::vector<cPoint> hills{{0, static_cast<float>(n)}};
    for (int x = 0; x <= n; x += 8)
        hills.push_back({static_cast<float>(x),
                         horizon - 26.0f * fractalNoise(x / 160.0f, 0.5f, 4, 3, 303) - 8.0f});
    hills.push_back({static_cast<float>(n), static_cast<float>(n)});
    c.fillPolygon(hills, rgb(110, 150, 110));
    cRandom rnd(304);
    for (int i = 0; i < 70; ++i) {
        const float x = rnd.range(0, n);
        const float r = rnd.range(5, 11);
        c.fillEllipse(x, horizon - r * 0.6f, r, r * 0.8f,
                      scaled(rgb(60, 110, 60), rnd.range(0.8f, 1.1f)));
    }
    c.fillRect(0, horizon - 2, n, n, rgb(214, 184, 92));
    // Wheat stalks, thicker towards the front.
    for (int i = 0; i < 2600; ++i) {
        const float y = horizon + (n - horizon) * std::pow(rnd.unit(), 0.8f);
        const float depth = (y - horizon) / (n - horizon);
        const float x = rnd.range(-10, n + 10);
        const float len = 6.0f + 40.0f * depth;
        const float lean = rnd.range(-0.25f, 0.25f) * len;
        const cColor straw = scaled(rgb(235, 200, 110), rnd.range(0.75f, 1.1f));
        c.stroke({{x, y}, {x + lean, y - len}}, 0.6f + 1.4f * depth, straw, 0.8f);
        c.fillEllipse(x + lean, y - len, 0.8f + 1.5f * depth, 2.0f + 4.0f * depth,
                      scaled(straw, 0.9f));
    }
    // Poppies and cornflowers, larger in front.
    for (int i = 0; i < 420; ++i) {
        const float y = horizon + 6 + (n - horizon) * std::pow(rnd.unit(), 0.7f);
        const float depth = (y - horizon) / (n - horizon);
        const float x = rnd.range(0, n);
        const float r = 1.2f + 10.0f * depth * rnd.range(0.7f, 1.1f);
        const bool poppy = rnd.unit() < 0.78f;
        c.stroke({{x, y + r * 3.5f}, {x + rnd.range(-2, 2), y}}, 0.5f + r * 0.15f,
                 rgb(70, 120, 40));
        if (poppy) {
            const cColor red = scaled(rgb(225, 30, 25), rnd.range(0.85f, 1.1f));
            for (int p = 0; p < 4; ++p) {
                const float a = p * kPi / 2.0f + rnd.range(0, 0.5f);
                c.fillEllipse(x + std::cos(a) * r * 0.45f, y + std::sin(a) * r * 0.35f, r * 0.62f,
                              r * 0.5f, red);
            }
            c.fillEllipse(x, y, r * 0.25f, r * 0.22f, rgb(30, 20, 25));
        } else {
            for (int p = 0; p < 7; ++p) {
                const float a = p * 2.0f * kPi / 7.0f;
                c.stroke({{x, y}, {x + std::cos(a) * r * 0.8f, y + std::sin(a) * r * 0.6f}},
                         r * 0.35f, rgb(60, 100, 230));
            }
            c.fillEllipse(x, y, r * 0.2f, r * 0.2f, rgb(40, 40, 120));
        }
    }
    return c;
}

// Background of the icons: the button's dark face, so an unselected button looks seamless and a
// selected one frames the icon.
const cColor kIconBack = rgb(37, 72, 73);

cCanvas makeGrenadeIcon()
{
    cCanvas c(kIconW, kIconH);
    c.fill(kIconBack);
    // A round hand grenade with a ribbed body, a fuse head, a lever and a ring, on the left.
    const float cx = 11.0f, cy = 16.0f;
    c.fillEllipse(cx + 1, cy + 9.5f, 8.0f, 1.5f, rgb(20, 45, 46));  // shadow
    c.fillEllipse(cx, cy, 8.0f, 9.0f, rgb(78, 100, 48));
    for (float dx : {-4.0f, 0.0f, 4.0f})
        c.stroke(curve({cx + dx, cy - 8.5f}, {cx + dx * 1.5f, cy}, {cx + dx, cy + 8.5f}), 0.9f,
                 rgb(45, 60, 28));
    c.stroke({{cx - 7.5f, cy}, {cx + 7.5f, cy}}, 0.9f, rgb(45, 60, 28));
    c.fillEllipse(cx - 3.0f, cy - 3.5f, 2.5f, 3.0f, rgb(150, 175, 100), 0.8f);
    c.fillRect(cx - 3.0f, cy - 13.0f, cx + 3.0f, cy - 8.0f, rgb(170, 170, 160));
    c.stroke({{cx + 2.5f, cy - 12.0f}, {cx + 6.5f, cy - 10.0f}, {cx + 8.5f, cy - 2.0f}}, 1.6f,
             rgb(200, 200, 190));
    c.fillDistance(
        cx - 10, cy - 16, cx - 2, cy - 8, rgb(230, 210, 90), 1.0f, [=](float x, float y) {
            return std::fabs(std::hypot(x - (cx - 5.5f), y - (cy - 12.0f)) - 3.0f) - 0.7f;
        });
    return c;
}

cCanvas makeRocketIcon()
{
    cCanvas c(kIconW, kIconH);
    c.fill(kIconBack);
    // A rocket climbing to the upper right with its exhaust flame, on the left.
    const float ax = 3.0f, ay = 24.0f, bx = 19.0f, by = 5.0f;
    const float dx = (bx - ax), dy = (by - ay);
    const float len = std::hypot(dx, dy);
    const float ux = dx / len, uy = dy / len;  // along the rocket
    const float nx = -uy, ny = ux;             // across it
    const auto at = [&](float along, float across) {
        return cPoint{ax + ux * along + nx * across, ay + uy * along + ny * across};
    };
    c.fillPolygon({at(2, 0), at(7, -3.5f), at(7, 3.5f)}, rgb(255, 170, 40));
    c.fillPolygon({at(4, 0), at(7, -1.8f), at(7, 1.8f)}, rgb(255, 245, 160));
    c.fillPolygon({at(7, -2.6f), at(20, -2.6f), at(20, 2.6f), at(7, 2.6f)}, rgb(120, 130, 80));
    c.fillPolygon({at(7, -2.6f), at(20, -2.6f), at(20, -0.8f), at(7, -0.8f)}, rgb(170, 180, 120));
    c.fillPolygon({at(20, -2.6f), at(25, 0), at(20, 2.6f)}, rgb(200, 50, 40));
    c.fillPolygon({at(7, -2.6f), at(11, -2.6f), at(6, -6.0f)}, rgb(90, 95, 60));
    c.fillPolygon({at(7, 2.6f), at(11, 2.6f), at(6, 6.0f)}, rgb(90, 95, 60));
    return c;
}

bool save(const cCanvas& canvas, const std::string& path)
{
    cImage img;
    canvas.toImage(img, false);
    return saveImage(img, path);
}

}  // namespace

bool makeGraphics(const std::string& outDir)
{
    const std::string dir = outDir + "/graphics/";
    bool ok = makeFont(dir + "fonta.bmp");
    ok = save(makeCornPoppy(), dir + "cornpoppy.bmp") && ok;
    ok = save(makeGrenadeIcon(), dir + "grenade.bmp") && ok;
    ok = save(makeRocketIcon(), dir + "rocket.bmp") && ok;
    return ok;
}
