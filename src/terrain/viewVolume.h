// viewVolume.h -- the view volume of the current matrices: its planes, box tests, its ground
#pragma once

namespace viewVolume {

// The six planes (a, b, c, d; inside where a x + b y + c z + d >= 0, normalised) of the view
// volume of the current projection and model-view matrices, in the model-view's frame.
void planes(float out[6][4]);

// Whether some of the axis-aligned box lo .. hi may lie inside the planes: false only when the
// box lies wholly outside one of them.
bool boxReaches(const float planes[6][4], const float lo[3], const float hi[3]);

// The rectangle (xmin, ymin, xmax, ymax) of the model-view frame holding every point of the view
// volume between the heights zLow and zHigh, from the current matrices. False when the volume
// does not reach those heights.
bool footprint(float zLow, float zHigh, float box[4]);

}  // namespace viewVolume
