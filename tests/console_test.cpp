// console_test.cpp -- the drop-down console: parser, input limits, text ring, resizing and drawing
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "frontend/cConsole.h"
#include "frontend/iConsole.h"
#include "support/glContext.h"

namespace {

// Records every entered line as the listener sees it when called.
class RecordingListener : public iConsole {
public:
    void onCommand() override
    {
        ++calls;
        char buffer[cConsole::kCommandSize];
        console->getCommand(buffer, sizeof buffer);
        command = buffer;
        args.clear();
        for (int n = 1; n <= console->argCount(); ++n) {
            console->getArg(buffer, sizeof buffer, n);
            args.push_back(buffer);
        }
        inputLengthAtCall = console->getInputLength();
    }

    cConsole* console = nullptr;
    int calls = 0;
    std::string command;
    std::vector<std::string> args;
    int inputLengthAtCall = -1;
};

void type(cConsole& console, const std::string& text)
{
    for (char c : text)
        console.keyPressed(static_cast<unsigned char>(c));
}

// Row r as a string of m_cols characters.
std::string row(const cConsole& console, int r)
{
    const char* text = console.getRow(r);
    return text ? std::string(text, console.getCols()) : std::string();
}

// The output rows in the order they are drawn, oldest first, trailing blanks removed.
std::vector<std::string> outputOldestFirst(const cConsole& console)
{
    std::vector<std::string> lines;
    int r = console.getCurrent();
    for (int n = 0; n < console.getRows() - 1; ++n) {
        r = r + 1 < console.getRows() ? r + 1 : 1;
        std::string text = row(console, r);
        text.erase(text.find_last_not_of(' ') + 1);
        lines.push_back(text);
    }
    return lines;
}

std::string padded(const std::string& text, int width)
{
    return text + std::string(width - text.size(), ' ');
}

// ---- the line parser ----

struct ParseCase {
    std::string line;
    std::string command;
    std::vector<std::string> args;
};

TEST(ConsoleParse, SplitsCommandAndUpToFourArguments)
{
    const std::vector<ParseCase> cases = {
        {"  fps   1   ", "fps", {"1"}},
        {"a b c d e f", "a", {"b", "c", "d", "e"}},
        {std::string(70, 'w'), std::string(63, 'w'), {}},
        {"", "", {}},
        {"     ", "", {}},
        {"fps 1 2", "fps", {"1", "2"}},
        {"go " + std::string(40, 'q') + " x", "go", {std::string(31, 'q'), "x"}},
        {"showWater\x80 \xff", "showWater\x80", {"\xff"}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        RecordingListener listener;
        cConsole console(&listener, 1024, 768);  // 89 typable characters
        listener.console = &console;
        type(console, c.line);
        EXPECT_TRUE(console.keyPressed('\r'));
        EXPECT_EQ(listener.calls, 1);
        EXPECT_EQ(listener.command, c.command);
        EXPECT_EQ(listener.args, c.args);
        EXPECT_EQ(console.argCount(), static_cast<int>(c.args.size()));
        // The line is cleared before the listener is called.
        EXPECT_EQ(listener.inputLengthAtCall, 0);
        EXPECT_EQ(row(console, 0), std::string(console.getCols(), ' '));
    }
}

TEST(ConsoleParse, ANewLineForgetsTheArgumentsOfThePreviousOne)
{
    RecordingListener listener;
    cConsole console(&listener, 800, 600);
    listener.console = &console;
    type(console, "god 1 2 3\r");
    type(console, "about\r");
    EXPECT_EQ(console.argCount(), 0);
    char buffer[32] = "x";
    console.getArg(buffer, sizeof buffer, 1);
    EXPECT_STREQ(buffer, "");
}

TEST(ConsoleParse, CopiesCutToTheCallersBuffer)
{
    RecordingListener listener;
    cConsole console(&listener, 800, 600);
    listener.console = &console;
    type(console, "shadeModel SMOOTH\r");

    struct Case {
        int size;
        int n;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {20, 0, "shadeModel"}, {4, 0, "sha"},  {1, 0, ""},       {20, 1, "SMOOTH"}, {4, 1, "SMO"},
        {1, 1, ""},            {20, 2, ""},    {20, 5, ""},      {20, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", n " + std::to_string(c.n));
        char buffer[24];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        console.getArg(buffer, c.size, c.n);
        EXPECT_EQ(std::string(buffer), c.expected);
        // Nothing is written past the given size.
        EXPECT_EQ(buffer[c.size], '#');
    }

    // A buffer of size 0 is left untouched, a null one is ignored.
    char untouched[2] = {'#', '#'};
    console.getCommand(untouched, 0);
    console.getArg(untouched, 0, 1);
    EXPECT_EQ(untouched[0], '#');
    console.getCommand(nullptr, 10);
    console.getArg(nullptr, 10, 1);
    char cut[8];
    console.getCommand(cut, sizeof cut);
    EXPECT_STREQ(cut, "shadeMo");
}

TEST(ConsoleParse, WithoutAListenerEnterKeepsTheLine)
{
    cConsole console(nullptr, 800, 600);
    type(console, "fps 1");
    EXPECT_TRUE(console.keyPressed('\r'));
    EXPECT_EQ(console.getInputLength(), 5);
    EXPECT_EQ(row(console, 0).substr(0, 6), "fps 1 ");
    EXPECT_EQ(console.argCount(), 0);
}

// ---- typing ----

struct SizeCase {
    int w, h;
    int width, height;  // panel
    int cols, rows;
};

TEST(ConsoleInput, PanelAndTextSizeFollowTheWindow)
{
    const std::vector<SizeCase> cases = {
        {800, 600, 640, 440, 67, 25},
        {210, 600, 50, 440, 2, 25},  // a 50-pixel panel: one typable character
        {10, 10, 50, 50, 2, 2},
        {0, 0, 50, 50, 2, 2},
        {-500, -300, 50, 50, 2, 2},
        {INT_MIN, INT_MIN, 50, 50, 2, 2},
        {1000, 200, 840, 50, 90, 2},
        {16384, 16384, 16224, 16224, 1799, 1012},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        RecordingListener listener;
        cConsole console(&listener, c.w, c.h);
        listener.console = &console;
        EXPECT_EQ(console.getWidth(), c.width);
        EXPECT_EQ(console.getHeight(), c.height);
        EXPECT_EQ(console.getPanelX(), 80);
        EXPECT_EQ(console.getPanelY(), -c.height);
        EXPECT_EQ(console.getCols(), c.cols);
        EXPECT_EQ(console.getRows(), c.rows);
        ASSERT_TRUE(console.hasBuffer());

        // Typing beyond the limit replaces the last character again and again.
        const std::string text = std::string(c.cols + 3, 'k') + "yz";
        type(console, text);
        EXPECT_EQ(console.getInputLength(), c.cols - 1);
        EXPECT_EQ(row(console, 0), std::string(c.cols - 2, 'k') + "z ");

        type(console, "\r");
        EXPECT_EQ(listener.command.size(), std::min<size_t>(c.cols - 1, 63));
    }
}

TEST(ConsoleInput, KeysTheConsoleUsesAndRefuses)
{
    cConsole console(nullptr, 800, 600);
    // The toggle keys and control codes other than Backspace and Enter flow on to the game.
    const unsigned char refused[] = {'`', '~', 27, 9, 0, 31};
    for (unsigned char key : refused) {
        SCOPED_TRACE(int(key));
        EXPECT_FALSE(console.keyPressed(key));
    }
    EXPECT_EQ(console.getInputLength(), 0);
    // Everything from the blank up is text, codes above 127 included.
    const unsigned char used[] = {' ', 'a', 127, 128, 200, 255};
    for (unsigned char key : used)
        EXPECT_TRUE(console.keyPressed(key));
    EXPECT_EQ(console.getInputLength(), 6);
    EXPECT_EQ(row(console, 0).substr(0, 7), " a\x7f\x80\xc8\xff ");
}

TEST(ConsoleInput, BackspaceRemovesTheLastCharacter)
{
    cConsole console(nullptr, 800, 600);
    EXPECT_TRUE(console.keyPressed(8));  // on an empty line: used, nothing changes
    EXPECT_EQ(console.getInputLength(), 0);
    EXPECT_EQ(row(console, 0), std::string(67, ' '));
    type(console, "abc");
    EXPECT_TRUE(console.keyPressed(8));
    EXPECT_EQ(console.getInputLength(), 2);
    EXPECT_EQ(row(console, 0).substr(0, 4), "ab  ");
}

TEST(ConsoleInput, TypedTextSurvivesClosingAndOpening)
{
    cConsole console(nullptr, 800, 600);
    console.open();
    type(console, "sho");
    EXPECT_FALSE(console.keyPressed('`'));  // the game closes the console on it
    console.close();
    console.animate(1000);
    console.open();
    console.animate(1000);
    type(console, "w");
    EXPECT_EQ(row(console, 0).substr(0, 5), "show ");
}

// ---- output ----

TEST(ConsoleOutput, PrintWrapsAndOverwritesTheOldestLine)
{
    // 238 pixels high: a 78-pixel panel, three rows, so an output ring of two.
    cConsole console(nullptr, 800, 238);
    ASSERT_EQ(console.getRows(), 3);
    console.print("one\ntwo\nthree");
    EXPECT_EQ(outputOldestFirst(console), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(console.getCurrent(), 1);
    EXPECT_EQ(console.getColumn(), 5);

    // A line longer than the row continues on a new one.
    console.print(("\n" + std::string(67, 'a') + "bc").c_str());
    EXPECT_EQ(outputOldestFirst(console), (std::vector<std::string>{std::string(67, 'a'), "bc"}));
    EXPECT_EQ(console.getColumn(), 2);

    // A full row starts a new (blank) line at once.
    console.print(("\n" + std::string(67, 'z')).c_str());
    EXPECT_EQ(outputOldestFirst(console), (std::vector<std::string>{std::string(67, 'z'), ""}));
    EXPECT_EQ(console.getColumn(), 0);
    console.print(nullptr);
}

TEST(ConsoleOutput, ClearBlanksEveryRow)
{
    cConsole console(nullptr, 800, 600);
    console.print("\nhello\nworld");
    type(console, "typed");
    console.clear();
    for (int r = 0; r < console.getRows(); ++r)
        EXPECT_EQ(row(console, r), std::string(67, ' ')) << "row " << r;
    EXPECT_EQ(console.getCurrent(), 1);
    EXPECT_EQ(console.getColumn(), 0);
    EXPECT_EQ(console.getInputLength(), 0);
}

TEST(ConsoleOutput, OpacityStaysEvenBetweenTwoAnd254)
{
    cConsole console(nullptr, 800, 600);
    EXPECT_EQ(console.getOpacity(), 128);
    console.raiseOpacity();
    EXPECT_EQ(console.getOpacity(), 130);
    for (int i = 0; i < 100; ++i)
        console.raiseOpacity();
    EXPECT_EQ(console.getOpacity(), 254);
    console.lowerOpacity();
    EXPECT_EQ(console.getOpacity(), 252);
    for (int i = 0; i < 200; ++i)
        console.lowerOpacity();
    EXPECT_EQ(console.getOpacity(), 2);
}

// ---- resizing ----

TEST(ConsoleResize, KeepsTheNewestLinesAndTheTypedInput)
{
    cConsole console(nullptr, 800, 600);
    for (int n = 1; n <= 30; ++n)
        console.print(("\nline " + std::to_string(n)).c_str());
    type(console, "hello world");

    console.reshape(400, 300);  // 240 x 140 panel: 23 columns, 6 rows
    ASSERT_EQ(console.getCols(), 23);
    ASSERT_EQ(console.getRows(), 6);
    EXPECT_EQ(outputOldestFirst(console),
              (std::vector<std::string>{"line 26", "line 27", "line 28", "line 29", "line 30"}));
    EXPECT_EQ(row(console, 0), padded("hello world", 23));
    EXPECT_EQ(console.getInputLength(), 11);
    EXPECT_EQ(console.getColumn(), 7);

    // Back to the larger size: the surviving lines stay newest, the rest is blank.
    console.reshape(800, 600);
    std::vector<std::string> expected(19, "");
    for (int n = 26; n <= 30; ++n)
        expected.push_back("line " + std::to_string(n));
    EXPECT_EQ(outputOldestFirst(console), expected);
    EXPECT_EQ(row(console, 0), padded("hello world", 67));

    // Printing goes on at the end of the newest line.
    console.print("!");
    EXPECT_EQ(outputOldestFirst(console).back(), "line 30!");
}

TEST(ConsoleResize, CutsInputAndLinesToANarrowerWindow)
{
    cConsole console(nullptr, 800, 600);
    const std::string line = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRS";
    console.print(line.c_str());
    type(console, std::string(66, 'i'));

    console.reshape(300, 600);  // a 140-pixel panel: 12 columns
    ASSERT_EQ(console.getCols(), 12);
    EXPECT_EQ(console.getInputLength(), 11);
    EXPECT_EQ(row(console, 0), std::string(11, 'i') + " ");
    EXPECT_EQ(console.getColumn(), 11);
    EXPECT_EQ(row(console, 1), line.substr(0, 12));

    // The input line is still usable at its new limit.
    type(console, "j");
    EXPECT_EQ(row(console, 0), std::string(10, 'i') + "j ");
}

TEST(ConsoleResize, FromTinyToHugeAndBack)
{
    cConsole console(nullptr, 1, 1);
    console.print("\nab\nc");  // one row of two columns: "ab" fills it and starts a new line
    type(console, "x");
    console.reshape(16384, 16384);
    EXPECT_EQ(outputOldestFirst(console).back(), "c");
    EXPECT_EQ(row(console, 0).substr(0, 2), "x ");
    console.print(("\n" + std::string(3000, 'm')).c_str());
    type(console, std::string(2000, 'n'));
    console.reshape(-7, 0);
    EXPECT_EQ(console.getCols(), 2);
    EXPECT_EQ(console.getRows(), 2);
    EXPECT_EQ(outputOldestFirst(console), std::vector<std::string>{"mm"});
    EXPECT_EQ(row(console, 0), "x ");
}

TEST(ConsoleResize, WithoutABufferTheConsoleRefusesTextAndRecovers)
{
    cConsole console(nullptr, 800, 600);
    console.print("\nkept?");
    type(console, "typed");

    console.setBufferLimit(100);
    console.reshape(800, 600);  // 67 x 25 characters exceed the limit
    EXPECT_FALSE(console.hasBuffer());
    EXPECT_EQ(console.getRow(0), nullptr);
    EXPECT_FALSE(console.keyPressed('a'));
    EXPECT_FALSE(console.keyPressed('\r'));
    console.print("nothing");
    console.clear();
    console.reshape(640, 480);  // still over the limit, with no old buffer to copy from

    // A window beyond the built-in limit fails the same way, without overflowing.
    console.setBufferLimit(cConsole::kMaxCells);
    console.reshape(INT_MAX, INT_MAX);
    EXPECT_FALSE(console.hasBuffer());
    EXPECT_EQ(console.getWidth(), INT_MAX - 160);

    console.reshape(800, 600);
    ASSERT_TRUE(console.hasBuffer());
    for (int r = 0; r < console.getRows(); ++r)
        EXPECT_EQ(row(console, r), std::string(67, ' ')) << "row " << r;
    EXPECT_EQ(console.getInputLength(), 0);
    EXPECT_TRUE(console.keyPressed('a'));
}

// ---- the slide ----

TEST(ConsoleSlide, OpensAndClosesOnePixelPerMillisecond)
{
    cConsole console(nullptr, 800, 600);
    EXPECT_EQ(console.getState(), cConsole::kClosed);
    EXPECT_FALSE(console.isOpen());
    console.close();  // closed stays closed
    EXPECT_EQ(console.getState(), cConsole::kClosed);

    console.open();
    EXPECT_EQ(console.getState(), cConsole::kOpening);
    EXPECT_TRUE(console.isOpen());
    console.animate(100);
    EXPECT_EQ(console.getPanelY(), -340);
    console.animate(419);
    EXPECT_EQ(console.getPanelY(), 79);
    EXPECT_EQ(console.getState(), cConsole::kOpening);
    console.animate(1);
    EXPECT_EQ(console.getPanelY(), 80);
    EXPECT_EQ(console.getState(), cConsole::kOpen);
    console.open();  // open stays open
    EXPECT_EQ(console.getState(), cConsole::kOpen);

    console.close();
    EXPECT_FALSE(console.isOpen());
    console.animate(30);
    EXPECT_EQ(console.getPanelY(), 50);
    console.open();  // reverses from where it is
    console.animate(10);
    EXPECT_EQ(console.getPanelY(), 60);
    console.close();
    console.animate(500);
    EXPECT_EQ(console.getPanelY(), -440);
    EXPECT_EQ(console.getState(), cConsole::kClosing);  // not yet past the top
    console.animate(1);
    EXPECT_EQ(console.getPanelY(), -440);
    EXPECT_EQ(console.getState(), cConsole::kClosed);
    EXPECT_EQ(console.getTime(), 100 + 419 + 1 + 30 + 10 + 500 + 1);

    // A long step neither overflows nor overshoots.
    console.open();
    console.animate(INT_MAX);
    EXPECT_EQ(console.getPanelY(), 80);
    EXPECT_EQ(console.getState(), cConsole::kOpen);
}

TEST(ConsoleSlide, ReshapePlacesAnOpenPanelAtOnceAndRestartsAnOpeningOne)
{
    cConsole console(nullptr, 800, 600);
    console.open();
    console.animate(2000);
    console.reshape(1024, 768);
    EXPECT_EQ(console.getPanelY(), 80);
    EXPECT_EQ(console.getState(), cConsole::kOpen);

    console.close();
    console.animate(100);
    console.open();
    console.animate(10);
    EXPECT_EQ(console.getPanelY(), -10);
    console.reshape(800, 600);
    EXPECT_EQ(console.getPanelY(), -440);
    EXPECT_EQ(console.getState(), cConsole::kOpening);
}

// ---- drawing ----

// The console in the 256 x 256 test window: a 96 x 96 panel at (80, 80) when open, 7 columns,
// 4 rows. Output rows at y 95, 111, 127 (oldest to newest), the input row at y 143.
class ConsoleDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testgl::available());
        testgl::resetState();
    }

    void TearDown() override
    {
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
    }

    // Builds the glyph sheet, opens the console and draws it at elapsed time now.
    static void drawOpen(cConsole& console, int now)
    {
        if (!console.isGlReady())
            console.draw(0);
        console.open();
        testgl::resetState();
        console.draw(now);
    }

    // Pixel at window position (x, y) with y down.
    static testgl::Rgba pixel(int x, int y) { return testgl::readPixel(x, testgl::kHeight - 1 - y); }

    // Pixels with a red part above 100 (white glyph ink; the panel has none) in a rectangle.
    static int inkIn(int x0, int y0, int x1, int y1)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += pixel(x, y).r > 100;
        return count;
    }
};

TEST_F(ConsoleDrawTest, FirstDrawBuildsTheGlyphSheet)
{
    cConsole console(nullptr, testgl::kWidth, testgl::kHeight);
    console.open();
    EXPECT_FALSE(console.isGlReady());
    console.draw(5000);
    ASSERT_TRUE(console.isGlReady());
    // That call only built the sheet: the slide did not move.
    EXPECT_EQ(console.getPanelY(), -96);
    EXPECT_EQ(console.getTime(), 0);
    for (int i = 0; i < 95; ++i)
        EXPECT_TRUE(glIsList(console.getFontBase() + i)) << i;
    // The frame shows the sheet: 'A' (index 33) sits in cell (1, 2), its baseline at y 48.
    EXPECT_GT(inkIn(16, 33, 32, 48), 10);
    EXPECT_EQ(inkIn(0, 0, 16, 16), 0);  // the blank's cell
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ConsoleDrawTest, PanelOutputAndInputRows)
{
    cConsole console(nullptr, testgl::kWidth, testgl::kHeight);
    ASSERT_EQ(console.getCols(), 7);
    ASSERT_EQ(console.getRows(), 4);
    // Oldest row first: "MMMMMM" at y 95, a blank row, then the newest, "WW", at y 127.
    console.print("MMMMMM\n\nWW");
    console.keyPressed('W');
    drawOpen(console, 1100);   // blink clock at 1100: the cursor shows
    ASSERT_EQ(console.getState(), cConsole::kOpen);

    // Panel: green at half opacity over black; nothing outside it.
    const testgl::Rgba panel = pixel(170, 170);
    EXPECT_EQ(panel.r, 0);
    EXPECT_NEAR(panel.g, 151 * 128 / 255, 1);
    EXPECT_EQ(panel.b, 0);
    EXPECT_EQ(pixel(78, 100).g, 0);
    EXPECT_EQ(pixel(100, 78).g, 0);
    EXPECT_EQ(pixel(100, 177).g, 0);

    EXPECT_GT(inkIn(95, 95, 149, 111), 60);  // the oldest row
    EXPECT_EQ(inkIn(95, 111, 176, 127), 0);  // the blank row
    EXPECT_GT(inkIn(95, 127, 113, 143), 20); // the newest row
    EXPECT_EQ(inkIn(113, 127, 176, 143), 0);
    EXPECT_GT(inkIn(86, 143, 95, 159), 5);   // the prompt
    EXPECT_GT(inkIn(95, 143, 104, 159), 5);  // the typed W
    const int cursorOn = inkIn(104, 143, 113, 159);
    EXPECT_GT(cursorOn, 3);

    // Half a second later the cursor is off; the text stays.
    testgl::resetState();
    console.draw(1600);
    EXPECT_EQ(inkIn(104, 143, 113, 159), 0);
    EXPECT_GT(inkIn(95, 143, 104, 159), 5);
}

// Every glyph shows its cell of the sheet pixel for pixel: sheet rows 16 r + 3 .. 16 r + 18 of
// glyph row r, so that descenders stay inside. 'g' (index 71) has one, in cell (7, 4).
TEST_F(ConsoleDrawTest, GlyphsCopyTheirSheetCellPixelForPixel)
{
    cConsole console(nullptr, testgl::kWidth, testgl::kHeight);
    console.draw(0);
    std::vector<bool> sheet;
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 9; ++dx)
            sheet.push_back(pixel(112 + dx, 4 * 16 + 3 + dy).r > 100);
    ASSERT_GT(std::count(sheet.begin(), sheet.end(), true), 10);

    console.print("g");
    console.keyPressed('g');
    drawOpen(console, 1600);  // cursor off
    // The glyph in the newest output row (y 127) and in the input row 16 pixels below it.
    for (int y0 : {127, 143}) {
        SCOPED_TRACE("row at y " + std::to_string(y0));
        std::vector<bool> drawn;
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < 9; ++dx)
                drawn.push_back(pixel(95 + dx, y0 + dy).r > 100);
        EXPECT_EQ(drawn, sheet);
    }
}

TEST_F(ConsoleDrawTest, OpacityChangesThePanel)
{
    cConsole console(nullptr, testgl::kWidth, testgl::kHeight);
    for (int i = 0; i < 30; ++i)
        console.raiseOpacity();
    drawOpen(console, 1000);
    EXPECT_NEAR(pixel(170, 170).g, 151 * 188 / 255, 1);
}

TEST_F(ConsoleDrawTest, ClosedConsoleDrawsNothingAndDrawRestoresState)
{
    cConsole console(nullptr, testgl::kWidth, testgl::kHeight);
    console.draw(0);
    testgl::resetState();
    console.draw(100);
    EXPECT_EQ(inkIn(0, 0, 256, 256), 0);
    EXPECT_EQ(pixel(170, 170).g, 0);

    console.open();
    GLint projectionDepth = 0, modelviewDepth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    console.draw(1000);
    // Lighting and culling would hide the panel; they are back on afterwards.
    EXPECT_GT(pixel(170, 170).g, 60);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, modelviewDepth);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
}

// Characters without a glyph of their own must not call display lists beside the console's:
// lists placed just below and above its 95 paint the whole window red.
TEST_F(ConsoleDrawTest, CharactersWithoutAGlyphDrawAsBlanks)
{
    const GLuint below = glGenLists(32);
    cConsole console(nullptr, testgl::kWidth, testgl::kHeight);
    console.draw(0);
    const GLuint above = glGenLists(129);
    if (console.getFontBase() != below + 32 || above != console.getFontBase() + 95) {
        glDeleteLists(below, 32);
        glDeleteLists(above, 129);
        GTEST_SKIP() << "the driver did not hand out neighbouring display lists";
    }
    for (GLuint list : {below, above}) {
        for (GLuint i = 0; i < (list == below ? 32u : 129u); ++i) {
            glNewList(list + i, GL_COMPILE);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_BLEND);
            glColor3f(1, 0, 0);
            glRecti(-1000, -1000, 1000, 1000);
            glEndList();
        }
    }

    console.print("\x01\t\x1f");
    console.print("\n\x7f\x80\xc8\xff");
    for (unsigned char key : {127, 160, 255})
        console.keyPressed(key);
    drawOpen(console, 1600);  // blink off: no cursor in the rows checked
    EXPECT_EQ(pixel(10, 10).r, 0);
    EXPECT_EQ(inkIn(95, 95, 176, 160), 0);
    EXPECT_GT(pixel(170, 170).g, 60);
    glDeleteLists(below, 32);
    glDeleteLists(above, 129);
}

TEST_F(ConsoleDrawTest, ErrorPanelWithoutATextBuffer)
{
    cConsole console(nullptr, testgl::kWidth, testgl::kHeight);
    console.setBufferLimit(0);
    console.reshape(testgl::kWidth, testgl::kHeight);
    ASSERT_FALSE(console.hasBuffer());
    drawOpen(console, 1000);  // blink on

    // The 320 x 70 panel at (80, 80) in (245, 142, 137) at alpha 200, over black.
    const testgl::Rgba p = pixel(250, 140);
    EXPECT_NEAR(p.r, 245 * 200 / 255, 1);
    EXPECT_NEAR(p.g, 142 * 200 / 255, 1);
    EXPECT_NEAR(p.b, 137 * 200 / 255, 1);
    EXPECT_EQ(pixel(250, 152).r, 0);  // 70 pixels high
    EXPECT_EQ(pixel(78, 100).r, 0);

    // White message text while the blink is on, none while it is off.
    auto whiteIn = [](int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 95; x < 256; ++x) {
                const testgl::Rgba q = pixel(x, y);
                count += q.r > 240 && q.g > 240 && q.b > 240;
            }
        return count;
    };
    EXPECT_GT(whiteIn(95, 114), 20);   // "ERROR: Can't create text buffer."
    EXPECT_GT(whiteIn(114, 130), 20);  // "Press [`] or [~] to close."
    testgl::resetState();
    console.draw(1500);
    EXPECT_EQ(whiteIn(80, 150), 0);
    EXPECT_NEAR(pixel(250, 140).r, 245 * 200 / 255, 1);
}

TEST_F(ConsoleDrawTest, DestructorFreesListsAndTexture)
{
    GLuint base = 0;
    {
        cConsole console(nullptr, testgl::kWidth, testgl::kHeight);
        console.draw(0);
        base = console.getFontBase();
        ASSERT_TRUE(glIsList(base));
    }
    EXPECT_FALSE(glIsList(base));
    EXPECT_FALSE(glIsList(base + 94));
}

}  // namespace
