// glyphFont.cpp -- glyph textures in several colours and the glyph display lists
#include "assets/glyphFont.h"

#include "base/cImage.h"

namespace glyphfont {

// A picture that fails to load only records the reason here; the steps below still run on whatever
// cImage holds, so the textures and lists are made either way and false is returned at the end.
bool build(const char* file, const uint8_t colours[][3], int count, GLuint* textures,
           GLuint& listBase, std::string& error)
{
    cImage font;
    const bool loaded = font.loadBmp(file);
    if (!loaded)
        error = font.getError();
    // loadBmp puts the bottom row at image row 0, so flipping puts the top of the glyph grid at
    // texture y = 0, as the lists below expect.
    font.flipVertical();
    font.setAlphaWhereColor(0, 0, 0, 0);
    glGenTextures(count, textures);
    // Each colour recolours only the opaque pixels of the one picture, so the order is free.
    for (int k = 0; k < count; ++k) {
        glBindTexture(GL_TEXTURE_2D, textures[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Every loaded pixel starts opaque, so this recolours all but the black background made
        // transparent above.
        font.setColorWhereAlpha(colours[k][0], colours[k][1], colours[k][2], 255);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, font.getWidth(), font.getHeight(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, font.getData());
    }

    listBase = glGenLists(kGlyphs);
    if (listBase == 0)
        return loaded;
    const float cell = 1.0f / kCells;
    for (int j = 0; j < kGlyphs; ++j) {
        // Example: j = 65 gives cell column 1, row 4, so cx = 0.0625 and cy = 0.25.
        const float cx = static_cast<float>(j % kCells) / kCells;
        const float cy = static_cast<float>(j / kCells) / kCells;
        glNewList(listBase + j, GL_COMPILE);
        glBegin(GL_QUADS);
        glTexCoord2f(cx, cy);
        glVertex2i(0, 0);
        glTexCoord2f(cx + cell, cy);
        glVertex2i(kGlyphSize, 0);
        glTexCoord2f(cx + cell, cy + cell);
        glVertex2i(kGlyphSize, kGlyphSize);
        glTexCoord2f(cx, cy + cell);
        glVertex2i(0, kGlyphSize);
        glEnd();
        glTranslatef(kGlyphAdvance, 0, 0);
        glEndList();
    }
    return loaded;
}

void release(GLuint* textures, int count, GLuint& listBase)
{
    if (listBase != 0)
        glDeleteLists(listBase, kGlyphs);
    listBase = 0;
    for (int k = 0; k < count; ++k) {
        if (textures[k] != 0)
            glDeleteTextures(1, &textures[k]);
        textures[k] = 0;
    }
}

}  // namespace glyphfont
