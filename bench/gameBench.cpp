// gameBench.cpp -- the game's figures in one table: the empty frame's ceiling, frames of real
// levels on both drawing paths at two window sizes, the gain of each drawing shortcut, the cost
// of the land beyond the map, simulation ticks with many enemies, start-up and memory.
// gameBench GAME_DIR [REPS [SECTION [SCENE]]]   (under a virtual X server at least full HD:
// xvfb-run -a -s "-screen 0 1920x1080x24"); SECTION is frames, levers, border, simulation,
// startup or bigmap to run only that one (the peak memory printed last is then that section's);
// levers shows what each shortcut of the tree drawing gains; SCENE, a word of a level's name
// (forest), keeps only the frame scenes of that level
#include <GL/freeglut.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/cGame.h"
#include "app/cRenderSetup.h"
#include "assets/cMeshCont.h"
#include "base/cGameSetup.h"
#include "base/cImage.h"
#include "level/cLevel.h"
#include "platform/gameRandom.h"
#include "platform/glExtensions.h"
#include "terrain/cTerrain.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kW = 800;
constexpr int kH = 600;
// The window sizes the frames are measured at.
struct WindowSize {
    int w, h;
};
constexpr WindowSize kSizes[] = {{kW, kH}, {1920, 1080}};
constexpr int kTick = 16;            // ms per game tick
// ms of level time over which the level's title lines fade out after its start.
constexpr int kTitleFade = 3000;
constexpr double kFrameWindow = 2.0; // seconds of frames per repetition
constexpr int kSimTicks = 200;       // ticks per simulation repetition
constexpr double kReshapeWait = 5.0; // seconds a window resize may take
constexpr uint32_t kLevelSeed = 1;   // random seed of every level started

std::string g_gameDir;
int g_reps = 5;
std::string g_section;
std::string g_scene;
// With KOBBS_BENCH_FRAMES set, each repetition of a scene draws that many frames instead of
// running for kFrameWindow: instruction counts under callgrind then compare run with run.
int g_fixedFrames = 0;
int g_exitCode = 0;
// The window's size as its last reshape event gave it.
int g_windowW = 0;
int g_windowH = 0;
bool g_shown = false;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The p-th percentile (nearest rank) of the figures.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, rank > 0 ? rank - 1 : 0)];
}

double repeat(const std::function<double()>& measure)
{
    std::vector<double> figures;
    for (int i = 0; i < g_reps; ++i)
        figures.push_back(measure());
    return median(figures);
}

// Processor time of every thread of the process so far, in seconds.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The resident set now, from /proc, in kilobytes.
long residentKilobytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(status);
    return kb;
}

// Runs body quietly: the game's log lines would bury the table.
template <typename F> auto quietly(F body)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = dup(1), err = dup(2);
    FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), 1);
    dup2(fileno(null), 2);
    auto result = body();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    std::fclose(null);
    return result;
}

// A game folder whose campaign is the one map given: the shared data linked, the models' caches
// kept with the game's own.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& mapFile)
    {
        char pattern[] = "/tmp/kobbs-bench-XXXXXX";
        m_path = mkdtemp(pattern);
        for (const char* linked : {"textures", "graphics", "sounds", "models"})
            fs::create_directory_symlink(g_gameDir + "/" + linked, m_path + "/" + linked);
        fs::create_directory(m_path + "/maps");
        fs::copy_file(mapFile, m_path + "/maps/" + fs::path(mapFile).filename().string());
    }
    ~BenchFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A plain map of the given size with the squad in the middle and enemies at the given cells.
std::string writeMap(const std::string& dir, int side, int enemies, uint32_t seed)
{
    cImage map(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            map.setPixel(x, y, 200, 180, 60, 255);
    gameSrand(seed);
    // Woods in one cell of seven, as the campaign's open levels have.
    for (int i = 0; i < side * side / 7; ++i)
        map.setPixel(gameRand() % side, gameRand() % side, 0, 0, 0, 255);
    for (int i = 0; i < enemies; ++i)
        map.setPixel(gameRand() % side, gameRand() % side, 255, 0, 0, 255);
    map.setPixel(side / 2, side / 2, 0, 255, 0, 255);
    const std::string path = dir + "/generated-" + std::to_string(side) + ".bmp";
    map.saveBmp(path.c_str());
    return path;
}

// A game started in its own folder, in level mode and past the title.
std::unique_ptr<cGame> startGame(const BenchFolder& folder, WindowSize size = {kW, kH})
{
    fs::current_path(folder.path());
    // The same terrain and trees in every run and section.
    gameSrand(kLevelSeed);
    auto game = std::make_unique<cGame>();
    const bool ok = quietly([&] { return game->init(); });
    if (!ok)
        return nullptr;
    game->reshape(size.w, size.h);
    quietly([&] {
        for (int i = 0; i < 4 && game->getMode() != cGame::kModeLevel; ++i)
            game->update(kTick);
        game->update(60);
        game->display();  // ends the title
        // The level's own clock past the fading title lines: frames are measured in the steady
        // state of play, not over the few seconds that draw the big texts.
        for (int t = 0; t <= kTitleFade; t += kTick)
            game->update(kTick);
        return 0;
    });
    return game;
}

void key(cGame& game, unsigned char k)
{
    quietly([&] {
        game.keyboard(k);
        game.keyboardUp(k);
        return 0;
    });
}

struct FrameFigures {
    double fps;         // whole frames (update, display, swap) per second
    double cpuPerFrame; // ms of processor time per frame, all threads: steady on a busy machine
    double p50 = 0, p95 = 0, p99 = 0; // ms per frame, over the frames of every repetition
};

// Not inlined, so that a profiler sees each scene as one call (callgrind:
// --toggle-collect='*frameRate*' --dump-after='*frameRate*' gives one profile per scene).
[[gnu::noinline]] FrameFigures frameRate(cGame& game)
{
    for (int i = 0; i < (g_fixedFrames > 0 ? 3 : 30); ++i) {
        game.update(kTick);
        game.display();
        glutSwapBuffers();
    }
    std::vector<double> cpu;
    std::vector<double> frameMs;
    const double fps = repeat([&] {
        int frames = 0;
        const double cpuStart = cpuSeconds();
        const auto start = Clock::now();
        auto now = start;
        while (g_fixedFrames > 0 ? frames < g_fixedFrames : seconds(start, now) < kFrameWindow) {
            const auto frameStart = now;
            game.update(kTick);
            game.display();
            glutSwapBuffers();
            ++frames;
            now = Clock::now();
            frameMs.push_back(1000.0 * seconds(frameStart, now));
        }
        glFinish();
        cpu.push_back(1000.0 * (cpuSeconds() - cpuStart) / frames);
        return frames / seconds(start, Clock::now());
    });
    return {fps, median(cpu), percentile(frameMs, 50), percentile(frameMs, 95),
            percentile(frameMs, 99)};
}

// Resizes the window and waits until the window system has done it; false when it did not.
bool resizeWindow(WindowSize size)
{
    if (g_windowW == size.w && g_windowH == size.h)
        return true;
    glutReshapeWindow(size.w, size.h);
    const auto start = Clock::now();
    while (seconds(start, Clock::now()) < kReshapeWait) {
        glutMainLoopEvent();
        if (g_windowW == size.w && g_windowH == size.h)
            return true;
        usleep(1000);
    }
    std::printf("the window could not be resized to %d x %d (it is %d x %d)\n", size.w, size.h,
                g_windowW, g_windowH);
    g_exitCode = 1;
    return false;
}

double ceilingRate(WindowSize size)
{
    resizeWindow(size);
    glViewport(0, 0, size.w, size.h);
    return repeat([] {
        int frames = 0;
        const auto start = Clock::now();
        auto now = start;
        while (seconds(start, now) < kFrameWindow) {
            glClearStencil(15);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glutSwapBuffers();
            ++frames;
            now = Clock::now();
        }
        glFinish();
        return frames / seconds(start, Clock::now());
    });
}

void frames(const std::string& tmp, const double ceilings[])
{
    struct Case {
        const char* name;
        std::string map;
    };
    std::vector<Case> cases = {
        {"smallest campaign level", g_gameDir + "/maps/01-meadow.bmp"},
        {"largest campaign level", g_gameDir + "/maps/08-great-valley.bmp"},
        {"forest level", g_gameDir + "/maps/07-deep-forest.bmp"},
        {"generated 256 x 256", writeMap(tmp, 256, 60, 7)},
    };
    std::printf("\nFrames from the start camera (update + display + swap): frames per second, share "
                "of the ceiling,\nprocessor ms per frame (all threads) and the 50th, 95th and 99th "
                "percentile frame times in ms;\nculled: the culled path with tree shadows by day\n");
    std::printf("%-11s %-25s %-7s %7s %8s %7s %7s %7s %7s\n", "window", "level", "path", "fps",
                "ceiling", "cpu ms", "p50", "p95", "p99");
    for (size_t s = 0; s < std::size(kSizes); ++s) {
        const WindowSize size = kSizes[s];
        if (!resizeWindow(size))
            continue;
        char window[32];
        std::snprintf(window, sizeof window, "%d x %d", size.w, size.h);
        for (const Case& c : cases) {
            if (!g_scene.empty() && std::string(c.name).find(g_scene) == std::string::npos)
                continue;
            BenchFolder folder(c.map);
            std::unique_ptr<cGame> game = startGame(folder, size);
            if (!game) {
                std::printf("%-11s %-25s cannot start\n", window, c.name);
                g_exitCode = 1;
                continue;
            }
            key(*game, 'd');  // a fixed sun: day all along
            const FrameFigures culled = frameRate(*game);
            key(*game, 'm');  // the plain path
            const FrameFigures plain = frameRate(*game);
            for (const auto& [path, f] : {std::pair<const char*, FrameFigures>{"plain", plain},
                                          std::pair<const char*, FrameFigures>{"culled", culled}}) {
                std::printf("%-11s %-25s %-7s %7.1f %7.1f%% %7.2f %7.2f %7.2f %7.2f\n", window,
                            c.name, path, f.fps, 100.0 * f.fps / ceilings[s], f.cpuPerFrame, f.p50,
                            f.p95, f.p99);
            }
        }
    }
    resizeWindow(kSizes[0]);
}

// The forest level on the culled path with shadows by day, with every shortcut of the tree
// drawing on, each one off alone, and all off: what each one gains.
void levers(const double ceilings[])
{
    using Options = cTerrain::cDrawOptions;
    struct Case {
        const char* name;
        void (*change)(Options&);
    };
    const Case cases[] = {
        {"all on", [](Options&) {}},
        {"back faces drawn", [](Options& o) { o.m_cullBackFaces = false; }},
        {"shadows rebuilt", [](Options& o) { o.m_keptShadows = false; }},
        {"shadow caps drawn", [](Options& o) { o.m_shadowSidesOnly = false; }},
        {"shadow floor -2", [](Options& o) { o.m_fittedShadowFloor = false; }},
        {"shade on every tile", [](Options& o) { o.m_shadedTilesOnly = false; }},
        {"all off", [](Options& o) { o = Options{false, false, false, false, false}; }},
        // Again at the end: the difference to the first row is the drift of the run.
        {"all on again", [](Options&) {}},
    };
    std::printf("\nShortcuts of the tree drawing: the forest level, culled path with shadows by day, "
                "each shortcut\nswitched off alone, then all\n");
    std::printf("%-11s %-20s %7s %8s %7s %7s %7s %7s\n", "window", "shortcuts", "fps", "ceiling",
                "cpu ms", "p50", "p95", "p99");
    for (size_t s = 0; s < std::size(kSizes); ++s) {
        const WindowSize size = kSizes[s];
        if (!resizeWindow(size))
            continue;
        char window[32];
        std::snprintf(window, sizeof window, "%d x %d", size.w, size.h);
        BenchFolder folder(g_gameDir + "/maps/07-deep-forest.bmp");
        std::unique_ptr<cGame> game = startGame(folder, size);
        if (!game) {
            std::printf("%-11s the forest level cannot start\n", window);
            g_exitCode = 1;
            continue;
        }
        key(*game, 'd');
        cTerrain& terrain = game->getLevel()->getTerrain();
        for (const Case& c : cases) {
            Options options;
            c.change(options);
            terrain.setDrawOptions(options);
            const FrameFigures f = frameRate(*game);
            std::printf("%-11s %-20s %7.1f %7.1f%% %7.2f %7.2f %7.2f %7.2f\n", window, c.name,
                        f.fps, 100.0 * f.fps / ceilings[s], f.cpuPerFrame, f.p50, f.p95, f.p99);
        }
        // For scale: the same frames without any tree shadow.
        key(*game, 'f');
        const FrameFigures f = frameRate(*game);
        key(*game, 'f');
        std::printf("%-11s %-20s %7.1f %7.1f%% %7.2f %7.2f %7.2f %7.2f\n", window,
                    "(no tree shadows)", f.fps, 100.0 * f.fps / ceilings[s], f.cpuPerFrame, f.p50,
                    f.p95, f.p99);
    }
    resizeWindow(kSizes[0]);
}

void simulation(const std::string& tmp)
{
    std::printf("\nSimulation: microseconds per update tick (%d ms steps, running, squad firing)\n",
                kTick);
    std::printf("%-10s %14s\n", "enemies", "us per tick");
    double previous = 0.0;
    for (int enemies : {10, 100, 1000, 10000}) {
        BenchFolder folder(writeMap(tmp, 200, 0, 3));
        std::unique_ptr<cGame> game = startGame(folder);
        if (!game) {
            g_exitCode = 1;
            continue;
        }
        cLevel* level = game->getLevel();
        quietly([&] {
            // The map's own enemies are none; 'q' adds one at a random point.
            for (int i = 0; i < enemies; ++i)
                level->keyUp('q');
            return 0;
        });
        game->mouse(4, kW / 2, kH / 4);  // fire
        for (int i = 0; i < 20; ++i)
            game->update(kTick);
        const double us = repeat([&] {
            const auto start = Clock::now();
            for (int i = 0; i < kSimTicks; ++i)
                game->update(kTick);
            return 1e6 * seconds(start, Clock::now()) / kSimTicks;
        });
        if (previous > 0.0)
            std::printf("%-10d %14.1f   (x %.1f for x 10 enemies)\n", enemies, us, us / previous);
        else
            std::printf("%-10d %14.1f\n", enemies, us);
        previous = us;
    }
}

void startUp(const std::string& tmp)
{
    std::printf("\nStart-up\n");
    // Models: a private copy without caches is imported; then the caches it wrote are read.
    const std::string models = tmp + "/models-copy";
    auto loadModels = [&](bool fresh) {
        return repeat([&] {
            if (fresh) {
                fs::remove_all(models);
                fs::create_directories(models + "/models");
                for (const auto& e : fs::directory_iterator(g_gameDir + "/models")) {
                    if (e.path().extension() == ".ASE")
                        fs::copy_file(e.path(), models + "/models/" + e.path().filename().string());
                }
            }
            fs::current_path(models);
            cMeshCont meshes;
            const auto start = Clock::now();
            quietly([&] { return meshes.load(); });
            return 1000.0 * seconds(start, Clock::now());
        });
    };
    const double imported = loadModels(true);
    const double cached = loadModels(false);
    std::printf("%-44s %10.1f ms\n", "models from the ASE files", imported);
    std::printf("%-44s %10.1f ms\n", "models from the .m caches", cached);

    BenchFolder folder(g_gameDir + "/maps/08-great-valley.bmp");
    const double first = repeat([&] {
        fs::current_path(folder.path());
        const auto start = Clock::now();
        cGame game;
        quietly([&] {
            game.init();
            game.reshape(kW, kH);
            for (int i = 0; i < 4 && game.getMode() != cGame::kModeLevel; ++i)
                game.update(kTick);
            game.display();
            glFinish();
            return 0;
        });
        return 1000.0 * seconds(start, Clock::now());
    });
    std::printf("%-44s %10.1f ms\n", "init to the first level frame (warm caches)", first);

    for (int side : {64, 128, 256, 512, cTerrain::kMaxMapSide}) {
        cImage map;
        map.loadBmp(writeMap(tmp, side, 0, 5).c_str());
        const double ms = repeat([&] {
            cGameSetup setup;
            cMeshCont meshes;
            cTerrain terrain;
            terrain.setSetup(&setup);
            terrain.setMeshes(&meshes);
            const auto start = Clock::now();
            if (!terrain.generate(map))
                g_exitCode = 1;
            glFinish();
            return 1000.0 * seconds(start, Clock::now());
        });
        char label[64];
        std::snprintf(label, sizeof label, "terrain generation %d x %d", side, side);
        std::printf("%-44s %10.1f ms\n", label, ms);
    }
}

// The largest map a level may have, set up again and again as repeated level changes do: the
// set-up time, the memory after each and the frame rate on the culled path.
void bigMap(const std::string& tmp)
{
    resizeWindow(kSizes[0]);
    std::printf("\nA map of %d x %d cells (200 enemies)\n", cTerrain::kMaxMapSide,
                cTerrain::kMaxMapSide);
    const long before = residentKilobytes();
    BenchFolder folder(writeMap(tmp, cTerrain::kMaxMapSide, 200, 11));
    const auto start = Clock::now();
    std::unique_ptr<cGame> game = startGame(folder);
    const double first = seconds(start, Clock::now());
    if (!game || !game->getLevel() || game->getLevel()->getState() == cLevel::kNotSetUp) {
        std::printf("cannot set it up\n");
        g_exitCode = 1;
        return;
    }
    std::printf("%-44s %10.2f s\n", "start of the game into the level", first);
    cLevel* level = game->getLevel();
    std::vector<double> setups;
    for (int i = 0; i < 2 * g_reps; ++i) {
        const auto t = Clock::now();
        quietly([&] { return level->setUp(); });
        setups.push_back(seconds(t, Clock::now()));
        std::printf("%-44s %10.2f s, resident %7.1f MB\n",
                    ("set-up " + std::to_string(i + 1)).c_str(), setups.back(),
                    residentKilobytes() / 1024.0);
    }
    std::printf("%-44s %10.2f s\n", "set-up time (median)", median(setups));
    std::printf("%-44s %10.1f MB\n", "resident before the level", before / 1024.0);
    quietly([&] {
        game->update(60);
        game->display();
        return 0;
    });
    key(*game, 'd');
    const FrameFigures culled = frameRate(*game);
    std::printf("%-44s %10.1f fps\n", "culled path with shadows by day", culled.fps);
}

// Frames per second and processor ms per frame of the running game for about seconds.
FrameFigures framesFor(cGame& game, double window)
{
    int frames = 0;
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    auto now = start;
    while (seconds(start, now) < window) {
        game.update(kTick);
        game.display();
        glutSwapBuffers();
        ++frames;
        now = Clock::now();
    }
    glFinish();
    return {frames / seconds(start, Clock::now()), 1000.0 * (cpuSeconds() - cpuStart) / frames};
}

// The land beyond the map's edges: frames on the culled path with shadows by day with it and
// without it, in turns on the same level, from the start camera and from a low camera at the
// squad that looks away from the map's centre towards the horizon (much far land in view).
void border()
{
    struct Case {
        const char* name;
        std::string map;
    };
    const std::vector<Case> cases = {
        {"smallest campaign level", g_gameDir + "/maps/01-meadow.bmp"},
        {"largest campaign level", g_gameDir + "/maps/08-great-valley.bmp"},
        {"forest level", g_gameDir + "/maps/07-deep-forest.bmp"},
        {"islands level (sea)", g_gameDir + "/maps/06-islands.bmp"},
    };
    std::printf("\nLand beyond the map, culled path with shadows by day, %d x %d: frames with it "
                "and without it\n",
                kW, kH);
    std::printf("%-26s %-8s %9s %9s %12s %12s\n", "level", "camera", "with fps", "without",
                "ms per frame", "cpu ms");
    for (const Case& c : cases) {
        BenchFolder folder(c.map);
        std::unique_ptr<cGame> game = startGame(folder);
        if (!game || !game->getLevel()) {
            std::printf("%-26s cannot start\n", c.name);
            g_exitCode = 1;
            continue;
        }
        cLevel& level = *game->getLevel();
        for (int camera = 0; camera < 2; ++camera) {
            std::vector<double> with, without, cost, cpuCost;
            for (int rep = 0; rep < g_reps; ++rep) {
                quietly([&] {
                    level.setUp();  // builds the border again
                    game->update(60);
                    game->display();  // ends the title
                    for (int t = 0; t <= kTitleFade; t += kTick)
                        game->update(kTick);  // and its fading lines
                    level.getSetup().setDayCycle(false);  // a fixed sun: day all along
                    return 0;
                });
                if (camera == 1 && level.getSquad()) {
                    // Heading h looks along (sin h, cos h): away from the map's centre.
                    const float dx = level.getSquad()->getX() - level.getTerrain().getWidth() / 2;
                    const float dy = level.getSquad()->getY() - level.getTerrain().getHeight() / 2;
                    level.getCamera().rotate(std::atan2(dx, dy) * 180.0f / 3.14159265f);
                    level.getCamera().m_pitch = -80.0f;
                }
                framesFor(*game, 0.2);
                const FrameFigures a = framesFor(*game, kFrameWindow / 2);
                level.getBorder().release();
                framesFor(*game, 0.2);
                const FrameFigures b = framesFor(*game, kFrameWindow / 2);
                with.push_back(a.fps);
                without.push_back(b.fps);
                cost.push_back(1000.0 / a.fps - 1000.0 / b.fps);
                cpuCost.push_back(a.cpuPerFrame - b.cpuPerFrame);
            }
            std::printf("%-26s %-8s %9.1f %9.1f %12.2f %12.2f\n", camera == 0 ? c.name : "",
                        camera == 0 ? "start" : "horizon", median(with), median(without),
                        median(cost), median(cpuCost));
        }
    }
}

void run()
{
    cRenderSetup setup;
    setup.apply();
    char pattern[] = "/tmp/kobbs-bench-maps-XXXXXX";
    const std::string tmp = mkdtemp(pattern);
    double ceilings[std::size(kSizes)];
    for (size_t i = 0; i < std::size(kSizes); ++i)
        ceilings[i] = ceilingRate(kSizes[i]);
    resizeWindow(kSizes[0]);
    std::printf("Kobbs benchmark: median of %d repetitions\n", g_reps);
    std::printf("\nCeiling: an empty frame (clear colour, depth, stencil; swap):");
    for (size_t i = 0; i < std::size(kSizes); ++i)
        std::printf("%s %d x %d %.1f fps", i == 0 ? "" : ",", kSizes[i].w, kSizes[i].h,
                    ceilings[i]);
    std::printf("\n");
    if (glutGet(GLUT_SCREEN_WIDTH) < kSizes[1].w || glutGet(GLUT_SCREEN_HEIGHT) < kSizes[1].h)
        std::printf("(the screen, %d x %d, is smaller than the largest window: its figures are "
                    "not comparable)\n",
                    glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    if (g_section.empty() || g_section == "frames")
        frames(tmp, ceilings);
    if (g_section.empty() || g_section == "levers")
        levers(ceilings);
    if (g_section.empty() || g_section == "border")
        border();
    if (g_section.empty() || g_section == "simulation")
        simulation(tmp);
    if (g_section.empty() || g_section == "startup")
        startUp(tmp);
    if (g_section.empty() || g_section == "bigmap")
        bigMap(tmp);
    std::printf("\nPeak memory (resident): %.1f MB\n", peakKilobytes() / 1024.0);
    std::error_code ec;
    fs::remove_all(tmp, ec);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: gameBench GAME_DIR [REPS [frames|levers|border|simulation|"
                             "startup|bigmap [SCENE]]]   (e.g. under xvfb-run -a -s \"-screen 0 "
                             "1920x1080x24\")\n");
        return 2;
    }
    g_gameDir = fs::absolute(argv[1]).string();
    if (argc >= 3)
        g_reps = std::max(1, std::atoi(argv[2]));
    if (argc >= 4)
        g_section = argv[3];
    if (argc == 5)
        g_scene = argv[4];
    if (const char* fixed = std::getenv("KOBBS_BENCH_FRAMES"))
        g_fixedFrames = std::max(0, std::atoi(fixed));
    int glutArgc = 1;
    glutInit(&glutArgc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(kW, kH);
    glutCreateWindow("gameBench");
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    kgl::loadMultitexture();
    // The benchmark draws on its own; the callbacks only follow the window.
    glutDisplayFunc([] { g_shown = true; });
    glutReshapeFunc([](int w, int h) {
        g_windowW = w;
        g_windowH = h;
    });
    const auto start = Clock::now();
    while (!g_shown && seconds(start, Clock::now()) < kReshapeWait)
        glutMainLoopEvent();
    run();
    return g_exitCode;
}
