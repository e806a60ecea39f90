// gameProcess.h -- the real kobbs binary as a child process, and its window on the X server
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testgame {

// The binary the build puts into the generated game folder.
extern const std::string kGameBinary;
extern const char* const kWindowTitle;
// The window size the game opens with.
constexpr int kWindowW = 800;
constexpr int kWindowH = 600;

// Runs a shell command and returns what it printed on standard output.
std::string run(const std::string& command);
// Runs a shell command, its output in output (both streams); returns its exit status, or -1.
int runStatus(const std::string& command, std::string& output);
// xdotool with the arguments, its errors swallowed.
void xdotool(const std::string& args);

// How often part occurs in text.
size_t occurrences(const std::string& text, const std::string& part);

// The game started in a folder with arguments and extra environment variables; its two output
// streams go to "stdout.txt" and "stderr.txt" in logDir (the start folder when empty).
class GameProcess {
public:
    struct Options {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string binary = kGameBinary;
        std::string logDir;
    };
    explicit GameProcess(const std::string& dir) : GameProcess(dir, Options()) {}
    GameProcess(const std::string& dir, const Options& options);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    std::string out() const { return text("stdout.txt"); }
    std::string err() const { return text("stderr.txt"); }

    // Waits until the test holds for the text of a stream; false after the patience ran out or
    // when the game ended before.
    bool waitFor(const std::function<bool()>& test);
    // The exit status, or -1 when it did not end in time or ended by a signal.
    int waitExit();
    bool exited();
    int pid() const { return m_pid; }

private:
    std::string text(const char* name) const;

    std::string m_logDir;
    int m_pid = -1;
    int m_status = 0;
    bool m_exited = false;
};

struct Pixel {
    unsigned char r, g, b;
};

// The game window on the X server.
class GameWindow {
public:
    GameWindow();
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Finds the window of the game process pid.
    bool find(int pid);
    unsigned long id() const { return m_window; }
    // The window's size as the X server has it.
    bool size(int& w, int& h);
    // kWindowW x kWindowH pixels, top row first; empty when the window cannot be read.
    std::vector<Pixel> screenshot();
    // w x h pixels of a window of that size.
    std::vector<Pixel> screenshot(int w, int h);
    // The first kWindowW x kWindowH screenshot for which the test holds, waiting as long as the
    // game's patience lasts; empty when none did.
    std::vector<Pixel> shotWhen(GameProcess& game,
                                const std::function<bool(const std::vector<Pixel>&)>& test);
    // What a window manager sends when the user closes the window.
    void requestClose();
    void key(const std::string& keys);
    void type(const std::string& text);

private:
    void* m_display;  // Display*; Xlib stays out of this header (its macros clash with others)
    unsigned long m_window = 0;
};

// Pixels of a kWindowW-wide screenshot in [x0, x1) x [y0, y1) for which the test holds.
int countPixels(const std::vector<Pixel>& shot, int x0, int y0, int x1, int y1,
                const std::function<bool(const Pixel&)>& test);
// The same in a screenshot of another width.
int countPixels(const std::vector<Pixel>& shot, int width, int x0, int y0, int x1, int y1,
                const std::function<bool(const Pixel&)>& test);

}  // namespace testgame
