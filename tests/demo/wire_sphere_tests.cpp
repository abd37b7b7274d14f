// The wire sphere against the quadric's sphere outlined by polygon mode: the
// same line ends in the same order (GL feedback), the same pixels under the
// title scene's blending and depth test, the same state left behind.
#include "demo/wire_sphere.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"
#include "tests/demo/test_perspective.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A small view keeps the per-pixel comparison cheap. Each test opens its own context at this size.
constexpr int viewWidth = 160;
constexpr int viewHeight = 120;

// Every field goes unchanged to both gluSphere and buildWireSphere.
struct SphereCase {
    GLdouble radius;
    GLint slices, stacks;
    GLfloat centreY;  // 2.2 puts the top of the sphere out of the view
};

// The second radius is the first one grown by 1.02 twice. The last case, with three slices and a
// single stack, is the coarsest sphere the cases use.
const SphereCase sphereCases[] = {
    {2.5, 32, 32, 0.0f},
    {2.5 * 1.02 * 1.02, 32, 32, 2.2f},
    {1.0, 7, 5, 0.5f},
    {3.0, 16, 9, -1.0f},
    {2.0, 3, 1, 0.0f},
};

class WireSphereDrawing : public testing::TestWithParam<SphereCase> {
protected:
    // The quadric is given smooth normals and texture coordinates, which fixes the normal and
    // texture coordinate it leaves behind. The tilted rotations keep quad edges off the screen
    // axes.
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessContext(viewWidth, viewHeight));
        quadric = gluNewQuadric();
        ASSERT_NE(quadric, nullptr);
        gluQuadricNormals(quadric, GLU_SMOOTH);
        gluQuadricTexture(quadric, GL_TRUE);
        loadTestPerspective(viewWidth, viewHeight);
        glTranslatef(-0.3f, GetParam().centreY, -8.0f);
        glRotatef(37.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(-21.0f, 0.0f, 1.0f, 0.0f);
        glRotatef(13.0f, 0.0f, 0.0f, 1.0f);
    }
    void TearDown() override
    {
        // A failed ASSERT_NE leaves the quadric null, so it is deleted only when it was created.
        if (quadric != nullptr)
            gluDeleteQuadric(quadric);
        closeHeadlessContext();
    }

    void drawLines(const WireSphere& sphere)
    {
        // Both faces are outlined, as the quadric's sphere is, and fill is restored afterwards so
        // the next draw starts from the same state.
        glPolygonMode(GL_BACK, GL_LINE);
        glPolygonMode(GL_FRONT, GL_LINE);
        drawWireSphere(sphere, &batch);
        glPolygonMode(GL_BACK, GL_FILL);
        glPolygonMode(GL_FRONT, GL_FILL);
    }

    void drawQuadricSphere()
    {
        const SphereCase& c = GetParam();
        glPolygonMode(GL_BACK, GL_LINE);
        glPolygonMode(GL_FRONT, GL_LINE);
        gluSphere(quadric, c.radius, c.slices, c.stacks);
        glPolygonMode(GL_BACK, GL_FILL);
        glPolygonMode(GL_FRONT, GL_FILL);
    }

    // The line ends in window coordinates, in the order drawn, whether a
    // line starts a polygon's outline or not.
    template <typename Draw>
    std::vector<GLfloat> feedbackOf(Draw draw)
    {
        // The buffer holds 2^20 floats. Each GL_3D vertex is x, y and z after the token.
        // glRenderMode returns a negative count on overflow, which the EXPECT_GE catches, and the
        // resize then keeps nothing.
        std::vector<GLfloat> buffer(1 << 20);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint used = glRenderMode(GL_RENDER);
        EXPECT_GE(used, 0);
        buffer.resize(used < 0 ? 0 : size_t(used));
        // Mapping reset tokens to line tokens means only the line ends and their order are
        // compared, not where each outline restarts.
        for (GLfloat& value : buffer)
            if (value == GLfloat(GL_LINE_RESET_TOKEN))
                value = GLfloat(GL_LINE_TOKEN);
        return buffer;
    }

    // Two spheres a little apart, blended and depth-tested as in the title
    // scene, so that overlapping lines show any change of order.
    template <typename Draw>
    std::vector<GLubyte> pixelsOf(Draw draw)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // With source alpha as both factors, each line gives 0.8 x source + 0.8 x destination.
        // Different greys drawn in a different order therefore leave different pixels. LEQUAL lets
        // coincident lines draw again.
        glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
        glEnable(GL_BLEND);
        glPushMatrix();
        glColor4f(0.3f, 0.3f, 0.3f, 0.8f);
        draw();
        // The second sphere is turned half a degree and scaled by 1.02, so its lines lie near and
        // across the first sphere's lines.
        glRotatef(0.5f, 1.0f, 1.0f, 0.0f);
        glScalef(1.02f, 1.02f, 1.02f);
        glColor4f(0.2f, 0.2f, 0.2f, 0.8f);
        draw();
        glPopMatrix();
        std::vector<GLubyte> pixels(size_t(viewWidth) * viewHeight * 4);
        glReadPixels(0, 0, viewWidth, viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glDisable(GL_BLEND);
        return pixels;
    }

    GLUquadric* quadric = nullptr;
    WireSphereBatch batch{};
};

TEST_P(WireSphereDrawing, SendsTheQuadricsLinesInItsOrder)
{
    const SphereCase& c = GetParam();
    const WireSphere sphere = buildWireSphere(c.radius, c.slices, c.stacks);
    // Four corners per quad, one quad for each slice and stack pair: 32 x 32 gives 4096 corners.
    EXPECT_EQ(sphere.quadCorners.size(), size_t(c.slices) * c.stacks * 4);
    const std::vector<GLfloat> quadricLines = feedbackOf([&] { drawQuadricSphere(); });
    const std::vector<GLfloat> wireLines = feedbackOf([&] { drawLines(sphere); });
    ASSERT_FALSE(quadricLines.empty());
    ASSERT_EQ(wireLines.size(), quadricLines.size());
    // A bitwise comparison requires identical window coordinates in identical order, not just
    // close ones.
    EXPECT_EQ(std::memcmp(wireLines.data(), quadricLines.data(), wireLines.size() * sizeof(GLfloat)), 0);
}

TEST_P(WireSphereDrawing, GivesTheQuadricsPixels)
{
    const SphereCase& c = GetParam();
    const WireSphere sphere = buildWireSphere(c.radius, c.slices, c.stacks);
    const std::vector<GLubyte> quadricPixels = pixelsOf([&] { drawQuadricSphere(); });
    const std::vector<GLubyte> wirePixels = pixelsOf([&] { drawLines(sphere); });
    size_t differing = 0;
    for (size_t i = 0; i < wirePixels.size(); ++i)
        differing += wirePixels[i] != quadricPixels[i];
    EXPECT_EQ(differing, 0u);
    size_t drawn = 0;
    // Counting pixels with nonzero red makes sure something was drawn, so equality cannot come
    // from two empty frames.
    for (size_t i = 0; i < wirePixels.size(); i += 4)
        drawn += wirePixels[i] != 0;
    EXPECT_GT(drawn, 0u);
}

TEST_P(WireSphereDrawing, LeavesTheQuadricsNormalAndTextureCoordinate)
{
    const SphereCase& c = GetParam();
    GLfloat quadricNormal[3], quadricTexCoord[4], wireNormal[3], wireTexCoord[4];
    drawQuadricSphere();
    glGetFloatv(GL_CURRENT_NORMAL, quadricNormal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, quadricTexCoord);
    // Distinct values are set first, so a match proves the wire sphere sets the normal and texture
    // coordinate itself.
    glNormal3f(0.25f, 0.5f, 0.75f);
    glTexCoord4f(0.1f, 0.2f, 0.3f, 0.4f);
    drawLines(buildWireSphere(c.radius, c.slices, c.stacks));
    glGetFloatv(GL_CURRENT_NORMAL, wireNormal);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, wireTexCoord);
    EXPECT_EQ(std::memcmp(wireNormal, quadricNormal, sizeof wireNormal), 0);
    EXPECT_EQ(std::memcmp(wireTexCoord, quadricTexCoord, sizeof wireTexCoord), 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

INSTANTIATE_TEST_SUITE_P(Spheres, WireSphereDrawing, testing::ValuesIn(sphereCases));

TEST(WireSphere, TooFineForShortIndicesHasNoLines)
{
    // With 255 slices or 300 stacks there are no quads, while 254 by 254 still has them.
    EXPECT_TRUE(buildWireSphere(1.0, 255, 8).quadCorners.empty());
    EXPECT_TRUE(buildWireSphere(1.0, 8, 300).quadCorners.empty());
    EXPECT_FALSE(buildWireSphere(1.0, 254, 254).quadCorners.empty());
}

}  // namespace
