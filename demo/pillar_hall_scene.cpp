// Pillar hall scene: a fogged hall of 8 x 8 pillars between a chequered floor
// and a plain ceiling; also builds the objects that the scenes share.
#include "demo/scenes.h"
#include "demo/textures.h"

SceneObjects sceneObjects{nullptr, 0};

namespace {

constexpr GLdouble pillarRadius = 1.0;
constexpr GLdouble pillarHeight = 3.0;
constexpr GLint pillarSlices = 32;
constexpr GLint pillarStacks = 32;
constexpr int pillarRows = 8;
constexpr int pillarsPerRow = 8;
constexpr float pillarSpacing = 4.0f;

constexpr GLfloat hallGrey = 0.7f;  // fog and background
constexpr GLfloat fogDensity = 0.05f;

// Offsets of the camera track from the eye position.
constexpr double trackToEyeX = -23.0;
constexpr double trackToEyeY = -2.0;
constexpr double trackToEyeZ = -20.0;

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
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    if (sceneObjects.sceneQuadric != nullptr)
        gluCylinder(sceneObjects.sceneQuadric, pillarRadius, pillarRadius, pillarHeight, pillarSlices,
                    pillarStacks);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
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
    // they use whatever is current (the last pillar's last normal, the
    // floor's last texture coordinate), so the ceiling is one flat grey.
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

    glTranslatef(16.0f, 0.0f, -16.0f);
    glBindTexture(GL_TEXTURE_2D, demoTextures[textureSlotPillar]);
    for (int row = 0; row < pillarRows; ++row) {
        glTranslatef(-pillarSpacing * pillarsPerRow, 0.0f, pillarSpacing);
        for (int column = 0; column < pillarsPerRow; ++column) {
            glCallList(sceneObjects.pillarList);
            glTranslatef(pillarSpacing, 0.0f, 0.0f);
        }
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
}
