// The title scene's wire sphere around each cube: the quadric's sphere with
// both polygon modes at GL_LINE (set by the caller), drawn the cheapest way
// the platform's GL offers. The build picks the source: vertex arrays over a
// full GL 1.1, the quadric itself over the web's GL subset (which outlines
// polygons on its own and has no client arrays).
#pragma once

#include "platform/gl.h"

void drawTitleSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks);
