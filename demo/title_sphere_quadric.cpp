// The title's sphere drawn by the quadric, for GLs without client arrays.
#include "demo/title_sphere.h"

void drawTitleSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks)
{
    gluSphere(quadric, radius, slices, stacks);
}
