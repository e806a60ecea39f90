// bmp_fuzz.cpp -- fuzz harness of the BMP reader: any bytes as a picture file, then everything the
// game does with a loaded picture, and a write and read back that must give the same colours
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/cImage.h"
#include "support/fuzzSupport.h"

namespace {

// A broken promise of the reader is a crash, so the fuzzer keeps the input.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameColours(const cImage& a, const cImage& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    const size_t count = static_cast<size_t>(a.getWidth()) * static_cast<size_t>(a.getHeight());
    for (size_t i = 0; i < count; ++i) {
        const cPixel& p = a.getData()[i];
        const cPixel& q = b.getData()[i];
        if (p.r != q.r || p.g != q.g || p.b != q.b || q.a != 255)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = kfuzz::writeInput("input.bmp", data, size);
    cImage image;
    if (!image.loadBmp(path.c_str())) {
        // A failed read leaves the default 1 x 1 picture and says why.
        require(image.getWidth() == 1 && image.getHeight() == 1 && !image.getError().empty());
        return 0;
    }
    const int w = image.getWidth();
    const int h = image.getHeight();
    require(w >= 1 && h >= 1 && w <= cImage::kMaxBmpSide && h <= cImage::kMaxBmpSide);
    require(image.getData() != nullptr);
    // Every pixel read is opaque.
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i)
        require(image.getData()[i].a == 255);

    // Written and read back, the colours stay.
    const std::string copy = kfuzz::scratchFolder() + "/copy.bmp";
    require(image.saveBmp(copy.c_str()));
    cImage back;
    require(back.loadBmp(copy.c_str()));
    require(sameColours(image, back));

    // What the texture store, the menu, the level font and the minimap do with pictures.
    image.setAlphaWhereColor(255, 0, 255, 0);
    image.setColorWhereAlpha(255, 255, 0, 255);
    image.softenEdges(3);
    image.blur();
    image.flipVertical();
    image.setPixel(w - 1, h - 1, 1, 2, 3, 4);
    image.setPixel(w, h, 1, 2, 3, 4);
    for (int side : {1, 7, 64})
        require(image.resampleSquare(side) != nullptr);
    require(image.getWidth() == w && image.getHeight() == h);
    return 0;
}
