// cTreeShape.h -- what the tree drawing needs to know of one tree model: whether it is a closed
// solid, and the shadow volume it casts, built into kept arrays
#pragma once

#include <vector>

#include "assets/cMesh.h"

class cTreeShape {
public:
    cTreeShape() = default;
    ~cTreeShape();
    cTreeShape(const cTreeShape&) = delete;
    cTreeShape& operator=(const cTreeShape&) = delete;

    // Copies the faces of a mesh that has face normals and is still (no frames, or frames that all
    // leave it in place). False, and empty, for any other mesh.
    bool build(const cMesh& mesh);
    // Frees the faces.
    void release();

    bool empty() const { return m_faceCount == 0; }
    int faceCount() const { return m_faceCount; }
    // Every edge runs back along an edge of another face: a solid whose back faces never show.
    bool isClosed() const { return m_closed; }

    // Appends the shadow volume that a point light casts from the shape placed at (x, y, 0), in
    // coordinates relative to the light (x, y, z, w): the sides extruded from the edges between
    // lit and unlit faces (quads), down to the plane z = floorZ where the light shines down past
    // it and to infinity (w = 0) elsewhere, and, with caps, the lit faces (triangles) that close it
    // towards the light. Faces count as lit as the mesh's own volume counts them.
    void castShadow(float x, float y, const float light[3], float floorZ, bool caps,
                    std::vector<float>& sides, std::vector<float>& capFaces) const;

private:
    // Pairs every face edge with the edge of another face that runs back along it.
    void pairEdges();

    int m_faceCount = 0;
    std::vector<cVec3> m_corner;      // three per face: positions A, B, C
    std::vector<cVec3> m_faceNormal;  // one per face, as lighting and the lit test use it
    std::vector<int> m_neighbour;     // per face edge k (corner k to k + 1): the face across, or -1
    bool m_closed = false;
    mutable std::vector<char> m_lit;  // per face, while a volume is cast
};
