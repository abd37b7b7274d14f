// Title scene: translucent grey text and a tumbling stack of cubes in wire
// spheres on white.
#include "demo/outline_font.h"
#include "demo/scenes.h"

#include <cmath>

namespace {

struct TitleLine {
    GLfloat x, y, z;
    const char* text;
};

const TitleLine titleLines[] = {
    {7.0f, 6.0f, -21.0f, "This is meant to be"},
    {7.0f, 5.0f, -21.0f, "a little contribution"},
    {7.0f, 4.0f, -21.0f, "to the demo compo"},
    {7.0f, 3.0f, -21.0f, "held at Varnfest 2003"},
    {7.0f, 2.0f, -21.0f, "organised by"},
    {7.0f, 1.0f, -21.0f, "Drifting Owls"},
    {0.0f, -2.7f, -10.0f, "TulvO PresentS"},
    {0.0f, -4.2f, -12.0f, ":: VortabLAZE ::"},
};

constexpr GLfloat textGrey = 0.4f;
constexpr GLfloat copyAlpha = 0.8f;
constexpr int cubeCopies = 8;
constexpr GLfloat copyScale = 1.02f;
constexpr GLdouble sphereRadius = 2.5;
constexpr GLint sphereSlices = 32;
constexpr GLint sphereStacks = 32;

// Degrees per second of the object's base tumble about x, y and z.
constexpr double tumbleX = 20.0;
constexpr double tumbleY = 40.0;
constexpr double tumbleZ = 80.0;
constexpr double copyTurnAmplitude = 0.5;  // degrees between copies at most

}  // namespace

// Draws the cube from -1 to 1 with outward normals.
void drawCube()
{
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glVertex3f(-1.0f, -1.0f, 1.0f);
    glVertex3f(1.0f, -1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, 1.0f);
    glNormal3f(0.0f, 0.0f, -1.0f);
    glVertex3f(-1.0f, -1.0f, -1.0f);
    glVertex3f(-1.0f, 1.0f, -1.0f);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glVertex3f(1.0f, -1.0f, -1.0f);
    glNormal3f(0.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, -1.0f);
    glVertex3f(-1.0f, 1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glNormal3f(0.0f, -1.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, -1.0f);
    glVertex3f(1.0f, -1.0f, -1.0f);
    glVertex3f(1.0f, -1.0f, 1.0f);
    glVertex3f(-1.0f, -1.0f, 1.0f);
    glNormal3f(1.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, -1.0f);
    glVertex3f(1.0f, 1.0f, -1.0f);
    glVertex3f(1.0f, 1.0f, 1.0f);
    glVertex3f(1.0f, -1.0f, 1.0f);
    glNormal3f(-1.0f, 0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, -1.0f);
    glVertex3f(-1.0f, -1.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, -1.0f);
    glEnd();
}

// Draws one frame of the title scene at the given elapsed seconds.
void drawTitleScene(float seconds)
{
    glDisable(GL_TEXTURE_2D);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Both factors are the source alpha: each fragment becomes alpha times
    // (source + destination), a washed-out overlay on the white.
    glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
    glEnable(GL_BLEND);

    glColor4f(textGrey, textGrey, textGrey, textGrey);
    for (const TitleLine& line : titleLines) {
        glLoadIdentity();
        glTranslatef(line.x, line.y, line.z);
        drawOutlineText(textFont, "%s", line.text);
    }

    const double s = seconds;
    glLoadIdentity();
    glTranslatef(-1.8f, 1.8f, -10.0f);
    glRotatef(float(tumbleX * s), 1.0f, 0.0f, 0.0f);
    glRotatef(float(tumbleY * s), 0.0f, 1.0f, 0.0f);
    glRotatef(float(tumbleZ * s), 0.0f, 0.0f, 1.0f);
    // The copies fan out and close up again as the cosine swings.
    const float turn = float(copyTurnAmplitude * std::cos(s));
    for (int i = 0; i < cubeCopies; ++i) {
        glRotatef(turn, 1.0f, 0.0f, 0.0f);
        glRotatef(turn, 0.0f, 1.0f, 0.0f);
        glRotatef(turn, 0.0f, 0.0f, 1.0f);
        glScalef(copyScale, copyScale, copyScale);
        const float grey = i == 0 ? 1.0f : float(1.0 / i);
        glColor4f(grey, grey, grey, copyAlpha);
        drawCube();
        glPolygonMode(GL_BACK, GL_LINE);
        glPolygonMode(GL_FRONT, GL_LINE);
        if (sceneObjects.sceneQuadric != nullptr)
            gluSphere(sceneObjects.sceneQuadric, sphereRadius, sphereSlices, sphereStacks);
        glPolygonMode(GL_BACK, GL_FILL);
        glPolygonMode(GL_FRONT, GL_FILL);
    }
}
