// Checker zoom scene: eight additive, spinning, zooming checkerboard layers.
#include "demo/scenes.h"
#include "demo/textures.h"

#include <cmath>

namespace {
constexpr int layerCount = 8;
constexpr double driftRadius = 0.01;  // of the stack's small circle
constexpr GLfloat layerAlpha = 0.2f;  // each layer adds a fifth of its texel
constexpr double turnPerPhase = 20.0; // degrees per unit of phase, per layer

// Where the layers lie: 0.6 units in front of the eye, seen through the
// 45-degree field of view, so the view's half-height there is 0.6 tan 22.5.
constexpr double layerDistance = 0.6;
constexpr double halfViewTangent = 0.41421356237309503;  // tan 22.5 degrees
constexpr double checkerTexels = 256.0;  // across the checkerboard bitmap
// The smallest layer (half-size k >= 1) spreads its texels over at least this
// many pixels in a viewport of the given height: always magnified at
// 640 x 480 (7.5 pixels a texel).
double leastPixelsPerTexel(double viewportHeight)
{
    const double pixelsPerUnit = 0.5 * viewportHeight / (layerDistance * halfViewTangent);
    return 2.0 / checkerTexels * pixelsPerUnit;
}
// With two pixels a texel or more, every layer is magnified by any estimate
// of the texture's scale a renderer may make, so only the magnification
// filter is ever used.
constexpr double magnifiedPixelsPerTexel = 2.0;

// The texture is mipmapped for the hall's floor, but the layers are always
// magnified here: sampling without the mipmap chain picks the same texels
// with the same weights while sparing the level of detail per pixel. True
// when the view is large enough for that.
bool layersMagnified()
{
    GLfloat viewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_VIEWPORT, viewport);
    return leastPixelsPerTexel(viewport[3]) >= magnifiedPixelsPerTexel;
}
}  // namespace

// Draws one frame of the checker zoom for the given phase (0 down to -32).
void drawCheckerZoomScene(float phase)
{
    const double c = std::cos(double(phase));
    const double zoom = c + 2.0;  // between 1 and 3
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(float((c + 2.0) * driftRadius), float((std::sin(double(phase)) + 2.0) * driftRadius), -1.5f);
    gluLookAt(0.0, 0.0, 0.1, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, layerAlpha);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, demoTextures[textureSlotChecker]);
    const bool magnified = layersMagnified();
    if (magnified)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Every layer lies at one and the same depth: turns about z and scales in
    // x and y leave the matrix's depth row exactly as it was, so each layer's
    // fragments have the depth of the first and the less-or-equal test passes
    // them all. Without the test they come out the same, and the renderer
    // spares the depth buffer's reads and writes; the next frame clears it.
    glDisable(GL_DEPTH_TEST);
    const float turn = float(turnPerPhase * double(phase));
    for (int layer = 0; layer < layerCount; ++layer) {
        glRotatef(turn, 0.0f, 0.0f, 1.0f);
        glScalef(float(zoom), float(zoom), 1.0f);
        glBegin(GL_QUADS);
        glNormal3f(0.0f, 0.0f, 1.0f);
        drawPictureQuadVertices();
        glEnd();
    }
    if (magnified)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, demoTextureMinFilter);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}
