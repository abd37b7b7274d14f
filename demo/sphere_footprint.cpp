// A sphere's picture against a rectangle of pixels. The rays from the eye
// through the image plane z = -1 at (X, Y) that meet a sphere of centre c
// and radius r are those where
//   g(X, Y) = (|c|^2 - r^2) (X^2 + Y^2 + 1) - (c . (X, Y, -1))^2 <= 0,
// an ellipse when the sphere lies wholly in front of the eye (cz^2 > r^2,
// which makes g convex). The rectangle is reached when the least g over it is
// not above 0: at g's own minimum when that lies inside, else on an edge.
#include "demo/sphere_footprint.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixels added around the rectangle: a line or polygon edge lights pixels
// whose centres lie up to about a pixel off it.
constexpr double marginPixels = 2.0;
// A relative widening of the sphere, far above the renderer's rounding.
constexpr double radiusWidening = 1.0e-3;

struct RayCone {
    double cx, cy, cz, a;  // centre and |c|^2 - r^2
};

double g(const RayCone& e, double x, double y)
{
    const double dot = e.cx * x + e.cy * y - e.cz;
    return e.a * (x * x + y * y + 1.0) - dot * dot;
}

// The least g along x = fixed, y in [y0, y1] (a convex parabola in y).
double leastAlongX(const RayCone& e, double x, double y0, double y1)
{
    const double k = e.cx * x - e.cz;
    const double y = std::clamp(k * e.cy / (e.a - e.cy * e.cy), y0, y1);
    return g(e, x, y);
}

double leastAlongY(const RayCone& e, double y, double x0, double x1)
{
    const double k = e.cy * y - e.cz;
    const double x = std::clamp(k * e.cx / (e.a - e.cx * e.cx), x0, x1);
    return g(e, x, y);
}

}  // namespace

bool screenSphereFromGL(ScreenSphere* sphere)
{
    GLfloat p[16], viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_VIEWPORT, viewport);
    for (int k = 0; k < 4; ++k)
        sphere->viewport[k] = GLint(viewport[k]);
    const bool symmetricPerspective = p[1] == 0.0f && p[2] == 0.0f && p[3] == 0.0f && p[4] == 0.0f &&
                                      p[6] == 0.0f && p[7] == 0.0f && p[8] == 0.0f && p[9] == 0.0f &&
                                      p[11] == -1.0f && p[12] == 0.0f && p[13] == 0.0f && p[15] == 0.0f &&
                                      p[0] > 0.0f && p[5] > 0.0f;
    sphere->focalX = p[0];
    sphere->focalY = p[5];
    return symmetricPerspective && sphere->viewport[2] > 0 && sphere->viewport[3] > 0;
}

bool sphereMayReach(const ScreenSphere& sphere, GLint firstColumn, GLint lastColumn, GLint firstRow, GLint lastRow)
{
    const double r = sphere.radius * (1.0 + radiusWidening);
    const RayCone e{sphere.centre[0], sphere.centre[1], sphere.centre[2],
                    sphere.centre[0] * sphere.centre[0] + sphere.centre[1] * sphere.centre[1] +
                        sphere.centre[2] * sphere.centre[2] - r * r};
    if (!(e.cz < 0.0 && e.cz * e.cz > r * r))
        return true;
    // The rectangle's outer pixel edges, widened, on the image plane.
    const GLint* v = sphere.viewport;
    const auto planeX = [&](double column) { return (2.0 * (column - v[0]) / v[2] - 1.0) / sphere.focalX; };
    const auto planeY = [&](double row) { return (2.0 * (row - v[1]) / v[3] - 1.0) / sphere.focalY; };
    const double x0 = planeX(firstColumn - marginPixels), x1 = planeX(lastColumn + 1 + marginPixels);
    const double y0 = planeY(firstRow - marginPixels), y1 = planeY(lastRow + 1 + marginPixels);
    // g's own minimum, where its gradient vanishes.
    const double s = -e.cz * e.a / (e.cz * e.cz - r * r);
    const double xMin = s * e.cx / e.a, yMin = s * e.cy / e.a;
    if (xMin >= x0 && xMin <= x1 && yMin >= y0 && yMin <= y1)
        return g(e, xMin, yMin) <= 0.0;
    const double least = std::min({leastAlongX(e, x0, y0, y1), leastAlongX(e, x1, y0, y1),
                                   leastAlongY(e, y0, x0, x1), leastAlongY(e, y1, x0, x1)});
    return least <= 0.0;
}
