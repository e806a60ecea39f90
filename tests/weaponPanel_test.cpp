// weaponPanel_test.cpp -- the weapon box, the soldier panels and the button hit test, read back
// from the pixels they draw
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <limits>
#include <vector>

#include "support/glContext.h"
#include "support/testUtil.h"
#include "support/unitFixtures.h"
#include "units/cWeaponPanel.h"

namespace
{

// A colour read back from the window, compared channel by channel; alpha is dropped, so no check
// below depends on it.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Lets gtest print an Rgb as "(r, g, b)" when an EXPECT_EQ on colours fails.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Reads one window pixel through testunits::pixelAt and keeps only its red, green and blue.
Rgb at(int x, int y)
{
    const testgl::Rgba p = testunits::pixelAt(x, y);
    return {p.r, p.g, p.b};
}

// The pixels of a window rectangle (top-left origin), row by row.
std::vector<Rgb> region(int x0, int y0, int x1, int y1)
{
    // The rectangle is half-open: x1 and y1 are excluded, so region(22, 31, 48, 60) yields 26 × 29
    // = 754 pixels.
    std::vector<Rgb> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            out.push_back(at(x, y));
    return out;
}

// Linear search; an empty vector gives false.
bool contains(const std::vector<Rgb>& pixels, const Rgb& c)
{
    for (const Rgb& p : pixels)
        if (p == c)
            return true;
    return false;
}

// kDim is the same colour as the inner fill of the selected button further down, and kGreen and
// kGrey are the filled and empty parts of the health bar.
const Rgb kBlack = {0, 0, 0};
const Rgb kWhite = {255, 255, 255};
const Rgb kDim = {110, 145, 147};
const Rgb kGreen = {184, 255, 159};
const Rgb kGrey = {192, 192, 192};

// Every TEST_F starts from reset GL state and a pixel projection; if no GL context is available,
// the fatal assertion in SetUp keeps the test body from running.
class Panel : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        clear();
    }
    // Called again before each drawing that is read back, so pixels and state from the previous
    // drawing cannot leak into the next comparison.
    void clear()
    {
        testgl::resetState();
        testunits::pixelProjection();
    }
    // One panel per test, so icons loaded earlier in a test stay loaded for its later draws.
    cWeaponPanel panel;
};

// The cases pin both edges of each button: the grenade button covers x 6..48 and the rocket button
// x 52..94, both over y 30..60 inclusive. Columns 49..51 between them, and any point just outside,
// such as x 5, x 95, y 29 and y 61, hit nothing.
TEST(WeaponPanelHitTest, ButtonBoundsAreInclusive)
{
    cWeaponPanel panel;
    const struct {
        int x, y, hit;
    } cases[] = {{48, 60, cWeaponPanel::kHitGrenade},  {6, 30, cWeaponPanel::kHitGrenade},
                 {27, 45, cWeaponPanel::kHitGrenade},  {5, 45, cWeaponPanel::kHitNothing},
                 {49, 45, cWeaponPanel::kHitNothing},  {50, 45, cWeaponPanel::kHitNothing},
                 {51, 45, cWeaponPanel::kHitNothing},  {52, 45, cWeaponPanel::kHitRocket},
                 {94, 30, cWeaponPanel::kHitRocket},   {94, 60, cWeaponPanel::kHitRocket},
                 {95, 45, cWeaponPanel::kHitNothing},  {20, 29, cWeaponPanel::kHitNothing},
                 {20, 61, cWeaponPanel::kHitNothing},  {70, 29, cWeaponPanel::kHitNothing},
                 {70, 61, cWeaponPanel::kHitNothing},  {-1, 40, cWeaponPanel::kHitNothing},
                 {300, 500, cWeaponPanel::kHitNothing}};
    // Streams the coordinates, so a failure names the point that was tested.
    for (const auto& c : cases)
        EXPECT_EQ(panel.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// Draws the box at y = 10 with counts 5 and 6. The title bar spans x 0..99 and rows 10..29: the
// top row and left column are light, while the rest, including the corner (99, 29), is darker.
// Column 100 and row 9 stay black.
TEST_F(Panel, TitleBarAndButtonsShowTheSelectedWeaponLight)
{
    // The selected button gets the light pair and the other the dark pair.
    const Rgb lightOuter = {184, 217, 220}, lightInner = {110, 145, 147};
    const Rgb darkOuter = {73, 108, 110}, darkInner = {37, 72, 73};
    for (bool rocket : {false, true}) {
        SCOPED_TRACE(rocket ? "rocket selected" : "grenade selected");
        clear();
        panel.drawWeapons(10, 0, 5, 6, rocket);
        EXPECT_EQ(at(0, 10), (Rgb{220, 181, 37}));
        EXPECT_EQ(at(99, 10), (Rgb{220, 181, 37}));
        EXPECT_EQ(at(0, 29), (Rgb{220, 181, 37}));
        EXPECT_EQ(at(1, 11), (Rgb{147, 108, 37}));
        EXPECT_EQ(at(99, 29), (Rgb{147, 108, 37}));
        EXPECT_EQ(at(100, 20), kBlack);
        EXPECT_EQ(at(50, 9), kBlack);

        // Swaps the pairs, so the same points check both selections.
        const Rgb& gOuter = rocket ? darkOuter : lightOuter;
        const Rgb& gInner = rocket ? darkInner : lightInner;
        const Rgb& rOuter = rocket ? lightOuter : darkOuter;
        const Rgb& rInner = rocket ? lightInner : darkInner;
        // Outer ring pixels on the top row and left column of each button, then inner fill. The
        // points at x 5, 50 and 94 on row 40 and (30, 60) must stay black.
        EXPECT_EQ(at(6, 30), gOuter);
        EXPECT_EQ(at(30, 30), gOuter);
        EXPECT_EQ(at(6, 50), gOuter);
        EXPECT_EQ(at(8, 33), gInner);
        EXPECT_EQ(at(47, 59), gInner);
        EXPECT_EQ(at(52, 30), rOuter);
        EXPECT_EQ(at(52, 50), rOuter);
        EXPECT_EQ(at(54, 33), rInner);
        EXPECT_EQ(at(93, 59), rInner);
        EXPECT_EQ(at(5, 40), kBlack);
        EXPECT_EQ(at(50, 40), kBlack);
        EXPECT_EQ(at(94, 40), kBlack);
        EXPECT_EQ(at(30, 60), kBlack);
    }
}

// Counts: clamped to 0 .. 99, two characters wide, white when selected and dim otherwise, each
// over a black shadow.
TEST_F(Panel, CountsAreClampedAndColouredBySelection)
{
    // The insides of the two buttons, where the counts stand.
    auto grenadeCount = [&](int n, bool rocket) {
        // Redraws with only the grenade count set and returns the inside of the grenade button.
        clear();
        panel.drawWeapons(10, 0, n, 0, rocket);
        return region(22, 31, 48, 60);
    };
    auto rocketCount = [&](int n, bool rocket) {
        clear();
        panel.drawWeapons(10, 0, 0, n, rocket);
        return region(68, 31, 94, 60);
    };
    // Each equality that shows clamping (123 → 99, -4 → 0) is paired with an inequality against a
    // nearby count, so the region provably changes with the count and the equalities are not
    // trivially true.
    EXPECT_TRUE(grenadeCount(123, false) == grenadeCount(99, false));
    EXPECT_FALSE(grenadeCount(98, false) == grenadeCount(99, false));
    EXPECT_TRUE(grenadeCount(-4, false) == grenadeCount(0, false));
    EXPECT_FALSE(grenadeCount(-4, false) == grenadeCount(10, false));
    EXPECT_TRUE(rocketCount(500, true) == rocketCount(99, true));
    EXPECT_TRUE(rocketCount(-1, true) == rocketCount(0, true));

    // The window still holds this drawing, so the loop below reads the selected count "42"
    // directly.
    const std::vector<Rgb> selected = grenadeCount(42, false);
    EXPECT_TRUE(contains(selected, kWhite));
    // The shadow: one pixel right of and below every text pixel lies text or shadow.
    int shadowed = 0;
    // The loop stops two pixels short of the region's edges, so (x + 1, y + 1) stays inside the
    // button interior.
    for (int y = 31; y < 58; ++y) {
        for (int x = 22; x < 46; ++x) {
            if (!(at(x, y) == kWhite))
                continue;
            const Rgb below = at(x + 1, y + 1);
            EXPECT_TRUE(below == kWhite || below == kBlack) << x << "," << y;
            shadowed += below == kBlack ? 1 : 0;
        }
    }
    // More than five shadowed pixels shows that a shadow is actually drawn, not just tolerated.
    EXPECT_GT(shadowed, 5);
    // The unselected count must be dim with no white at all; selecting rockets turns it white.
    const std::vector<Rgb> other = rocketCount(42, false);
    EXPECT_TRUE(contains(other, kDim));
    EXPECT_FALSE(contains(other, kWhite));
    const std::vector<Rgb> rocketSelected = rocketCount(42, true);
    EXPECT_TRUE(contains(rocketSelected, kWhite));
}

// The icons: their lower left corners at (8, 58) and (54, 59) of a box drawn at y = 10.
TEST_F(Panel, IconsSitOnTheirButtons)
{
    {
        // The scope restores the working directory once the icons are loaded from the game
        // directory's relative paths.
        testutil::ScopedChdir inGame(KOBBS_GAME_DIR);
        panel.loadIcons();
    }
    const cImage& g = panel.getGrenadeIcon();
    const cImage& r = panel.getRocketIcon();
    ASSERT_NE(g.getData(), nullptr);
    ASSERT_NE(r.getData(), nullptr);
    // Unpack rows with no padding, so pixel rows drawn during the draw below are not skewed when a
    // width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    panel.drawWeapons(10, 0, 0, 0, false);
    // Icon data is row-major: element y * width + x.
    auto icon = [](const cImage& image, int x, int y) {
        const cPixel& p = image.getData()[y * image.getWidth() + x];
        return Rgb{p.r, p.g, p.b};
    };
    // Row 0 of a picture is its bottom row, drawn on the window row just above the raster
    // position; every pixel of both icons is where it belongs, but where the count covers it
    // (from 18 pixels right of the icon's left edge, in the lower 22 rows).
    auto expectIcon = [&](const cImage& image, int left, int bottom) {
        // Pixels that the count may cover are skipped. Requiring more than 500 compared pixels
        // keeps the check from passing on a nearly empty icon.
        int wrong = 0;
        int compared = 0;
        for (int y = 0; y < image.getHeight(); ++y) {
            for (int x = 0; x < image.getWidth(); ++x) {
                if (x >= 18 && y < 22)
                    continue;
                // Window rows grow downward, while image row 0 is the bottom. For the grenade,
                // with bottom 58, row 0 is read from window row 57 and row 10 from row 47.
                wrong += at(left + x, bottom - 1 - y) == icon(image, x, y) ? 0 : 1;
                ++compared;
            }
        }
        EXPECT_GT(compared, 500);
        EXPECT_EQ(wrong, 0) << left << "," << bottom;
    };
    expectIcon(g, 8, 58);
    expectIcon(r, 54, 59);

    // Without its icons the box is drawn all the same.
    panel.freeIcons();
    EXPECT_EQ(panel.getGrenadeIcon().getData(), nullptr);
    clear();
    panel.drawWeapons(10, 0, 0, 0, false);
    EXPECT_EQ(at(8, 33), kDim);
}

// An icon that cannot be read is named with the reason, one line each; the other still loads.
TEST_F(Panel, AnIconThatFailsToLoadIsNamed)
{
    // A grenade file holding text, and a valid 4 × 4 rocket bitmap, in a fresh directory that
    // becomes the working directory.
    testutil::TempDir dir;
    testutil::makeDir(dir.file("graphics"));
    testutil::writeTextFile(dir.file("graphics/grenade.bmp"), "not a picture");
    cImage rocket(4, 4);
    ASSERT_TRUE(rocket.saveBmp(dir.file("graphics/rocket.bmp").c_str()));
    testutil::ScopedChdir in(dir.path());
    testing::internal::CaptureStderr();
    panel.loadIcons();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cWeaponPanel: cannot load the icon \"graphics/grenade.bmp\": file too short for BMP "
              "headers\n");
    // Width 4 shows the rocket icon loaded even though the grenade icon failed first.
    EXPECT_EQ(panel.getRocketIcon().getWidth(), 4);

    std::remove(dir.file("graphics/rocket.bmp").c_str());
    testing::internal::CaptureStderr();
    // Loading again reports the grenade failure again, then the now-missing rocket file with the
    // system's reason.
    panel.loadIcons();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cWeaponPanel: cannot load the icon \"graphics/grenade.bmp\": file too short for BMP "
              "headers\n"
              "cWeaponPanel: cannot load the icon \"graphics/rocket.bmp\": cannot open: No such "
              "file or directory\n");
}

// Health 50.9: green to x 47, a gradient over 47 .. 53, grey from 53 to 100.
TEST_F(Panel, TheHealthBarEndsInAGradient)
{
    // The panel is drawn at y = 100, and row 120 crosses the bar.
    panel.drawMemberPanel(100, "Abe", 50.9f, false);
    const int row = 120;
    EXPECT_EQ(at(3, row), kGreen);
    EXPECT_EQ(at(46, row), kGreen);
    EXPECT_EQ(at(53, row), kGrey);
    EXPECT_EQ(at(97, row), kGrey);
    int previousG = 255;
    // Across the blend, green falls strictly at each step from 255 toward 192, while red and blue
    // stay between the green and grey values. This makes the pixels a mix of the two colours, not
    // a hard edge.
    for (int x = 47; x <= 52; ++x) {
        const Rgb p = at(x, row);
        EXPECT_LT(p.g, previousG) << x;
        EXPECT_GT(p.g, 192) << x;
        EXPECT_GE(p.r, 184) << x;
        EXPECT_LE(p.r, 192) << x;
        EXPECT_GT(p.b, 159) << x;
        EXPECT_LT(p.b, 192) << x;
        previousG = p.g;
    }
    // Full height, and nothing beyond the panel.
    EXPECT_EQ(at(20, 103), kGreen);
    EXPECT_EQ(at(20, 137), kGreen);
    EXPECT_EQ(at(20, 143), kBlack);
    EXPECT_EQ(at(105, 120), kBlack);
}

TEST_F(Panel, AFallenSoldierShowsAWhiteCross)
{
    // Health 0.5, zero, negative and NaN all count as fallen: a white cross is drawn, with its
    // upright at column 88 over rows 106..127 and its arm across rows 112..113. No green bar is
    // drawn at x 2.
    for (float health : {0.5f, 0.0f, -20.0f, std::numeric_limits<float>::quiet_NaN()}) {
        clear();
        panel.drawMemberPanel(100, "Bo", health, false);
        EXPECT_EQ(at(88, 106), kWhite) << health; // upright
        EXPECT_EQ(at(88, 127), kWhite) << health;
        EXPECT_EQ(at(82, 112), kWhite) << health; // arm
        EXPECT_EQ(at(93, 113), kWhite) << health;
        EXPECT_EQ(at(86, 120), kGrey) << health;
        EXPECT_EQ(at(90, 120), kGrey) << health;
        EXPECT_EQ(at(88, 129), kGrey) << health;
        EXPECT_EQ(at(2, 120), kGrey) << health;
    }
}

TEST_F(Panel, FrameOnThreeSidesGreyOrRedAndTheNameInBlack)
{
    // At full health the bar reaches column 0, so a green pixel there shows that no frame line is
    // drawn on the left.
    for (bool highlight : {false, true}) {
        clear();
        panel.drawMemberPanel(150, "Cleo", 100.0f, highlight);
        const Rgb frame = highlight ? Rgb{255, 0, 0} : Rgb{125, 125, 125};
        EXPECT_EQ(at(50, 150), frame);
        EXPECT_EQ(at(50, 190), frame);
        EXPECT_EQ(at(100, 170), frame);
        EXPECT_EQ(at(0, 170), kGreen) << "no line on the left edge";
        // The draw leaves the line width at 3; the test sets it back to 1 before it ends.
        GLfloat width = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 3.0f);
        const std::vector<Rgb> name = region(6, 160, 60, 181);
        EXPECT_TRUE(contains(name, kBlack));
    }
    clear();
    // A null name draws no black text.
    panel.drawMemberPanel(150, nullptr, 100.0f, false);
    EXPECT_FALSE(contains(region(6, 160, 60, 181), kBlack)) << "no name, no text";
    glLineWidth(1.0f);
}

}  // namespace

// Glyphs drawn from their lists land on the very pixels glutBitmapCharacter gives them, in both
// fonts, at odd places and after the lists are made again; the list base is left as it was.
TEST_F(Panel, KeptGlyphsDrawLikeBitmapCharacters)
{
    // Captures the whole window, row by row.
    const int w = testgl::kWidth, h = testgl::kHeight;
    auto picture = [&] {
        std::vector<Rgb> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(at(x, y));
        return out;
    };
    struct Case {
        void* font;
        const char* text;
        int x, y;
    } cases[] = {{GLUT_BITMAP_HELVETICA_18, " 7", 27, 53},
                 {GLUT_BITMAP_HELVETICA_18, "99", 72, 52},
                 {GLUT_BITMAP_TIMES_ROMAN_24, "Nell", 6, 131},
                 {GLUT_BITMAP_TIMES_ROMAN_24, "Quin gy", 11, 230},
                 {GLUT_BITMAP_HELVETICA_18, "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKL", 1, 20},
                 {GLUT_BITMAP_HELVETICA_18, "MNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", 3, 80}};
    cBitmapText helvetica(GLUT_BITMAP_HELVETICA_18), times(GLUT_BITMAP_TIMES_ROMAN_24);
    // release() between rounds means the second round draws after the glyph lists are released, so
    // drawing must make them again.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            clear();
            glColor3ub(184, 255, 159);
            glRasterPos2i(c.x, c.y);
            for (const char* t = c.text; *t; ++t)
                glutBitmapCharacter(c.font, static_cast<unsigned char>(*t));
            const std::vector<Rgb> expected = picture();
            // The reference drawing must contain the text colour, so the comparison is not simply
            // black against black.
            EXPECT_TRUE(contains(expected, Rgb{184, 255, 159}));
            clear();
            glColor3ub(184, 255, 159);
            // Sets a list base before the draw and checks it afterwards, so the draw must leave
            // GL_LIST_BASE as it found it.
            glListBase(1234);
            (c.font == GLUT_BITMAP_HELVETICA_18 ? helvetica : times).draw(c.text, c.x, c.y);
            GLint base = 0;
            glGetIntegerv(GL_LIST_BASE, &base);
            EXPECT_EQ(base, 1234);
            // Resets the list base to 0 so the next glutBitmapCharacter reference drawing is not
            // affected.
            glListBase(0);
            EXPECT_TRUE(picture() == expected) << "round " << round;
        }
        helvetica.release();
        times.release();
    }
}
