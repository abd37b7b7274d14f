// Pillar hall scene: a fogged hall of 8 x 8 pillars between a chequered floor
// and a plain ceiling; also builds the objects that the scenes share.
#include "demo/projection.h"
#include "demo/scenes.h"
#include "demo/textures.h"

#include <cmath>
#include <cstdlib>

SceneObjects sceneObjects{nullptr, 0, false, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

namespace {

constexpr GLdouble pillarRadius = 1.0;
constexpr GLdouble pillarHeight = 3.0;
constexpr GLint pillarSlices = 32;
constexpr GLint pillarStacks = 32;
constexpr int pillarRows = 8;
constexpr int pillarsPerRow = 8;
constexpr float pillarSpacing = 4.0f;
// Where the first row's first pillar stands.
constexpr double firstPillarX = -16.0;
constexpr double firstPillarZ = -12.0;
// Each turn of the pillar list, and its turn back.
constexpr GLfloat pillarTurnDegrees = 90.0f;

// A pillar is skipped only when a circle this much wider than the pillar
// lies wholly outside the view: far beyond any rounding of the transforms.
constexpr double cullMargin = 0.5;
constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

constexpr GLfloat hallGrey = 0.7f;  // fog and background
constexpr GLfloat fogDensity = 0.05f;

// Offsets of the camera track from the eye position.
constexpr double trackToEyeX = -23.0;
constexpr double trackToEyeY = -2.0;
constexpr double trackToEyeZ = -20.0;

}  // namespace

namespace {

// The view's half-width over depth, and the normalising factor of the side
// planes' distance.
struct ViewSides {
    double halfWidthPerDepth;
    double planeNormLength;
};

ViewSides viewSides()
{
    const double halfHeight = std::tan(demoFieldOfViewDegrees * 0.5 * degreesToRadians);
    const double halfWidth = halfHeight * demoAspectRatio;
    return {halfWidth, std::sqrt(1.0 + halfWidth * halfWidth)};
}

// True when the pillar standing at (x, z) lies wholly outside the view from
// the eye at (eyeX, eyeZ) looking along +z: behind the near plane, or beyond
// the left or the right side. The view is level, so every pillar crosses
// the eye's height and only these three planes can exclude one.
bool pillarOutOfView(double x, double z, double eyeX, double eyeZ, const ViewSides& sides)
{
    const double reach = pillarRadius + cullMargin;
    const double depth = z - eyeZ;
    if (depth + reach < demoNearPlane)
        return true;
    const double beyondSide = (std::abs(x - eyeX) - sides.halfWidthPerDepth * depth) / sides.planeNormLength;
    return beyondSide > reach;
}

}  // namespace

// Creates the shared quadric and compiles the pillar list.
void buildSceneObjects()
{
    sceneObjects.sceneQuadric = gluNewQuadric();
    if (sceneObjects.sceneQuadric != nullptr) {
        gluQuadricNormals(sceneObjects.sceneQuadric, GLU_SMOOTH);
        gluQuadricTexture(sceneObjects.sceneQuadric, GL_TRUE);
    }
    sceneObjects.pillarList = glGenLists(1);
    glNewList(sceneObjects.pillarList, GL_COMPILE);
    // The cylinder runs along +z; turned by +90 degrees about x it hangs from
    // the origin down to y = -3, and the list turns the matrix back.
    glRotatef(pillarTurnDegrees, 1.0f, 0.0f, 0.0f);
    if (sceneObjects.sceneQuadric != nullptr)
        gluCylinder(sceneObjects.sceneQuadric, pillarRadius, pillarRadius, pillarHeight, pillarSlices,
                    pillarStacks);
    glRotatef(-pillarTurnDegrees, 1.0f, 0.0f, 0.0f);
    glEndList();
}

// Draws one frame of the hall from the camera track position.
void drawPillarHallScene(float camX, float camY, float camZ)
{
    static const GLfloat fogColour[4] = {hallGrey, hallGrey, hallGrey, 1.0f};
    glClearColor(hallGrey, hallGrey, hallGrey, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogfv(GL_FOG_COLOR, fogColour);
    glFogf(GL_FOG_DENSITY, fogDensity);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_FOG);
    glEnable(GL_LIGHTING);

    const double eyeX = double(camX) + trackToEyeX;
    const double eyeY = double(camY) + trackToEyeY;
    const double eyeZ = double(camZ) + trackToEyeZ;
    gluLookAt(eyeX, eyeY, eyeZ, eyeX, eyeY, double(camZ), 0.0, 1.0, 0.0);

    // The planes carry no normals, and the ceiling no texture coordinates:
    // they use whatever is current (the last normal and texture coordinate
    // of the pillars of the frame before), so the ceiling is one flat grey.
    glBindTexture(GL_TEXTURE_2D, demoTextures[textureSlotChecker]);
    glBegin(GL_QUADS);
    glVertex3f(-24.0f, 0.0f, -24.0f);
    glVertex3f(-24.0f, 0.0f, 24.0f);
    glVertex3f(24.0f, 0.0f, 24.0f);
    glVertex3f(24.0f, 0.0f, -24.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(-24.0f, -3.0f, -24.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(24.0f, -3.0f, -24.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(24.0f, -3.0f, 24.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(-24.0f, -3.0f, 24.0f);
    glEnd();

    // A pillar out of view is skipped, but its matrix steps are all made, the
    // list's turn and turn back included, so that every drawn pillar's matrix
    // carries the same rounding as when all are drawn.
    static const ViewSides sides = viewSides();
    glTranslatef(16.0f, 0.0f, -16.0f);
    glBindTexture(GL_TEXTURE_2D, demoTextures[textureSlotPillar]);
    bool lastPillarDrawn = false;
    for (int row = 0; row < pillarRows; ++row) {
        glTranslatef(-pillarSpacing * pillarsPerRow, 0.0f, pillarSpacing);
        const double z = firstPillarZ + double(pillarSpacing) * row;
        for (int column = 0; column < pillarsPerRow; ++column) {
            const double x = firstPillarX + double(pillarSpacing) * column;
            const bool last = row == pillarRows - 1 && column == pillarsPerRow - 1;
            // Until the list has been called once, the last pillar is drawn
            // even out of view, to learn what the list leaves.
            lastPillarDrawn = !pillarOutOfView(x, z, eyeX, eyeZ, sides) || (last && !sceneObjects.pillarEndKnown);
            if (lastPillarDrawn) {
                glCallList(sceneObjects.pillarList);
                if (!sceneObjects.pillarEndKnown) {
                    glGetFloatv(GL_CURRENT_NORMAL, sceneObjects.pillarEndNormal);
                    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, sceneObjects.pillarEndTexCoord);
                    sceneObjects.pillarEndKnown = true;
                }
            } else {
                glRotatef(pillarTurnDegrees, 1.0f, 0.0f, 0.0f);
                glRotatef(-pillarTurnDegrees, 1.0f, 0.0f, 0.0f);
            }
            glTranslatef(pillarSpacing, 0.0f, 0.0f);
        }
    }
    // The next frame's planes are lit with the normal that the last pillar
    // leaves, and the ceiling takes its texture coordinate.
    if (!lastPillarDrawn) {
        glNormal3fv(sceneObjects.pillarEndNormal);
        glTexCoord4fv(sceneObjects.pillarEndTexCoord);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
}
