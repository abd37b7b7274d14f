// The title's GL needs over a full GL 1.1: the sphere as a wire sphere over
// vertex arrays, built once, and colour masks.
#include "demo/title_gl.h"
#include "demo/wire_sphere.h"

namespace {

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
    if (t.sphere.quadCorners.empty())
        gluSphere(quadric, radius, slices, stacks);
    else
        drawWireSphere(t.sphere, &t.batch);
}

void writeTitleColour(bool on)
{
    const GLboolean write = on ? GL_TRUE : GL_FALSE;
    glColorMask(write, write, write, write);
}

void beginTitleObject(const TextOverlay&, const GLubyte*) {}

void endTitleObject() {}
