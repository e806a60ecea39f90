// pngShot.h -- writes the back buffer of the current GL window to a PNG file (for the tools)
#pragma once

#include <GL/gl.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

// Writes w x h pixels of 3 (RGB) or 4 (RGBA) bytes each as an 8-bit PNG, the rows taken top first
// or, with bottomUp, from the last row of data back to the first; false (after a line on standard
// error naming who failed) when the file cannot be written.
inline bool writePng(const std::string& path, int w, int h, int channels,
                     const unsigned char* data, bool bottomUp, const char* who)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", who, path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "%s: cannot encode %s\n", who, path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(w) * channels;
    for (int i = 0; i < h; ++i) {
        const int y = bottomUp ? h - 1 - i : i;
        png_write_row(png, const_cast<unsigned char*>(data) + static_cast<size_t>(y) * stride);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", who, path.c_str());
        return false;
    }
    return true;
}

// Reads w x h pixels of the back buffer and writes them top row first; false (after a line on
// standard error) when the file cannot be written.
inline bool writeBackBufferPng(const std::string& path, int w, int h)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom up; PNG rows top down.
    if (!writePng(path, w, h, 3, pixels.data(), true, "png"))
        return false;
    std::printf("wrote %s\n", path.c_str());
    return true;
}
