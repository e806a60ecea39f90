// meshFixtures.h -- small hand-made meshes and checks shared by the mesh and terrain tests
#pragma once

#include "assets/cMesh.h"

namespace testmesh {

// Two faces covering lo..hi in x and y at height z, facing up, with normals and texture
// coordinates spanning 0..1. With frames > 0 the mesh has that many frames, each placed by the
// identity; otherwise it is still.
void makeSquare(cMesh& mesh, float lo, float hi, float z, int frames);

// Every array of the mesh is released and its counts are 0.
void expectEmpty(const cMesh& mesh);

}  // namespace testmesh
