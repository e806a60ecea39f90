// cTexture.h -- every texture of the 3-D drawing, loaded once from the BMP files in "textures"
#pragma once

#include <GL/gl.h>

class cImage;

class cTexture {
public:
    static constexpr int kExpressions = 5;  // smile, angry, laught, cry, talk
    static constexpr int kFrames = 7;       // animation frames per expression
    static constexpr int kWinkFrames = 7;

    cTexture();
    cTexture(const cTexture&) = delete;
    cTexture& operator=(const cTexture&) = delete;

    // Loads all 40 texture files at start-up, logging one line per file. A missing file leaves
    // its member as it was and loading goes on.
    void loadAll();
    // Reads one BMP and makes an opaque texture of it; on failure the name is not touched.
    bool loadFromFile(GLuint& texture, const char* path);
    // Makes a new texture object from the image and stores its name; the texture stays bound.
    void createFromImage(GLuint& texture, cImage& image);

    int m_magFilter;
    GLuint m_pistol = 0;
    GLuint m_bazooka = 0;
    GLuint m_face[kExpressions][kFrames] = {};  // [expression][frame]
    GLuint m_flame = 0;
    GLuint m_wink[kWinkFrames] = {};
    GLuint m_grass = 0;

private:
    // Loads path into image and, keyed on magenta with soft edges, into texture; logs the line.
    bool loadKeyed(GLuint& texture, cImage& image, const char* path);
};
