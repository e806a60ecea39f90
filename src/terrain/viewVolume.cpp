// viewVolume.cpp -- the view volume of the current matrices: its planes, box tests, its ground
#include "terrain/viewVolume.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace viewVolume {

void planes(float out[6][4])
{
    float p[16], m[16], c[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // c = p * m, column-major.
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + row] * m[col * 4 + k];
            c[col * 4 + row] = sum;
        }
    auto row = [&c](int r, int k) { return c[k * 4 + r]; };
    for (int i = 0; i < 6; ++i) {
        const int axis = i / 2;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        float len = 0.0f;
        for (int k = 0; k < 4; ++k) {
            out[i][k] = row(3, k) + sign * row(axis, k);
            if (k < 3)
                len += out[i][k] * out[i][k];
        }
        len = std::sqrt(len);
        if (len > 0.0f)
            for (float& v : out[i])
                v /= len;
    }
}

bool boxReaches(const float planes[6][4], const float lo[3], const float hi[3])
{
    for (int i = 0; i < 6; ++i) {
        // The corner farthest along the plane's normal.
        const float x = planes[i][0] >= 0.0f ? hi[0] : lo[0];
        const float y = planes[i][1] >= 0.0f ? hi[1] : lo[1];
        const float z = planes[i][2] >= 0.0f ? hi[2] : lo[2];
        if (planes[i][0] * x + planes[i][1] * y + planes[i][2] * z + planes[i][3] < 0.0f)
            return false;
    }
    return true;
}

namespace {

void grow(double x, double y, float box[4])
{
    box[0] = std::min(box[0], static_cast<float>(x));
    box[1] = std::min(box[1], static_cast<float>(y));
    box[2] = std::max(box[2], static_cast<float>(x));
    box[3] = std::max(box[3], static_cast<float>(y));
}

// Where the segment a..b crosses the height z, if it does, joins the box.
void growByCrossing(const double a[3], const double b[3], double z, float box[4])
{
    if ((a[2] - z) * (b[2] - z) > 0.0 || a[2] == b[2])
        return;
    const double s = (z - a[2]) / (b[2] - a[2]);
    grow(a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), box);
}

}  // namespace

bool footprint(float zLow, float zHigh, float box[4])
{
    double model[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // The volume's eight corners: a unit viewport's corners at depth 0 (near) and 1 (far).
    const GLint unit[4] = {0, 0, 1, 1};
    const double window[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    double corner[2][4][3];
    for (int d = 0; d < 2; ++d) {
        for (int i = 0; i < 4; ++i) {
            if (!gluUnProject(window[i][0], window[i][1], d, model, projection, unit,
                              &corner[d][i][0], &corner[d][i][1], &corner[d][i][2]))
                return false;
        }
    }
    box[0] = box[1] = HUGE_VALF;
    box[2] = box[3] = -HUGE_VALF;
    // The slab's part of the volume: where the twelve edges cross its two faces, and the corners
    // that lie between them.
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        for (double z : {static_cast<double>(zLow), static_cast<double>(zHigh)}) {
            growByCrossing(corner[0][i], corner[0][j], z, box);
            growByCrossing(corner[1][i], corner[1][j], z, box);
            growByCrossing(corner[0][i], corner[1][i], z, box);
        }
        for (int d = 0; d < 2; ++d) {
            const double* c = corner[d][i];
            if (c[2] >= zLow && c[2] <= zHigh)
                grow(c[0], c[1], box);
        }
    }
    return box[0] <= box[2] && box[1] <= box[3];
}

}  // namespace viewVolume
