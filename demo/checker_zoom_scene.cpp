// Checker zoom scene: eight additive, spinning, zooming checkerboard layers.
#include "demo/scenes.h"
#include "demo/textures.h"

#include <cmath>

namespace {
constexpr int layerCount = 8;
constexpr double driftRadius = 0.01;  // of the stack's small circle
constexpr GLfloat layerAlpha = 0.2f;  // each layer adds a fifth of its texel
constexpr double turnPerPhase = 20.0; // degrees per unit of phase, per layer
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
    const float turn = float(turnPerPhase * double(phase));
    for (int layer = 0; layer < layerCount; ++layer) {
        glRotatef(turn, 0.0f, 0.0f, 1.0f);
        glScalef(float(zoom), float(zoom), 1.0f);
        glBegin(GL_QUADS);
        glNormal3f(0.0f, 0.0f, 1.0f);
        drawPictureQuadVertices();
        glEnd();
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}
