// cImage.h -- the game's RGBA picture: BMP reading and writing, colour keys and simple filters
#pragma once

#include <memory>
#include <string>

#include "base/cPixel.h"

class cImage {
public:
    // Largest width or height the BMP reader accepts. 16384 x 16384 pixels are 1 GB in memory, far
    // beyond any picture of the game (maps of at most 4096 cells a side, textures of a few hundred
    // pixels), so a larger size is taken for a corrupt header before anything is allocated.
    static constexpr int kMaxBmpSide = 16384;

    // Starts as a width x height opaque black image (sizes below 1 are raised to 1).
    explicit cImage(int width = 0, int height = 0);
    ~cImage();
    cImage(const cImage&) = delete;
    cImage& operator=(const cImage&) = delete;

    void clear();
    // Replaces the pixels with width x height opaque black ones; false if they cannot be allocated
    // (the image is then empty).
    bool create(int width, int height);

    // Reads an uncompressed 24-bit BMP. Row 0 is the bottom row of the picture, as stored in an
    // ordinary bottom-up file; a top-down file (negative height) is turned the right way up. On
    // failure the image is unchanged and getError() tells why.
    bool loadBmp(const char* path);
    // Writes a 24-bit BMP with a 40-byte info header; alpha is dropped.
    bool saveBmp(const char* path) const;
    // The reason for the last failed loadBmp or saveBmp.
    const std::string& getError() const { return m_error; }

    void flipVertical();
    // Fills fully transparent pixels next to visible ones, one pixel of fringe per pass.
    void softenEdges(int8_t passes);
    // One pass of an 8-neighbour mean over the colour of interior pixels.
    void blur();
    // Nearest-neighbour copy into a new size x size array; null when size < 1.
    std::unique_ptr<cPixel[]> resampleSquare(int size) const;
    // The same into the caller's size x size array; false (nothing written) without a picture or
    // when size < 1.
    bool resampleSquare(int size, cPixel* out) const;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    cPixel* getData() { return m_data.get(); }
    const cPixel* getData() const { return m_data.get(); }

    void setAlpha(uint8_t a);
    void setAlphaWhereColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void setColorWhereAlpha(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

private:
    size_t pixelCount() const { return static_cast<size_t>(m_width) * static_cast<size_t>(m_height); }

    std::unique_ptr<cPixel[]> m_data;
    int m_width = 0;
    int m_height = 0;
    mutable std::string m_error;
};
