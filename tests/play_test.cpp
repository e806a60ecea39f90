// play_test.cpp -- the real kobbs binary under the virtual X server: its start-up log, real input
// sent with xdotool, screenshots of the running level, and its ways out
// GoogleTest first: Xlib's macros (None, Bool, ...) would break its headers.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "assets/cImage.h"
#include "support/gameFolder.h"
#include "support/testUtil.h"
#include "terrainTestMaps.h"

namespace {

using namespace std::chrono_literals;

const std::string kGameBinary = std::string(KOBBS_GAME_DIR) + "/kobbs";
const char* const kWindowTitle = "Kobbs  v.0.0.3.0001";
constexpr int kW = 800;
constexpr int kH = 600;
// Generous: the test build runs under AddressSanitizer on Mesa's software renderer.
constexpr auto kPatience = 90s;

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

void xdotool(const std::string& args)
{
    run("xdotool " + args + " 2>/dev/null");
}

// The game started in a folder, its two output streams in files beside it.
class GameProcess {
public:
    GameProcess(const std::string& dir) : m_dir(dir)
    {
        m_pid = fork();
        if (m_pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            // Mesa's driver is unloaded at exit, so its own allocations can no longer be told
            // from ours by name; the game's leaks are checked in process by the soak test.
            const char* asan = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
            execl(kGameBinary.c_str(), kGameBinary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    ~GameProcess()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    std::string out() const { return text("stdout.txt"); }
    std::string err() const { return text("stderr.txt"); }

    // Waits until the test holds for the text of a stream; false after the patience ran out or
    // when the game ended before.
    bool waitFor(const std::function<bool()>& test)
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            if (test())
                return true;
            if (exited())
                return test();
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The exit status, or -1 when it did not end in time or ended by a signal.
    int waitExit()
    {
        waitFor([] { return false; });
        return m_exited && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    bool exited()
    {
        if (!m_exited && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_exited = true;
        return m_exited;
    }

private:
    std::string text(const char* name) const
    {
        const std::vector<unsigned char> bytes = testutil::readFile(m_dir + "/" + name);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string m_dir;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_exited = false;
};

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct Pixel {
    unsigned char r, g, b;
};

// The game window on the X server.
class GameWindow {
public:
    GameWindow() : m_display(XOpenDisplay(nullptr)) {}
    ~GameWindow()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool find()
    {
        const std::string id = run(std::string("xdotool search --name '") + kWindowTitle + "'");
        m_window = std::strtoul(id.c_str(), nullptr, 10);
        return m_display && m_window != 0;
    }

    Window id() const { return m_window; }

    std::vector<Pixel> screenshot()
    {
        std::vector<Pixel> pixels;
        XImage* image = XGetImage(m_display, m_window, 0, 0, kW, kH, AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        pixels.reserve(static_cast<size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pixels.push_back({static_cast<unsigned char>((p >> 16) & 0xff),
                                  static_cast<unsigned char>((p >> 8) & 0xff),
                                  static_cast<unsigned char>(p & 0xff)});
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // What a window manager sends when the user closes the window.
    void requestClose()
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, m_window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    void key(const std::string& keys) { xdotool("key --window " + std::to_string(m_window) + " " + keys); }
    void type(const std::string& text)
    {
        xdotool("type --window " + std::to_string(m_window) + " '" + text + "'");
    }

private:
    Display* m_display;
    Window m_window = 0;
};

int countPixels(const std::vector<Pixel>& shot, int x0, int y0, int x1, int y1,
                const std::function<bool(const Pixel&)>& test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += test(shot[static_cast<size_t>(y) * kW + x]) ? 1 : 0;
    return n;
}

bool greenGround(const Pixel& p)
{
    return p.g > p.r + 20 && p.g > p.b + 20;
}

bool snowGround(const Pixel& p)
{
    return p.r > 150 && p.g > 150 && p.b > 150;
}

// The FPS meter's strokes are pure yellow, or pure red below 10 frames per second.
bool meterStroke(const Pixel& p)
{
    return p.r > 200 && p.b < 60 && (p.g > 200 || p.g < 60);
}

// A campaign of two levels: a green meadow and a snow field, each with a far enemy.
void writeCampaign(const testgame::GameFolder& folder)
{
    std::vector<std::string> meadow = testmaps::uniform(40, 40, '.');
    meadow[10][10] = 'G';
    meadow[38][38] = 'R';
    std::vector<std::string> snow = meadow;
    snow[39][0] = 'S';
    cImage picture;
    testmaps::fill(picture, meadow);
    picture.saveBmp(folder.file("maps/01-meadow.bmp").c_str());
    testmaps::fill(picture, snow);
    picture.saveBmp(folder.file("maps/02-snow.bmp").c_str());
}

TEST(PlayTest, TheGameStartsLogsTakesInputAndClosesWithStatusZero)
{
    testgame::GameFolder folder(true);
    writeCampaign(folder);
    GameProcess game(folder.path());
    ASSERT_TRUE(game.waitFor([&] { return game.out().find("LOD = 1\n") != std::string::npos; }))
        << game.err();

    // The start-up log, in order.
    const std::string err = game.err();
    const char* const steps[] = {"Running on linux platform.\n", "Running on OpenGL Version: ",
                                 "Number of Multitexture Units: ", "Stencil buffer bits: ",
                                 "cGame: Creating console.. OK\n", "       textures/pistol.bmp .. OK\n",
                                 "       textures/talk7.bmp .. OK\n",
                                 "cMeshCont: Loading mesh from \"models/kobb",
                                 "cMeshCont: Loading mesh from \"models/trees",
                                 "cGame: Loading levels.. OK\n"};
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = err.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << err;
        at = found;
    }
    EXPECT_EQ(err.find("Running on linux platform.\n"), 0u);
    EXPECT_EQ(occurrences(err, ".bmp .. OK\n"), 40u) << err;
    EXPECT_EQ(occurrences(err, "FAILED"), 0u) << err;
    EXPECT_EQ(game.out().find("cGameSetup:\n Life meters = 1\n Mini map = 1\n Dynamic shadows = 1\n"
                              " Day cycle = 1\n FOV = 1\n LOD = 1\n"),
              0u)
        << game.out();

    GameWindow window;
    ASSERT_TRUE(window.find());
    std::this_thread::sleep_for(1500ms);  // past the level's title
    const std::vector<Pixel> first = window.screenshot();
    ASSERT_EQ(first.size(), static_cast<size_t>(kW) * kH);
    EXPECT_GT(countPixels(first, 0, 0, kW, kH, greenGround), kW * kH / 4) << "a meadow in view";
    EXPECT_GT(countPixels(first, 700, 0, kW, 80, meterStroke), 10) << "the FPS meter";
    std::this_thread::sleep_for(1s);
    const std::vector<Pixel> second = window.screenshot();
    int changed = 0;
    for (size_t i = 0; i < first.size(); ++i)
        changed += (first[i].r != second[i].r || first[i].g != second[i].g) ? 1 : 0;
    EXPECT_GT(changed, 100) << "the scene moves";

    // Keys reach the level and the window callbacks.
    window.key("n");
    EXPECT_TRUE(game.waitFor([&] { return game.out().find("Mini map = 0\n") != std::string::npos; }));
    window.key("F4");
    EXPECT_TRUE(game.waitFor(
        [&] { return game.out().find("Mouse Lock: 0<disabled>\n") != std::string::npos; }));

    // The console: the backquote opens it, "fps 0" hides the meter.
    window.key("grave");
    window.type("fps 0");
    window.key("Return");
    std::this_thread::sleep_for(1s);
    const std::vector<Pixel> consoleShot = window.screenshot();
    EXPECT_EQ(countPixels(consoleShot, 700, 0, kW, 80, meterStroke), 0) << "the meter is hidden";
    EXPECT_GT(countPixels(consoleShot, 100, 100, 700, 500,
                          [](const Pixel& p) { return p.g > 60 && p.r < p.g / 2 && p.b < p.g / 2; }),
              100000)
        << "the console's green panel";
    window.key("grave");

    // The middle button moves on to the snow level; Escape goes through the menu back to the
    // first level.
    xdotool("mousemove --window " + std::to_string(window.id()) + " 400 300");
    xdotool("click 2");
    ASSERT_TRUE(game.waitFor([&] { return occurrences(game.out(), "cGameSetup:") == 2; }));
    std::this_thread::sleep_for(1500ms);
    EXPECT_GT(countPixels(window.screenshot(), 0, 0, kW, kH, snowGround), kW * kH / 4);
    window.key("Escape");
    ASSERT_TRUE(game.waitFor([&] { return occurrences(game.out(), "cGameSetup:") == 3; }));
    std::this_thread::sleep_for(1500ms);
    EXPECT_GT(countPixels(window.screenshot(), 0, 0, kW, kH, greenGround), kW * kH / 4);

    window.requestClose();
    EXPECT_EQ(game.waitExit(), 0) << game.err();
}

TEST(PlayTest, WithoutAMapsFolderTheGameEndsWithAnError)
{
    testgame::GameFolder folder;
    std::remove(folder.file("maps").c_str());
    GameProcess game(folder.path());
    EXPECT_EQ(game.waitExit(), 1);
    const std::string err = game.err();
    const std::string tail = "ERR: Game initialization failed.\nClosing game. Bye.\n";
    ASSERT_GE(err.size(), tail.size()) << err;
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
}

}  // namespace
