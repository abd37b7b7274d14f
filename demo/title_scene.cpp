// Title scene: translucent grey text and a tumbling stack of cubes in wire
// spheres on white.
#include "demo/outline_font.h"
#include "demo/scenes.h"
#include "demo/sphere_footprint.h"
#include "demo/text_overlay.h"
#include "demo/title_gl.h"

#include <cmath>
#include <cstring>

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

// The text is the same in every frame cleared in one colour, so after the
// first such frame it is put back as a picture. The picture holds no depth:
// none is needed, as nothing drawn after the text lies behind it or on its
// pixels. The dedication lies at z = -21, further than any point of the
// object (within 2.5 x 1.02^8, under 3, of its centre at z = -10), and the
// two lower lines lie well below the object on the screen: its bounding
// sphere reaches down to about 6 degrees below the view's centre, their tops
// lie near 11 degrees below it. No line comes near the view's corners, so
// the lower left pixel shows the colour the text was drawn over.
// The scene's first frame is still cleared in the fade's last grey, the rest
// white: each keeps a picture over its own colour. So the object is drawn
// over a known picture from the first frame on, which lets a GL that sets
// lines up slowly draw it by other means (see beginTitleObject).
TextOverlay textPicture{};

// What lies under the text: the viewport, cleared in one colour.
struct TextGround {
    GLint viewportWidth, viewportHeight;
    GLfloat clearColor[4];
};

// The text can be kept and put back as a picture when this frame was cleared
// opaque and it is drawn unlit, unfogged and depth-tested, as the demo draws
// it. A GL that does not answer these queries keeps drawing the text.
bool textPictureFits(TextGround* ground)
{
    GLfloat* clear = ground->clearColor;
    GLfloat viewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLfloat lighting = 1.0f, fog = 1.0f, depthTest = 0.0f;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetFloatv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_LIGHTING, &lighting);
    glGetFloatv(GL_FOG, &fog);
    glGetFloatv(GL_DEPTH_TEST, &depthTest);
    ground->viewportWidth = GLint(viewport[2]);
    ground->viewportHeight = GLint(viewport[3]);
    return clear[3] == 1.0f && viewport[0] == 0.0f && viewport[1] == 0.0f && lighting == 0.0f && fog == 0.0f &&
           depthTest == 1.0f;
}

// Whether the picture was read over this ground (kept or not).
bool pictureReadOver(const TextOverlay& picture, const TextGround& ground)
{
    return picture.tried && picture.viewportWidth == ground.viewportWidth &&
           picture.viewportHeight == ground.viewportHeight &&
           std::memcmp(picture.clearColor, ground.clearColor, sizeof ground.clearColor) == 0;
}

// A copy leaves a white pixel white when alpha x (grey + 1) reaches 1.
bool copyKeepsWhite(GLfloat grey)
{
    return copyAlpha * (grey + 1.0f) >= 1.0f;
}

// Whether the copy about to be drawn (its sphere of the given radius about
// the current origin, its cube inside it) stays clear of every band of the
// text picture.
bool copyClearOfText(ScreenSphere* view, const TextOverlay& text, GLdouble radius)
{
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int k = 0; k < 3; ++k)
        view->centre[k] = m[12 + k];
    view->radius = radius * std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1] + double(m[2]) * m[2]);
    for (int b = 0; b < text.bandCount; ++b) {
        const TextBand& band = text.bands[b];
        if (sphereMayReach(*view, band.firstColumn, band.lastColumn, band.firstRow, band.lastRow))
            return false;
    }
    return true;
}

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
    TextGround ground{};
    const bool pictureFits = textPictureFits(&ground);
    const bool pictureKept = pictureFits && pictureReadOver(textPicture, ground) && textPicture.kept;
    if (pictureKept) {
        glDisable(GL_BLEND);
        drawTextOverlay(textPicture);
    }
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Both factors are the source alpha: each fragment becomes alpha times
    // (source + destination), a washed-out overlay on the white.
    glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
    glEnable(GL_BLEND);

    glColor4f(textGrey, textGrey, textGrey, textGrey);
    if (!pictureKept) {
        for (const TitleLine& line : titleLines) {
            glLoadIdentity();
            glTranslatef(line.x, line.y, line.z);
            drawOutlineText(textFont, "%s", line.text);
        }
        if (pictureFits && !pictureReadOver(textPicture, ground))
            keepTextOverlay(&textPicture, ground.viewportWidth, ground.viewportHeight, ground.clearColor);
    }

    const double s = seconds;
    glLoadIdentity();
    glTranslatef(-1.8f, 1.8f, -10.0f);
    glRotatef(float(tumbleX * s), 1.0f, 0.0f, 0.0f);
    glRotatef(float(tumbleY * s), 0.0f, 1.0f, 0.0f);
    glRotatef(float(tumbleZ * s), 0.0f, 0.0f, 1.0f);
    // Once the text is a picture on white, every pixel outside its bands is
    // white until the first copy that can darken white is drawn. A copy
    // before it that stays clear of the bands changes no colour, only depth:
    // it is drawn without writing colour, which costs the renderer less.
    ScreenSphere view{};
    const GLfloat* clear = ground.clearColor;
    const bool white = clear[0] == 1.0f && clear[1] == 1.0f && clear[2] == 1.0f;
    bool whiteOutsideText = pictureKept && white && screenSphereFromGL(&view);
    // The copies fan out and close up again as the cosine swings.
    const float turn = float(copyTurnAmplitude * std::cos(s));
    // Only the background and the text picture lie under the object now,
    // whether the picture was put back or kept in this frame.
    const bool onlyPictureUnder = pictureFits && pictureReadOver(textPicture, ground) && textPicture.kept;
    if (onlyPictureUnder)
        beginTitleObject(textPicture, textPicture.background);
    for (int i = 0; i < cubeCopies; ++i) {
        glRotatef(turn, 1.0f, 0.0f, 0.0f);
        glRotatef(turn, 0.0f, 1.0f, 0.0f);
        glRotatef(turn, 0.0f, 0.0f, 1.0f);
        glScalef(copyScale, copyScale, copyScale);
        const float grey = i == 0 ? 1.0f : float(1.0 / i);
        glColor4f(grey, grey, grey, copyAlpha);
        whiteOutsideText = whiteOutsideText && copyKeepsWhite(grey);
        const bool depthOnly = whiteOutsideText && copyClearOfText(&view, textPicture, sphereRadius);
        if (depthOnly)
            writeTitleColour(false);
        drawCube();
        glPolygonMode(GL_BACK, GL_LINE);
        glPolygonMode(GL_FRONT, GL_LINE);
        if (sceneObjects.sceneQuadric != nullptr)
            drawTitleSphere(sceneObjects.sceneQuadric, sphereRadius, sphereSlices, sphereStacks);
        glPolygonMode(GL_BACK, GL_FILL);
        glPolygonMode(GL_FRONT, GL_FILL);
        if (depthOnly)
            writeTitleColour(true);
    }
    if (onlyPictureUnder)
        endTitleObject();
}
