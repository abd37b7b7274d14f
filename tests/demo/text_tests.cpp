// Outline-font text: the face's advances, measuring, centring, the matrix a
// line leaves, holes in glyphs, and the end credits' chained layout.
#include "demo/outline_font.h"
#include "demo/projection.h"
#include "demo/scenes.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Built once for the suite in the context SetUpTestSuite opens and shared by every test; tests
// read its glyph metrics directly to work out expected positions.
OutlineFont font;

class OutlineText : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(openHeadlessContext(demoViewWidth, demoViewHeight));
        buildOutlineFont(&font, nullptr, "Arial");
    }
    static void TearDownTestSuite() { closeHeadlessContext(); }

    // Drawing text moves the modelview matrix, so each test starts from identity and its measured
    // translations do not depend on earlier tests.
    void SetUp() override
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // Horizontal advance of one character in em units, taken straight from the face's metrics.
    static float advance(unsigned char c) { return font.glyphMetrics[c].cellIncX; }

    // x translation of the current modelview matrix.
    static float matrixX()
    {
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        // GL matrices are column-major, so element 12 is the x translation.
        return m[12];
    }
};

TEST_F(OutlineText, AdvancesAreThoseOfArialBold)
{
    // The tolerance of 5e-5 is half a unit in the last quoted digit.
    EXPECT_NEAR(advance('A'), 0.7227f, 5e-5f);
    EXPECT_NEAR(advance('W'), 0.9443f, 5e-5f);
    EXPECT_NEAR(advance('i'), 0.2783f, 5e-5f);
    EXPECT_EQ(font.glyphMetrics['A'].cellIncY, 0.0f);
    EXPECT_GT(font.glyphMetrics['A'].blackBoxY, 0.6f);  // cap height of about 0.72 em
    EXPECT_LT(font.glyphMetrics['A'].blackBoxY, 0.8f);
}

TEST_F(OutlineText, LineWidthIsTheSumOfAdvances)
{
    // 0.7227 + 0.9443 + 0.2783 = 1.9453 em.
    EXPECT_NEAR(measureOutlineText(&font, "AWi", 3), 0.7227f + 0.9443f + 0.2783f, 1e-4f);
    EXPECT_EQ(measureOutlineText(&font, "", 0), 0.0f);
    // Codes above 127 have glyphs and advances of their own (code page 1252).
    EXPECT_GT(advance(0xE9), 0.0f);  // e acute
    EXPECT_GT(advance(0x80), 0.0f);  // euro sign
    EXPECT_EQ(measureOutlineText(&font, "\xE9", 1), advance(0xE9));
}

struct MoveCase {
    const char* name;
    const char* format;
    // Differs from the format string when the line is formatted, holds code 255 or is cut; the
    // expected matrix position uses this text's width.
    std::string expectedText;  // what the line measures as
};

TEST_F(OutlineText, ALineLeavesTheMatrixAtItsRightEnd)
{
    // 300 characters, more than the 255 a line is cut to.
    const std::string longText(300, 'W');
    const MoveCase cases[] = {
        {"plain", "AWi", "AWi"},
        {"formatted", "%s%d", "AW7"},
        {"empty", "", ""},
        {"spaces", "   ", "   "},
        // 255 has neither glyph nor advance: it measures and draws nothing.
        {"code 255", "A\xFF" "A", "AA"},
        // A line longer than the buffer is cut after 255 characters.
        {"too long", "%s", longText.substr(0, 255)},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        glLoadIdentity();
        // Each case passes different variadic arguments, so the call is chosen by case name.
        if (std::string(c.name) == "formatted")
            drawOutlineText(&font, c.format, "AW", 7);
        else if (std::string(c.name) == "too long")
            drawOutlineText(&font, c.format, longText.c_str());
        else
            drawOutlineText(&font, c.format);
        const float width = measureOutlineText(&font, c.expectedText.data(), int(c.expectedText.size()));
        // A line is centred on where it starts and leaves the matrix at its right end, so from
        // identity the x translation is half the width: "AWi" ends at 0.5 x 1.9453 = 0.97265.
        EXPECT_NEAR(matrixX(), 0.5f * width, 1e-4f);
    }
}

TEST_F(OutlineText, NullFormatOrFontDrawsNothingAndKeepsTheMatrix)
{
    glTranslatef(3.0f, 0.0f, 0.0f);
    drawOutlineText(&font, nullptr);
    drawOutlineText(nullptr, "AWi");
    // Neither call may move the matrix, so only the earlier 3-unit translation remains.
    EXPECT_EQ(matrixX(), 3.0f);
}

TEST_F(OutlineText, ASecondLineIsCentredOnTheFirstOnesRightEnd)
{
    drawOutlineText(&font, "AWi");
    drawOutlineText(&font, "WW");
    // The first line ends at 0.97265; the second is centred there and adds half of 2 x 0.9443,
    // giving 1.91695.
    EXPECT_NEAR(matrixX(), 0.5f * (0.7227f + 0.9443f + 0.2783f) + 0.5f * 2 * 0.9443f, 1e-4f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Pixels of the frame, bottom row first, one byte per pixel (red).
std::vector<uint8_t> readRed()
{
    std::vector<uint8_t> red(size_t(demoViewWidth) * demoViewHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Alignment 1 packs rows tightly, and GL_RED keeps one byte per pixel, so pixel (x, y) is at y
    // x width + x.
    glReadPixels(0, 0, demoViewWidth, demoViewHeight, GL_RED, GL_UNSIGNED_BYTE, red.data());
    return red;
}

TEST_F(OutlineText, GlyphHolesStayOpen)
{
    // One em = 400 pixels, the origin at pixel (40, 100).
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // 1.6 em across 640 pixels and 1.2 em across 480 both give 400 pixels per em.
    glOrtho(-0.1, 1.5, -0.25, 0.95, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, demoViewWidth, demoViewHeight);
    // Depth test, lighting, texturing and blending are off so a glyph draws flat white on black,
    // and each probed red value is 0 or 255.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor3f(1.0f, 1.0f, 1.0f);
    const auto pixelAt = [](const std::vector<uint8_t>& red, double emX, double emY) {
        // Maps em coordinates to pixel indices by truncation; 0.02 em inside an edge is 8 pixels
        // in.
        const int x = int((emX + 0.1) / 1.6 * demoViewWidth);
        const int y = int((emY + 0.25) / 1.2 * demoViewHeight);
        return red[size_t(y) * demoViewWidth + size_t(x)];
    };
    for (const char* glyph : {"O", "o", "A", "e"}) {
        SCOPED_TRACE(glyph);
        const GlyphMetricsFloat& m = font.glyphMetrics[static_cast<unsigned char>(*glyph)];
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        // Drawing centres the line on the current position, so shifting by half the advance puts
        // the pen at x = 0.
        glTranslatef(0.5f * m.cellIncX, 0.0f, 0.0f);  // pen starts at x = 0
        drawOutlineText(&font, glyph);
        const std::vector<uint8_t> red = readRed();
        const double left = m.glyphOriginX, right = left + m.blackBoxX;
        // The glyph origin is the black box's top-left corner, so the bottom is the top less the
        // box height.
        const double top = m.glyphOriginY, bottom = top - m.blackBoxY;
        if (*glyph == 'A') {
            // The counter of A: above the bar, between the legs.
            EXPECT_EQ(pixelAt(red, (left + right) / 2, bottom + 0.55 * (top - bottom)), 0);
            EXPECT_EQ(pixelAt(red, left + 0.02, bottom + 0.02), 255);  // left foot
        } else if (*glyph == 'e') {
            EXPECT_EQ(pixelAt(red, (left + right) / 2, bottom + 0.68 * (top - bottom)), 0);  // the eye
            EXPECT_EQ(pixelAt(red, left + 0.03, (top + bottom) / 2), 255);
        } else {
            EXPECT_EQ(pixelAt(red, (left + right) / 2, (top + bottom) / 2), 0);  // the hole
            EXPECT_EQ(pixelAt(red, left + 0.03, (top + bottom) / 2), 255);     // the ring
        }
        // 0.05 em is 20 pixels past the black box's right edge.
        EXPECT_EQ(pixelAt(red, right + 0.05, (top + bottom) / 2), 0);  // nothing beside it
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Only depth testing is switched back on; lighting, texturing and blending stay off.
    glEnable(GL_DEPTH_TEST);
}

TEST_F(OutlineText, EndCreditsLinesChainFromEachOthersRightEnds)
{
    const char* lines[] = {"The Pain is over.", "thanks to:", "Zubi for his OpenGL tutorial",
                           "Quillstone Multimedia for MINI QTRK"};
    float widths[4];
    // Widths are summed from advances here, not taken from measureOutlineText.
    for (int i = 0; i < 4; ++i) {
        widths[i] = 0.0f;
        for (const char* c = lines[i]; *c != '\0'; ++c)
            widths[i] += advance(static_cast<unsigned char>(*c));
    }
    // Line centres in eye space, from the advances.
    const double centreX[4] = {-7.0, -7.0 + widths[0] / 2 - 4.9,
                               -7.0 + widths[0] / 2 - 4.9 + widths[1] / 2 + 1.9,
                               -7.0 + widths[0] / 2 - 4.9 + widths[1] / 2 + 1.9 + widths[2] / 2 - 4.9};
    // The expected centres assume each line is centred where the matrix stands and leaves it at
    // its right end, with shifts of -4.9, +1.9 and -4.9 between lines.
    const double baseY[4] = {7.0, 5.0, 4.0, 3.0};

    applyProjection();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // drawCreditsScene draws with the global textFont, so the suite's font is swapped in and the
    // previous one restored.
    OutlineFont* const savedFont = textFont;
    textFont = &font;
    // Farthest (depth -21), so that every line lies inside the view.
    constexpr float seconds = 33.0f * 3.14159265f;
    glLoadIdentity();
    drawCreditsScene(seconds);
    textFont = savedFont;
    const std::vector<uint8_t> red = readRed();

    // cos(33 pi) = -1, so the text lies at depth -21.
    const double depth = std::cos(double(seconds)) - 20.0;
    // At depth -21 the 45-degree view spans 2 x 21 x tan 22.5 = about 17.4 units over 480 rows,
    // about 27.6 pixels per unit.
    const double pixelsPerUnit = demoViewHeight / 2.0 / (-depth * std::tan(22.5 * M_PI / 180.0));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(lines[i]);
        // Ink in the band from 0.05 to 0.68 em above the baseline: the bodies of
        // capitals and dots, clear of the line above.
        const int rowLow = int(demoViewHeight / 2.0 + (baseY[i] + 0.05) * pixelsPerUnit);
        // For the first line, baseline 7, the band runs from 240 + 7.05 x 27.6 = row 434 to 240 +
        // 7.68 x 27.6 = row 451.
        const int rowHigh = int(demoViewHeight / 2.0 + (baseY[i] + 0.68) * pixelsPerUnit);
        int first = demoViewWidth, last = -1;
        for (int y = rowLow; y <= rowHigh; ++y) {
            for (int x = 0; x < demoViewWidth; ++x) {
                // On the white clear, only red below 160 counts as ink, so faint edge pixels are
                // ignored.
                if (red[size_t(y) * demoViewWidth + size_t(x)] < 160) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        const unsigned char firstChar = static_cast<unsigned char>(lines[i][0]);
        const unsigned char lastChar = static_cast<unsigned char>(lines[i][std::strlen(lines[i]) - 1]);
        const GlyphMetricsFloat& a = font.glyphMetrics[firstChar];
        const GlyphMetricsFloat& z = font.glyphMetrics[lastChar];
        // Ink starts at the line's left end plus the first glyph's origin x, and ends at the last
        // glyph's pen position (right end less its advance) plus its origin and box width.
        const double inkLeft = centreX[i] - widths[i] / 2 + a.glyphOriginX;
        const double inkRight = centreX[i] + widths[i] / 2 - z.cellIncX + z.glyphOriginX + z.blackBoxX;
        // 3.5 pixels is about 0.13 units at this depth.
        EXPECT_NEAR(first, demoViewWidth / 2.0 + inkLeft * pixelsPerUnit, 3.5);
        EXPECT_NEAR(last, demoViewWidth / 2.0 + inkRight * pixelsPerUnit, 3.5);
    }
}

}  // namespace
