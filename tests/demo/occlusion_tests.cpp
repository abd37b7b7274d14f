// The web GL layer's rules for drawing behind upright tubes, against Mesa
// drawing offscreen with a 16-bit depth buffer: after a row of pillars,
// floors and ceilings (at the pillars' ends, through them and beyond them)
// and the pillars of the rows behind, each drawn whole, change no pixel
// outside the rectangles the rules keep for them, and the rules do leave
// pixels out.
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"
#include "platform/web/gl11_occlusion.h"
#include "tests/demo/test_perspective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int viewWidth = 320;
constexpr int viewHeight = 240;
constexpr int slices = 32;
constexpr float pillarRadius = 1.0f;
constexpr float pillarHeight = 3.0f;
constexpr int maxRects = 6;

struct Eye {
    float x, y, z;
    // Whether the first row leaves some of the rows behind out: not where
    // the eye is so near the ceiling that both rows' tops nearly meet it.
    bool hidesRowsBehind;
};

class Occlusion : public testing::TestWithParam<Eye> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessContext(viewWidth, viewHeight));
        loadTestPerspective(viewWidth, viewHeight);
        glDisable(GL_DITHER);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        quadric = gluNewQuadric();
        glGetFloatv(GL_PROJECTION_MATRIX, view.projection);
        const int32_t viewport[4] = {0, 0, viewWidth, viewHeight};
        for (int i = 0; i < 4; ++i)
            view.viewport[i] = viewport[i];
    }
    void TearDown() override
    {
        gluDeleteQuadric(quadric);
        closeHeadlessContext();
    }

    // The eye looking level along +z, as the pillar hall's camera does.
    void lookFrom(const Eye& eye)
    {
        glLoadIdentity();
        gluLookAt(eye.x, eye.y, eye.z, eye.x, eye.y, eye.z + 1.0, 0.0, 1.0, 0.0);
    }

    // A pillar hanging from y = 0 to y = -3 at (x, z), in one flat colour;
    // its tube as the rules see it, when it has one.
    bool drawPillar(const Eye& eye, float x, float z, uint8_t red, UprightTube* tube)
    {
        lookFrom(eye);
        glTranslatef(x, 0.0f, z);
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        float modelview[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        const float inner = pillarRadius * std::cos(3.14159265f / slices);
        const bool upright = uprightTubeOf(modelview, view, pillarRadius, inner, pillarHeight, tube);
        glColor3ub(red, 0, 0);
        gluCylinder(quadric, pillarRadius, pillarRadius, pillarHeight, slices, 1);
        return upright;
    }

    // A level square of the given half size at height y, around the eye.
    void drawPlane(const Eye& eye, float y, uint8_t green)
    {
        lookFrom(eye);
        glColor3ub(0, green, 0);
        glBegin(GL_QUADS);
        glVertex3f(eye.x - 40.0f, y, eye.z - 40.0f);
        glVertex3f(eye.x - 40.0f, y, eye.z + 40.0f);
        glVertex3f(eye.x + 40.0f, y, eye.z + 40.0f);
        glVertex3f(eye.x + 40.0f, y, eye.z - 40.0f);
        glEnd();
    }

    std::vector<uint8_t> readColor()
    {
        std::vector<uint8_t> pixels(size_t(viewWidth) * viewHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, viewWidth, viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Pixels that changed outside the rectangles, and pixels the rectangles
    // leave out.
    struct Outside {
        int changed, leftOut;
    };
    static Outside outside(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                           const std::vector<WindowRect>& rects)
    {
        Outside o{0, 0};
        for (int y = 0; y < viewHeight; ++y)
            for (int x = 0; x < viewWidth; ++x) {
                bool inside = false;
                for (const WindowRect& r : rects)
                    inside = inside || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
                if (inside)
                    continue;
                ++o.leftOut;
                const size_t p = (size_t(y) * viewWidth + size_t(x)) * 4;
                o.changed += before[p] != after[p] || before[p + 1] != after[p + 1] || before[p + 2] != after[p + 2];
            }
        return o;
    }

    // The first row of pillars, at z = 0, as occluders.
    std::vector<TubeOccluder> drawFirstRow(const Eye& eye)
    {
        std::vector<TubeOccluder> occluders;
        for (int column = -4; column <= 4; ++column) {
            UprightTube tube;
            TubeOccluder o;
            if (drawPillar(eye, 4.0f * float(column), 0.0f, 200, &tube) && tubeOccluderOf(tube, view, &o))
                occluders.push_back(o);
        }
        return occluders;
    }

    OcclusionView view{};
    GLUquadric* quadric = nullptr;
};

TEST_P(Occlusion, planesChangeNothingOutsideTheirRects)
{
    const Eye eye = GetParam();
    // A floor and a ceiling at the pillars' ends, cutting through them, and
    // beyond their ends.
    const float planes[][2] = {{-3.0f, 0.0f}, {-2.7f, -0.3f}, {-3.4f, 0.4f}};
    for (const auto& heights : planes) {
        glDepthFunc(GL_LEQUAL);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const std::vector<TubeOccluder> occluders = drawFirstRow(eye);
        ASSERT_FALSE(occluders.empty());
        glDepthFunc(GL_LESS);
        int leftOut = 0;
        for (float y : heights) {
            if (y == eye.y)
                continue;
            std::vector<WindowRect> rects;
            if (!visiblePlaneRects(y - eye.y, view, occluders, maxRects, &rects))
                continue;
            EXPECT_LE(int(rects.size()), maxRects);
            const std::vector<uint8_t> before = readColor();
            drawPlane(eye, y, 150);
            const Outside o = outside(before, readColor(), rects);
            EXPECT_EQ(o.changed, 0) << "plane at " << y;
            leftOut += o.leftOut;
        }
        // The pillars hide a good part of the planes at their ends.
        if (heights[0] == -3.0f) {
            EXPECT_GT(leftOut, viewWidth * viewHeight / 20);
        }
    }
}

TEST_P(Occlusion, pillarsBehindChangeNothingOutsideTheirRects)
{
    const Eye eye = GetParam();
    std::vector<TubeOccluder> occluders = drawFirstRow(eye);
    ASSERT_FALSE(occluders.empty());
    int limited = 0;
    for (float z : {4.0f, 8.0f}) {
        for (int column = -4; column <= 4; ++column) {
            // Drawn whole in a colour of its own; the pixels it changed must
            // lie in the rectangles (none: hidden whole).
            lookFrom(eye);
            const std::vector<uint8_t> before = readColor();
            UprightTube tube;
            const uint8_t red = uint8_t(100 + 10 * (column + 4));
            if (!drawPillar(eye, 4.0f * float(column), z, red, &tube))
                continue;
            std::vector<WindowRect> rects;
            if (!visibleTubeRects(tube, view, occluders, 2, &rects))
                continue;
            ++limited;
            EXPECT_LE(rects.size(), 2u);
            EXPECT_EQ(outside(before, readColor(), rects).changed, 0) << "pillar at " << column << ", " << z;
            TubeOccluder o;
            if (tubeOccluderOf(tube, view, &o))
                occluders.push_back(o);
        }
    }
    EXPECT_EQ(limited > 0, eye.hidesRowsBehind);
}

// Level with the pillars, near and far, between and in line with them.
INSTANTIATE_TEST_SUITE_P(Eyes, Occlusion,
                         testing::Values(Eye{0.0f, -2.0f, -8.0f, true}, Eye{2.0f, -2.0f, -8.0f, true},
                                         Eye{-1.3f, -1.5f, -3.0f, true}, Eye{1.9f, -2.9f, -2.2f, true},
                                         Eye{0.5f, -0.2f, -20.0f, false}, Eye{3.0f, -2.0f, -1.6f, true}));

// Tubes the rules do not take: not upright, scaled, the eye above or below,
// reaching in front of the near plane.
TEST(UprightTube, onlyUprightTubesLevelWithTheEyeInView)
{
    OcclusionView view{};
    const float projection[16] = {1.81066f, 0, 0, 0, 0, 2.41421f, 0, 0, 0, 0, -1.002f, -1, 0, 0, -0.2002f, 0};
    for (int i = 0; i < 16; ++i)
        view.projection[i] = projection[i];
    view.viewport[2] = 640, view.viewport[3] = 480;
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    struct Case {
        const char* what;
        float modelview[16];
        bool upright;
    };
    // Column-major; the tube runs along the third column from the fourth.
    const Case cases[] = {
        {"upright", {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -2, -10, 1}, true},
        {"hanging", {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, -10, 1}, true},
        {"leaning", {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, -2, -10, 1}, false},
        {"scaled", {2, 0, 0, 0, 0, 0, -2, 0, 0, 2, 0, 0, 0, -2, -10, 1}, false},
        {"eye above", {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -4, -10, 1}, false},
        {"eye below", {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0.5f, -10, 1}, false},
        {"at the near plane", {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -2, -1.05f, 1}, false},
        {"behind the eye", {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -2, 10, 1}, false},
    };
    for (const Case& k : cases) {
        UprightTube tube;
        EXPECT_EQ(uprightTubeOf(k.modelview, view, 1.0f, 0.99f, 3.0f, &tube), k.upright) << k.what;
    }
}

}  // namespace
