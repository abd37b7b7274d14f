// Opening picture scene: the warning label on white, rushing at the viewer.
#include "demo/scenes.h"
#include "demo/textures.h"

namespace {
constexpr double restingDepth = -6.0;  // centre of the picture at offset 0
constexpr double depthPerOffset = 2.0;
}  // namespace

// Draws the label picture at depth -6 - 2 x offset.
void drawOpeningScene(float offset)
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, demoTextures[textureSlotLabel]);
    glTranslatef(0.0f, 0.0f, float(restingDepth - depthPerOffset * double(offset)));
    // No colour and no normal: the white and (0, 0, 1) that start-up leaves
    // saturate the lit colour, so the picture shows at full brightness.
    glBegin(GL_QUADS);
    drawPictureQuadVertices();
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void drawPictureQuadVertices()
{
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, 1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, 1.0f);
}
