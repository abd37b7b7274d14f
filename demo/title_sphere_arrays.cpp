// The title's sphere as a wire sphere over vertex arrays, built once.
#include "demo/title_sphere.h"
#include "demo/wire_sphere.h"

namespace {

// Holds the last sphere built and the arguments it was built for, so calls with the same radius,
// slices and stacks reuse its arrays.
struct TitleSphere {
    bool built;
    GLdouble radius;
    GLint slices, stacks;
    WireSphere sphere;
    WireSphereBatch batch;
};
TitleSphere titleSphere{};

}  // namespace

void drawTitleSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks)
{
    TitleSphere& t = titleSphere;
    if (!t.built || t.radius != radius || t.slices != slices || t.stacks != stacks) {
        t.sphere = buildWireSphere(radius, slices, stacks);
        t.built = true;
        t.radius = radius;
        t.slices = slices;
        t.stacks = stacks;
    }
    // An empty quad list means buildWireSphere refused the detail (slices under 2, stacks under 1,
    // or either over 254), so the quadric draws the sphere instead.
    if (t.sphere.quadCorners.empty())
        gluSphere(quadric, radius, slices, stacks);
    else
        drawWireSphere(t.sphere, &t.batch);
}
