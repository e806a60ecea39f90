// gameProcess.cpp -- the real kobbs binary as a child process, and its window on the X server
#include "support/gameProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/testUtil.h"

namespace testgame {

using namespace std::chrono_literals;

// The binary the constructor runs unless Options names another.
const std::string kGameBinary = std::string(KOBBS_GAME_DIR) + "/kobbs";
const char* const kWindowTitle = "Kobbs  v.0.0.3.0001";

namespace {
// Generous: the test build runs under AddressSanitizer on Mesa's software renderer.
constexpr auto kPatience = 90s;

// The header keeps the display as void*; this casts it back for Xlib calls.
Display* display(void* d)
{
    return static_cast<Display*>(d);
}

// A screenshot of a window that is smaller than asked, or gone, is an empty picture, not the
// end of the test program.
int ignoreXError(Display*, XErrorEvent*)
{
    // Returning 0 lets Xlib carry on; the failed request then returns null, which screenshot turns
    // into an empty vector.
    return 0;
}

// Runs a shell command line, collecting its standard output; returns its exit status or -1.
int capture(const std::string& command, std::string& output)
{
    output.clear();
    // popen runs the line through the shell, so redirections appended by callers take effect.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    // Read in 256-byte pieces; a longer line arrives in several pieces but is joined whole into
    // output.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = pclose(pipe);
    // A child ended by a signal, or a failed pclose, gives -1 instead of an exit status.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

std::string run(const std::string& command)
{
    std::string out;
    // Standard error is discarded, so only standard output comes back.
    capture(command + " 2>/dev/null", out);
    return out;
}

int runStatus(const std::string& command, std::string& output)
{
    // Standard error is merged into the same output.
    return capture(command + " 2>&1", output);
}

void xdotool(const std::string& args)
{
    run("xdotool " + args);
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The next search starts one past the last hit, so overlaps count: "aa" occurs 3 times in
    // "aaaa"; an empty part counts text.size() + 1.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The parent returns at once with the child's pid; nothing here waits for the game to start.
GameProcess::GameProcess(const std::string& dir, const Options& options)
    : m_logDir(options.logDir.empty() ? dir : options.logDir)
{
    const std::string out = m_logDir + "/stdout.txt";
    const std::string err = m_logDir + "/stderr.txt";
    // argv[0] is also the path given to execv, which does not search PATH; a relative path
    // resolves against dir, since the child changes folder first.
    std::vector<std::string> argv{options.binary};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    // Emptied before the game starts, so that no line of an earlier run is read as its own.
    testutil::writeTextFile(out, "");
    testutil::writeTextFile(err, "");
    m_pid = fork();
    if (m_pid == 0) {
        // Exit status 126 means the folder could not be entered and 127 that the binary could not
        // be started, both visible through waitExit.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child's standard output and error now go to the log files the parent reads back
        // through out() and err().
        dup2(outFd, 1);
        dup2(errFd, 2);
        // Mesa's driver is unloaded at exit, so its own allocations can no longer be told
        // from ours by name; the game's leaks are checked in process by the soak test.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Appended after the caller's options, so this detect_leaks setting comes last and
        // overrides any earlier one.
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        // Set after ASAN_OPTIONS, so a test's own env entries override it as well.
        for (const auto& [name, value] : options.env)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        // Pointers into the strings of argv, which lives until execv replaces the process.
        for (std::string& a : argv)
            args.push_back(&a[0]);
        args.push_back(nullptr);
        execv(args[0], args.data());
        // _exit leaves the parent's copied stdio buffers and exit handlers alone in the child.
        _exit(127);
    }
}

GameProcess::~GameProcess()
{
    // A game still running is killed and reaped, so no zombie outlives the test.
    if (m_pid > 0 && !m_exited) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool GameProcess::waitFor(const std::function<bool()>& test)
{
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        // Polled every 50 ms for up to 90 s.
        if (test())
            return true;
        if (exited())
            return test();
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

int GameProcess::waitExit()
{
    // A test that never holds makes this wait until the game exits or the patience runs out.
    waitFor([] { return false; });
    return m_exited && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool GameProcess::exited()
{
    // Reaped without blocking; once reaped, m_status is kept and waitpid is not called again.
    if (!m_exited && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_exited = true;
    return m_exited;
}

std::string GameProcess::text(const char* name) const
{
    // The file is read afresh on each call, so every poll sees the latest output.
    const std::vector<unsigned char> bytes = testutil::readFile(m_logDir + "/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// XOpenDisplay uses DISPLAY; with no display, find, size and screenshot report failure or return
// nothing.
GameWindow::GameWindow() : m_display(XOpenDisplay(nullptr))
{
    // The handler is process-wide and stays in place after this window is gone.
    XSetErrorHandler(ignoreXError);
}

GameWindow::~GameWindow()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

bool GameWindow::find(int pid)
{
    // By process as well: every game window has the same title.
    const std::string search = "xdotool search --limit 1 --pid " + std::to_string(pid) +
                               " --name '" + kWindowTitle + "'";
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (m_display && std::chrono::steady_clock::now() < end) {
        // No match prints nothing, which parses as 0, so the search is retried every 100 ms.
        m_window = std::strtoul(run(search).c_str(), nullptr, 10);
        if (m_window != 0)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

bool GameWindow::size(int& w, int& h)
{
    XWindowAttributes attributes;
    if (!m_display || !XGetWindowAttributes(display(m_display), m_window, &attributes))
        return false;
    w = attributes.width;
    h = attributes.height;
    return true;
}

std::vector<Pixel> GameWindow::screenshot()
{
    return screenshot(kWindowW, kWindowH);
}

std::vector<Pixel> GameWindow::shotWhen(GameProcess& game,
                                        const std::function<bool(const std::vector<Pixel>&)>& test)
{
    std::vector<Pixel> shot;
    if (!game.waitFor([&] {
            shot = screenshot();
            // A failed read gives an empty vector, which the size check rejects before the test
            // sees it.
            return shot.size() == static_cast<size_t>(kWindowW) * kWindowH && test(shot);
        }))
        shot.clear();
    return shot;
}

std::vector<Pixel> GameWindow::screenshot(int w, int h)
{
    std::vector<Pixel> pixels;
    if (!m_display || m_window == 0)
        return pixels;
    XImage* image =
        XGetImage(display(m_display), m_window, 0, 0, static_cast<unsigned>(w),
                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Red, green and blue are taken from bits 16–23, 8–15 and 0–7: 0x336699 gives 0x33,
            // 0x66, 0x99.
            pixels.push_back({static_cast<unsigned char>((p >> 16) & 0xff),
                              static_cast<unsigned char>((p >> 8) & 0xff),
                              static_cast<unsigned char>(p & 0xff)});
        }
    }
    XDestroyImage(image);
    return pixels;
}

void GameWindow::requestClose()
{
    Display* d = display(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, as a window manager sends it.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, m_window, False, NoEventMask, &event);
    // Flushed so the message leaves now instead of waiting in Xlib's buffer.
    XFlush(d);
}

void GameWindow::key(const std::string& keys)
{
    xdotool("key --window " + std::to_string(m_window) + " " + keys);
}

void GameWindow::type(const std::string& text)
{
    xdotool("type --window " + std::to_string(m_window) + " '" + text + "'");
}

int countPixels(const std::vector<Pixel>& shot, int x0, int y0, int x1, int y1,
                const std::function<bool(const Pixel&)>& test)
{
    return countPixels(shot, kWindowW, x0, y0, x1, y1, test);
}

int countPixels(const std::vector<Pixel>& shot, int width, int x0, int y0, int x1, int y1,
                const std::function<bool(const Pixel&)>& test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // Indices past the end of the shot are skipped, so an empty shot counts 0.
            n += i < shot.size() && test(shot[i]) ? 1 : 0;
        }
    return n;
}

}  // namespace testgame
