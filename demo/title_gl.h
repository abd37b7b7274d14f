// What the title scene asks of the GL beyond the subset every platform's GL
// has, with a plain fallback that gives the same pixels where it is missing.
// The build picks the source: a full GL 1.1 (vertex arrays, colour masks) or
// the web's GL subset (which outlines polygons on its own).
#pragma once

#include "demo/text_overlay.h"
#include "platform/gl.h"

// Draws the quadric's sphere with both polygon modes at GL_LINE (set by the
// caller): as a wire sphere over vertex arrays, or by the quadric.
void drawTitleSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks);

// Turns the writing of colour off or on again. Called only around drawing
// that leaves every colour as it was, so a GL that keeps writing colour (the
// fallback) gives the same pixels, only more slowly.
void writeTitleColour(bool on);

// Bracket the drawing of the object (its cubes and wire spheres) in a frame
// that holds only the cleared background and the kept text picture. A GL
// that sets lines up slowly may draw the object by other means there and put
// it over that frame at the end; a full GL draws as usual.
void beginTitleObject(const TextOverlay& picture, const GLubyte background[4]);
void endTitleObject();
