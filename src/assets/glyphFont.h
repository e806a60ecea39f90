// glyphFont.h -- the bitmap font of the menu and the level texts: a 16 x 16 grid of glyph cells in
// one BMP picture, made into one texture per colour and 256 display lists
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>

namespace glyphfont {

constexpr int kGlyphs = 256;
constexpr int kCells = 16;           // glyph cells per row and column of the picture
constexpr int kGlyphSize = 20;       // a glyph's quad side, before any scale
constexpr int kGlyphAdvance = 23;    // the pen moves this far after each glyph

// Reads the picture (black is the see-through background) and makes textures[0 .. count - 1],
// each with the glyphs recoloured to colours[k], and 256 lists from listBase: list j draws the
// cell (j mod 16, j div 16), counted from the picture's top left, as a kGlyphSize quad with its
// top left at the origin and y down, then moves the pen kGlyphAdvance along x. A picture that
// cannot be read leaves the default 1 x 1 black one, keyed away: the font draws nothing, and the
// result is false with the reason in error.
bool build(const char* file, const uint8_t colours[][3], int count, GLuint* textures,
           GLuint& listBase, std::string& error);

// Deletes what build made and sets the names to 0.
void release(GLuint* textures, int count, GLuint& listBase);

}  // namespace glyphfont
