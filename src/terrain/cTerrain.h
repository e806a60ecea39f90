// cTerrain.h -- the landscape built from a level's map picture: cells, heights, water, trees
#pragma once

#include <GL/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "terrain/cTreeShadows.h"
#include "terrain/cTreeShape.h"

class cImage;
class cGameSetup;
class cMeshCont;

// Phase of the water waves in radians, shared by every terrain and never reset.
extern float g_wavePhase;

// One tree: which of the three tree models, and where the model's origin is placed.
struct cTreeInstance {
    int kind = 0;
    float x = 0.0f;
    float y = 0.0f;
};

class cTerrain {
public:
    // Cell types as stored and as the queries report them.
    static constexpr int kPlain = 0;
    static constexpr int kWater = 1;
    static constexpr int kForest = 2;
    static constexpr int kOutside = 5;
    // Largest map side in cells. The ground's display lists take some 200 bytes a cell, and the
    // camera sees no farther than 1,000 units: a map of 1,024 x 1,024 cells sets up in a few
    // seconds within a few hundred MB, where one of 4,096 took minutes and gigabytes. The
    // campaign's maps have 128 cells a side at most.
    static constexpr int kMaxMapSide = 1024;
    // Cells per side of one ground tile: the ground is drawn a tile at a time, only where seen.
    static constexpr int kGroundTile = 8;
    // m_water at a vertex that no water cell touches; anything below kWaterLimit is water.
    static constexpr float kNoWater = 100.0f;
    static constexpr float kWaterLimit = 50.0f;
    // Every ground vertex lies between these heights: lake beds reach down to -1, bumps up to 0.4.
    static constexpr float kLowestGround = -1.0f;
    static constexpr float kHighestGround = 0.5f;

    // Tree kinds, as the mesh container holds them.
    static constexpr int kTreeKinds = 3;

    // Shortcuts of the tree drawing that leave the picture as it was. Each is on by default and
    // can be switched off to compare the picture and the speed.
    struct cDrawOptions {
        // Closed tree models skip their back faces, which their front faces always hide.
        bool m_cullBackFaces = true;
        // Shadow volumes are built once per tile and kept while the light, the shadow step and
        // the trees stay the same.
        bool m_keptShadows = true;
        // Closed tree models cast only the sides of their volumes: the lit caps lie on the tree's
        // own surface, and the tree drawn over them hides every pixel they would count.
        bool m_shadowSidesOnly = true;
        // A tree's volume reaches down only just below the lowest ground it can shade, instead
        // of below the deepest lake bed: what lies under the ground never counts.
        bool m_fittedShadowFloor = true;
        // The shadowed ground is drawn again only on the ground tiles a casting tree's volume can
        // reach: nowhere else can the stencil count a shadow.
        bool m_shadedTilesOnly = true;
    };
    // Shadow volumes reach down to this height at most: below the deepest lake bed (-1), so every
    // piece of ground a tree shades lies inside its volume.
    static constexpr float kShadowFloor = -2.0f;
    // A fitted floor lies this far below the lowest ground under the volume.
    static constexpr float kShadowFloorMargin = 0.05f;

    cTerrain();
    ~cTerrain();
    cTerrain(const cTerrain&) = delete;
    cTerrain& operator=(const cTerrain&) = delete;

    // The settings record receives the map colours; the mesh container supplies the tree models.
    void setSetup(cGameSetup* setup) { m_setup = setup; }
    void setMeshes(cMeshCont* meshes) { m_meshes = meshes; }

    // Builds cells, heights, water, trees and the ground list from the map picture. False when the
    // map is too large or the arrays cannot be allocated; everything is then released and
    // getError() tells why.
    bool generate(const cImage& map);
    const std::string& getError() const { return m_error; }
    // Counts the maps generated (and released) by any terrain: a unit that remembers the ground
    // under it knows when that memory is stale.
    unsigned getGeneration() const { return m_generation; }

    // Map size in cells (0 without a map).
    float getWidth() const { return static_cast<float>(m_width); }
    float getHeight() const { return static_cast<float>(m_height); }

    // Ground height under a point: constant over a cell, 0 outside the map or without one.
    float heightAt(float x, float y) const
    {
        if (!m_cells)
            return 0.0f;
        const int cell = cellIndex(x, y);
        return cell < 0 ? 0.0f : cellHeight(cell);
    }
    // Cell type under a point: kOutside outside the map, 0 without one.
    int cellTypeAt(float x, float y) const
    {
        if (!m_cells)
            return kPlain;
        const int cell = cellIndex(x, y);
        return cell < 0 ? kOutside : m_cells[cell].type;
    }
    // Both answers at once.
    void cellAt(float x, float y, int& type, float& height) const
    {
        type = kPlain;
        height = 0.0f;
        if (!m_cells)
            return;
        const int cell = cellIndex(x, y);
        if (cell < 0) {
            type = kOutside;
            return;
        }
        type = m_cells[cell].type;
        height = cellHeight(cell);
    }

    // Moves the water surface; dt in milliseconds. Runs every tick, also while paused.
    void animateWater(int dt);
    void setShowWater(bool on) { m_showWater = on; }
    bool getShowWater() const { return m_showWater; }

    // A rectangle is xmin, ymin, xmax, ymax in map coordinates, or null for the whole map.
    // The ground tiles under the rectangle that reach into the view (all tiles without a
    // rectangle); plain skips the material. Returns how many tiles were drawn.
    int drawGround(const float* rect, bool plain);
    // As drawGround with the material, for the shadowed ground drawn again in the shadow pass:
    // only the tiles that the volume of a casting tree (every step-th tree of the rectangle by
    // index) can reach for a light at (x, y, z), or every tile of drawGround when one of them
    // could reach without end. Returns how many tiles were drawn.
    int drawShadedGround(const float* rect, const float light[3], int step);
    // Trees inside the rectangle that reach into the view (all without one). In shadow-volume
    // mode every step-th tree of the rectangle by array index, seen or not, casts its stem's and
    // top's volumes from the light position (x, y, z). Returns how many trees were drawn or cast.
    int drawTrees(const float* rect, const float* light, int step, bool shadowVolumes);
    void setDrawOptions(const cDrawOptions& options) { m_options = options; }
    const cDrawOptions& getDrawOptions() const { return m_options; }
    // The shapes of the tree models (kind, 0 stem or 1 top), made from the mesh container when
    // trees are first drawn; empty for a model the shortcuts cannot take (no face normals, moving
    // frames): the trees are then drawn and cast as before.
    const cTreeShape& getTreeShape(int kind, int part) const { return m_shapes[kind][part]; }
    // The height a tree's shadow volume reaches down to for a light at (x, y, z): kShadowFloor,
    // or, fitted, just below the lowest ground the volume can reach.
    float shadowFloor(const cTreeInstance& tree, const float light[3], bool fitted) const;
    // The box (lo, hi in x and y) that holds a tree's shadow volume for a light at (x, y, z),
    // down to kShadowFloor; false when the volume reaches without end (a part of the tree at or
    // above the light) or the kind is unknown.
    bool shadowReach(const cTreeInstance& tree, const float light[3], float lo[2],
                     float hi[2]) const;
    // The lowest ground height of the vertices in the box (xmin, ymin, xmax, ymax), clamped to
    // the map; kShadowFloor when the box misses the map.
    float lowestGround(float x0, float y0, float x1, float y1) const;
    // The translucent water surface over cells whose four corners are all water.
    void drawWater(const float* rect);

    // Read access for the level and for checks: vertex arrays have (W+1)*(H+1) entries with row
    // stride W+1, the type array W*H; all null without a map.
    const float* getHeights() const { return m_heights; }
    const float* getShade() const { return m_shade.get(); }
    const float* getWater() const { return m_water.get(); }
    const int* getTypes() const { return m_types.get(); }
    const cTreeInstance* getTrees() const { return m_trees.get(); }
    int getTreeCount() const { return m_treeCount; }
    bool isSnow() const { return m_snow; }
    // The materials the ground, the tree stems and the tree tops are drawn with (the snow
    // colour for the ground and the tops under the snow palette).
    const float* getGroundColor() const { return m_snow ? m_snowColor : m_groundColor; }
    const float* getTrunkColor() const { return m_trunkColor; }
    const float* getTreeTopColor() const { return m_snow ? m_snowColor : m_forestColor; }
    // The first of the ground's display lists, one per tile of kGroundTile x kGroundTile cells
    // in row-major tile order; 0 without a map.
    GLuint getGroundList() const { return m_groundList; }
    // The normal baked into the ground list at vertex (x, y), 0 <= x <= W, 0 <= y <= H: the mean
    // of the four unit normals of the triangles fanned around it (zero without a map or outside).
    void vertexNormal(int x, int y, float out[3]) const;

private:
    bool readMap(const cImage& map);
    // Frees every array and tree; the terrain then answers as if it had no map.
    void release();
    // release, remember the reason, false.
    bool fail(const std::string& reason);
    bool placeTrees();
    void buildGroundList();
    void releaseGroundList();
    // The ground tiles under rect in view, and among them only those marked in only (one entry per
    // tile, row-major) when it is given.
    int drawTiles(const float* rect, bool plain, const char* only);
    // Marks in m_shadedTiles the tiles the casting trees' volumes can reach; false when one of
    // them reaches without end.
    bool markShadedTiles(const float* rect, const float light[3], int step);
    // Index of the cell under (x, y), or -1 outside the map; 0 counts as outside. The queries
    // are inline: every unit asks them on every tick.
    int cellIndex(float x, float y) const
    {
        // Compared as floats first, so huge or NaN coordinates never reach the integer
        // conversion.
        if (!(x > 0.0f && y > 0.0f) || !(x < static_cast<float>(m_width)) ||
            !(y < static_cast<float>(m_height)))
            return -1;
        const int cx = static_cast<int>(x);
        const int cy = static_cast<int>(y);
        if (cx >= m_width || cy >= m_height)
            return -1;
        return cy * m_width + cx;
    }
    float cellHeight(int cell) const
    {
        const cCellInfo& info = m_cells[cell];
        if (info.type != kWater)
            return info.height;
        const int stride = m_width + 1;
        const int v = cell + cell / m_width;
        const float* f = m_water.get();
        return (f[v] + f[v + 1] + f[v + stride] + f[v + stride + 1]) / 4.0f;
    }
    // Fills m_cells and m_waterVertices from the finished cells, heights and water.
    bool indexCells();
    void drawTree(const cTreeInstance& tree) const;
    // The bounding sphere of each tree model, relative to the model's origin.
    void measureTreeModels();
    // Makes the tree shapes from the mesh container if it changed; true when every kind has both.
    bool prepareTreeShapes();
    // Draws the listed trees, every stem and then every top, the closed models without their
    // back faces.
    void drawTreesCulled(const std::vector<int>& trees);

    int m_width = 0;
    int m_height = 0;
    float* m_heights = nullptr;  // inside m_heightBuf, past a zero margin
    std::unique_ptr<float[]> m_heightBuf;
    std::unique_ptr<float[]> m_shade;
    std::unique_ptr<float[]> m_water;
    std::unique_ptr<int[]> m_types;
    // Per cell, side by side so that one cache line answers a query: the type and, on land, the
    // mean height of its four corners (water cells follow the moving surface instead).
    struct cCellInfo {
        int type;
        float height;
    };
    std::unique_ptr<cCellInfo[]> m_cells;
    std::vector<int> m_waterVertices;  // the vertices animateWater moves
    GLuint m_groundList = 0;  // first of m_tilesX * m_tilesY lists
    int m_tilesX = 0;
    int m_tilesY = 0;
    std::unique_ptr<cTreeInstance[]> m_trees;
    int m_treeCount = 0;
    bool m_snow = false;
    float m_trunkColor[4];
    float m_forestColor[4];
    float m_snowColor[4];
    float m_groundColor[4];
    float m_waterColor[4];
    cMeshCont* m_meshes = nullptr;
    cGameSetup* m_setup = nullptr;
    struct cTreeBounds {
        float centre[3] = {0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        float lo[3] = {0.0f, 0.0f, 0.0f};  // the box around the model
        float hi[3] = {0.0f, 0.0f, 0.0f};
    };
    cTreeBounds m_treeBounds[3];
    const cMeshCont* m_treeBoundsMeshes = nullptr;  // the meshes m_treeBounds was measured on
    cDrawOptions m_options;
    cTreeShape m_shapes[kTreeKinds][2];
    bool m_shapesReady = false;
    struct cShapeSource {
        const void* faces = nullptr;
        int count = 0;
    };
    cShapeSource m_shapesFrom[kTreeKinds][2];  // the mesh faces the shapes were made from
    std::vector<int> m_visibleTrees;  // scratch of drawTrees
    std::vector<char> m_shadedTiles;  // scratch of drawShadedGround: one entry per ground tile
    cTreeShadows m_shadows;
    bool m_showWater = true;
    std::string m_error;
    unsigned m_generation = 0;
};
