// cTexture.cpp -- loading the game's textures, with magenta as the transparent colour of cut-outs
#include "assets/cTexture.h"

#include <cstdio>

#include "base/cImage.h"

namespace {

constexpr int kSoftEdgePasses = 3;  // width of the soft fringe around keyed cut-outs, in pixels
constexpr int kPathSize = 64;

const char* const kPistolFile = "textures/pistol.bmp";
const char* const kBazookaFile = "textures/bazooka.bmp";
const char* const kGrassFile = "textures/grass.bmp";
const char* const kFlameFile = "textures/flame.bmp";
const char* const kWinkPattern = "textures/wink%d.bmp";
const char* const kSmileFile = "textures/smile1.bmp";
// Expressions 1 ... 4; expression 0 is the single smile picture.
const char* const kFacePatterns[cTexture::kExpressions - 1] = {
    "textures/angry%d.bmp", "textures/laught%d.bmp", "textures/cry%d.bmp", "textures/talk%d.bmp"};

void logStart(const char* path)
{
    std::fprintf(stderr, "       %s .. ", path);
}

// The end of a texture's line: OK, or FAILED with the reason on the same line.
void logResult(bool ok, const cImage& image)
{
    if (ok)
        std::fputs("OK\n", stderr);
    else
        std::fprintf(stderr, "FAILED (%s)\n", image.getError().c_str());
    std::fflush(stderr);
}

// Magenta becomes fully transparent; the edge around what stays visible is softened.
void prepareKeyed(cImage& image)
{
    image.setAlpha(255);
    image.setAlphaWhereColor(255, 0, 255, 0);
    image.softenEdges(kSoftEdgePasses);
}

}  // namespace

cTexture::cTexture() : m_magFilter(GL_NEAREST) {}

void cTexture::loadAll()
{
    cImage image(1, 1);
    char path[kPathSize];

    std::fputs("cTexture: Loading texture .. \n", stderr);
    std::fflush(stderr);
    loadFromFile(m_pistol, kPistolFile);
    std::fputs("cTexture: Loading texture .. \n", stderr);
    std::fflush(stderr);
    loadFromFile(m_bazooka, kBazookaFile);
    loadFromFile(m_grass, kGrassFile);

    loadKeyed(m_flame, image, kFlameFile);
    for (int i = 0; i < kWinkFrames; ++i) {
        std::snprintf(path, sizeof path, kWinkPattern, i + 1);
        loadKeyed(m_wink[i], image, path);
    }

    // One smile picture serves every frame of expression 0, loaded or not.
    loadKeyed(m_face[0][0], image, kSmileFile);
    for (int f = 1; f < kFrames; ++f)
        m_face[0][f] = m_face[0][0];

    for (int e = 1; e < kExpressions; ++e) {
        for (int f = 0; f < kFrames; ++f) {
            std::snprintf(path, sizeof path, kFacePatterns[e - 1], f + 1);
            loadKeyed(m_face[e][f], image, path);
        }
    }
    image.clear();
}

bool cTexture::loadFromFile(GLuint& texture, const char* path)
{
    cImage image;
    logStart(path);
    const bool ok = image.loadBmp(path);
    if (ok)
        createFromImage(texture, image);
    logResult(ok, image);
    return ok;
}

void cTexture::createFromImage(GLuint& texture, cImage& image)
{
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.getWidth(), image.getHeight(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.getData());
}

bool cTexture::loadKeyed(GLuint& texture, cImage& image, const char* path)
{
    logStart(path);
    const bool ok = image.loadBmp(path);
    if (ok) {
        prepareKeyed(image);
        createFromImage(texture, image);
    }
    logResult(ok, image);
    return ok;
}
