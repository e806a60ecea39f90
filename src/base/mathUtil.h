// mathUtil.h -- random ranges, ground-plane distance and angle, ground picking, small drawing aids
#pragma once

#include <cmath>

// A float in [a, b] (or [b, a] when a > b) from the game's random generator.
float randomRange(float a, float b);

// Euclidean distance in the ground plane (inline: units ask it for every enemy on every tick).
inline float distance2D(float x1, float y1, float x2, float y2)
{
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy);
}

// Direction of the vector from point 2 to point 1 in radians, in (-pi, pi]; 0 for equal points.
float angle2D(float x1, float y1, float x2, float y2);

// Replaces the current matrix with the scene's perspective for a width x height window: 45
// degrees of vertical field of view, near plane 1, far plane 1000 (a height below 1 counts as 1).
void loadScenePerspective(int width, int height);

// Writes the world x, y of the point of the plane z = 0 under the pointer (window pixels, origin
// top left), using the current matrices and viewport. When the plane is seen edge-on the outputs
// are left unchanged.
void pickGround(float screenX, float screenY, float* outX, float* outY, int windowHeight);

// Red, green and blue unit lines along x, y and z of the current frame.
void drawAxes(float lineWidth);

// The spinning move-target marker at (x, y); turns by step * 0.5 degrees per call.
void drawTargetMarker(float x, float y, int step);
