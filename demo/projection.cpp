// The fixed projection that every frame is drawn with.
#include "demo/projection.h"

#include "platform/gl.h"

// Sets the fixed viewport and perspective; leaves the modelview matrix current.
void applyProjection()
{
    glViewport(0, 0, demoViewWidth, demoViewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(demoFieldOfViewDegrees, demoAspectRatio, demoNearPlane, demoFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
