// cImage.cpp -- RGBA pictures and the 24-bit BMP subset the game reads and writes
#include "base/cImage.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/fileAccess.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderMinSize = 40;
// 54 bytes: saveBmp writes exactly this much header, and loadBmp reads this much before looking at
// the info header's own size.
constexpr int kBmpHeaderSize = kFileHeaderSize + kInfoHeaderMinSize;  // what we write

// Little-endian, as BMP stores every field.
uint16_t readU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void putU16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void putU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Bytes per stored row: three per pixel, padded to a multiple of four.
size_t bmpRowSize(int width)
{
    // Example: width 5 takes 15 bytes, rounded up to 16; width 4 takes exactly 12.
    return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
}

// Closes the file on every early return of loadBmp and saveBmp.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

cImage::cImage(int width, int height)
{
    create(width, height);
}

cImage::~cImage()
{
    clear();
}

void cImage::clear()
{
    m_data.reset();
    m_width = 0;
    m_height = 0;
}

bool cImage::create(int width, int height)
{
    // Old pixels are dropped first, so a failed allocation leaves an empty 0 x 0 image rather than
    // stale sizes.
    clear();
    // Sides below 1 are raised to 1, so create(0, 0) still makes one pixel.
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_data.reset(new (std::nothrow) cPixel[count]);
    if (!m_data)
        return false;
    m_width = width;
    m_height = height;
    return true;
}

bool cImage::loadBmp(const char* path)
{
    // Only a regular file is read: a named pipe among the pictures would wait for a writer for
    // ever, and a folder or a device holds no picture.
    std::string error;
    cFileStat stat;
    FilePtr file(openRegularFileStdio(path, error, &stat));
    if (!file) {
        m_error = error;
        return false;
    }
    // Every size below is checked against the size taken when the file was opened, before any
    // allocation, so a header claiming more rows than the file holds is refused early.
    const uint64_t fileSize = stat.size;

    unsigned char header[kBmpHeaderSize];
    if (fileSize < static_cast<uint64_t>(kBmpHeaderSize) ||
        std::fread(header, 1, sizeof header, file.get()) != sizeof header) {
        m_error = "file too short for BMP headers";
        return false;
    }
    if (header[0] != 'B' || header[1] != 'M') {
        m_error = "not a BMP file (bad signature)";
        return false;
    }
    // Offsets into the 14-byte file header followed by the 40-byte info header.
    const uint32_t pixelOffset = readU32(header + 10);
    const uint32_t infoSize = readU32(header + 14);
    const int32_t width = static_cast<int32_t>(readU32(header + 18));
    const int32_t rawHeight = static_cast<int32_t>(readU32(header + 22));
    const uint16_t bitsPerPixel = readU16(header + 28);
    const uint32_t compression = readU32(header + 30);

    if (infoSize < static_cast<uint32_t>(kInfoHeaderMinSize)) {
        m_error = "unsupported BMP info header (shorter than 40 bytes)";
        return false;
    }
    if (bitsPerPixel != 24) {
        m_error = "unsupported BMP bit depth " + std::to_string(bitsPerPixel) + " (only 24 is read)";
        return false;
    }
    if (compression != 0) {
        m_error = "compressed BMP files are not supported";
        return false;
    }
    // A negative height marks a top-down file.
    const bool topDown = rawHeight < 0;
    // Widened to 64 bits before negating, so the most negative 32-bit height cannot overflow.
    const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (width < 1 || height < 1) {
        m_error = "BMP width or height below 1";
        return false;
    }
    if (width > kMaxBmpSide || height > kMaxBmpSide) {
        m_error = "BMP dimensions " + std::to_string(width) + " x " + std::to_string(height) +
                  " exceed the limit of " + std::to_string(kMaxBmpSide);
        return false;
    }
    // The pixels must start after both headers and within the file; a longer info header is
    // allowed and skipped by the seek below.
    if (static_cast<uint64_t>(pixelOffset) < kFileHeaderSize + static_cast<uint64_t>(infoSize) ||
        pixelOffset > fileSize) {
        m_error = "BMP pixel data offset out of range";
        return false;
    }
    const size_t rowSize = bmpRowSize(width);
    // The last row's padding may be missing; its pixels may not.
    const uint64_t needed = static_cast<uint64_t>(pixelOffset) +
                            rowSize * static_cast<uint64_t>(height - 1) +
                            static_cast<uint64_t>(width) * 3;
    if (fileSize < needed) {
        m_error = "BMP file shorter than its pixel rows";
        return false;
    }
    if (std::fseek(file.get(), static_cast<long>(pixelOffset), SEEK_SET) != 0) {
        m_error = "cannot read file";
        return false;
    }

    const int h = static_cast<int>(height);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(h);
    // The image is replaced only after every row is read, so a failure part way leaves the
    // previous picture and sizes in place.
    std::unique_ptr<cPixel[]> pixels(new (std::nothrow) cPixel[count]);
    if (!pixels) {
        m_error = "out of memory for BMP pixels";
        return false;
    }
    std::vector<unsigned char> row(rowSize);
    for (int fileRow = 0; fileRow < h; ++fileRow) {
        const size_t want = fileRow == h - 1 ? static_cast<size_t>(width) * 3 : rowSize;
        if (std::fread(row.data(), 1, want, file.get()) != want) {
            m_error = "BMP file shorter than its pixel rows";
            return false;
        }
        // Top-down files store the picture's top row first; bottom row is always image row 0.
        const int y = topDown ? h - 1 - fileRow : fileRow;
        cPixel* out = pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const unsigned char* bgr = row.data() + static_cast<size_t>(x) * 3;
            // BMP stores blue, green, red; every loaded pixel is made opaque.
            out[x] = cPixel(bgr[2], bgr[1], bgr[0], 255);
        }
    }

    m_data = std::move(pixels);
    m_width = width;
    m_height = h;
    m_error.clear();
    return true;
}

bool cImage::saveBmp(const char* path) const
{
    if (!m_data) {
        m_error = "empty image";
        return false;
    }
    FilePtr file(std::fopen(path, "wb"));
    if (!file) {
        m_error = "cannot create file";
        return false;
    }
    const size_t rowSize = bmpRowSize(m_width);
    unsigned char header[kBmpHeaderSize] = {};
    header[0] = 'B';
    header[1] = 'M';
    // The stored size counts the full padding of every row, which saveBmp writes below.
    putU32(header + 2, static_cast<uint32_t>(kBmpHeaderSize + rowSize * m_height));
    putU32(header + 10, kBmpHeaderSize);
    putU32(header + 14, kInfoHeaderMinSize);
    putU32(header + 18, static_cast<uint32_t>(m_width));
    // A positive height marks a bottom-up file, and image row 0 is written first, matching the row
    // order loadBmp reads.
    putU32(header + 22, static_cast<uint32_t>(m_height));
    putU16(header + 26, 1);
    putU16(header + 28, 24);
    bool ok = std::fwrite(header, 1, sizeof header, file.get()) == sizeof header;

    // Zero-filled once; the padding bytes past width * 3 are never overwritten, so they stay zero
    // in every row.
    std::vector<unsigned char> row(rowSize, 0);
    for (int y = 0; ok && y < m_height; ++y) {
        const cPixel* in = m_data.get() + static_cast<size_t>(y) * m_width;
        for (int x = 0; x < m_width; ++x) {
            row[x * 3 + 0] = in[x].b;
            row[x * 3 + 1] = in[x].g;
            row[x * 3 + 2] = in[x].r;
        }
        ok = std::fwrite(row.data(), 1, rowSize, file.get()) == rowSize;
    }
    // fclose is checked too, since buffered bytes may fail to reach the file only on close;
    // release hands the file over so the closer does not close it again.
    if (std::fclose(file.release()) != 0)
        ok = false;
    if (!ok) {
        m_error = "write failed";
        return false;
    }
    m_error.clear();
    return true;
}

void cImage::flipVertical()
{
    if (!m_data)
        return;
    // Row y of the copy takes row height - 1 - y of the old pixels.
    std::unique_ptr<cPixel[]> flipped(new cPixel[pixelCount()]);
    for (int y = 0; y < m_height; ++y)
        std::memcpy(flipped.get() + static_cast<size_t>(y) * m_width,
                    m_data.get() + static_cast<size_t>(m_height - 1 - y) * m_width,
                    sizeof(cPixel) * m_width);
    m_data = std::move(flipped);
}

void cImage::softenEdges(int8_t passes)
{
    if (!m_data || passes <= 0)
        return;
    // One scratch buffer serves every pass: each pass copies the current pixels in, edits the copy
    // and swaps it in, so the next pass reads this pass's result.
    std::unique_ptr<cPixel[]> out(new cPixel[pixelCount()]);
    for (int pass = 0; pass < passes; ++pass) {
        const cPixel* in = m_data.get();
        std::memcpy(out.get(), in, sizeof(cPixel) * pixelCount());
        // Border pixels are left as they are, so every neighbour index stays inside the picture.
        for (int y = 1; y < m_height - 1; ++y) {
            for (int x = 1; x < m_width - 1; ++x) {
                const size_t i = static_cast<size_t>(y) * m_width + x;
                // Only fully transparent pixels change: each takes the summed alpha of its eight
                // neighbours and the colour sums of the visible ones.
                if (in[i].a != 0)
                    continue;
                int r = 0, g = 0, b = 0, a = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0)
                            continue;
                        const cPixel& n = in[i + static_cast<ptrdiff_t>(dy) * m_width + dx];
                        a += n.a;
                        if (n.a != 0) {
                            r += n.r;
                            g += n.g;
                            b += n.b;
                        }
                    }
                }
                // Always divided by 8, however many neighbours are visible: the fringe darkens.
                out[i] = cPixel(static_cast<uint8_t>(r / 8), static_cast<uint8_t>(g / 8),
                                static_cast<uint8_t>(b / 8), static_cast<uint8_t>(a / 8));
            }
        }
        m_data.swap(out);
    }
}

void cImage::blur()
{
    if (!m_data)
        return;
    std::unique_ptr<cPixel[]> out(new cPixel[pixelCount()]);
    const cPixel* in = m_data.get();
    std::memcpy(out.get(), in, sizeof(cPixel) * pixelCount());
    // Edge rows and columns keep their copied values; an inner pixel takes the mean of its eight
    // neighbours, itself left out, and keeps its own alpha.
    for (int y = 1; y < m_height - 1; ++y) {
        for (int x = 1; x < m_width - 1; ++x) {
            const size_t i = static_cast<size_t>(y) * m_width + x;
            int r = 0, g = 0, b = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0)
                        continue;
                    const cPixel& n = in[i + static_cast<ptrdiff_t>(dy) * m_width + dx];
                    r += n.r;
                    g += n.g;
                    b += n.b;
                }
            }
            // A channel sum is at most 8 * 255 = 2040, so the quotient always fits a byte.
            out[i].r = static_cast<uint8_t>(r / 8);
            out[i].g = static_cast<uint8_t>(g / 8);
            out[i].b = static_cast<uint8_t>(b / 8);
        }
    }
    m_data = std::move(out);
}

// The allocating form of the overload below; null on a size below 1, an empty image or no memory.
std::unique_ptr<cPixel[]> cImage::resampleSquare(int size) const
{
    if (size < 1 || !m_data)
        return nullptr;
    std::unique_ptr<cPixel[]> out(new (std::nothrow) cPixel[static_cast<size_t>(size) * size]);
    if (!out || !resampleSquare(size, out.get()))
        return nullptr;
    return out;
}

bool cImage::resampleSquare(int size, cPixel* out) const
{
    if (size < 1 || !m_data || !out)
        return false;
    // Nearest sampling: output (j, i) reads source (j * stepX, i * stepY), truncated. Example: a
    // 256-wide picture at size 64 has stepX 4, so column 10 reads source column 40.
    const float stepX = static_cast<float>(m_width) / static_cast<float>(size);
    const float stepY = static_cast<float>(m_height) / static_cast<float>(size);
    for (int i = 0; i < size; ++i) {
        int sy = static_cast<int>(static_cast<float>(i) * stepY);
        // Float rounding could reach one past the last index; clamping keeps the read inside.
        if (sy >= m_height)
            sy = m_height - 1;
        for (int j = 0; j < size; ++j) {
            int sx = static_cast<int>(static_cast<float>(j) * stepX);
            if (sx >= m_width)
                sx = m_width - 1;
            // Output rows keep the source's row order, so row 0 is still the bottom row of a
            // loaded BMP.
            out[static_cast<size_t>(i) * size + j] = m_data[static_cast<size_t>(sy) * m_width + sx];
        }
    }
    return true;
}

void cImage::setAlpha(uint8_t a)
{
    for (size_t i = 0, n = pixelCount(); i < n; ++i)
        m_data[i].a = a;
}

void cImage::setAlphaWhereColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    for (size_t i = 0, n = pixelCount(); i < n; ++i) {
        cPixel& p = m_data[i];
        // Only an exact colour match changes alpha; glyphFont uses this to make black transparent.
        if (p.r == r && p.g == g && p.b == b)
            p.a = a;
    }
}

void cImage::setColorWhereAlpha(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    for (size_t i = 0, n = pixelCount(); i < n; ++i) {
        cPixel& p = m_data[i];
        // The match is on alpha alone, whatever the pixel's current colour.
        if (p.a == a) {
            p.r = r;
            p.g = g;
            p.b = b;
        }
    }
}

void cImage::setPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Coordinates outside the picture are ignored, not clamped.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_data[static_cast<size_t>(y) * m_width + x] = cPixel(r, g, b, a);
}
