// textures.cpp -- generator for the game's textures: weapons, grass, muzzle flash, eyes and faces
#include <cmath>
#include <cstdio>
#include <string>

#include "base/cImage.h"
#include "mkdata.h"
#include "paint.h"

namespace {

constexpr float kPi = 3.14159265f;

// Face pictures cover the front of the head: u runs across the face, v from the chin up.
constexpr int kFaceSize = 128;
constexpr float kEyeY = 55.0f;  // picture rows from the top
constexpr float kEyeLeftX = 43.0f;
constexpr float kEyeRightX = 85.0f;
constexpr float kEyeRx = 14.0f;
constexpr float kEyeRy = 17.0f;
// The expression pictures leave this much around each eye transparent, so blinks show through.
constexpr float kEyeHoleRx = kEyeRx + 3.0f;
constexpr float kEyeHoleRy = kEyeRy + 3.0f;
constexpr float kMouthY = 92.0f;
constexpr int kFrames = 7;

const cColor kInk = rgb(38, 24, 20);      // brows, lashes, outlines
const cColor kMouthDark = rgb(92, 18, 30);
const cColor kTongue = rgb(235, 110, 120);
const cColor kTooth = rgb(250, 250, 245);
const cColor kTear = rgb(120, 200, 255);
const cColor kBlush = rgb(255, 150, 160);
const cColor kAngerMark = rgb(230, 30, 30);

bool save(const cCanvas& canvas, bool keyed, const std::string& path)
{
    cImage img;
    canvas.toImage(img, keyed);
    return saveImage(img, path);
}

// --- Weapons, ground, flash -------------------------------------------------------------------

cCanvas makePistol()
{
    const int n = 64;
    cCanvas c(n, n);
    const cColor steel = rgb(92, 98, 110);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Brushed metal: long streaks along x, a little mottling.
            const float streak = fractalNoise(x / 32.0f, y * 1.0f, 2, 2, 71);
            const float mottle = fractalNoise(x / 8.0f, y / 8.0f, 8, 3, 72);
            c.blend(x, y, scaled(steel, 0.78f + 0.3f * streak + 0.12f * mottle), 1.0f);
        }
    }
    // Slide seams and a bright bevel under each.
    for (float y : {14.0f, 34.0f, 50.0f}) {
        c.fillRect(0, y, n, y + 1.2f, rgb(40, 42, 48));
        c.fillRect(0, y + 1.2f, n, y + 2.2f, rgb(170, 176, 188), 0.7f);
    }
    // Serrations on the slide, screws on the frame.
    for (int i = 0; i < 8; ++i)
        c.fillRect(40.0f + i * 3.0f, 3, 41.2f + i * 3.0f, 12, rgb(50, 52, 58));
    for (float x : {10.0f, 30.0f, 52.0f}) {
        c.fillEllipse(x, 42, 2.4f, 2.4f, rgb(150, 155, 165));
        c.fillRect(x - 2.0f, 41.6f, x + 2.0f, 42.4f, rgb(45, 45, 50));
    }
    // Grip panel with a crosshatch.
    c.fillRect(0, 54, n, n, rgb(48, 40, 36));
    for (int i = -10; i < 40; ++i) {
        c.stroke({{i * 3.0f, 54.0f}, {i * 3.0f + 10, 64.0f}}, 0.8f, rgb(28, 22, 20), 0.8f);
        c.stroke({{i * 3.0f + 10, 54.0f}, {i * 3.0f, 64.0f}}, 0.8f, rgb(70, 60, 52), 0.6f);
    }
    return c;
}

cCanvas makeBazooka()
{
    const int n = 128;
    cCanvas c(n, n);
    const cColor olive = rgb(96, 108, 58);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float camo = fractalNoise(x / 32.0f, y / 32.0f, 4, 4, 81);
            const float grain = fractalNoise(x / 4.0f, y / 4.0f, 32, 2, 82);
            float shade = 0.8f + 0.25f * camo + 0.1f * grain;
            cColor col = scaled(olive, shade);
            if (camo > 0.62f)
                col = scaled(rgb(70, 80, 42), 0.9f + 0.2f * grain);
            c.blend(x, y, col, 1.0f);
        }
    }
    // Reinforcing rings, a yellow warning band and rivets along the tube.
    for (float y : {10.0f, 60.0f, 112.0f}) {
        c.fillRect(0, y, n, y + 6, rgb(58, 64, 36));
        c.fillRect(0, y + 6, n, y + 7, rgb(150, 160, 100), 0.6f);
    }
    c.fillRect(0, 30, n, 40, rgb(220, 180, 40));
    for (int i = 0; i < 16; ++i)
        c.fillPolygon({{i * 8.0f, 30}, {i * 8.0f + 4, 30}, {i * 8.0f + 8, 40}, {i * 8.0f + 4, 40}},
                      rgb(30, 30, 26));
    for (int i = 0; i < 8; ++i) {
        c.fillEllipse(8.0f + i * 16.0f, 85, 2.2f, 2.2f, rgb(150, 155, 120));
        c.fillEllipse(8.0f + i * 16.0f, 85.6f, 1.2f, 1.2f, rgb(55, 60, 35));
    }
    return c;
}

cCanvas makeGrass()
{
    // Light, low-contrast, fine and nearly grey: the ground's material gives the colour (green
    // meadow or white snow) and the ground maps the texture at random.
    const int n = 128;
    cCanvas c(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float v = 0.80f + 0.14f * fractalNoise(x / 16.0f, y / 16.0f, 8, 4, 91);
            c.blend(x, y, {0.95f * v, v, 0.92f * v}, 1.0f);
        }
    }
    cRandom rnd(92);
    for (int i = 0; i < 900; ++i) {
        const float x = rnd.range(0, n);
        const float y = rnd.range(0, n);
        const float len = rnd.range(2.0f, 5.0f);
        const float lean = rnd.range(-1.5f, 1.5f);
        const bool light = rnd.unit() < 0.5f;
        c.stroke({{x, y}, {x + lean, y - len}}, 0.9f,
                 light ? rgb(252, 255, 248) : rgb(182, 192, 176), 0.35f);
    }
    return c;
}

cCanvas makeFlame()
{
    const int n = 64;
    const float cx = n / 2.0f, cy = n / 2.0f;
    cCanvas c(n, n);
    cRandom rnd(101);
    const struct Layer {
        float outer, inner;
        cColor color;
    } layers[] = {{27.0f, 11.0f, rgb(255, 120, 20)},
                  {20.0f, 8.5f, rgb(255, 200, 40)},
                  {12.0f, 6.0f, rgb(255, 245, 170)}};
    const int spikes = 9;
    for (const Layer& l : layers) {
        std::vector<cPoint> star;
        const float turn = rnd.range(0.0f, 0.4f);
        for (int i = 0; i < spikes * 2; ++i) {
            const float a = turn + i * kPi / spikes;
            const float r = (i % 2 == 0) ? l.outer * rnd.range(0.75f, 1.0f) : l.inner;
            star.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        c.fillPolygon(star, l.color);
    }
    c.fillEllipse(cx, cy, 4.5f, 4.5f, rgb(255, 255, 240));
    return c;
}

// --- Eyes -------------------------------------------------------------------------------------

// Lower edge of the upper eyelid at column x for a closing amount t (0 open .. 1 shut): an arc
// from the top of the eye down to its bottom, where the shut lid is a soft curve.
float lidEdge(float cx, float x, float t)
{
    const float nx = std::min(1.0f, std::fabs(x - cx) / (kEyeRx + 2.0f));
    const float arc = std::sqrt(1.0f - nx * nx);
    return kEyeY + kEyeRy * (-1.0f + 2.0f * t) * arc;
}

void drawEye(cCanvas& c, float cx, float lookX, float t)
{
    c.fillEllipse(cx, kEyeY, kEyeRx, kEyeRy, rgb(252, 252, 252));
    const float px = cx + lookX;
    const float py = kEyeY + 2.5f;
    c.fillEllipse(px, py, 8.0f, 10.5f, rgb(70, 120, 190));
    c.fillEllipse(px, py, 5.2f, 7.0f, rgb(18, 16, 24));
    c.fillEllipse(px - 2.6f, py - 4.0f, 2.7f, 2.7f, rgb(255, 255, 255));
    // Outline ring.
    c.fillDistance(cx - kEyeRx - 2, kEyeY - kEyeRy - 2, cx + kEyeRx + 2, kEyeY + kEyeRy + 2, kInk,
                   1.0f, [=](float x, float y) {
                       const float nx = (x - cx) / kEyeRx;
                       const float ny = (y - kEyeY) / kEyeRy;
                       return std::fabs((std::sqrt(nx * nx + ny * ny) - 1.0f) * kEyeRx) - 1.5f;
                   });
    if (t <= 0.0f)
        return;
    // Above the lid the head's own colour shows: cut the eye away there, then draw the lashes.
    c.erase([=](float x, float y) {
        return std::fabs(x - cx) <= kEyeRx + 3.0f && y < lidEdge(cx, x, t) &&
               y > kEyeY - kEyeRy - 4.0f;
    });
    std::vector<cPoint> lid;
    for (int i = 0; i <= 24; ++i) {
        const float x = cx - kEyeRx - 1.0f + i * (2.0f * kEyeRx + 2.0f) / 24.0f;
        lid.push_back({x, lidEdge(cx, x, t)});
    }
    c.stroke(lid, 3.6f, kInk);
}

cCanvas makeWink(int frame)
{
    cCanvas c(kFaceSize, kFaceSize);
    const float t = frame / static_cast<float>(kFrames - 1);
    drawEye(c, kEyeLeftX, 1.5f, t);
    drawEye(c, kEyeRightX, -1.5f, t);
    return c;
}

// --- Expressions ------------------------------------------------------------------------------

// One brow over the eye at cx; inner is the end towards the nose, lift raises it (rows).
void drawBrow(cCanvas& c, float cx, float innerLift, float outerLift, float arch)
{
    const float side = cx < kFaceSize / 2.0f ? -1.0f : 1.0f;  // outer direction
    const cPoint inner{cx - side * 12.0f, 32.0f - innerLift};
    const cPoint outer{cx + side * 13.0f, 32.0f - outerLift};
    const cPoint mid{(inner.x + outer.x) / 2.0f, (inner.y + outer.y) / 2.0f - arch};
    c.stroke(curve(inner, mid, outer), 6.0f, kInk);
}

void drawBrows(cCanvas& c, float innerLift, float outerLift, float arch)
{
    drawBrow(c, kEyeLeftX, innerLift, outerLift, arch);
    drawBrow(c, kEyeRightX, innerLift, outerLift, arch);
}

void drawCheeks(cCanvas& c)
{
    c.fillEllipse(24, 84, 8, 5, kBlush);
    c.fillEllipse(104, 84, 8, 5, kBlush);
}

// Keeps the eye area and the outer band clear so the wink picture and the head show there.
void finishFace(cCanvas& c)
{
    c.erase([](float x, float y) {
        for (float ex : {kEyeLeftX, kEyeRightX}) {
            const float nx = (x - ex) / kEyeHoleRx;
            const float ny = (y - kEyeY) / kEyeHoleRy;
            if (nx * nx + ny * ny <= 1.0f)
                return true;
        }
        return x < 6.0f || y < 6.0f || x > kFaceSize - 6.0f || y > kFaceSize - 6.0f;
    });
}

cCanvas makeSmile()
{
    cCanvas c(kFaceSize, kFaceSize);
    drawBrows(c, 1.0f, 0.0f, 4.0f);
    drawCheeks(c);
    c.stroke(curve({43, kMouthY - 5}, {64, kMouthY + 15}, {85, kMouthY - 5}), 5.5f, kInk);
    c.stroke(curve({39, kMouthY - 9}, {40, kMouthY - 5}, {44, kMouthY - 4}), 3.5f, kInk);
    c.stroke(curve({89, kMouthY - 9}, {88, kMouthY - 5}, {84, kMouthY - 4}), 3.5f, kInk);
    finishFace(c);
    return c;
}

cCanvas makeAngry(int frame)
{
    cCanvas c(kFaceSize, kFaceSize);
    // Brows pull down over the first frames, then tremble.
    const float pull = std::min(1.0f, frame / 2.0f);
    const float shake = (frame >= 3) ? ((frame % 2) ? 1.0f : -1.0f) : 0.0f;
    drawBrows(c, -5.0f * pull - 1.0f + 0.8f * shake, 4.0f * pull + 1.0f, 0.5f);
    // A tight, pressed mouth, a little crooked.
    const float squeeze = 2.0f * pull;
    c.stroke(curve({47 + squeeze, kMouthY + 5}, {64, kMouthY - 3 - squeeze + shake},
                   {81 - squeeze, kMouthY + 4}),
             6.0f, kInk);
    // The vein mark on the forehead pulses once the anger has built up.
    if (frame >= 2) {
        const float s = (frame % 2) ? 1.5f : 1.2f;
        const cPoint m{101.0f, 17.0f};
        for (int q = 0; q < 4; ++q) {
            const float a = kPi / 4.0f + q * kPi / 2.0f;
            const float dx = std::cos(a), dy = std::sin(a);
            const cPoint tip{m.x + dx * 7.0f * s, m.y + dy * 7.0f * s};
            const cPoint bend{m.x + dx * 3.0f * s + dy * 2.0f * s,
                              m.y + dy * 3.0f * s - dx * 2.0f * s};
            c.stroke({tip,
                      bend,
                      {m.x + dx * 2.0f * s + dy * 4.0f * s, m.y + dy * 2.0f * s - dx * 4.0f * s}},
                     3.2f, kAngerMark);
        }
    }
    finishFace(c);
    return c;
}

// The open "D" mouth of a laugh or a shout: flat top edge at top, round bottom `depth` below.
void drawOpenMouth(cCanvas& c, float cx, float top, float halfWidth, float depth, bool teeth)
{
    std::vector<cPoint> shape;
    const int steps = 28;
    for (int i = 0; i <= steps; ++i) {
        const float a = kPi * i / steps;
        shape.push_back({cx + halfWidth * std::cos(a), top + depth * std::sin(a)});
    }
    c.fillPolygon(shape, kMouthDark);
    if (depth > 7.0f)
        c.fillEllipse(cx, top + depth * 0.78f, halfWidth * 0.5f, depth * 0.24f, kTongue);
    if (teeth)
        c.fillRect(cx - halfWidth * 0.7f, top, cx + halfWidth * 0.7f,
                   top + std::min(4.0f, depth * 0.3f), kTooth);
    shape.push_back(shape.front());
    c.stroke(shape, 2.5f, kInk);
}

cCanvas makeLaugh(int frame)
{
    static const float kDepth[kFrames] = {15.0f, 23.0f, 16.0f, 24.0f, 15.0f, 23.0f, 18.0f};
    cCanvas c(kFaceSize, kFaceSize);
    const float bob = (frame % 2) ? 1.5f : 0.0f;
    drawBrows(c, 4.0f + bob, 3.0f + bob, 5.0f);
    drawCheeks(c);
    drawOpenMouth(c, 64, kMouthY - 11 + bob, 23.0f, kDepth[frame], true);
    finishFace(c);
    return c;
}

cCanvas makeCry(int frame)
{
    cCanvas c(kFaceSize, kFaceSize);
    drawBrows(c, 6.0f, -2.0f, 1.0f);
    // A wobbling frown.
    const float wobble = (frame % 2) ? 1.5f : -1.0f;
    c.stroke(curve({45, kMouthY + 7}, {54, kMouthY - 5 + wobble}, {64, kMouthY - 3}), 5.5f, kInk);
    c.stroke(curve({64, kMouthY - 3}, {74, kMouthY - 5 - wobble}, {83, kMouthY + 7}), 5.5f, kInk);
    // Tears stream from the outer lower corners of the eyes; a drop runs down with each frame.
    for (float side : {-1.0f, 1.0f}) {
        const float ex = (side < 0 ? kEyeLeftX : kEyeRightX) + side * 8.0f;
        const float top = kEyeY + kEyeRy + 1.0f;
        const float fall = frame * 4.5f;
        c.stroke({{ex, top}, {ex + side * 1.0f, top + 8.0f + fall * 0.5f}}, 3.5f, kTear);
        const float dy = top + 10.0f + fall;
        const float dx = ex + side * 1.5f;
        c.fillPolygon({{dx, dy - 7.0f}, {dx - 3.6f, dy}, {dx + 3.6f, dy}}, kTear);
        c.fillEllipse(dx, dy + 0.5f, 3.8f, 3.8f, kTear);
        c.fillEllipse(dx - 1.2f, dy - 0.8f, 1.1f, 1.1f, rgb(240, 250, 255));
    }
    finishFace(c);
    return c;
}

cCanvas makeTalk(int frame)
{
    // How far the mouth is open in each frame: it opens and closes like speech.
    static const float kOpen[kFrames] = {0.1f, 0.55f, 1.0f, 0.45f, 0.85f, 0.3f, 0.0f};
    cCanvas c(kFaceSize, kFaceSize);
    const float o = kOpen[frame];
    drawBrows(c, 1.0f + 2.0f * o, 0.5f + 1.0f * o, 4.0f);
    const float rx = 13.0f - 3.0f * o;
    const float ry = 2.0f + 11.0f * o;
    if (o < 0.05f) {
        c.stroke({{52, kMouthY}, {76, kMouthY}}, 5.0f, kInk);
    } else {
        c.fillEllipse(64, kMouthY, rx + 1.3f, ry + 1.3f, kInk);
        c.fillEllipse(64, kMouthY, rx, ry, kMouthDark);
        if (ry > 5.0f)
            c.fillEllipse(64, kMouthY + ry * 0.55f, rx * 0.6f, ry * 0.32f, kTongue);
    }
    finishFace(c);
    return c;
}

}  // namespace

bool makeTextures(const std::string& outDir)
{
    const std::string dir = outDir + "/textures/";
    bool ok = save(makePistol(), false, dir + "pistol.bmp");
    ok = save(makeBazooka(), false, dir + "bazooka.bmp") && ok;
    ok = save(makeGrass(), false, dir + "grass.bmp") && ok;
    ok = save(makeFlame(), true, dir + "flame.bmp") && ok;
    ok = save(makeSmile(), true, dir + "smile1.bmp") && ok;
    for (int f = 0; f < kFrames; ++f) {
        const std::string n = std::to_string(f + 1) + ".bmp";
        ok = save(makeWink(f), true, dir + "wink" + n) && ok;
        ok = save(makeAngry(f), true, dir + "angry" + n) && ok;
        ok = save(makeLaugh(f), true, dir + "laught" + n) && ok;
        ok = save(makeCry(f), true, dir + "cry" + n) && ok;
        ok = save(makeTalk(f), true, dir + "talk" + n) && ok;
    }
    return ok;
}
