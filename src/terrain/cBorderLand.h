// cBorderLand.h -- the scenery beyond the map's edges: a ring of land that continues the edge
// cells, and plain land or sea out to the far plane, fading into the dark
#pragma once

#include <GL/gl.h>

#include <vector>

class cTerrain;
class cMeshCont;

// Scenery only: the terrain's queries still answer "outside" beyond the map, so nothing walks
// or lands there. The ring's ground and water are display lists built once per terrain, a tile
// of cells each; its trees are drawn one by one from the tree models, the far land follows the
// view and is made anew each frame from a handful of large quads.
class cBorderLand {
public:
    // Cells of detailed land around the map: its bumps, forest and water continue the edge
    // cells and calm down towards the ring's outer edge, where the far land begins.
    static constexpr int kRingWidth = 16;
    // Ring cells per side of one display list, the unit of culling.
    static constexpr int kTile = 16;
    // Forest edge cells go on as forest for this many cells; water reaches to the far land.
    static constexpr int kForestDepth = 2;
    // The ring's outermost cells take the far land's kind, so the two meet flat.
    static constexpr int kFarBand = 2;
    // Side of the far land's quads, world units; their grid starts at the ring's lower-left
    // corner.
    static constexpr int kFarCell = 32;
    // Heights of the far land, the far sea's bed and the sea's surface (the map's land bumps lie
    // between 0 and 0.4, its lake beds between -1 and -0.6, its waves between -0.4 and 0).
    static constexpr float kLandLevel = 0.2f;
    static constexpr float kSeaBed = -0.8f;
    static constexpr float kSeaLevel = -0.2f;
    // Share of the far plane's distance from which the border fades into the black sky,
    // reaching it at the far plane.
    static constexpr float kFadeFrom = 0.6f;

    cBorderLand() = default;
    ~cBorderLand();
    cBorderLand(const cBorderLand&) = delete;
    cBorderLand& operator=(const cBorderLand&) = delete;

    // Builds the ring from the terrain's edge cells, heights and palette, with trees from the
    // meshes (none without them). Needs the GL context; a terrain without a map leaves nothing.
    void build(const cTerrain& terrain, cMeshCont* meshes);
    // Frees the display lists; nothing is drawn until the next build.
    void release();

    // Draws the ring and the far land, lit by the current lights, under the current matrices
    // (map coordinates). With cull only the ring's tiles and trees reaching into the view volume
    // are drawn; the far land is always limited to the view. With cullBackFaces the closed tree
    // models skip their back faces (the picture stays the same). The caller binds the ground
    // texture; every other state is left as found. Returns how many ring tiles were drawn.
    int draw(bool cull, bool cullBackFaces = true);

    bool isBuilt() const { return m_built; }
    // Whether the far land is sea (most edge cells are water).
    bool isSea() const { return m_sea; }
    int getTileCount() const { return static_cast<int>(m_tiles.size()); }
    int getTreeCount() const { return static_cast<int>(m_trees.size()); }

private:
    // The map and the ring as one grid of cells and vertices while the ring is built: map cell
    // (x, y) is grid cell (x + R, y + R).
    struct cGrid;
    struct cTile {
        float lo[3];  // the box around its ground
        float hi[3];
        bool water;
    };
    struct cTree {
        int kind;
        float x, y;  // where the model's origin stands: its stem on a forest cell's corner
        float lo[3];  // the box around it
        float hi[3];
    };
    // Measures the tree models and places trees on the ring's forest cells.
    void placeTrees(cGrid& grid, cMeshCont* meshes);
    // The ground and water lists of tile number index, at (tx, ty) in the grid's tiles.
    void compileTile(cGrid& grid, int index, int tx, int ty);
    // Triangles of the far land made for one frame: x, y, z and s, t per vertex.
    struct cFarMesh {
        std::vector<float> vertices;
        std::vector<float> coords;
        void clear();
        void add(float x, float y, float z, int cellX, int cellY);
        int count() const { return static_cast<int>(vertices.size() / 3); }
    };
    // How far the view reaches: the eye's depth axis (the model-view's third row) and the depth
    // where fading begins; fog costs time on every pixel, so only what reaches that far fades.
    struct cDepth {
        float row[4];
        float fadeStart;
        // Whether some corner of the box lo .. hi lies at least fadeStart deep.
        bool fades(const float lo[3], const float hi[3]) const;
    };
    // The far land's quads in view at height z, outside the ring: into m_far[0] those that stay
    // nearer than the fade, into m_far[1] the others.
    void makeFarLand(float z, const float planes[6][4], const cDepth& depth);
    // One edge of a far quad's outline from a towards b: a, then, where the edge lies on the
    // ring's edge, a corner at every cell of the ring, so that the ring meets it without cracks.
    void outlineEdge(int ax, int ay, int bx, int by);
    // The outline in m_outline as a fan of triangles from (apexX, apexY) into mesh, for the far
    // quad whose lower-left corner is (cellX, cellY).
    void fanOutline(cFarMesh& mesh, float apexX, float apexY, float z, int cellX, int cellY);
    // Draws m_far[0] and m_far[1], the latter fading; with coords the texture coordinates too.
    void drawFarLand(bool coords);
    // The trees in view (all without cull), each from the tree models of the meshes.
    void drawTrees(bool cull, const float planes[6][4], const cDepth& depth, bool cullBackFaces);

    bool m_built = false;
    bool m_sea = false;
    int m_width = 0;  // the map, cells
    int m_height = 0;
    std::vector<cTree> m_trees;
    cMeshCont* m_meshes = nullptr;  // the tree models; not owned
    // Per tree kind, stem and top: a closed model, drawn without its back faces.
    static constexpr int kTreeKinds = 3;
    bool m_closed[kTreeKinds][2] = {};
    float m_groundColor[4] = {};
    float m_trunkColor[4] = {};
    float m_topColor[4] = {};
    std::vector<cTile> m_tiles;
    GLuint m_lists = 0;                // two per tile: ground, water
    cFarMesh m_far[2];                 // per frame: nearer than the fade, reaching into it
    std::vector<int> m_outline;        // x, y of the far quad being made
    std::vector<char> m_visible;       // per tile in the frame being drawn: 0 unseen, 1 seen,
                                       // 2 seen and reaching into the fade
    std::vector<char> m_treeVisible;   // the same per tree
    int m_ring[4] = {};                // the ring's outer edge: xmin, ymin, xmax, ymax
};
