// unitFixtures.h -- shared pieces of the unit tests: small terrains, the real soldier models and
// textures, and the projections the units are drawn under
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/glContext.h"

class cGameSetup;
class cMeshCont;
class cTerrain;
class cTexture;

namespace testunits
{

// Generates the terrain from rows of map characters (rows[y][x] is cell (x, y); see
// testmaps::fill) after seeding the game's generator.
void makeTerrain(cTerrain& terrain, cGameSetup& setup, const std::vector<std::string>& rows,
                 uint32_t seed = 1);

// The soldier's eight body parts at every level of detail, the muzzle flash and the three trees,
// imported from the game folder's models once per test program (the ".m" caches are left alone).
cMeshCont& realMeshes(const std::string& gameDir);
// Every texture of the game folder, loaded once per test program.
cTexture& realTextures(const std::string& gameDir);

// A 45-degree perspective onto the test window from `height` straight above (x, y), y up the
// screen; the model-view matrix is left current.
void lookDown(float x, float y, float height);
// lookDown from `height` above the origin with the depth test on, one white directional light
// from the viewer and no ambient light, so that a lit pixel shows the diffuse colour. Lighting
// itself is left to the caller.
void sceneAbove(float height);
// Undoes sceneAbove (and lighting) and puts back GL's default ambient light.
void cleanUpScene();
// Window pixels with the origin at the top left and y down, as the game's 2-D layer draws.
void pixelProjection();
// A pixel in those coordinates.
testgl::Rgba pixelAt(int x, int y);

// Runs work on a thread with a stack of `bytes` and waits for it, so that a walk along a long chain
// that recursed would overflow the stack for certain. No GL calls may be made there.
void onSmallStack(const std::function<void()>& work, size_t bytes = 1024 * 1024);

}  // namespace testunits
