// The title's GL needs over the web's GL subset: the quadric draws the
// sphere, and colour is always written.
#include "demo/title_gl.h"

void drawTitleSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks)
{
    gluSphere(quadric, radius, slices, stacks);
}

void writeTitleColour(bool) {}
