// fuzzSupport.cpp -- the hidden GL window, private game folders and input files of the harnesses
#include "support/fuzzSupport.h"

#include <GL/freeglut.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/glExtensions.h"

namespace fs = std::filesystem;

namespace kfuzz {
namespace {

int g_window = 0;

void onDisplay() {}

// Mesa unloads its driver at exit, after which LeakSanitizer cannot name the driver's own
// allocations to suppress them; keeping the driver loaded keeps its frames readable.
void pinSoftwareDriver()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri",
                            "/usr/lib64/dri", "/usr/lib/dri"}) {
        const std::string path = std::string(dir) + "/swrast_dri.so";
        if (dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE))
            return;
    }
}

std::string makeTempFolder(const char* tag)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kobbs-" + tag + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return "";
    return pattern;
}

struct Scratch {
    std::string path = makeTempFolder("fuzz");
    ~Scratch()
    {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
};

}  // namespace

bool openHiddenWindow(int w, int h)
{
    if (g_window)
        return true;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "kfuzz: no DISPLAY for the GL window (run under xvfb-run)\n");
        return false;
    }
    pinSoftwareDriver();
    int argc = 1;
    char name[] = "kobbs_fuzz";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(w, h);
    g_window = glutCreateWindow("kobbs fuzz");
    glutDisplayFunc(onDisplay);
    glutHideWindow();
    glutMainLoopEvent();
    kgl::loadMultitexture();
    return true;
}

void closeHiddenWindow()
{
    if (!g_window)
        return;
    glutDestroyWindow(g_window);
    glutMainLoopEvent();
    glutExit();
    g_window = 0;
}

std::string makeGameFolder(const std::string& gameDir)
{
    const std::string dir = makeTempFolder("game");
    if (dir.empty())
        return "";
    std::error_code ec;
    for (const char* linked : {"textures", "graphics", "sounds"})
        fs::create_directory_symlink(gameDir + "/" + linked, dir + "/" + linked, ec);
    // The models keep their times, so that a cache is judged by when it was written.
    fs::create_directory(dir + "/models", ec);
    for (const fs::directory_entry& e : fs::directory_iterator(gameDir + "/models", ec)) {
        const std::string to = dir + "/models/" + e.path().filename().string();
        fs::copy(e.path(), to, ec);
        fs::last_write_time(to, e.last_write_time(), ec);
    }
    fs::create_directory(dir + "/maps", ec);
    return dir;
}

void removeGameFolder(const std::string& path)
{
    std::error_code ec;
    if (!path.empty())
        fs::remove_all(path, ec);
}

void makePathsAbsolute(int* argc, char*** argv)
{
    if (!argc || !argv)
        return;
    static std::vector<std::string> storage;
    static std::vector<char*> args;
    storage.reserve(static_cast<size_t>(*argc));
    const std::string prefix = "-artifact_prefix=";
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        std::error_code ec;
        if (i > 0 && a.compare(0, prefix.size(), prefix) == 0) {
            // A prefix ending in '/' names a folder; keep the slash.
            const std::string p = a.substr(prefix.size());
            std::string abs = fs::absolute(p, ec).string();
            if (!p.empty() && p.back() == '/' && (abs.empty() || abs.back() != '/'))
                abs += '/';
            a = prefix + abs;
        } else if (i > 0 && !a.empty() && a[0] != '-') {
            a = fs::absolute(a, ec).string();
        }
        storage.push_back(a);
    }
    for (std::string& s : storage)
        args.push_back(s.data());
    args.push_back(nullptr);
    *argv = args.data();
}

const std::string& scratchFolder()
{
    static Scratch scratch;
    return scratch.path;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = scratchFolder() + "/" + name;
    writeFile(path, data, size);
    return path;
}

}  // namespace kfuzz

// AddressSanitizer follows the thread-local blocks of loaded libraries by guessing where each
// begins; for one of Mesa's driver libraries the guess can read a bogus size, and the leak check
// at exit then crashes. Options given in ASAN_OPTIONS still win.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
