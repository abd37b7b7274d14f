// The fixed projection that every frame is drawn with.
#include "demo/projection.h"

#include "platform/gl.h"

namespace {
constexpr GLdouble fieldOfViewDegrees = 45.0;
constexpr GLdouble aspectRatio = 4.0 / 3.0;
// The near plane has always been the single-precision 0.1 (0.10000000149011612).
constexpr GLdouble nearPlane = 0.1f;
constexpr GLdouble farPlane = 100.0;
}  // namespace

// Sets the fixed viewport and perspective; leaves the modelview matrix current.
void applyProjection()
{
    glViewport(0, 0, demoViewWidth, demoViewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfViewDegrees, aspectRatio, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
