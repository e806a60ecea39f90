// modelAse.h -- writes meshes with sampled animation as 3ds Max ASCII scene exports (.ASE)
#pragma once

#include <string>
#include <vector>

#include "modelMesh.h"

namespace model {

// A node's placement at one frame: where its pivot is and how it is turned about it.
struct Pose {
    Vec3 position;                   // world units
    Mat3 rotation = Mat3::identity(); // applied about the pivot
};

// One geometry object. The mesh is in scene placement (world units); the pivot is the node's
// position. Frames, when given, hold one pose per scene frame; frame 0 must be the rest pose
// (the pivot, unturned).
struct AseNode {
    std::string name;
    Mesh mesh;
    Vec3 pivot;
    std::vector<Pose> frames;
};

struct AseScene {
    std::string fileName;   // the .max file named in the header
    int firstFrame = 0;
    int lastFrame = 100;
    int ticksPerFrame = 160;
};

// ASE files store world units times this.
constexpr double kAseScale = 100.0;

// Writes the scene; false, after saying why on standard error, if the file cannot be written.
bool writeAse(const std::string& path, const AseScene& scene, const std::vector<AseNode>& nodes);

}  // namespace model
