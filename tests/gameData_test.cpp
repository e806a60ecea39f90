// gameData_test.cpp -- the generated game folder: textures, pictures, sounds and levels
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/cImage.h"
#include "support/testUtil.h"

namespace fs = std::filesystem;

namespace {

// Root of the generated game folder; every path the tests read is this string, a slash, then a
// path relative to it.
const std::string kGame = KOBBS_GAME_DIR;
// Colours are compared exactly, alpha included, so a pixel off by one in any channel counts as a
// different colour.
const cPixel kMagenta(255, 0, 255, 255);
const cPixel kBlack(0, 0, 0, 255);
const cPixel kWhite(255, 255, 255, 255);
const cPixel kRed(255, 0, 0, 255);
const cPixel kGreen(0, 255, 0, 255);
const cPixel kBlue(0, 0, 255, 255);

bool isPowerOfTwo(int v)
{
    // A power of two has a single bit set, so clearing its lowest set bit with v & (v - 1) leaves
    // zero: 8 & 7 is 0 and passes, 12 & 11 is 8 and fails; v > 0 keeps 0 and negatives out.
    return v > 0 && (v & (v - 1)) == 0;
}

// Loads a file of the game folder, failing the test with the reader's reason.
::testing::AssertionResult load(cImage& img, const std::string& relPath)
{
    // Returning an AssertionResult lets ASSERT_TRUE(load(...)) print the full path and the
    // reader's error when a file is missing or unreadable.
    const std::string path = kGame + "/" + relPath;
    if (img.loadBmp(path.c_str()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": " << img.getError();
}

const cPixel& at(const cImage& img, int x, int y)
{
    // Pixels are stored row after row with no padding, so (x, y) is at y * width + x: in a 64-wide
    // image, (3, 2) is index 131. The size_t cast keeps the product from overflowing int on large
    // pictures.
    return img.getData()[static_cast<size_t>(y) * img.getWidth() + x];
}

bool sameImage(const cImage& a, const cImage& b)
{
    // Sizes are checked first, so std::equal never reads past the end of b's pixels.
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() &&
           std::equal(a.getData(), a.getData() + static_cast<size_t>(a.getWidth()) * a.getHeight(),
                      b.getData());
}

// Builds stem1 up to stem<count>, counting from 1 as the files are named: ("wink", 3) gives wink1,
// wink2, wink3.
std::vector<std::string> numbered(const std::string& stem, int count)
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back(stem + std::to_string(i));
    return names;
}

// Names of the textures whose magenta is see-through, and of all 40 textures.
std::vector<std::string> keyedTextures()
{
    // Two single pictures plus five animations of seven frames each make 37 keyed names; the
    // texture test adds three unkeyed ones to reach 40.
    std::vector<std::string> names{"flame", "smile1"};
    for (const char* stem : {"wink", "angry", "laught", "cry", "talk"})
        for (const std::string& n : numbered(stem, 7))
            names.push_back(n);
    return names;
}

TEST(GameTextures, AllFortyLoadWithPowerOfTwoSizes)
{
    std::vector<std::string> names = keyedTextures();
    for (const char* plain : {"pistol", "bazooka", "grass"})
        names.push_back(plain);
    // Guards the name list itself, so a stem or frame count changed above cannot quietly shrink
    // what is checked.
    ASSERT_EQ(names.size(), 40u);
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        cImage img;
        ASSERT_TRUE(load(img, "textures/" + n + ".bmp"));
        EXPECT_TRUE(isPowerOfTwo(img.getWidth())) << img.getWidth();
        EXPECT_TRUE(isPowerOfTwo(img.getHeight())) << img.getHeight();
    }
}

TEST(GameTextures, KeyedPicturesHaveMagentaBordersAndVisibleContent)
{
    for (const std::string& n : keyedTextures()) {
        SCOPED_TRACE(n);
        cImage img;
        ASSERT_TRUE(load(img, "textures/" + n + ".bmp"));
        const int w = img.getWidth(), h = img.getHeight();
        // Counts see-through pixels; the picture must have some but not only them, or nothing
        // would show.
        size_t magenta = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                magenta += at(img, x, y) == kMagenta;
        EXPECT_GT(magenta, 0u);
        EXPECT_LT(magenta, static_cast<size_t>(w) * h) << "nothing visible";
        // Clamped textures repeat their border: it must be see-through.
        for (int x = 0; x < w; ++x) {
            // Row 0 of the pixel data is the picture's bottom, and row h - 1 is its top, as the
            // messages say.
            EXPECT_EQ(at(img, x, 0), kMagenta) << "bottom row, x " << x;
            EXPECT_EQ(at(img, x, h - 1), kMagenta) << "top row, x " << x;
        }
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(at(img, 0, y), kMagenta) << "left column, y " << y;
            EXPECT_EQ(at(img, w - 1, y), kMagenta) << "right column, y " << y;
        }
    }
}

// The head draws the expression over the eyes: where an open eye is, every face must be clear.
TEST(GameTextures, ExpressionsLeaveTheEyesVisible)
{
    cImage eyes;
    ASSERT_TRUE(load(eyes, "textures/wink1.bmp"));
    for (const std::string& n : keyedTextures()) {
        // rfind(prefix, 0) == 0 tests for a prefix: it skips the wink frames, which are the eyes
        // themselves, and flame, which is no face.
        if (n == "flame" || n.rfind("wink", 0) == 0)
            continue;
        SCOPED_TRACE(n);
        cImage face;
        ASSERT_TRUE(load(face, "textures/" + n + ".bmp"));
        ASSERT_EQ(face.getWidth(), eyes.getWidth());
        ASSERT_EQ(face.getHeight(), eyes.getHeight());
        // A pixel is covered when both the eyes picture and the expression draw there; every face
        // is also required to be the same size as wink1 so the same coordinates line up.
        int covered = 0;
        for (int y = 0; y < eyes.getHeight(); ++y)
            for (int x = 0; x < eyes.getWidth(); ++x)
                covered += at(eyes, x, y) != kMagenta && at(face, x, y) != kMagenta;
        EXPECT_EQ(covered, 0) << "eye pixels hidden by the expression";
    }
}

TEST(GameTextures, AnimationsChangeEveryFrameAndTheBlinkCloses)
{
    for (const char* stem : {"wink", "angry", "laught", "cry", "talk"}) {
        // f runs from 1 to 6 and compares frame f with frame f + 1, so all six neighbouring pairs
        // of the seven frames are checked.
        for (int f = 1; f < 7; ++f) {
            cImage a, b;
            const std::string n1 = stem + std::to_string(f), n2 = stem + std::to_string(f + 1);
            ASSERT_TRUE(load(a, "textures/" + n1 + ".bmp"));
            ASSERT_TRUE(load(b, "textures/" + n2 + ".bmp"));
            EXPECT_FALSE(sameImage(a, b)) << n1 << " and " << n2 << " are the same picture";
        }
    }
    // The lids come down step by step: less of the eye shows in every frame.
    std::vector<size_t> visible;
    for (const std::string& n : numbered("wink", 7)) {
        cImage img;
        ASSERT_TRUE(load(img, "textures/" + n + ".bmp"));
        size_t count = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                count += at(img, x, y) != kMagenta;
        visible.push_back(count);
    }
    // Visible counts must fall strictly from frame to frame, and the last must be under a third of
    // the first: with 900 visible pixels in wink1, wink7 must show fewer than 300.
    for (size_t i = 1; i < visible.size(); ++i)
        EXPECT_LT(visible[i], visible[i - 1]) << "wink" << i + 1;
    EXPECT_LT(visible.back() * 3, visible.front()) << "wink7 should show only the shut lids";
}

// The font picture: 16 x 16 cells; cell 0 (top left as viewed) is character 32.
class GameFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The checks below need a square, power-of-two sheet whose side divides by 16, so every
        // cell is a whole number of pixels.
        ASSERT_TRUE(load(m_font, "graphics/fonta.bmp"));
        ASSERT_TRUE(isPowerOfTwo(m_font.getWidth()));
        ASSERT_EQ(m_font.getWidth(), m_font.getHeight());
        ASSERT_EQ(m_font.getWidth() % 16, 0);
    }
    int inkIn(int code) const
    {
        // With a 256-pixel sheet each cell is 16 pixels; 'A' (65) is index 33, column 1, row 2, so
        // its cell starts 16 pixels in and 32 rows from the top.
        const int cell = m_font.getWidth() / 16;
        const int index = code - 32;
        const int left = (index % 16) * cell;
        const int top = (index / 16) * cell;  // rows from the top of the picture
        // Ink is any pixel that is not pure black; the row is flipped with height - 1 - y because
        // row 0 of the data is the sheet's bottom.
        int ink = 0;
        for (int y = top; y < top + cell; ++y)
            for (int x = left; x < left + cell; ++x)
                ink += at(m_font, x, m_font.getHeight() - 1 - y) != kBlack;
        return ink;
    }
    cImage m_font;
};

TEST_F(GameFont, GlyphsSitInCharacterOrderFromTheTopLeft)
{
    // The space must be empty and 'A' well inked; every printable code from 33 to 126 must hold
    // some ink.
    EXPECT_EQ(inkIn(' '), 0);
    EXPECT_GT(inkIn('A'), 40);
    for (int c = 33; c < 127; ++c)
        EXPECT_GT(inkIn(c), 0) << "no glyph for '" << static_cast<char>(c) << "'";
    // A wide capital and a dot differ a lot in ink: the cells are not shifted.
    EXPECT_GT(inkIn('W'), inkIn('.') * 3);
}

TEST_F(GameFont, EveryGlyphKeepsOffItsCellsTopAndBottomRows)
{
    // A glyph touching its cell's top or bottom row was cut there (accents, descenders), and
    // would bleed into the next row of the sheet when drawn filtered.
    const int cell = m_font.getWidth() / 16;
    // Goes past 126 up to 255, which fills cell rows 0 to 13 of the sheet; empty cells are skipped
    // below.
    for (int code = 33; code < 256; ++code) {
        const int index = code - 32;
        const int left = (index % 16) * cell;
        const int top = (index / 16) * cell;
        // first starts past the last row and last before the first, so a cell with no ink leaves
        // last at -1.
        int first = cell, last = -1;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                if (at(m_font, left + x, m_font.getHeight() - 1 - (top + y)) != kBlack) {
                    first = std::min(first, y);
                    last = std::max(last, y);
                }
        // Only empty cells are skipped; a glyph with any ink must leave the cell's first and last
        // rows blank.
        if (last < 0)
            continue;  // control codes and the no-break space are empty
        EXPECT_GT(first, 0) << "character " << code << " touches its cell's top";
        EXPECT_LT(last, cell - 1) << "character " << code << " touches its cell's bottom";
    }
    // The accented capitals keep their accents: above the letter, apart from it by a blank row.
    const auto inkRuns = [&](int code) {
        // Counts bands of inked rows separated by blank rows, top to bottom: a row with ink that
        // follows a blank row (or the top) starts a new band.
        const int index = code - 32;
        int runs = 0;
        bool previous = false;
        for (int y = 0; y < cell; ++y) {
            bool ink = false;
            for (int x = 0; x < cell; ++x)
                ink = ink || at(m_font, (index % 16) * cell + x,
                                m_font.getHeight() - 1 - ((index / 16) * cell + y)) != kBlack;
            runs += ink && !previous;
            previous = ink;
        }
        return runs;
    };
    // A plain capital is one band; each listed accented capital must be two, accent and letter, so
    // an accent merged into the letter or cut off fails.
    EXPECT_EQ(inkRuns('E'), 1);
    for (int code : {192, 193, 194, 195, 196, 200, 201, 202, 203, 210, 211, 217, 218, 221})
        EXPECT_EQ(inkRuns(code), 2) << "character " << code;
}

TEST_F(GameFont, PixelsArePureBlackOrWhite)
{
    // The game keys pure black away and recolours everything else: greys would show as blocks.
    const size_t n = static_cast<size_t>(m_font.getWidth()) * m_font.getHeight();
    // Every pixel must be exactly black or exactly white; any other value counts against the
    // sheet.
    size_t other = 0;
    for (size_t i = 0; i < n; ++i)
        other += m_font.getData()[i] != kBlack && m_font.getData()[i] != kWhite;
    EXPECT_EQ(other, 0u);
}

TEST(GamePictures, MenuPictureAndWeaponIconsFit)
{
    cImage menu;
    ASSERT_TRUE(load(menu, "graphics/cornpoppy.bmp"));
    EXPECT_TRUE(isPowerOfTwo(menu.getWidth()));
    EXPECT_TRUE(isPowerOfTwo(menu.getHeight()));
    // Icons are drawn from (8, 48) and (54, 49) below the box's top, upwards and to the right,
    // inside buttons whose faces reach x 48 / 94 and y 21 below the top.
    const struct {
        const char* file;
        int maxW, maxH;
    } icons[] = {{"graphics/grenade.bmp", 40, 27}, {"graphics/rocket.bmp", 40, 28}};
    // Each icon must fit its button and be at most 10 pixels smaller each way: with a limit of 40
    // by 27, width 30 to 40 and height 17 to 27 pass.
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.file);
        cImage img;
        ASSERT_TRUE(load(img, icon.file));
        EXPECT_LE(img.getWidth(), icon.maxW);
        EXPECT_LE(img.getHeight(), icon.maxH);
        EXPECT_GE(img.getWidth(), icon.maxW - 10);
        EXPECT_GE(img.getHeight(), icon.maxH - 10);
    }
}

// --- Sounds -----------------------------------------------------------------------------------

uint32_t le(const std::vector<unsigned char>& b, size_t at, int n)
{
    // Reads n bytes starting at at as a little-endian number, lowest byte first: bytes 0x44, 0xAC
    // give 0xAC44, which is 44100.
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

TEST(GameSounds, EveryWaveIsSixteenBitPcmAndAudible)
{
    std::vector<std::vector<unsigned char>> shots;
    for (const char* name :
         {"ctsm", "roger", "clear", "laught", "pistol1", "pistol2", "pistol3", "explode"}) {
        SCOPED_TRACE(name);
        const std::string path = kGame + "/sounds/" + name + ".wav";
        ASSERT_TRUE(testutil::fileExists(path));
        const std::vector<unsigned char> b = testutil::readFile(path);
        // A canonical WAV header is 44 bytes; the offsets below assume exactly that layout, with
        // the fmt chunk at 12 and the data chunk right after it at 36.
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
        // The RIFF size counts everything after the 8 bytes of "RIFF" and the size field itself.
        EXPECT_EQ(le(b, 4, 4), b.size() - 8);
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
        // A fmt chunk of 16 bytes with format 1 is plain PCM, with no extension fields that would
        // shift the data chunk away from offset 36.
        EXPECT_EQ(le(b, 16, 4), 16u);
        EXPECT_EQ(le(b, 20, 2), 1u) << "PCM";
        const uint32_t channels = le(b, 22, 2), rate = le(b, 24, 4), bits = le(b, 34, 2);
        EXPECT_EQ(channels, 1u);
        EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
        EXPECT_EQ(bits, 16u);
        // Bytes per second is rate times channels times 2 bytes per 16-bit sample: mono at 22050
        // Hz gives 44100, and the block align is 2.
        EXPECT_EQ(le(b, 28, 4), rate * channels * 2) << "bytes per second";
        EXPECT_EQ(le(b, 32, 2), channels * 2) << "block align";
        ASSERT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
        const uint32_t dataSize = le(b, 40, 4);
        // The data chunk must run exactly to the end of the file, so no trailing chunks are
        // allowed, and it must hold whole 16-bit samples.
        ASSERT_EQ(dataSize, b.size() - 44);
        ASSERT_EQ(dataSize % 2, 0u);
        // Two bytes per mono sample: 44100 data bytes at 22050 Hz last 1 second, inside the
        // allowed 0.1 to 4 seconds.
        const double seconds = dataSize / 2.0 / rate;
        EXPECT_GT(seconds, 0.1);
        EXPECT_LT(seconds, 4.0);
        int peak = 0;
        // Each sample is read as a signed 16-bit value; the loudest must pass 8000 in magnitude,
        // and the very first one at offset 44 must be near zero.
        for (size_t i = 44; i + 1 < b.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int16_t>(le(b, i, 2))));
        EXPECT_GT(peak, 8000) << "too quiet";
        // Starts from silence: no click at the first sample.
        EXPECT_LT(std::abs(static_cast<int16_t>(le(b, 44, 2))), 200);
        if (std::strncmp(name, "pistol", 6) == 0)
            shots.push_back(b);
    }
    // Exactly three pistol sounds were collected, and the three comparisons cover every pair, so
    // no two shots are byte for byte the same.
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_NE(shots[0], shots[1]);
    EXPECT_NE(shots[1], shots[2]);
    EXPECT_NE(shots[0], shots[2]);
}

// --- Levels -----------------------------------------------------------------------------------

std::vector<std::string> levelFiles(const std::string& dir)
{
    // Names starting with a dot are skipped, and the list is sorted, so index 0 is the first map
    // in name order and the order does not depend on the file system.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] != '.')
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a map holds: counts of start and enemy cells, enemies the flood did not reach, the last
// start cell found, and every white cell by pixel index.
struct LevelFacts {
    int width = 0, height = 0;
    int starts = 0, enemies = 0, unreachable = 0;
    int startIndex = -1;
    std::vector<int> whites;  // indices of white pixels
};

// Reads a map as the game does and floods the land (plain, enemy and start cells) from the start.
LevelFacts examine(const cImage& map)
{
    LevelFacts f;
    f.width = map.getWidth();
    f.height = map.getHeight();
    const cPixel* px = map.getData();
    const int n = f.width * f.height;
    // One pass counts starts and enemies and collects white cells; with several starts, startIndex
    // ends up at the last one.
    for (int i = 0; i < n; ++i) {
        if (px[i] == kGreen) {
            ++f.starts;
            f.startIndex = i;
        }
        f.enemies += px[i] == kRed;
        if (px[i] == kWhite)
            f.whites.push_back(i);
    }
    // Without a start there is nothing to flood from, and unreachable stays 0.
    if (f.startIndex < 0)
        return f;
    // Only black and blue cells block the flood; enemy, start, white and plain cells are all
    // passable.
    const auto land = [&](int i) { return px[i] != kBlack && px[i] != kBlue; };
    // Depth-first flood fill with an explicit stack; a cell is marked seen as it is pushed, so no
    // cell is pushed twice.
    std::vector<char> seen(n, 0);
    std::vector<int> stack{f.startIndex};
    seen[f.startIndex] = 1;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % f.width, y = i / f.width;
        // The four neighbours, with -1 for any that would fall off an edge; the x tests stop i - 1
        // and i + 1 from wrapping onto the neighbouring row.
        const int next[4] = {x > 0 ? i - 1 : -1, x + 1 < f.width ? i + 1 : -1,
                             y > 0 ? i - f.width : -1, y + 1 < f.height ? i + f.width : -1};
        for (int j : next)
            if (j >= 0 && !seen[j] && land(j)) {
                seen[j] = 1;
                stack.push_back(j);
            }
    }
    // Only enemies the flood never reached are counted, which is what the campaign test requires
    // to be zero.
    for (int i = 0; i < n; ++i)
        f.unreachable += px[i] == kRed && !seen[i];
    return f;
}

TEST(GameLevels, CampaignIsWinnableAndGrowsFromASmallStart)
{
    const std::vector<std::string> names = levelFiles(kGame + "/maps");
    // The campaign must have at least eight maps; each must have one start, at least one enemy,
    // and no enemy walled off.
    ASSERT_GE(names.size(), 8u);
    int snowLevels = 0, largeLevels = 0;
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        cImage map;
        ASSERT_TRUE(load(map, "maps/" + names[k]));
        const LevelFacts f = examine(map);
        EXPECT_EQ(f.starts, 1);
        EXPECT_GE(f.enemies, 1);
        EXPECT_EQ(f.unreachable, 0) << "enemies cut off from the squad by forest or water";
        // The three followers line up on the cells left of the start.
        if (f.startIndex >= 0) {
            const int sx = f.startIndex % f.width;
            // With the start at x 3 or more, the three cells at startIndex - 1 to - 3 stay on the
            // start's row instead of wrapping onto the row below.
            ASSERT_GE(sx, 3);
            for (int d = 1; d <= 3; ++d) {
                const cPixel& p = map.getData()[f.startIndex - d];
                EXPECT_TRUE(p != kBlack && p != kBlue) << d << " cells left of the start";
            }
        }
        // White means snow only as the top-left pixel of the picture.
        for (int i : f.whites)
            EXPECT_EQ(i, f.width * (f.height - 1)) << "stray white pixel";
        // A map counts as a snow map if it has any white pixel; the loop above allows white only
        // at index width * (height - 1), x 0 of the top row.
        snowLevels += !f.whites.empty();
        // A large level is at least 128 by 128 with 40 enemies or more; the campaign needs one
        // such level and exactly one snow level.
        if (f.width >= 128 && f.height >= 128 && f.enemies >= 40)
            ++largeLevels;
        // The first map in name order is capped at 40 by 40 cells and 5 enemies.
        if (k == 0) {
            EXPECT_LE(f.width * f.height, 40 * 40);
            EXPECT_LE(f.enemies, 5);
        }
    }
    EXPECT_EQ(snowLevels, 1);
    EXPECT_GE(largeLevels, 1);
}

// Every text grid of the repository becomes the map of the same name, cell for cell.
TEST(GameLevels, MapsMatchTheirTextGrids)
{
    // Text grids come from the source tree, not the game folder; files that do not end in .txt are
    // skipped.
    const std::string src = std::string(KOBBS_SOURCE_DIR) + "/data/levels";
    int grids = 0;
    for (const std::string& name : levelFiles(src)) {
        if (fs::path(name).extension() != ".txt")
            continue;
        ++grids;
        SCOPED_TRACE(name);
        std::ifstream in(src + "/" + name);
        std::vector<std::string> rows;
        std::string line;
        // Empty lines and lines starting with '#' are dropped before counting rows, so comments
        // and blank lines never become map rows.
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#')
                rows.push_back(line);
        cImage map;
        ASSERT_TRUE(load(map, "maps/" + fs::path(name).stem().string() + ".bmp"));
        // Width is taken from the first row; every row is then read up to that width.
        ASSERT_EQ(map.getHeight(), static_cast<int>(rows.size()));
        ASSERT_EQ(map.getWidth(), static_cast<int>(rows[0].size()));
        int mismatches = 0;
        for (int y = 0; y < map.getHeight(); ++y) {
            for (int x = 0; x < map.getWidth(); ++x) {
                // Text line y is data row height - 1 - y, so the first text line is the picture's
                // top.
                const cPixel& p = at(map, x, map.getHeight() - 1 - y);  // first text line = top
                const char c = rows[y][x];
                // Each of the five characters must match its colour in both directions, so any
                // other character, plain land, must be none of the five colours.
                const bool ok = (c == 'T') == (p == kBlack) && (c == '~') == (p == kBlue) &&
                                (c == 'E') == (p == kRed) && (c == 'S') == (p == kGreen) &&
                                (c == '*') == (p == kWhite);
                mismatches += !ok;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // The grid count must equal the number of maps in the game folder, so every map has a grid.
    EXPECT_EQ(grids, static_cast<int>(levelFiles(kGame + "/maps").size()));
}

// --- The generator on grids of our own --------------------------------------------------------

struct RunResult {
    // Stays -1 when popen fails, which the tests read as a failed run.
    int status = -1;
    std::string output;
};

RunResult runGenerator(const std::string& dataDir, const std::string& outDir)
{
    // The generator is expected in the folder that contains the game folder.
    const std::string exe = fs::path(kGame).parent_path().string() + "/kobbs_mkdata";
    // Paths are wrapped in single quotes for the shell, and 2>&1 merges error messages into the
    // captured output so the tests can search them.
    const std::string cmd = "'" + exe + "' '" + dataDir + "' '" + outDir + "' 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        r.output += buf;
    // pclose gives the shell's wait status, so success shows as 0 and any failure as a non-zero
    // value.
    r.status = pclose(p);
    return r;
}

TEST(LevelGenerator, ConvertsGridsAndNamesEveryFaultyOne)
{
    testutil::TempDir tmp;
    // Sets up a source tree with data/levels and an output game folder, the same two arguments the
    // generator is given.
    const std::string levels = tmp.file("data/levels");
    fs::create_directories(levels);
    const std::string out = tmp.file("game");
    const struct {
        const char* file;
        const char* text;
        const char* message;  // expected in the output, after "<file>:"
    } grids[] = {
        {"a-tiny.txt", "# a comment line\n*.T~\nE..S\n..~.\n", nullptr},
        {"b-ragged.txt", "....\n.S.\n....\n", "b-ragged.txt:2: row has 3 cells"},
        {"c-unknown.txt", "S...\n..X.\n", "c-unknown.txt:2: unknown character 'X' in column 3"},
        {"d-nostart.txt", "#\n.E..\n....\n", "d-nostart.txt:2: no squad start"},
        {"e-twostarts.txt", "S...\n....\n..S.\n", "e-twostarts.txt:3: second squad start"},
        {"f-snow.txt", "S...\n.*..\n", "f-snow.txt:2: snow marker"},
        {"g-walled.txt", "S.TTT\n..TET\n..TTT\n",
         "g-walled.txt:2: enemy in column 4 cannot be reached"},
        {"h-gap.txt", "S...\n\n....\n", "h-gap.txt:2: blank line inside the grid"},
    };
    for (const auto& g : grids)
        testutil::writeTextFile(levels + "/" + g.file, g.text);
    fs::create_directories(out + "/maps");
    // A map with no grid of its own; the second run checks that the generator leaves it in place.
    testutil::writeTextFile(out + "/maps/z-painted.bmp", "a map painted by hand");

    const RunResult r = runGenerator(tmp.file("data"), out);
    // One faulty grid is enough to make the whole run fail, yet the good grid must still be
    // converted.
    EXPECT_NE(r.status, 0);
    for (const auto& g : grids) {
        const std::string bmp = out + "/maps/" + fs::path(g.file).stem().string() + ".bmp";
        // Each faulty grid must be named with its file, line and reason, and must produce no map;
        // the good one must produce one.
        if (g.message) {
            EXPECT_NE(r.output.find(g.message), std::string::npos) << g.message << "\n" << r.output;
            EXPECT_FALSE(testutil::fileExists(bmp)) << bmp;
        } else {
            EXPECT_TRUE(testutil::fileExists(bmp)) << bmp;
        }
    }

    // The good grid: top text line is the top of the picture, i.e. the last BMP row.
    cImage tiny;
    ASSERT_TRUE(tiny.loadBmp((out + "/maps/a-tiny.bmp").c_str())) << tiny.getError();
    ASSERT_EQ(tiny.getWidth(), 4);
    ASSERT_EQ(tiny.getHeight(), 3);
    // Plain land's colour is taken from a '.' cell and must differ from the five marker colours.
    const cPixel plain = at(tiny, 1, 2);
    EXPECT_TRUE(plain != kBlack && plain != kBlue && plain != kRed && plain != kGreen &&
                plain != kWhite);
    // Data rows are listed bottom first, so the last text line "..~." is row 0 and the first,
    // "*.T~", is row 2.
    const cPixel expected[3][4] = {{plain, plain, kBlue, plain},    // BMP row 0: "..~."
                                   {kRed, plain, plain, kGreen},    // "E..S"
                                   {kWhite, plain, kBlack, kBlue}}; // "*.T~"
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(tiny, x, y), expected[y][x]) << "cell " << x << ", " << y;
    // The snow marker lands at index 4 * (3 - 1) = 8, x 0 of the top row, the one place the
    // campaign test allows white.
    EXPECT_EQ(examine(tiny).whites, std::vector<int>{4 * (3 - 1)});

    // A grid that is gone takes its map with it; a map painted by hand stays.
    fs::remove(levels + "/a-tiny.txt");
    // Drops the good grid and every faulty one, so the second run sees only b-other.txt and must
    // exit 0.
    for (const auto& g : grids)
        if (g.message)
            fs::remove(levels + "/" + g.file);
    testutil::writeTextFile(levels + "/b-other.txt", "S.E\n");
    // The second run removes a-tiny's map now that its grid is gone, writes b-other's map, and
    // keeps the hand-painted map.
    const RunResult again = runGenerator(tmp.file("data"), out);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_FALSE(testutil::fileExists(out + "/maps/a-tiny.bmp"));
    EXPECT_TRUE(testutil::fileExists(out + "/maps/b-other.bmp"));
    EXPECT_TRUE(testutil::fileExists(out + "/maps/z-painted.bmp"));
}

}  // namespace

TEST(ModelGenerator, NewExportsDropTheCachesOfTheOldOnes)
{
    // The game reads a model's ".m" cache in preference to its export, so a cache left from an
    // earlier export would hide every change to the models.
    testutil::TempDir tmp;
    // A minimal valid grid, so the run can succeed and the test depends only on the model caches.
    fs::create_directories(tmp.file("data/levels"));
    testutil::writeTextFile(tmp.file("data/levels/a.txt"), "S.E\n");
    const std::string models = tmp.file("game/models");
    fs::create_directories(models);
    // Base and level caches of one model and the caches of two more, all planted before the run.
    const char* caches[] = {"kobb.m", "kobb_L2.m", "kobb_L4.m", "kobb_L8.m", "flame.m", "trees.m"};
    for (const char* cache : caches)
        testutil::writeTextFile(models + "/" + cache, "an old cache");

    // After a successful run, every planted cache must be gone and the exports must be present.
    const RunResult r = runGenerator(tmp.file("data"), tmp.file("game"));
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* cache : caches)
        EXPECT_FALSE(testutil::fileExists(models + "/" + cache)) << cache;
    EXPECT_TRUE(testutil::fileExists(models + "/kobb.ASE"));
    EXPECT_TRUE(testutil::fileExists(models + "/trees.ASE"));
}
