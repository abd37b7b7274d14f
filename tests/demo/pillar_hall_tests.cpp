// The pillar hall leaves out what cannot show and draws its planes after the
// pillars; its frames must be exactly those of the plain order: the planes,
// then all 64 pillars row by row. Both are drawn here over the whole camera
// track, in the demo's 640 x 480 view with its real textures, and compared
// pixel for pixel, together with the state a frame leaves for the next.
#include "demo/graphics_setup.h"
#include "demo/pillar_visibility.h"
#include "demo/projection.h"
#include "demo/scenes.h"
#include "demo/textures.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The hall in the plain order, every pillar drawn.
void drawHallPlainly(float camX, float camY, float camZ)
{
    static const GLfloat fogColour[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glFogi(GL_FOG_MODE, GL_EXP2);
    glFogfv(GL_FOG_COLOR, fogColour);
    glFogf(GL_FOG_DENSITY, 0.05f);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glEnable(GL_FOG);
    glEnable(GL_LIGHTING);
    const double eyeX = double(camX) - 23.0;
    const double eyeY = double(camY) - 2.0;
    const double eyeZ = double(camZ) - 20.0;
    gluLookAt(eyeX, eyeY, eyeZ, eyeX, eyeY, double(camZ), 0.0, 1.0, 0.0);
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
    for (int row = 0; row < 8; ++row) {
        glTranslatef(-32.0f, 0.0f, 4.0f);
        for (int column = 0; column < 8; ++column) {
            glCallList(sceneObjects.pillarList);
            glTranslatef(4.0f, 0.0f, 0.0f);
        }
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
}

// What a frame shows and what it leaves for the next one.
struct HallFrame {
    std::vector<uint8_t> rgb;
    GLfloat normal[3];
    GLfloat texCoord[4];
    GLint depthFunc;
};

using HallDrawing = void (*)(float, float, float);

// Two frames in a row from the state the opening scene leaves, as the
// hall's first two frames are drawn: the second one is lit with what the
// first one left.
std::vector<HallFrame> drawTwoFrames(HallDrawing draw, float camX, float camZ)
{
    glNormal3f(0.0f, 0.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    std::vector<HallFrame> frames(2);
    for (HallFrame& frame : frames) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        draw(camX, 0.0f, camZ);
        frame.rgb.resize(size_t(demoViewWidth) * demoViewHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, demoViewWidth, demoViewHeight, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
        glGetFloatv(GL_CURRENT_NORMAL, frame.normal);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, frame.texCoord);
        glGetIntegerv(GL_DEPTH_FUNC, &frame.depthFunc);
    }
    return frames;
}

int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int count = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3)
        count += std::memcmp(&a[i], &b[i], 3) != 0 ? 1 : 0;
    return count;
}

class PillarHall : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(openHeadlessContext(demoViewWidth, demoViewHeight));
        applyProjection();
        ASSERT_TRUE(setupDemoGraphics(nullptr));
    }
    static void TearDownTestSuite() { closeHeadlessContext(); }
};

// The camera track of the script: along the front from 10 to 29 s, still
// until 32 s, then down the aisle and out past the last row until 39 s.
TEST_F(PillarHall, FramesAreThoseOfThePlainOrderOverTheWholeTrack)
{
    struct TrackPoint {
        float camX, camZ;
    };
    std::vector<TrackPoint> track;
    for (float t = 10.0f; t < 29.0f; t += 0.375f)
        track.push_back({t, 0.0f});
    for (float t = 32.0f; t < 39.0f; t += 0.25f)
        track.push_back({29.0f, (t - 32.0f) * 6.0f});
    for (const TrackPoint& point : track) {
        SCOPED_TRACE(testing::Message() << "camX " << point.camX << ", camZ " << point.camZ);
        const std::vector<HallFrame> plain = drawTwoFrames(drawHallPlainly, point.camX, point.camZ);
        const std::vector<HallFrame> scene = drawTwoFrames(drawPillarHallScene, point.camX, point.camZ);
        for (size_t i = 0; i < plain.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i + 1);
            EXPECT_EQ(differingPixels(plain[i].rgb, scene[i].rgb), 0);
            EXPECT_EQ(std::memcmp(plain[i].normal, scene[i].normal, sizeof plain[i].normal), 0);
            EXPECT_EQ(std::memcmp(plain[i].texCoord, scene[i].texCoord, sizeof plain[i].texCoord), 0);
            EXPECT_EQ(scene[i].depthFunc, GL_LEQUAL);
        }
    }
}

// Seen from the start of the track, a pillar straight ahead hides the whole
// column behind it, and pillars far off to the side are out of view; the
// pillars at the near corners of the view are drawn.
TEST(PillarVisibility, LeavesOutHiddenAndOutOfViewPillarsOnly)
{
    bool drawn[pillarCount];
    choosePillarsToDraw(-12.0, -20.0, drawn);  // straight in front of the column at x = -12
    const auto at = [&](int row, int column) { return drawn[row * pillarsPerRow + column]; };
    EXPECT_TRUE(at(0, 1));
    for (int row = 1; row < pillarRows; ++row)
        EXPECT_FALSE(at(row, 1)) << "row " << row << " behind the first pillar";
    EXPECT_FALSE(at(0, 7)) << "far right of the first row, out of view";
    EXPECT_TRUE(at(0, 0));
    EXPECT_TRUE(at(0, 2));

    // Past the last row, nothing is in front of the eye.
    choosePillarsToDraw(6.0, 22.0, drawn);
    for (bool d : drawn)
        EXPECT_FALSE(d);
}

}  // namespace
