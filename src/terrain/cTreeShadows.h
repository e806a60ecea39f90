// cTreeShadows.h -- the shadow volumes of the casting trees, built a tile at a time and kept
// while the light, the step and the trees stay the same
#pragma once

#include <cstddef>
#include <vector>

class cTerrain;
class cTreeShape;
struct cTreeInstance;

class cTreeShadows {
public:
    // Trees per tile side, in world units of the trees' own positions.
    static constexpr float kTileSide = 16.0f;
    // Kept volumes beyond this many floats (4 per vertex, counting the room the arrays hold) are
    // dropped outside the rectangle drawn.
    static constexpr size_t kKeptFloats = size_t{8} << 20;
    // Draws in a row with the same light before the tiles are kept: the two stencil passes of a
    // frame, then the next frame's first.
    static constexpr int kStillDraws = 2;

    // Forgets the trees and every kept volume; the next draw starts afresh.
    void clear();

    // Draws the volumes of every step-th tree (by index) of the terrain inside rect (xmin, ymin,
    // xmax, ymax) for a light at (x, y, z): for each tree, the volumes of its kind's two shapes
    // (stem and top) placed at the tree, reaching down to the terrain's shadow floor for it. A
    // closed shape casts only its sides when sidesOnly is set: its lit caps lie on the tree's own
    // surface, which hides them. With keep, the volumes of a tile are built once and drawn again
    // while the light, the step, the floors and the trees stay; without it every call builds
    // afresh; while the light moves, only the rectangle's casters are built, once for the draws
    // that share the light, the step and the rectangle. Returns the trees drawn.
    int draw(const cTerrain& terrain, const float* rect, const float light[3], int step,
             bool sidesOnly, bool fittedFloor, bool keep);

    // Room, in floats, that the kept volumes hold.
    size_t keptFloats() const { return m_floats; }

private:
    // One casting tree's vertices in its tile's arrays.
    struct cCaster {
        int tree;
        int firstSide, sides;  // quad vertices
        int firstCap, caps;    // triangle vertices
    };
    struct cTile {
        std::vector<int> trees;  // casting trees, by rising index
        bool built = false;
        std::vector<float> sides;
        std::vector<float> caps;
        std::vector<cCaster> casters;
    };

    // Sorts the casting trees into tiles; false when there is none.
    bool sortTrees(const cTreeInstance* trees, int count, int step);
    void buildTile(cTile& tile, const cTerrain& terrain, const float light[3], bool sidesOnly,
                   bool fittedFloor);
    void dropTile(cTile& tile);
    // The tile range under rect: [x0, x1) x [y0, y1); false when it is empty.
    bool tileRange(const float* rect, int& x0, int& y0, int& x1, int& y1) const;
    // Draws the casters of the tile that lie inside rect, consecutive ones in one call.
    int drawTile(const cTile& tile, const cTreeInstance* trees, const float* rect) const;

    const cTreeInstance* m_trees = nullptr;
    int m_count = 0;
    int m_step = 0;
    float m_light[3] = {0.0f, 0.0f, 0.0f};
    bool m_sidesOnly = false;
    bool m_fittedFloor = false;
    float m_originX = 0.0f;  // the first tile's corner
    float m_originY = 0.0f;
    int m_tilesX = 0;
    int m_tilesY = 0;
    std::vector<cTile> m_tiles;
    size_t m_floats = 0;
    int m_stillDraws = 0;  // draws in a row with the same light and shape choices
    cTile m_scratch;       // the rectangle's volumes, when the tiles are not kept
    const cTreeInstance* m_scratchTrees = nullptr;  // what m_scratch was built for
    int m_scratchCount = 0;
    int m_scratchStep = 0;
    float m_scratchRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
