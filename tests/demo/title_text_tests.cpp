// The title's text kept as a picture: title frames put back from the
// picture against the same frames drawn from the glyphs, over white and
// over the greys a title frame can be cleared with.
#include "demo/graphics_setup.h"
#include "demo/projection.h"
#include "demo/scenes.h"
#include "demo/text_overlay.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"
#include "tests/demo/test_bitmaps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Clear colours a title frame may be cleared with, in the order of a run:
// the fade's last grey (as a 60 Hz run sets it), then white; then other
// greys of the fade, and greys on and near a tie between two 8-bit values.
const GLfloat groundGreys[] = {float(0.7 + 1.9833333 * 0.1), 1.0f, 0.8f, 0.7f, 0.5f, 0.5f - 1e-6f, 1.0f / 3.0f};

// The title's text is drawn at grey 0.4 with alpha 0.4, each fragment alpha
// x (source + destination).
int textOver(GLfloat grey)
{
    return int(0.4f * (0.4f + grey) * 255.0f + 0.5f);
}

std::vector<GLubyte> readFrame()
{
    std::vector<GLubyte> rgba(size_t(demoViewWidth) * demoViewHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, demoViewWidth, demoViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

class TitleText : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(openHeadlessContext(demoViewWidth, demoViewHeight));
        makeTestBitmaps();
        applyProjection();
        ASSERT_TRUE(setupDemoGraphics(nullptr));
        // As the pillar hall leaves them for the title.
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
    }
    static void TearDownTestSuite() { closeHeadlessContext(); }

    // One title frame at the given seconds, cleared first in the grey.
    static std::vector<GLubyte> titleFrame(GLfloat grey, float seconds)
    {
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        drawTitleScene(seconds);
        return readFrame();
    }
};

// Each grey differs from the one before, so the first frame over it draws
// the glyphs and keeps a picture over that grey; the second puts it back.
// Both must be the same frame, the object included, with the text blended
// over that grey (not a picture kept over another).
TEST_F(TitleText, FramesFromThePictureEqualFramesFromTheGlyphs)
{
    const float seconds = 41.0f;
    for (const GLfloat grey : groundGreys) {
        SCOPED_TRACE(testing::Message() << "cleared in grey " << grey);
        const std::vector<GLubyte> fromGlyphs = titleFrame(grey, seconds);
        const std::vector<GLubyte> fromPicture = titleFrame(grey, seconds);
        size_t differing = 0;
        for (size_t i = 0; i < fromGlyphs.size(); ++i)
            differing += fromGlyphs[i] != fromPicture[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
        // The two lower lines, well below the object: a share of their box
        // holds the text's grey over this ground.
        int text = 0, pixels = 0;
        for (int row = 30; row < 140; ++row)
            for (int column = 100; column < 540; ++column, ++pixels) {
                const GLubyte* p = &fromPicture[(size_t(row) * demoViewWidth + size_t(column)) * 4];
                text += std::abs(p[0] - textOver(grey)) <= 2 && p[0] == p[1] && p[1] == p[2] ? 1 : 0;
            }
        EXPECT_GT(double(text) / pixels, 0.05);
    }
}

}  // namespace
