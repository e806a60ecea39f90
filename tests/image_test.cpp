// image_test.cpp -- cPixel, cImage operations and BMP reading and writing
#include <gtest/gtest.h>

#include <cstring>

#include "base/cImage.h"
#include "support/testUtil.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Stores v in four bytes starting at b[at], least significant byte first, which is the order BMP
// header fields use; 54 becomes 54, 0, 0, 0. The caller must make sure at + 3 lies inside b.
void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
// Stores a 16-bit field the same way: the low byte goes at b[at] and the high byte at b[at + 1].
void put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// A 24-bit BMP whose pixel (x, y) of stored row y is colourAt(x, y); infoSize and the pixel
// offset can be chosen to imitate other writers.
struct BmpSpec {
    // The field order matters, because the tests build specs as {width, height, infoSize,
    // pixelOffset, bits, compression, topDown}. makeBmp writes bits and compression into the
    // header but ignores them when it lays out the pixels, which are always three bytes each.
    int width = 3;
    int height = 2;
    uint32_t infoSize = 40;
    // Stored at offset 10. makeBmp also puts the first pixel row here, so any value above 54
    // leaves a gap after the 40 header bytes it writes.
    uint32_t pixelOffset = 54;
    uint16_t bits = 24;
    uint32_t compression = 0;
    bool topDown = false;
};

// Each pixel's colour comes from its own coordinates, so a swapped row or column shows up as a
// wrong colour. For example, (2, 1) gives r = 10 + 80 = 90, g = 20 + 50 = 70 and b = 200 - 3 =
// 197. Alpha is always 255, so the pictures survive a file format that stores no alpha.
cPixel colourAt(int x, int y)
{
    return cPixel(static_cast<uint8_t>(10 + x * 40), static_cast<uint8_t>(20 + y * 50),
                  static_cast<uint8_t>(200 - x - y), 255);
}

Bytes makeBmp(const BmpSpec& s)
{
    // Rounds three bytes per pixel up to a multiple of four. Width 5 gives 15 + 3 = 18, and 18 &
    // ~3 = 16.
    const size_t rowSize = (static_cast<size_t>(s.width) * 3 + 3) & ~size_t(3);
    // The buffer starts zeroed, so padding bytes and header fields that are never written stay 0.
    Bytes b(s.pixelOffset + rowSize * s.height, 0);
    b[0] = 'B';
    b[1] = 'M';
    // Offset 2 holds the whole file size, 10 the pixel offset, 14 the info header's size, 18 and
    // 22 the width and height, 26 the plane count (1), 28 the bits per pixel and 30 the
    // compression.
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, s.pixelOffset);
    put32(b, 14, s.infoSize);
    put32(b, 18, static_cast<uint32_t>(s.width));
    // A negative height marks top-down row order. The cast stores the two's-complement bits, so -4
    // is written as 0xFFFFFFFC.
    put32(b, 22, static_cast<uint32_t>(s.topDown ? -s.height : s.height));
    put16(b, 26, 1);
    put16(b, 28, s.bits);
    put32(b, 30, s.compression);
    // Fill any gap between the headers and the pixels with junk a careless reader would take.
    for (size_t i = 14 + 40; i < s.pixelOffset; ++i)
        b[i] = 0xAB;
    // In a bottom-up file, picture row y is stored as file row y. In a top-down file it is stored
    // at height - 1 - y; with height 4, file row 0 holds y = 3. A loader that honours the sign of
    // the height therefore gives the same picture in memory for both layouts.
    for (int fileRow = 0; fileRow < s.height; ++fileRow) {
        const int y = s.topDown ? s.height - 1 - fileRow : fileRow;
        for (int x = 0; x < s.width; ++x) {
            const cPixel p = colourAt(x, y);
            // Each pixel is written blue, green, red, the byte order of 24-bit BMP pixels.
            unsigned char* px = &b[s.pixelOffset + rowSize * fileRow + x * 3];
            px[0] = p.b;
            px[1] = p.g;
            px[2] = p.r;
        }
    }
    return b;
}

// Compares a loaded image with colourAt, reading getData() row-major at index y * w + x. The
// ASSERTs return from this helper at the first mismatch, so one bad file reports a single pixel.
void expectPictureMatches(const cImage& img, int w, int h)
{
    ASSERT_EQ(img.getWidth(), w);
    ASSERT_EQ(img.getHeight(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(img.getData()[y * w + x], colourAt(x, y)) << "pixel " << x << ", " << y;
}

}  // namespace

TEST(Pixel, DefaultsToOpaqueBlackAndComparesAlpha)
{
    // A default pixel is black with alpha 255, and equality compares alpha as well as the colour
    // channels.
    EXPECT_EQ(cPixel(), cPixel(0, 0, 0, 255));
    EXPECT_NE(cPixel(1, 2, 3, 4), cPixel(1, 2, 3, 5));
}

TEST(Pixel, SetFromFloatsTruncatesAndWraps)
{
    cPixel p;
    // Each channel is expected to be the float times 255, truncated rather than rounded: 137.9
    // becomes 137 and 0.5 * 255 = 127.5 becomes 127.
    p.setFromFloats(137.9f / 255.0f, 0.5f, 1.0f, 0.0f);
    EXPECT_EQ(p, cPixel(137, 127, 255, 0));  // 137.9 and 127.5 truncate
    // Values outside 0 to 1 are not clamped. 1.2 * 255 = 306 keeps its low byte 50, and 2.0 * 255
    // = 510 keeps 254.
    p.setFromFloats(1.2f, -0.01f, 2.0f, 1.0f);
    EXPECT_EQ(p.r, 306 & 0xFF);
    EXPECT_EQ(p.g, 254);  // -2.55 truncates to -2, whose low byte is 254
    EXPECT_EQ(p.b, 510 & 0xFF);
}

TEST(Image, CreateRaisesSizesAndFillsOpaqueBlack)
{
    // A default-constructed image is 1 x 1, not empty.
    cImage defaulted;
    EXPECT_EQ(defaulted.getWidth(), 1);
    EXPECT_EQ(defaulted.getHeight(), 1);

    cImage img;
    // A side of zero is raised to 1, so create(0, 5) gives five pixels in a single column.
    img.create(0, 5);
    ASSERT_EQ(img.getWidth(), 1);
    ASSERT_EQ(img.getHeight(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(img.getData()[i], cPixel(0, 0, 0, 255));

    // After clear there is no pixel buffer at all, and the width reads 0.
    img.clear();
    EXPECT_EQ(img.getData(), nullptr);
    EXPECT_EQ(img.getWidth(), 0);
}

TEST(Image, SetPixelIgnoresOutsideCoordinates)
{
    // In row-major order, index 3 of a 2 x 2 image is (1, 1).
    cImage img(2, 2);
    img.setPixel(1, 1, 9, 8, 7, 6);
    EXPECT_EQ(img.getData()[3], cPixel(9, 8, 7, 6));
    // Each coordinate lies just past one edge. None of them may write, so pixels 0 to 2 keep the
    // default colour.
    for (auto xy : {std::pair{2, 0}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, 2}})
        img.setPixel(xy.first, xy.second, 1, 1, 1, 1);
    EXPECT_EQ(img.getData()[0], cPixel());
    EXPECT_EQ(img.getData()[1], cPixel());
    EXPECT_EQ(img.getData()[2], cPixel());
}

TEST(Image, ColourKeyTouchesExactlyTheKeyColour)
{
    // Pixel 0 equals the key (255, 0, 255). Pixels 1 to 3 each differ from it by one in a single
    // channel: blue, then red, then green. So only a match on all three channels may count.
    cImage img(4, 1);
    img.setPixel(0, 0, 255, 0, 255, 255);
    img.setPixel(1, 0, 255, 0, 254, 255);
    img.setPixel(2, 0, 254, 0, 255, 255);
    img.setPixel(3, 0, 255, 1, 255, 255);
    img.setAlphaWhereColor(255, 0, 255, 0);
    EXPECT_EQ(img.getData()[0].a, 0);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(img.getData()[i].a, 255);

    // Pixels are chosen by their alpha alone, here alpha 0. Only pixel 0, made transparent above,
    // gets the new colour and alpha; pixel 1 keeps its colour.
    img.setColorWhereAlpha(1, 2, 3, 0);
    EXPECT_EQ(img.getData()[0], cPixel(1, 2, 3, 0));
    EXPECT_EQ(img.getData()[1], cPixel(255, 0, 254, 255));

    img.setAlpha(77);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(img.getData()[i].a, 77);
}

TEST(Image, FlipVerticalReversesRows)
{
    // Red records x and green records y. After the flip, row y must hold what used to be row 2 -
    // y.
    cImage img(2, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            img.setPixel(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255);
    img.flipVertical();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(img.getData()[y * 2 + x], cPixel(static_cast<uint8_t>(x), static_cast<uint8_t>(2 - y), 0, 255));
}

TEST(Image, SoftenEdgesFillsOnlyTransparentInteriorPixels)
{
    // In each case the 3 x 3 image starts transparent black, and the first N non-centre pixels in
    // row-major order turn opaque white. The expected centres match the sum of all eight
    // neighbours divided by eight and truncated, alpha included: one white neighbour gives 255 / 8
    // = 31, and eight give 255.
    struct Case {
        const char* name;
        int opaqueNeighbours;
        cPixel centre;
    } cases[] = {
        {"eight white neighbours", 8, cPixel(255, 255, 255, 255)},
        {"one white neighbour", 1, cPixel(31, 31, 31, 31)},
    };
    for (const Case& c : cases) {
        cImage img(3, 3);
        img.setAlpha(0);
        img.setColorWhereAlpha(0, 0, 0, 0);
        int placed = 0;
        // The loop skips index 4, the centre, and stops after N pixels are placed. With N = 1 only
        // (0, 0) is white.
        for (int i = 0; i < 9 && placed < c.opaqueNeighbours; ++i) {
            if (i == 4)
                continue;
            img.setPixel(i % 3, i / 3, 255, 255, 255, 255);
            ++placed;
        }
        // Snapshot taken before the pass. In the one-neighbour case, border pixels 1 and 3 are
        // transparent and touch the white corner, yet they must stay as they were.
        std::vector<cPixel> before(img.getData(), img.getData() + 9);
        img.softenEdges(1);
        for (int i = 0; i < 9; ++i) {
            if (i == 4)
                EXPECT_EQ(img.getData()[i], c.centre) << c.name;
            else
                EXPECT_EQ(img.getData()[i], before[i]) << c.name << " border pixel " << i;
        }
    }

    // An opaque centre is never touched, and zero passes change nothing.
    cImage opaque(3, 3);
    // Every pixel of this image is opaque, so there is no transparent interior pixel to fill.
    opaque.setPixel(1, 1, 5, 6, 7, 255);
    opaque.softenEdges(1);
    EXPECT_EQ(opaque.getData()[4], cPixel(5, 6, 7, 255));
    // The centre is transparent and surrounded by opaque black. It would qualify for filling, but
    // zero passes must leave it alone.
    cImage hole(3, 3);
    hole.setPixel(1, 1, 0, 0, 0, 0);
    hole.softenEdges(0);
    EXPECT_EQ(hole.getData()[4], cPixel(0, 0, 0, 0));
}

TEST(Image, SoftenEdgesGrowsOneFringePixelPerPass)
{
    // A 7 x 7 image, transparent except for two opaque pixels at the left of row 3. Each pass
    // moves the filled fringe exactly one column right. So pixels filled during a pass must not
    // count as sources until the next pass; otherwise a single left-to-right pass would already
    // reach column 5.
    cImage img(7, 1 + 6);
    img.setAlpha(0);
    img.setPixel(0, 3, 255, 255, 255, 255);  // the left border column stays visible
    img.setPixel(1, 3, 200, 100, 50, 255);
    img.softenEdges(3);
    const cPixel* d = img.getData();
    EXPECT_GT(d[3 * 7 + 2].a, 0);  // reached by pass 1
    EXPECT_GT(d[3 * 7 + 3].a, 0);  // pass 2
    EXPECT_GT(d[3 * 7 + 4].a, 0);  // pass 3
    EXPECT_EQ(d[3 * 7 + 5].a, 0);  // beyond three passes
}

TEST(Image, BlurAveragesNeighboursAndKeepsBorderAndAlpha)
{
    // Every pixel of a 2 x 2 image lies on the border, so blur leaves it unchanged, alpha
    // included.
    cImage tiny(2, 2);
    tiny.setPixel(0, 0, 200, 100, 50, 7);
    tiny.blur();
    EXPECT_EQ(tiny.getData()[0], cPixel(200, 100, 50, 7));

    // 5 x 5: red 240 at (2, 2), green 160 at (1, 3), blue 80 in the border corner (0, 0); every
    // alpha differs. The expected picture is worked out by hand: each interior pixel gets an
    // eighth of every impulse among its eight neighbours, read from the unblurred picture.
    cImage img(5, 5);
    // Every pixel gets the alpha 10 * index. The three impulses below reuse that same value (120
    // at index 12, 160 at index 16, 0 at index 0), so every expected alpha is 10 * index.
    for (int i = 0; i < 25; ++i)
        img.setPixel(i % 5, i / 5, 0, 0, 0, static_cast<uint8_t>(10 * i));
    img.setPixel(2, 2, 240, 0, 0, 120);
    img.setPixel(1, 3, 0, 160, 0, 160);
    img.setPixel(0, 0, 0, 0, 80, 0);
    // For example, interior pixel (1, 1) has (0, 0) and (2, 2) among its neighbours. It gets 80 /
    // 8 = 10 blue and 240 / 8 = 30 red. The centre (2, 2) leaves itself out and gets only 160 / 8
    // = 20 green from (1, 3). Border pixels, including the blue corner, keep their colours.
    img.blur();
    // Row by row from y = 0; r, g, b per pixel.
    const int expected[5][5][3] = {
        {{0, 0, 80}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {30, 0, 10}, {30, 0, 0}, {30, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {30, 20, 0}, {0, 20, 0}, {30, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {30, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const int* e = expected[y][x];
            EXPECT_EQ(img.getData()[y * 5 + x],
                      cPixel(static_cast<uint8_t>(e[0]), static_cast<uint8_t>(e[1]),
                             static_cast<uint8_t>(e[2]), static_cast<uint8_t>(10 * (y * 5 + x))))
                << "pixel " << x << ", " << y;
        }
    }
}

TEST(Image, ResampleSquareIsNearestNeighbourWithoutOffset)
{
    cImage img(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixel(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255);

    // The result is compared with nullptr and indexed like an array of size * size pixels in
    // row-major order. When halving, output (1, 0) takes source column 2, the sample at the start
    // of each step rather than one between source pixels.
    auto half = img.resampleSquare(2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half[0], cPixel(0, 0, 0, 255));
    EXPECT_EQ(half[1], cPixel(2, 0, 0, 255));
    EXPECT_EQ(half[2], cPixel(0, 2, 0, 255));
    EXPECT_EQ(half[3], cPixel(2, 2, 0, 255));

    // When doubling, output (j, i) shows source pixel (j / 2, i / 2), so each source pixel fills a
    // 2 x 2 block.
    auto twice = img.resampleSquare(8);
    ASSERT_NE(twice, nullptr);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            ASSERT_EQ(twice[i * 8 + j], cPixel(static_cast<uint8_t>(j / 2), static_cast<uint8_t>(i / 2), 0, 255));

    // A size of zero or less returns null instead of an empty buffer.
    EXPECT_EQ(img.resampleSquare(0), nullptr);
    EXPECT_EQ(img.resampleSquare(-3), nullptr);

    // A non-square picture fills the whole square; the last row and column stay in bounds.
    cImage wide(5, 3);
    // The source's last pixel must reach output (63, 63). Column 63 * 5 / 64 = 4.92 truncates to
    // 4, and row 63 * 3 / 64 = 2.95 truncates to 2, so the sampling never reads column 5 or row 3.
    wide.setPixel(4, 2, 9, 9, 9, 255);
    auto sq = wide.resampleSquare(64);
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(sq[63 * 64 + 63], cPixel(9, 9, 9, 255));
}

// Columns step by width / size and rows by height / size: 5 x 3 into 4 x 4 takes columns
// 0, 1, 2, 3 (step 1.25) of rows 0, 0, 1, 2 (step 0.75).
TEST(Image, ResampleSquareStepsRowsByTheHeight)
{
    cImage img(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img.setPixel(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255);
    const auto out = img.resampleSquare(4);
    ASSERT_NE(out, nullptr);
    // Traced: output row i reads source row i * 0.75 truncated, so 0, 0.75, 1.5 and 2.25 give rows
    // 0, 0, 1 and 2.
    const int sourceRow[4] = {0, 0, 1, 2};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(out[i * 4 + j], cPixel(static_cast<uint8_t>(j),
                                             static_cast<uint8_t>(sourceRow[i]), 7, 255))
                << "output row " << i << " column " << j;

    // And a tall picture the other way round: 2 x 6 into 3 x 3 takes columns 0, 0, 1 of rows
    // 0, 2, 4.
    cImage tall(2, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 2; ++x)
            tall.setPixel(x, y, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255);
    // Columns step by 2 / 3, so 0, 0.67 and 1.33 give columns 0, 0 and 1. Rows step by 6 / 3 = 2,
    // and green holds the source row, 2 * i.
    const auto square = tall.resampleSquare(3);
    ASSERT_NE(square, nullptr);
    const int column[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(square[i * 3 + j], cPixel(static_cast<uint8_t>(column[j]),
                                                static_cast<uint8_t>(2 * i), 7, 255))
                << "output row " << i << " column " << j;
}

TEST(Bmp, RowsArePaddedToFourBytesForWidthsOneToFour)
{
    testutil::TempDir dir;
    // Widths 1 to 4 cover every row length modulo four, and so every padding amount.
    for (int width = 1; width <= 4; ++width) {
        cImage img(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const cPixel p = colourAt(x, y);
                // Alpha is 128 here while colourAt uses 255. The reloaded picture still has to
                // match colourAt, so the loader gives alpha 255 back.
                img.setPixel(x, y, p.r, p.g, p.b, 128);  // alpha is dropped on save
            }
        const std::string path = dir.file("w" + std::to_string(width) + ".bmp");
        ASSERT_TRUE(img.saveBmp(path.c_str()));

        const Bytes bytes = testutil::readFile(path);
        // Bytes per stored row: 3, 6, 9, 12 of pixels plus 1, 2, 3, 0 of padding.
        const size_t rowBytes[] = {0, 4, 8, 12, 12};
        // 54 bytes of file and info headers come before the pixels. For width 3, each 9-byte row
        // pads to 12, so the file is 54 + 36 = 90 bytes.
        ASSERT_EQ(bytes.size(), 54 + rowBytes[width] * 3) << "width " << width;
        // The file must equal makeBmp's output byte for byte. The writer therefore uses a 40-byte
        // info header, pixel offset 54, 24 bits, no compression, bottom-up rows, zero padding and
        // zero in every header field makeBmp leaves unset.
        EXPECT_EQ(bytes, makeBmp(BmpSpec{width, 3})) << "width " << width;

        cImage back;
        ASSERT_TRUE(back.loadBmp(path.c_str()));
        expectPictureMatches(back, width, 3);
    }
}

TEST(Bmp, ReadsHeadersOfOtherWritersAndTopDownFiles)
{
    testutil::TempDir dir;
    struct Case {
        const char* name;
        BmpSpec spec;
    } cases[] = {
        {"40-byte header", {5, 4, 40, 54}},
        {"108-byte header at 122", {5, 4, 108, 122}},
        {"124-byte header at 138", {5, 4, 124, 138}},
        {"gap before pixels", {3, 2, 40, 70}},
        {"top-down rows", {5, 4, 40, 54, 24, 0, true}},
    };
    // The pixels always sit at 14 + infoSize or later. makeBmp fills the bytes from 54 up to the
    // offset with 0xAB, so the larger headers and the 16-byte gap hold junk. The loader must take
    // its pixels from the stored offset and must return the same picture in every case, the
    // top-down one included.
    for (const Case& c : cases) {
        // Every case writes to the same file name, overwriting the one before.
        const std::string path = dir.file("ok.bmp");
        testutil::writeFile(path, makeBmp(c.spec));
        cImage img;
        ASSERT_TRUE(img.loadBmp(path.c_str())) << c.name << ": " << img.getError();
        expectPictureMatches(img, c.spec.width, c.spec.height);
    }
}

TEST(Bmp, RejectsWhatItCannotReadAndKeepsTheImage)
{
    testutil::TempDir dir;
    // A 4 x 4 picture has 12-byte rows with no padding, so the file is 54 + 48 = 102 bytes.
    const Bytes good = makeBmp(BmpSpec{4, 4});
    // Copies the good bytes and applies one change, so each case breaks exactly one thing.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty file", {}},
        {"shorter than headers", Bytes(good.begin(), good.begin() + 40)},
        {"wrong signature", with([](Bytes& b) { b[0] = 'P'; })},
        {"info header of 12 bytes", with([](Bytes& b) { put32(b, 14, 12); })},
        {"8-bit palette", with([](Bytes& b) { put16(b, 28, 8); })},
        {"32-bit", with([](Bytes& b) { put16(b, 28, 32); })},
        {"RLE compression", with([](Bytes& b) { put32(b, 30, 1); })},
        {"zero width", with([](Bytes& b) { put32(b, 18, 0); })},
        {"negative width", with([](Bytes& b) { put32(b, 18, static_cast<uint32_t>(-4)); })},
        {"zero height", with([](Bytes& b) { put32(b, 22, 0); })},
        {"huge width", with([](Bytes& b) { put32(b, 18, 0x7FFFFFFF); })},
        {"huge negative height", with([](Bytes& b) { put32(b, 22, 0x80000000u); })},
        {"over the side limit", with([](Bytes& b) { put32(b, 18, 16385); put32(b, 22, 1); })},
        {"offset past the end", with([](Bytes& b) { put32(b, 10, 0xFFFFFFF0u); })},
        {"offset inside the headers", with([](Bytes& b) { put32(b, 10, 20); })},
        {"truncated pixels", Bytes(good.begin(), good.end() - 13)},
        {"height larger than data", with([](Bytes& b) { put32(b, 22, 400); })},
    };
    // Each case is one kind of unreadable file. Among them: widths and heights whose size
    // calculation would be very large, 16385 x 1, an offset of 20 that points into the headers, a
    // file cut 13 bytes short (the whole last row plus one more byte), and 400 rows when 4 x 4 of
    // data is present. Each load must fail, set an error and leave the image as it was.
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.bmp");
        testutil::writeFile(path, c.bytes);
        // Giving the image content first lets the test check that a failed load leaves the size
        // and the pixels untouched.
        cImage img(2, 3);
        img.setPixel(1, 2, 1, 2, 3, 4);
        EXPECT_FALSE(img.loadBmp(path.c_str())) << c.name;
        EXPECT_FALSE(img.getError().empty()) << c.name;
        ASSERT_EQ(img.getWidth(), 2) << c.name;
        ASSERT_EQ(img.getHeight(), 3) << c.name;
        EXPECT_EQ(img.getData()[5], cPixel(1, 2, 3, 4)) << c.name;
    }

    // What is not a regular file is refused unread: a named pipe would wait for a writer for ever.
    testutil::makeDir(dir.file("folder.bmp"));
    testutil::makeFifo(dir.file("pipe.bmp"));
    const struct {
        const char* name;
        const char* error;
    } unread[] = {{"missing.bmp", "cannot open: No such file or directory"},
                  {"folder.bmp", "not a regular file (a folder)"},
                  {"pipe.bmp", "not a regular file (a named pipe)"}};
    for (const auto& c : unread) {
        testutil::FifoWatchdog watchdog(dir.file(c.name));
        cImage img(2, 2);
        EXPECT_FALSE(img.loadBmp(dir.file(c.name).c_str())) << c.name;
        // The whole error text is compared. For the missing file, the system's message follows
        // "cannot open: ".
        EXPECT_EQ(img.getError(), c.error);
        EXPECT_EQ(img.getWidth(), 2);
        EXPECT_FALSE(watchdog.released()) << c.name;
    }
}

TEST(Bmp, LastRowMayLackItsPadding)
{
    testutil::TempDir dir;
    // A 1 x 2 picture stores 3 pixel bytes and 1 padding byte per row, 54 + 8 = 62 bytes in all.
    // Dropping the last byte keeps every pixel of the final row, and the loader must accept that.
    Bytes b = makeBmp(BmpSpec{1, 2});
    b.resize(b.size() - 1);  // 1-pixel rows carry one padding byte
    testutil::writeFile(dir.file("p.bmp"), b);
    cImage img;
    ASSERT_TRUE(img.loadBmp(dir.file("p.bmp").c_str())) << img.getError();
    expectPictureMatches(img, 1, 2);
}

TEST(Bmp, SaveFailsForAnUnwritablePath)
{
    cImage img(2, 2);
    // The target's parent folder is not expected to exist, so the file cannot be created. saveBmp
    // must report false and leave an error message.
    EXPECT_FALSE(img.saveBmp("/nonexistent/kobbs/out.bmp"));
    EXPECT_FALSE(img.getError().empty());
}
