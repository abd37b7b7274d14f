// Pillar hall scene: a fogged hall of 8 x 8 pillars between a chequered floor
// and a plain ceiling; also builds the objects that the scenes share.
#include "demo/pillar_visibility.h"
#include "demo/scenes.h"
#include "demo/textures.h"

SceneObjects sceneObjects{nullptr, 0, false, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

namespace {

constexpr GLdouble pillarHeight = 3.0;
constexpr GLint pillarStacks = 32;
constexpr GLfloat pillarStepF = GLfloat(pillarStep);
// The list turns the cylinder by this about x, and back at its end.
constexpr GLfloat pillarTurnDegrees = 90.0f;

constexpr GLfloat hallGrey = 0.7f;  // fog and background
constexpr GLfloat fogDensity = 0.05f;

// The depth test of the whole demo, set at start-up.
constexpr GLenum demoDepthFunc = GL_LEQUAL;

// Offsets of the camera track from the eye position.
constexpr double trackToEyeX = -23.0;
constexpr double trackToEyeY = -2.0;
constexpr double trackToEyeZ = -20.0;

// Draws the pillars that the frame needs, in row order. A pillar left out
// still has all its matrix steps made, the list's turn and turn back
// included, so that every pillar drawn has the same matrix, rounding and
// all, as when every one is drawn.
void drawPillars(const bool drawn[pillarCount])
{
    glTranslatef(16.0f, 0.0f, -16.0f);
    for (int row = 0; row < pillarRows; ++row) {
        glTranslatef(-pillarStepF * pillarsPerRow, 0.0f, pillarStepF);
        for (int column = 0; column < pillarsPerRow; ++column) {
            if (drawn[row * pillarsPerRow + column]) {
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
            glTranslatef(pillarStepF, 0.0f, 0.0f);
        }
    }
}

// The ceiling, with no texture coordinates, and the chequered floor.
void drawPlanes()
{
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
//
// The picture is that of the planes drawn first and then all 64 pillars, in
// rows; it is made more cheaply. Pillars that cannot show are left out. The
// planes are drawn after the pillars, where the pillars hide much of them,
// with the depth test made strict: a plane's fragment then wins exactly
// where it would have before (nearer than every pillar fragment; a pillar
// drawn after the plane won a tie). They are lit with the normal current at
// the start of the frame, and the ceiling takes the texture coordinate
// current then (the last pillar's of the frame before), as before; the frame
// then leaves the normal and texture coordinate that the last pillar leaves.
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

    GLfloat planeNormal[3];
    GLfloat ceilingTexCoord[4];
    glGetFloatv(GL_CURRENT_NORMAL, planeNormal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, ceilingTexCoord);

    bool drawn[pillarCount];
    choosePillarsToDraw(eyeX, eyeZ, drawn);
    // Until the list has been called once, the last pillar is drawn even
    // when it cannot show, to learn what the list leaves.
    if (!sceneObjects.pillarEndKnown)
        drawn[pillarCount - 1] = true;
    glBindTexture(GL_TEXTURE_2D, demoTextures[textureSlotPillar]);
    glPushMatrix();
    drawPillars(drawn);
    glPopMatrix();

    glNormal3fv(planeNormal);
    glTexCoord4fv(ceilingTexCoord);
    glDepthFunc(GL_LESS);
    drawPlanes();
    glDepthFunc(demoDepthFunc);

    glBindTexture(GL_TEXTURE_2D, demoTextures[textureSlotPillar]);
    glNormal3fv(sceneObjects.pillarEndNormal);
    glTexCoord4fv(sceneObjects.pillarEndTexCoord);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
}
