// pixelProjection.h -- the window-pixel projection of the 2-D overlays (origin top left, y down)
#pragma once

// Replaces the current matrix with an orthographic projection of a width x height window in
// pixels, origin at the top left and y growing downwards, as the mouse reports positions.
// Sizes below 1 count as 1.
void loadPixelProjection(int width, int height);
