// The view most drawing tests look through: a 45-degree, 4/3 perspective over
// a width x height viewport at the lower-left corner, with the modelview
// matrix current and reset. Needs a current GL context.
#pragma once

#include "platform/gl.h"

inline void loadTestPerspective(int width, int height, double nearPlane = 0.1)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 4.0 / 3.0, nearPlane, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
