// maps.cpp -- generator for the game's levels: text grids in data/levels become 24-bit BMP maps
//
// A level is a text file "<name>.txt" whose lines are the rows of the map, the first line being
// the top row of the picture, one character per cell:
//   .  plain ground            T  forest (impassable)      ~  water (slow to wade)
//   E  enemy soldier           S  the squad's start (exactly one)
//   *  snow palette: allowed only as the top-left cell, which is then plain ground
// Lines starting with '#' before the first row are comments. Every row has the same length.
// The map "<name>.bmp" is written to the game's maps folder; file names sort into play order.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/cImage.h"
#include "mkdata.h"
#include "paint.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxSide = 1024;  // cells; a larger grid is surely a mistake
constexpr const char* kGridExtension = ".txt";
constexpr const char* kManifest = ".generated";  // maps written last time (hidden from the game)

const cPixel kPlain(150, 200, 90, 255);  // any colour outside the palette is plain ground
const cPixel kForest(0, 0, 0, 255);
const cPixel kWater(0, 0, 255, 255);
const cPixel kEnemy(255, 0, 0, 255);
const cPixel kStart(0, 255, 0, 255);
const cPixel kSnow(255, 255, 255, 255);

struct Grid {
    int width = 0;
    int height = 0;
    std::vector<std::string> rows;  // top row first
    std::vector<int> lineOf;        // file line number of each row
};

// A character as an error message shows it: 'X', or its code when it is not printable.
std::string describe(char c)
{
    if (c >= 32 && c < 127)
        return std::string("'") + c + "'";
    return "code " + std::to_string(static_cast<unsigned char>(c));
}

// Reads and checks one grid; on a fault prints "file:line: why" and returns false.
bool parseGrid(const std::string& path, Grid& grid)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kobbs_mkdata: %s: cannot open\n", path.c_str());
        return false;
    }
    const auto fail = [&](int line, const std::string& why) {
        std::fprintf(stderr, "kobbs_mkdata: %s:%d: %s\n", path.c_str(), line, why.c_str());
        return false;
    };
    std::string text;
    int line = 0;
    int blankAfterGrid = 0;  // line of the first blank line after rows began, 0 if none
    int startLine = 0;
    while (std::getline(in, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (grid.rows.empty() && (text.empty() || text[0] == '#'))
            continue;
        if (text.empty()) {
            if (!blankAfterGrid)
                blankAfterGrid = line;
            continue;
        }
        if (blankAfterGrid)
            return fail(blankAfterGrid, "blank line inside the grid");
        if (grid.rows.empty())
            grid.width = static_cast<int>(text.size());
        else if (static_cast<int>(text.size()) != grid.width)
            return fail(line, "row has " + std::to_string(text.size()) +
                                  " cells, the first row has " + std::to_string(grid.width));
        if (grid.width > kMaxSide || static_cast<int>(grid.rows.size()) >= kMaxSide)
            return fail(line, "grid larger than " + std::to_string(kMaxSide) + " cells a side");
        for (size_t col = 0; col < text.size(); ++col) {
            const char c = text[col];
            const std::string where = " in column " + std::to_string(col + 1);
            if (c == 'S') {
                if (startLine)
                    return fail(line, "second squad start 'S'" + where + " (the first is on line " +
                                          std::to_string(startLine) + ")");
                startLine = line;
            } else if (c == '*') {
                if (!grid.rows.empty() || col != 0)
                    return fail(line, "snow marker '*'" + where +
                                          ": it belongs only in the top-left cell");
            } else if (c != '.' && c != 'T' && c != '~' && c != 'E') {
                return fail(line, "unknown character " + describe(c) + where +
                                      " (legend: . T ~ E S *)");
            }
        }
        grid.rows.push_back(text);
        grid.lineOf.push_back(line);
    }
    if (grid.rows.empty())
        return fail(line, "no grid rows");
    grid.height = static_cast<int>(grid.rows.size());
    if (!startLine)
        return fail(grid.lineOf.front(), "no squad start 'S'");
    return true;
}

// Every enemy must be reachable from the start: the squad walks over everything but forest.
bool checkReachable(const std::string& path, const Grid& g)
{
    const int w = g.width, h = g.height;
    std::vector<char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<int> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (g.rows[y][x] == 'S') {
                seen[static_cast<size_t>(y) * w + x] = 1;
                stack.push_back(y * w + x);
            }
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % w, y = i / w;
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                continue;
            const size_t j = static_cast<size_t>(n[1]) * w + n[0];
            if (seen[j] || g.rows[n[1]][n[0]] == 'T')
                continue;
            seen[j] = 1;
            stack.push_back(static_cast<int>(j));
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (g.rows[y][x] == 'E' && !seen[static_cast<size_t>(y) * w + x]) {
                std::fprintf(stderr,
                             "kobbs_mkdata: %s:%d: enemy in column %d cannot be reached from the "
                             "squad start\n",
                             path.c_str(), g.lineOf[y], x + 1);
                return false;
            }
    return true;
}

void gridToImage(const Grid& g, cImage& img)
{
    img.create(g.width, g.height);
    cPixel* data = img.getData();
    for (int y = 0; y < g.height; ++y) {
        // Text row y is picture row y from the top, which BMP files store as row height - 1 - y.
        cPixel* out = data + static_cast<size_t>(g.height - 1 - y) * g.width;
        for (int x = 0; x < g.width; ++x) {
            switch (g.rows[y][x]) {
            case 'T': out[x] = kForest; break;
            case '~': out[x] = kWater; break;
            case 'E': out[x] = kEnemy; break;
            case 'S': out[x] = kStart; break;
            case '*': out[x] = kSnow; break;
            default: out[x] = kPlain; break;
            }
        }
    }
}

std::set<std::string> readManifest(const std::string& path)
{
    std::set<std::string> names;
    std::ifstream in(path);
    std::string name;
    while (std::getline(in, name))
        if (!name.empty() && name.find('/') == std::string::npos && name[0] != '.')
            names.insert(name);
    return names;
}

// The level grids of levelDir, sorted; false when the folder cannot be listed.
bool listGrids(const std::string& levelDir, std::vector<fs::path>& sources, std::error_code& ec)
{
    sources.clear();
    for (fs::directory_iterator it(levelDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == kGridExtension && it->is_regular_file(ec))
            sources.push_back(it->path());
    std::sort(sources.begin(), sources.end());
    return !ec;
}

}  // namespace

bool checkMapSources(const std::string& dataDir, const std::string& outDir, std::string& problem)
{
    std::vector<fs::path> sources;
    std::error_code ec;
    if (!listGrids(dataDir + "/levels", sources, ec)) {
        problem = "the level grids cannot be listed";
        return false;
    }
    std::set<std::string> made = readManifest(outDir + "/maps/" + kManifest);
    for (const fs::path& src : sources) {
        if (!made.erase(src.stem().string() + ".bmp")) {
            problem = "the level grid " + src.filename().string() + " has no map yet";
            return false;
        }
    }
    if (!made.empty()) {
        problem = "the grid of the map " + *made.begin() + " is gone";
        return false;
    }
    return true;
}

bool makeMaps(const std::string& dataDir, const std::string& outDir)
{
    const std::string levelDir = dataDir + "/levels";
    const std::string mapDir = outDir + "/maps";
    std::error_code ec;
    std::vector<fs::path> sources;
    if (!listGrids(levelDir, sources, ec)) {
        std::fprintf(stderr, "kobbs_mkdata: cannot list %s: %s\n", levelDir.c_str(),
                     ec.message().c_str());
        return false;
    }
    if (sources.empty()) {
        std::fprintf(stderr, "kobbs_mkdata: no level grids (*%s) in %s\n", kGridExtension,
                     levelDir.c_str());
        return false;
    }

    bool ok = true;
    std::set<std::string> written;
    for (const fs::path& src : sources) {
        const std::string name = src.stem().string() + ".bmp";
        const std::string target = mapDir + "/" + name;
        Grid grid;
        cImage img;
        if (parseGrid(src.string(), grid) && checkReachable(src.string(), grid)) {
            gridToImage(grid, img);
            if (saveImage(img, target)) {
                written.insert(name);
                continue;
            }
        }
        // A level that failed must not be played in an old version.
        fs::remove(target, ec);
        ok = false;
    }

    // Remove maps this generator wrote before whose grids are gone; other files are left alone.
    const std::string manifest = mapDir + "/" + kManifest;
    for (const std::string& old : readManifest(manifest))
        if (!written.count(old))
            fs::remove(mapDir + "/" + old, ec);
    std::ofstream out(manifest, std::ios::trunc);
    for (const std::string& name : written)
        out << name << '\n';
    if (!out) {
        std::fprintf(stderr, "kobbs_mkdata: cannot write %s\n", manifest.c_str());
        ok = false;
    }
    return ok;
}
