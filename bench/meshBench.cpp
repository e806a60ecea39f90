// meshBench.cpp -- times the ASE import of a generated mesh against reading its ".m" record
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "assets/cMesh.h"

namespace {

// A grid of quads (two faces each) with normals, texture coordinates and a 101-frame animation.
std::string makeAse(int side)
{
    std::string s;
    // The string reserves about 400 bytes per quad so that appending a large grid's text does not
    // keep regrowing it. Side 200 reserves 16,000,000 bytes.
    s.reserve(static_cast<size_t>(side) * side * 400);
    char line[256];
    // The scene declares frames 0 to 100 at 160 ticks per frame. The animation samples below are
    // stamped t * 160 to match.
    s += "*3DSMAX_ASCIIEXPORT\t200\r\n*SCENE {\r\n\t*SCENE_FIRSTFRAME 0\r\n\t*SCENE_LASTFRAME "
         "100\r\n"
         "\t*SCENE_TICKSPERFRAME 160\r\n}\r\n*GEOMOBJECT {\r\n\t*NODE_NAME \"Grid\"\r\n\t*NODE_TM "
         "{\r\n"
         "\t\t*TM_ROW0 1 0 0\r\n\t\t*TM_ROW1 0 1 0\r\n\t\t*TM_ROW2 0 0 1\r\n\t\t*TM_ROW3 0 0 0\r\n"
         "\t\t*TM_POS 0 0 0\r\n\t\t*TM_ROTAXIS 0 0 1\r\n\t\t*TM_ROTANGLE 0\r\n\t}\r\n\t*MESH {\r\n";
    // Vertices lie on a (side + 1) by (side + 1) lattice. Side 10 gives 121 vertices and 200
    // triangles.
    const int verts = (side + 1) * (side + 1);
    const int faces = 2 * side * side;
    s += "\t\t*MESH_NUMVERTEX " + std::to_string(verts) + "\r\n\t\t*MESH_NUMFACES " +
         std::to_string(faces) + "\r\n\t\t*MESH_VERTEX_LIST {\r\n";
    for (int i = 0; i < verts; ++i) {
        // Index i sits at column i % (side + 1) and row i / (side + 1), spaced 10 apart. Height
        // cycles through 0 to 3 by i % 7, so the grid is not flat.
        std::snprintf(line, sizeof line, "\t\t\t*MESH_VERTEX %5d\t%.4f\t%.4f\t%.4f\r\n", i,
                      10.0 * (i % (side + 1)), 10.0 * (i / (side + 1)), 0.5 * (i % 7));
        s += line;
    }
    s += "\t\t}\r\n\t\t*MESH_FACE_LIST {\r\n";
    // Maps a lattice corner to its vertex index in row-major order, matching the vertex list
    // above.
    auto corner = [side](int x, int y) { return y * (side + 1) + x; };
    int f = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int a = corner(x, y), b = corner(x + 1, y), c = corner(x + 1, y + 1),
                      d = corner(x, y + 1);
            // The quad a, b, c, d is split along its diagonal a to c, giving two triangles that
            // share that edge.
            const int tris[2][3] = {{a, b, c}, {a, c, d}};
            for (const auto& t : tris) {
                std::snprintf(line, sizeof line,
                              "\t\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 "
                              "CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\r\n",
                              f++, t[0], t[1], t[2]);
                s += line;
            }
        }
    }
    s += "\t\t}\r\n\t\t*MESH_NUMTVERTEX " + std::to_string(verts) + "\r\n\t\t*MESH_TVERTLIST {\r\n";
    for (int i = 0; i < verts; ++i) {
        // Texture coordinates spread the lattice over 0 to 1 and use the same indices as the
        // vertices. The texture faces below can therefore repeat the geometry's corner indices.
        std::snprintf(line, sizeof line, "\t\t\t*MESH_TVERT %5d\t%.4f\t%.4f\t0.0000\r\n", i,
                      (i % (side + 1)) / double(side), (i / (side + 1)) / double(side));
        s += line;
    }
    s += "\t\t}\r\n\t\t*MESH_NUMTVFACES " + std::to_string(faces) + "\r\n\t\t*MESH_TFACELIST {\r\n";
    f = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int a = corner(x, y), b = corner(x + 1, y), c = corner(x + 1, y + 1),
                      d = corner(x, y + 1);
            std::snprintf(line, sizeof line, "\t\t\t*MESH_TFACE %5d\t%d\t%d\t%d\r\n", f++, a, b, c);
            s += line;
            std::snprintf(line, sizeof line, "\t\t\t*MESH_TFACE %5d\t%d\t%d\t%d\r\n", f++, a, c, d);
            s += line;
        }
    }
    s += "\t\t}\r\n\t\t*MESH_NORMALS {\r\n";
    // Each face gets one face normal and three vertex normals, all pointing along +z. The vertex
    // normal index k counts 0 to 2 within each face.
    for (int i = 0; i < faces; ++i) {
        std::snprintf(line, sizeof line, "\t\t\t*MESH_FACENORMAL %5d\t0.0000\t0.0000\t1.0000\r\n",
                      i);
        s += line;
        for (int k = 0; k < 3; ++k) {
            std::snprintf(line, sizeof line,
                          "\t\t\t\t*MESH_VERTEXNORMAL %5d\t0.0000\t0.0000\t1.0000\r\n", k);
            s += line;
        }
    }
    s += "\t\t}\r\n\t}\r\n\t*TM_ANIMATION {\r\n\t\t*NODE_NAME \"Grid\"\r\n\t\t*CONTROL_POS_TRACK "
         "{\r\n";
    // Position keys fall every 10 frames and move x by the frame number. Rotation keys fall every
    // 5 frames.
    for (int t = 0; t <= 100; t += 10) {
        std::snprintf(line, sizeof line, "\t\t\t*CONTROL_POS_SAMPLE %d\t%d.0\t0.0\t0.0\r\n",
                      t * 160, t);
        s += line;
    }
    s += "\t\t}\r\n\t\t*CONTROL_ROT_TRACK {\r\n";
    for (int t = 0; t <= 100; t += 5) {
        std::snprintf(line, sizeof line, "\t\t\t*CONTROL_ROT_SAMPLE %d\t0.0\t0.0\t1.0\t0.05\r\n",
                      t * 160);
        s += line;
    }
    s += "\t\t}\r\n\t}\r\n}\r\n";
    return s;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main()
{
    char dir[] = "/tmp/kobbs_meshbench_XXXXXX";
    // mkdtemp fills in the XXXXXX of dir in place, so dir names the created folder from here on.
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string ase = std::string(dir) + "/grid.ASE";
    const std::string bin = std::string(dir) + "/grid.m";
    const int kRuns = 5;

    std::printf("%8s %10s %12s %12s %12s %10s\n", "faces", "ASE bytes", "import ms", ".m bytes",
                "load ms", "speed-up");
    for (int side : {10, 50, 100, 200}) {
        {
            std::ofstream out(ase, std::ios::binary);
            out << makeAse(side);
        }
        cMesh mesh;
        // Starting at 1e30 lets the first run set the figure. Each time kept is the fastest of
        // kRuns runs.
        double importMs = 1e30;
        for (int r = 0; r < kRuns; ++r) {
            const auto start = std::chrono::steady_clock::now();
            if (!mesh.loadFromAse(ase.c_str(), 0, "Grid")) {
                std::fprintf(stderr, "import failed\n");
                return 1;
            }
            importMs = std::min(importMs, millisecondsSince(start));
        }
        // The .m record is written from the mesh of the last import.
        mesh.saveToFile(bin.c_str());
        double loadMs = 1e30;
        for (int r = 0; r < kRuns; ++r) {
            // The stream is opened before the clock starts, so only the reading itself is timed.
            std::ifstream in(bin, std::ios::binary);
            const auto start = std::chrono::steady_clock::now();
            if (!mesh.loadFromBinFile(in)) {
                std::fprintf(stderr, "load failed\n");
                return 1;
            }
            loadMs = std::min(loadMs, millisecondsSince(start));
        }
        // Both files are opened at their end, so tellg gives their size in bytes.
        std::ifstream a(ase, std::ios::binary | std::ios::ate),
            b(bin, std::ios::binary | std::ios::ate);
        // Speed-up is import time over load time. For example, 12 ms against 3 ms prints 4.0x.
        std::printf("%8d %10lld %12.2f %12lld %12.2f %9.1fx\n", mesh.m_faceCount,
                    static_cast<long long>(a.tellg()), importMs, static_cast<long long>(b.tellg()),
                    loadMs, importMs / loadMs);
    }
    // The files go first because rmdir removes only an empty directory.
    std::remove(ase.c_str());
    std::remove(bin.c_str());
    rmdir(dir);
    return 0;
}
