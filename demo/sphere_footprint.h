// Whether a sphere seen through the demo's kind of projection (a symmetric
// perspective frustum) can reach a rectangle of pixels.
#pragma once

#include "platform/gl.h"

struct ScreenSphere {
    double centre[3];        // eye coordinates, in front of the eye
    double radius;
    double focalX, focalY;   // the projection's x and y scale
    GLint viewport[4];
};

// Fills the projection and viewport from the GL; false when the projection
// is not a symmetric perspective frustum.
bool screenSphereFromGL(ScreenSphere* sphere);

// False only when no pixel of columns firstColumn..lastColumn and rows
// firstRow..lastRow (window pixels, inclusive), nor any pixel within a few
// pixels of them, can show a point of the sphere. True when unsure (a sphere
// not wholly in front of the eye).
bool sphereMayReach(const ScreenSphere& sphere, GLint firstColumn, GLint lastColumn, GLint firstRow, GLint lastRow);
