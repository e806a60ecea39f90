// cBitmapText.h -- strings in one of GLUT's bitmap fonts, each glyph kept in a display list
#pragma once

#include <GL/gl.h>

class cBitmapText {
public:
    // font is one of GLUT's bitmap fonts, such as GLUT_BITMAP_HELVETICA_18.
    explicit cBitmapText(void* font) : m_font(font) {}
    ~cBitmapText();
    cBitmapText(const cBitmapText&) = delete;
    cBitmapText& operator=(const cBitmapText&) = delete;

    // Draws text from the raster position (x, y) in the current raster colour, glyph by glyph as
    // glutBitmapCharacter draws them. The glyphs' lists are made at the first call: called
    // together, such lists are drawn in one go instead of a bitmap each. The list base is kept.
    void draw(const char* text, int x, int y);
    // Deletes the lists (in the context that made them); the next draw makes them again.
    void release();

private:
    // One list per character code, each holding exactly one bitmap: codes below the font's first
    // glyph hold an empty one.
    static constexpr int kCodes = 256;

    void* m_font;
    GLuint m_base = 0;
};
