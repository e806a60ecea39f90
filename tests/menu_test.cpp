// menu_test.cpp -- the main menu: slide numbers, hit boxes, reported actions and its font
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "base/cImage.h"
#include "frontend/cMenu.h"
#include "frontend/iMenu.h"
#include "support/canvas.h"
#include "support/glContext.h"
#include "support/testUtil.h"

namespace {

// Keeps every code passed to onMenuItem in the order it came, so a test can compare the whole run
// of reports and catch a repeated or missing one.
class RecordingMenuListener : public iMenu {
public:
    void onMenuItem(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// A menu with a listener but no GL objects: init would need the game's pictures.
class MenuTest : public ::testing::Test {
protected:
    // The folder change lasts only while init runs, so init finds no pictures, returns false and
    // builds its GL objects from a blank font. The return value is ignored because the menu still
    // works.
    void SetUp() override
    {
        // init creates GL objects, so a test without a context stops here.
        ASSERT_TRUE(testgl::available());
        // init builds the font; in a folder without pictures it uses a blank one.
        testutil::ScopedChdir inEmpty(empty.path());
        menu.init(&listener);
    }

    // Leaves the menu hidden at x = -151, as after its first departure.
    void leaveOnce()
    {
        // An 800 x 600 window makes (400, 300) the centre the menu arrives at.
        menu.reshape(800, 600);
        menu.setState(cMenu::kLeaving);
        // Leaving moves the anchor one pixel per millisecond to the left. Going from -150 to -151
        // passes -150, which hides the menu and reports 0. The report is cleared below so tests
        // start with no codes.
        menu.update(1);
        ASSERT_EQ(menu.getAnchorX(), -151);
        ASSERT_EQ(menu.getState(), cMenu::kHidden);
        listener.codes.clear();
    }

    // Brings the menu to the centre of an 800 x 600 window in one long step.
    void show()
    {
        // One 1000 ms step goes far past x 400, so the anchor stops at the centre and the state
        // becomes shown.
        menu.setState(cMenu::kArriving);
        menu.update(1000);
        ASSERT_EQ(menu.getState(), cMenu::kShown);
    }

    testutil::TempDir empty;
    RecordingMenuListener listener;
    cMenu menu;
};

// A zero step leaves the anchor at -150, which does not pass it, so nothing is reported. A 16 ms
// step reaches -166 and reports 0. Later updates while hidden do not report again and bring the
// anchor back to -150.
TEST_F(MenuTest, TheFirstUpdateAfterLeavingReportsZeroOnce)
{
    EXPECT_EQ(menu.getState(), cMenu::kHidden);
    EXPECT_EQ(menu.getAnchorX(), -150);
    EXPECT_EQ(menu.getAnchorY(), 300);
    menu.setState(cMenu::kLeaving);
    menu.update(0);  // a zero step does not pass -150
    EXPECT_TRUE(listener.codes.empty());
    menu.update(16);
    EXPECT_EQ(listener.codes, std::vector<int>{0});
    EXPECT_EQ(menu.getState(), cMenu::kHidden);
    EXPECT_EQ(menu.getAnchorX(), -166);
    for (int i = 0; i < 5; ++i)
        menu.update(16);
    EXPECT_EQ(listener.codes, std::vector<int>{0});
    EXPECT_EQ(menu.getAnchorX(), -150);
}

struct ArriveCase {
    int ms;
    int state;
    int anchorX;
};

// Starting from -151, a step of ms pixels reaches -151 + ms. A step of 551 lands exactly on 400
// but still counts as short, so the menu turns to leaving. Only 552 or more overshoots; the anchor
// is then held at 400 and the state becomes shown. INT_MAX checks that the sum does not wrap.
TEST_F(MenuTest, ArrivingReachesTheCentreOnlyInOneLongStep)
{
    const std::vector<ArriveCase> cases = {
        {16, cMenu::kLeaving, -135},  {550, cMenu::kLeaving, 399}, {551, cMenu::kLeaving, 400},
        {552, cMenu::kShown, 400},    {600, cMenu::kShown, 400},   {INT_MAX, cMenu::kShown, 400},
    };
    for (const ArriveCase& c : cases) {
        SCOPED_TRACE("ms " + std::to_string(c.ms));
        // Each case starts from the same hidden position at -151 with no reports left over.
        leaveOnce();
        menu.setState(cMenu::kArriving);
        menu.update(c.ms);
        EXPECT_EQ(menu.getState(), c.state);
        EXPECT_EQ(menu.getAnchorX(), c.anchorX);
        EXPECT_TRUE(listener.codes.empty());
    }
}

// After a short arrival at -135 the menu turns to leaving. The next 16 ms take it to -151, which
// passes -150, so it hides and reports 0 just as a normal departure does.
TEST_F(MenuTest, ArrivingShortOfTheCentreLeavesAgainAndReportsZero)
{
    leaveOnce();
    menu.setState(cMenu::kArriving);
    menu.update(16);
    ASSERT_EQ(menu.getAnchorX(), -135);
    menu.update(16);
    EXPECT_EQ(menu.getAnchorX(), -151);
    EXPECT_EQ(menu.getState(), cMenu::kHidden);
    EXPECT_EQ(listener.codes, std::vector<int>{0});
}

TEST_F(MenuTest, ShownMenuStaysAndFollowsReshapes)
{
    leaveOnce();
    show();
    EXPECT_EQ(menu.getAnchorX(), 400);
    for (int i = 0; i < 3; ++i)
        menu.update(16);
    EXPECT_EQ(menu.getAnchorX(), 400);
    EXPECT_EQ(menu.getAnchorY(), 300);
    EXPECT_TRUE(listener.codes.empty());

    // reshape puts the anchor back at x -150 and sets y to half the height (769 / 2 = 384). The
    // next update while shown moves it straight to the new centre, 1025 / 2 = 512.
    menu.reshape(1025, 769);
    EXPECT_EQ(menu.getAnchorX(), -150);
    EXPECT_EQ(menu.getAnchorY(), 384);
    menu.update(16);
    EXPECT_EQ(menu.getAnchorX(), 512);
    EXPECT_EQ(menu.getAnchorY(), 384);
    EXPECT_EQ(menu.getState(), cMenu::kShown);
}

struct HitCase {
    int x, y;
    int hovered;
};

// With the menu shown in 800 x 600 the item block starts at (300, 200).
TEST_F(MenuTest, HitBoxesAndClicks)
{
    leaveOnce();
    show();
    const std::vector<HitCase> cases = {
        {300, 200, 1}, {530, 200, 1}, {530, 223, 1}, {415, 210, 1},  // first row, edges included
        {299, 210, 0}, {531, 210, 0}, {400, 199, 0},
        {300, 224, 4}, {530, 273, 4}, {415, 250, 4},  // the band below it
        {300, 274, 0}, {322, 274, 0}, {323, 274, 3}, {507, 323, 3}, {508, 300, 0},
        {323, 324, 0}, {346, 324, 2}, {484, 373, 2}, {485, 350, 0}, {346, 374, 0},
        {345, 350, 0}, {400, 500, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        menu.passiveMotion(0, c.x, c.y);
        EXPECT_EQ(menu.getHovered(), c.hovered);
        listener.codes.clear();
        // Each case clicks on its own, so a click off every box must report nothing.
        menu.mouse(1);
        // Row 1 starts the game, the band below it quits; the other boxes do nothing.
        std::vector<int> expected;
        // Hovering row 1 reports 2 and hovering the band (4) reports 1. Rows 2 and 3 can be
        // hovered but report nothing.
        if (c.hovered == 1)
            expected = {2};
        if (c.hovered == 4)
            expected = {1};
        EXPECT_EQ(listener.codes, expected);
    }
}

TEST_F(MenuTest, NothingCanBeHoveredWhileHidden)
{
    for (int y = 0; y < 600; y += 7) {
        for (int x = 0; x < 800; x += 7) {
            menu.passiveMotion(0, x, y);
            // While hidden the anchor is at -150, so no point in the window hits a box.
            ASSERT_EQ(menu.getHovered(), 0) << x << ", " << y;
        }
    }
    // The boxes lie left of the window: the first row spans x -250 .. -20.
    menu.passiveMotion(0, -20, 200);
    // The block starts at -250, so row 1 ends at -250 + 230 = -20, and that edge still counts as
    // inside.
    EXPECT_EQ(menu.getHovered(), 1);
}

TEST_F(MenuTest, ALongStepNeitherOverflowsNorLosesTheReport)
{
    menu.setState(cMenu::kLeaving);
    // One huge step must hide the menu and report 0 once, without the anchor wrapping around.
    menu.update(INT_MAX);
    EXPECT_EQ(listener.codes, std::vector<int>{0});
    menu.passiveMotion(0, 0, 0);
    EXPECT_EQ(menu.getHovered(), 0);
    menu.update(16);
    EXPECT_EQ(menu.getAnchorX(), -150);
}

// No init and no listener. A hit on row 1 at (300, 200) shows that the menu centres as it would in
// an 800 x 600 window before any reshape. The click and the departure each make a report that has
// no listener to receive it, and neither call must fail.
TEST(MenuWithoutListener, ReportsGoNowhere)
{
    cMenu menu;
    menu.setState(cMenu::kArriving);
    menu.update(1000);
    menu.passiveMotion(0, 300, 200);
    ASSERT_EQ(menu.getHovered(), 1);
    menu.mouse(1);
    menu.setState(cMenu::kLeaving);
    menu.update(1000);
    EXPECT_EQ(menu.getState(), cMenu::kHidden);
}

// ---- the font and background built by init ----

class MenuInitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
    }

    // The texture's pixels, row 0 first.
    static std::vector<testgl::Rgba> texturePixels(GLuint texture, int& width, int& height)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        // Filled by glGetTexImage with RGBA bytes, so the element type must be four one-byte
        // channels.
        std::vector<testgl::Rgba> pixels(static_cast<size_t>(width) * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

// Each of the three font textures is a recolouring of the font picture. Any non-black pixel
// becomes opaque red, white or green for textures 0, 1 and 2, and black becomes transparent black.
TEST_F(MenuInitTest, BuildsThreeFontColoursFromTheFontPicture)
{
    testutil::ScopedChdir inGame(KOBBS_GAME_DIR);
    RecordingMenuListener listener;
    cMenu menu;
    ASSERT_TRUE(menu.init(&listener));
    // The 512 x 512 size belongs to the menu image, which is separate from the font picture.
    EXPECT_EQ(menu.getImage().getWidth(), 512);
    EXPECT_EQ(menu.getImage().getHeight(), 512);

    cImage font;
    ASSERT_TRUE(font.loadBmp("graphics/fonta.bmp"));
    const int fw = font.getWidth();
    const int fh = font.getHeight();

    const testgl::Rgba colours[3] = {{255, 0, 0, 255}, {255, 255, 255, 255}, {0, 255, 0, 255}};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE("colour " + std::to_string(c));
        int w = 0, h = 0;
        const std::vector<testgl::Rgba> pixels = texturePixels(menu.getFontTexture(c), w, h);
        ASSERT_EQ(w, fw);
        ASSERT_EQ(h, fh);
        int opaque = 0, mismatches = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The picture is flipped: texture row y is picture row h - 1 - y.
                const cPixel& p = font.getData()[(h - 1 - y) * w + x];
                const bool ink = p.r || p.g || p.b;
                const testgl::Rgba t = pixels[static_cast<size_t>(y) * w + x];
                const testgl::Rgba expected = ink ? colours[c] : testgl::Rgba{0, 0, 0, 0};
                opaque += ink;
                mismatches += t.r != expected.r || t.g != expected.g || t.b != expected.b ||
                              t.a != expected.a;
            }
        }
        // Requiring real ink stops a blank texture compared with a blank picture from passing with
        // zero mismatches.
        EXPECT_GT(opaque, 1000);
        EXPECT_EQ(mismatches, 0);
    }

    // The glyph lists are consecutive names starting at the font base.
    for (int i = 0; i < cMenu::kGlyphLists; ++i)
        ASSERT_TRUE(glIsList(menu.getFontBase() + i)) << i;
    EXPECT_TRUE(glIsList(menu.getBackgroundList()));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Even without a font picture, init builds the lists and textures, so their geometry can be
// checked.
TEST_F(MenuInitTest, GlyphListsAre20PixelQuadsAdvancing23)
{
    testutil::TempDir empty;
    testutil::ScopedChdir inEmpty(empty.path());
    cMenu menu;
    EXPECT_FALSE(menu.init(nullptr));  // no font picture: blank textures, lists all the same

    glMatrixMode(GL_PROJECTION);
    glOrtho(0, testgl::kWidth, 0, testgl::kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(10, 10, 0);
    glCallList(menu.getFontBase() + 'A');
    glCallList(menu.getFontBase() + 'B');
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Element 12 is the x translation. Two glyph calls move it 23 each from 10, giving 56.
    EXPECT_FLOAT_EQ(m[12], 10 + 2 * 23);

    // Untextured: the second quad covers x 33 .. 52 and y 10 .. 29.
    EXPECT_EQ(testgl::readPixel(33, 10).r, 255);
    EXPECT_EQ(testgl::readPixel(52, 29).r, 255);
    EXPECT_EQ(testgl::readPixel(53, 20).r, 0);
    EXPECT_EQ(testgl::readPixel(40, 30).r, 0);
    EXPECT_EQ(testgl::readPixel(31, 20).r, 0);  // the gap between two glyphs
    EXPECT_EQ(testgl::readPixel(30, 20).r, 0);
    // The first glyph covers x 10..29. Columns 30 and 31 stay dark, and the second glyph starts at
    // 33.
    EXPECT_EQ(testgl::readPixel(29, 20).r, 255);

    // The background is one 512-pixel quad.
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    glTranslatef(-300, -300, 0);
    glCallList(menu.getBackgroundList());
    // A quad from -300 that is 512 pixels wide covers up to pixel 211; 212 is already outside.
    EXPECT_EQ(testgl::readPixel(211, 211).r, 255);
    EXPECT_EQ(testgl::readPixel(212, 212).r, 0);
}

// A second init may reuse the names the first one freed, so an old name is checked as freed only
// when it differs from the new one. After destruction, every glyph list up to base + 255 and the
// background list and texture must be gone.
TEST_F(MenuInitTest, DestructorAndASecondInitFreeTheGlObjects)
{
    testutil::TempDir empty;
    testutil::ScopedChdir inEmpty(empty.path());
    GLuint base = 0, background = 0, texture = 0;
    {
        cMenu menu;
        menu.init(nullptr);
        const GLuint firstBase = menu.getFontBase();
        const GLuint firstTexture = menu.getFontTexture(1);
        menu.init(nullptr);
        base = menu.getFontBase();
        background = menu.getBackgroundList();
        texture = menu.getFontTexture(1);
        ASSERT_TRUE(glIsList(base));
        ASSERT_TRUE(glIsTexture(texture));
        if (base != firstBase) {
            EXPECT_FALSE(glIsList(firstBase));
        }
        if (texture != firstTexture) {
            EXPECT_FALSE(glIsTexture(firstTexture));
        }
    }
    EXPECT_FALSE(glIsList(base));
    EXPECT_FALSE(glIsList(base + 255));
    EXPECT_FALSE(glIsList(background));
    EXPECT_FALSE(glIsTexture(texture));
}

// ---- the drawn menu ----

// The menu drawn as the game draws it, in a 900 x 560 window (the pixel projection, origin top
// left), with the real font.
class MenuDrawTest : public MenuInitTest {
protected:
    void SetUp() override
    {
        MenuInitTest::SetUp();
        canvas = std::make_unique<testgl::Canvas>(kW, kH);
        ASSERT_TRUE(canvas->ok());
        // The game folder is used only during init, which loads the real font and background.
        testutil::ScopedChdir inGame(KOBBS_GAME_DIR);
        ASSERT_TRUE(menu.init(&listener));
        menu.reshape(kW, kH);
    }

    void draw()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // With bottom kH and top 0 the y axis runs downward, so menu coordinates are window pixels
        // from the top left.
        glOrtho(0, kW, kH, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        menu.draw();
    }

    // Pixels of the box [x0, x1) x [y0, y1) (top-left origin) for which the test holds.
    int count(int x0, int y0, int x1, int y1, bool (*test)(const testgl::Rgba&))
    {
        // Only x is clamped to the window, because the boxes in the slide test reach left of x 0.
        return testgl::countPixels(std::max(x0, 0), y0, std::min(x1, kW), y1, kH, test);
    }

    static bool white(const testgl::Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
    static bool green(const testgl::Rgba& p) { return p.g > 200 && p.r < 80 && p.b < 80; }
    static bool red(const testgl::Rgba& p) { return p.r > 200 && p.g < 80 && p.b < 80; }
    static bool lit(const testgl::Rgba& p) { return p.r + p.g + p.b > 0; }

    static constexpr int kW = 900;
    static constexpr int kH = 560;
    std::unique_ptr<testgl::Canvas> canvas;
    RecordingMenuListener listener;
    cMenu menu;
};

TEST_F(MenuDrawTest, RowsStandOverTheirHitBoxesAndSlideWithTheMenu)
{
    menu.setState(cMenu::kHidden);
    menu.update(16);
    draw();
    EXPECT_EQ(count(0, 0, kW, kH, lit), 0) << "hidden: nothing";

    // arriveAndStay followed by one long step makes the menu shown, centred at (450, 280).
    menu.arriveAndStay();
    menu.update(1000);
    ASSERT_EQ(menu.getState(), cMenu::kShown);
    draw();
    // Shown in the middle: the item block's corner at (450 - 100, 280 - 100).
    const int left = 350, top = 180;
    EXPECT_GT(count(left, top, left + 230, top + 23, white), 300) << "New Game in its box";
    EXPECT_GT(count(left, top + 23, left + 230, top + 73, white), 150) << "Quit in its band";
    EXPECT_EQ(count(left, top + 23, left + 230, top + 35, white), 0) << "nothing between";
    EXPECT_GT(count(left, top - 80, left + 230, top - 10, green), 300) << "the game's name";
    EXPECT_EQ(count(0, 0, left - 40, kH, lit) + count(left + 270, 0, kW, kH, lit), 0)
        << "all on its panel";

    // The pointer on a row colours it; a click there still does what the row's box does.
    menu.passiveMotion(0, left + 50, top + 10);
    draw();
    // A hovered row is drawn with the green font texture and the hovered band with the red one.
    // Rows that are not hovered use the white one.
    EXPECT_GT(count(left, top, left + 230, top + 23, green), 300);
    menu.passiveMotion(0, left + 50, top + 50);
    draw();
    EXPECT_GT(count(left, top + 23, left + 230, top + 73, red), 100);
    menu.mouse(1);
    EXPECT_EQ(listener.codes, std::vector<int>{1});

    // Leaving, the menu slides to the left with everything on it.
    menu.setState(cMenu::kLeaving);
    // 300 ms of leaving moves the anchor 300 pixels left, taking the block corner from 350 to 50.
    menu.update(300);
    draw();
    EXPECT_GT(count(left - 300, top, left - 70, top + 23, white), 300);
    EXPECT_EQ(count(left, top, left + 230, top + 73, white), 0);
}

TEST_F(MenuDrawTest, ItsMessageStandsBelowTheRowsUntilItHasLeft)
{
    menu.setMessage({"Campaign complete", "in 12:34"});
    menu.arriveAndStay();
    // With arriveAndStay the menu does not turn to leaving during 40 short steps, which a plain
    // arrival in short steps would do.
    for (int i = 0; i < 40; ++i) {
        menu.update(16);
        EXPECT_NE(menu.getState(), cMenu::kLeaving) << "it stays";
    }
    ASSERT_EQ(menu.getState(), cMenu::kShown);
    draw();
    const int left = 350, top = 180;
    // The first message line is drawn green below the rows, and the second line is drawn white
    // under it.
    EXPECT_GT(count(left - 40, top + 95, left + 270, top + 120, green), 300);
    EXPECT_GT(count(left, top + 125, left + 230, top + 150, white), 200);
    menu.setState(cMenu::kLeaving);
    // 60 steps of 16 ms cover 960 pixels, more than the 600 needed to pass -150 from 450.
    for (int i = 0; i < 60 && menu.getState() != cMenu::kHidden; ++i)
        menu.update(16);
    EXPECT_EQ(listener.codes, std::vector<int>{0});
    // Hiding after a departure reports 0 once and clears the message.
    EXPECT_TRUE(menu.getMessage().empty());
}

}  // namespace
