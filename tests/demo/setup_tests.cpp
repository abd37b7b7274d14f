// Graphics set-up and textures in an offscreen context, over the test
// bitmaps.
#include "demo/graphics_setup.h"
#include "demo/outline_font.h"
#include "demo/scenes.h"
#include "demo/textures.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"
#include "tests/demo/test_bitmaps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Lets a test make the nothrow allocation fail, as it would when memory is
// exhausted.
bool failNothrowAllocations = false;

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (failNothrowAllocations)
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class GraphicsSetup : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessContext(64, 48));
        makeTestBitmaps();
        textFont = nullptr;
        failNothrowAllocations = false;
    }
    void TearDown() override
    {
        failNothrowAllocations = false;
        closeHeadlessContext();
    }
};

TEST_F(GraphicsSetup, LeavesTheStartUpStateAndBuildsTheFont)
{
    ASSERT_TRUE(setupDemoGraphics(nullptr));
    ASSERT_NE(textFont, nullptr);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2], 0.0f) << "the first frame must clear to black";
    // The font's lists follow the pillar list in allocation order.
    EXPECT_EQ(textFont->listBase, sceneObjects.pillarList + 1);
    EXPECT_NE(sceneObjects.sceneQuadric, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GraphicsSetup, FailsWhenTheFontRecordCannotBeAllocated)
{
    failNothrowAllocations = true;
    EXPECT_FALSE(setupDemoGraphics(nullptr));
    failNothrowAllocations = false;
    EXPECT_EQ(textFont, nullptr);
}

// RGB of a texture's level-0 texel, row counted from the bottom.
void texelOf(GLuint texture, int x, int row, uint8_t rgb[3])
{
    uint8_t image[2][2][3];
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image);
    for (int c = 0; c < 3; ++c)
        rgb[c] = image[row][x][c];
}

GLint levelWidth(GLuint texture, int level)
{
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    return width;
}

TEST_F(GraphicsSetup, TexturesHoldTheirSlotsBitmapsBottomRowFirst)
{
    loadTextures();
    for (int a = 0; a < demoTextureCount; ++a) {
        EXPECT_NE(demoTextures[a], 0u);
        for (int b = a + 1; b < demoTextureCount; ++b)
            EXPECT_NE(demoTextures[a], demoTextures[b]);
    }
    // Slot 0 is bitmap 151 (bottom-up file), slot 1 bitmap 150 (top-down
    // file): both must come out as the same picture, texel row 0 = bottom.
    for (int slot : {textureSlotLabel, textureSlotChecker}) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        ASSERT_EQ(levelWidth(demoTextures[slot], 0), 2);
        EXPECT_EQ(levelWidth(demoTextures[slot], 1), 1) << "the mipmap chain is built";
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < 2; ++x) {
                uint8_t rgb[3];
                texelOf(demoTextures[slot], x, row, rgb);
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(rgb[c], testPictureRgb[row][x][c]) << "texel " << x << "," << row;
            }
        }
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    }
    // An 8-bit bitmap and a missing one are skipped: names without images.
    EXPECT_EQ(levelWidth(demoTextures[textureSlotPillar], 0), 0);
    EXPECT_EQ(levelWidth(demoTextures[textureSlotCredits], 0), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
