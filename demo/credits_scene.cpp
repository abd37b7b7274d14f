// End credits scene: grey closing lines upper left, the credits picture lower
// right, on white.
#include "demo/outline_font.h"
#include "demo/scenes.h"
#include "demo/textures.h"

#include <cmath>

namespace {

// Each line is placed relative to where the previous one left the origin
// (its right end).
struct CreditsLine {
    GLfloat dx, dy;
    const char* text;
};

const CreditsLine creditsLines[] = {
    {0.0f, 0.0f, "The Pain is over."},
    {-4.9f, -2.0f, "thanks to:"},
    {1.9f, -1.0f, "Zubi for his OpenGL tutorial"},
    {-4.9f, -1.0f, "Quillstone Multimedia for MINI QTRK"},
};

constexpr double textDepth = -20.0;  // the block bobs one unit around it
constexpr GLfloat textGrey = 0.4f;
constexpr GLfloat textAlpha = 0.5f;

}  // namespace

// Draws one frame of the end credits at the given elapsed seconds.
void drawCreditsScene(float seconds)
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glColor4f(textGrey, textGrey, textGrey, textAlpha);
    glLoadIdentity();
    glTranslatef(-7.0f, 7.0f, float(std::cos(double(seconds)) + textDepth));
    for (const CreditsLine& line : creditsLines) {
        if (line.dx != 0.0f || line.dy != 0.0f)
            glTranslatef(line.dx, line.dy, 0.0f);
        drawOutlineText(textFont, "%s", line.text);
    }

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, demoTextures[textureSlotCredits]);
    glLoadIdentity();
    glTranslatef(1.7f, -1.0f, -6.0f);
    glBegin(GL_QUADS);
    drawPictureQuadVertices();
    glEnd();
}
