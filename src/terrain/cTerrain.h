// cTerrain.h -- the landscape built from a level's map picture: cells, heights, water, trees
#pragma once

#include <GL/gl.h>

#include <memory>
#include <string>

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
    static constexpr int kGroundTile = 16;
    // m_water at a vertex that no water cell touches; anything below kWaterLimit is water.
    static constexpr float kNoWater = 100.0f;
    static constexpr float kWaterLimit = 50.0f;
    // Every ground vertex lies between these heights: lake beds reach down to -1, bumps up to 0.4.
    static constexpr float kLowestGround = -1.0f;
    static constexpr float kHighestGround = 0.5f;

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

    // Map size in cells (0 without a map).
    float getWidth() const { return static_cast<float>(m_width); }
    float getHeight() const { return static_cast<float>(m_height); }

    // Ground height under a point: constant over a cell, 0 outside the map or without one.
    float heightAt(float x, float y) const;
    // Cell type under a point: kOutside outside the map, 0 without one.
    int cellTypeAt(float x, float y) const;
    // Both answers at once.
    void cellAt(float x, float y, int& type, float& height) const;

    // Moves the water surface; dt in milliseconds. Runs every tick, also while paused.
    void animateWater(int dt);
    void setShowWater(bool on) { m_showWater = on; }
    bool getShowWater() const { return m_showWater; }

    // A rectangle is xmin, ymin, xmax, ymax in map coordinates, or null for the whole map.
    // The ground tiles under the rectangle that reach into the view (all tiles without a
    // rectangle); plain skips the material. Returns how many tiles were drawn.
    int drawGround(const float* rect, bool plain);
    // Trees inside the rectangle that reach into the view (all without one). In shadow-volume
    // mode every step-th tree of the rectangle by array index, seen or not, casts its stem's and
    // top's volumes from the light position (x, y, z). Returns how many trees were drawn or cast.
    int drawTrees(const float* rect, const float* light, int step, bool shadowVolumes);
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
    // Index of the cell under (x, y), or -1 outside the map; 0 counts as outside.
    int cellIndex(float x, float y) const;
    float cellHeight(int cell) const;
    void drawTree(const cTreeInstance& tree) const;
    // The bounding sphere of each tree model, relative to the model's origin.
    void measureTreeModels();

    int m_width = 0;
    int m_height = 0;
    float* m_heights = nullptr;  // inside m_heightBuf, past a zero margin
    std::unique_ptr<float[]> m_heightBuf;
    std::unique_ptr<float[]> m_shade;
    std::unique_ptr<float[]> m_water;
    std::unique_ptr<int[]> m_types;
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
    };
    cTreeBounds m_treeBounds[3];
    const cMeshCont* m_treeBoundsMeshes = nullptr;  // the meshes m_treeBounds was measured on
    bool m_showWater = true;
    std::string m_error;
};
