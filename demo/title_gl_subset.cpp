// The title's GL needs over the web's GL subset: the quadric draws the
// sphere, colour is always written, and the object is drawn in the layer's
// CPU region over the known frame (the wire spheres' thousands of lines cost
// the browser's software WebGL most).
#include "demo/title_gl.h"
#include "platform/web/gl11_layer.h"

#include <cstring>

void drawTitleSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks)
{
    gluSphere(quadric, radius, slices, stacks);
}

void writeTitleColour(bool) {}

void beginTitleObject(const TextOverlay& picture, const GLubyte background[4])
{
    Gl11Backdrop backdrop{};
    std::memcpy(backdrop.color, background, sizeof backdrop.color);
    if (!picture.boxPixels.empty()) {
        backdrop.picture = picture.boxPixels.data();
        backdrop.pictureX = picture.boxX;
        backdrop.pictureY = picture.boxY;
        backdrop.pictureWidth = picture.boxWidth;
        backdrop.pictureHeight = picture.boxHeight;
    }
    beginGl11CpuRegion(backdrop);
}

void endTitleObject()
{
    endGl11CpuRegion();
}
