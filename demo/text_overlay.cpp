// Text kept as a picture and put back texel for pixel.
#include "demo/text_overlay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Bytes per RGBA pixel; it also serves as the pack and unpack alignment, so every row, being width
// times 4 bytes, is read and written with no padding.
constexpr int rgbaBytes = 4;
// The largest texture side used; any GL of the demo's kind has it.
constexpr GLint largestTextureSide = 1024;

// Smallest power of two not below n, for the texture side: 300 gives 512, and an n of 1 or less
// gives 1.
GLint powerOfTwoAtLeast(GLint n)
{
    GLint side = 1;
    while (side < n)
        side *= 2;
    return side;
}

// A pixel's four bytes as one word, to compare pixels whole.
uint32_t pixelWord(const GLubyte* pixel)
{
    // Copying the bytes into a word avoids any alignment or aliasing issue and lets two pixels be
    // compared in a single equality test.
    uint32_t word;
    std::memcpy(&word, pixel, sizeof word);
    return word;
}

// The first and last column of a row whose pixels differ from the
// background; false when none does.
bool inkedColumns(const GLubyte* row, GLint width, uint32_t background, GLint* first, GLint* last)
{
    GLint x = 0;
    while (x < width && pixelWord(row + x * rgbaBytes) == background)
        ++x;
    if (x == width)
        return false;
    *first = x;
    // The scan from the right needs no bound: the pixel at first differs from the background, so
    // the loop stops there at the latest.
    x = width - 1;
    while (pixelWord(row + x * rgbaBytes) == background)
        --x;
    *last = x;
    return true;
}

// Splits the changed rows into bands of adjacent rows. False when there are
// more bands than a picture keeps.
bool findBands(const std::vector<GLubyte>& pixels, GLint width, GLint height, const GLubyte background[4],
               TextOverlay* overlay)
{
    overlay->bandCount = 0;
    const uint32_t backgroundWord = pixelWord(background);
    // The band that the current run of inked rows is growing; a row with no ink sets it back to
    // null, so the next inked row starts a new band.
    TextBand* open = nullptr;
    for (GLint y = 0; y < height; ++y) {
        GLint first = 0, last = 0;
        if (!inkedColumns(&pixels[size_t(y) * size_t(width) * rgbaBytes], width, backgroundWord, &first, &last)) {
            open = nullptr;
            continue;
        }
        if (open == nullptr) {
            // A new band beyond the fixed array fails the whole capture rather than dropping text.
            if (overlay->bandCount == textOverlayMaxBands)
                return false;
            open = &overlay->bands[overlay->bandCount++];
            *open = TextBand{y, y, first, last};
            continue;
        }
        open->lastRow = y;
        open->firstColumn = std::min(open->firstColumn, first);
        open->lastColumn = std::max(open->lastColumn, last);
    }
    return true;
}

}  // namespace

// The viewport and clear colour are recorded and tried is set before any early return, so a
// failure still leaves kept false and tried true.
bool keepTextOverlay(TextOverlay* overlay, GLint viewportWidth, GLint viewportHeight, const GLfloat clearColor[4])
{
    overlay->kept = false;
    overlay->tried = true;
    overlay->boxPixels.clear();
    overlay->viewportWidth = viewportWidth;
    overlay->viewportHeight = viewportHeight;
    std::memcpy(overlay->clearColor, clearColor, sizeof overlay->clearColor);
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return false;
    std::vector<GLubyte> pixels(size_t(viewportWidth) * size_t(viewportHeight) * rgbaBytes);
    glPixelStorei(GL_PACK_ALIGNMENT, rgbaBytes);
    glReadPixels(0, 0, viewportWidth, viewportHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The background is taken as the lower-left pixel, the first one read; any pixel that differs
    // from it counts as ink.
    std::memcpy(overlay->background, pixels.data(), sizeof overlay->background);
    if (!findBands(pixels, viewportWidth, viewportHeight, overlay->background, overlay))
        return false;

    // The box is the union of all band rectangles, in window pixels counted from the bottom row.
    GLint left = viewportWidth, right = -1, bottom = viewportHeight, top = -1;
    for (int i = 0; i < overlay->bandCount; ++i) {
        left = std::min(left, overlay->bands[i].firstColumn);
        right = std::max(right, overlay->bands[i].lastColumn);
        bottom = std::min(bottom, overlay->bands[i].firstRow);
        top = std::max(top, overlay->bands[i].lastRow);
    }
    // A picture with no ink counts as kept, and drawing it does nothing.
    if (overlay->bandCount == 0) {
        overlay->kept = true;  // nothing to put back
        return true;
    }
    const GLint boxWidth = right - left + 1;
    const GLint boxHeight = top - bottom + 1;
    const GLint textureWidth = powerOfTwoAtLeast(boxWidth);
    const GLint textureHeight = powerOfTwoAtLeast(boxHeight);
    if (textureWidth > largestTextureSide || textureHeight > largestTextureSide)
        return false;

    // Zero-filled texture of power-of-two sides; the box rows are copied in at the texture's
    // stride, and the unused right and top parts stay transparent black.
    std::vector<GLubyte> box(size_t(textureWidth) * size_t(textureHeight) * rgbaBytes, 0);
    for (GLint y = 0; y < boxHeight; ++y)
        std::memcpy(&box[size_t(y) * size_t(textureWidth) * rgbaBytes],
                    &pixels[(size_t(bottom + y) * size_t(viewportWidth) + size_t(left)) * rgbaBytes],
                    size_t(boxWidth) * rgbaBytes);
    // A texture name is created once and reused by later captures.
    if (overlay->texture == 0)
        glGenTextures(1, &overlay->texture);
    glBindTexture(GL_TEXTURE_2D, overlay->texture);
    // Nearest filtering on both sides, together with the half-texel-aligned coordinates, makes
    // each texel land on exactly one pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, rgbaBytes);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, box.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    // The box fields are written only after a successful upload.
    overlay->boxX = left;
    overlay->boxY = bottom;
    overlay->boxWidth = boxWidth;
    overlay->boxHeight = boxHeight;
    // A tightly packed copy of the box, at a stride of boxWidth rather than textureWidth.
    overlay->boxPixels.resize(size_t(boxWidth) * size_t(boxHeight) * rgbaBytes);
    for (GLint y = 0; y < boxHeight; ++y)
        std::memcpy(&overlay->boxPixels[size_t(y) * size_t(boxWidth) * rgbaBytes],
                    &box[size_t(y) * size_t(textureWidth) * rgbaBytes], size_t(boxWidth) * rgbaBytes);
    overlay->textureWidth = textureWidth;
    overlay->textureHeight = textureHeight;
    overlay->kept = true;
    return true;
}

void drawTextOverlay(const TextOverlay& overlay)
{
    if (!overlay.kept || overlay.bandCount == 0)
        return;
    // Corners on pixel edges: every pixel centre of a band lies half a pixel
    // inside it, and its texture coordinate half a texel inside its texel.
    const auto clipX = [&](GLint x) { return 2.0f * float(x) / float(overlay.viewportWidth) - 1.0f; };
    const auto clipY = [&](GLint y) { return 2.0f * float(y) / float(overlay.viewportHeight) - 1.0f; };
    const auto texS = [&](GLint x) { return float(x - overlay.boxX) / float(overlay.textureWidth); };
    const auto texT = [&](GLint y) { return float(y - overlay.boxY) / float(overlay.textureHeight); };

    // Depth testing is off so the text lies over whatever the frame drew; it is switched back on
    // at the end whatever its earlier state was.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, overlay.texture);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The projection is set to identity and restored afterwards, but the modelview matrix is left
    // reset.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    for (int i = 0; i < overlay.bandCount; ++i) {
        const TextBand& b = overlay.bands[i];
        // One past the last column and row gives the band's outer pixel edges, so the quad covers
        // every pixel of the band.
        const GLint x0 = b.firstColumn, x1 = b.lastColumn + 1, y0 = b.firstRow, y1 = b.lastRow + 1;
        glTexCoord2f(texS(x0), texT(y0));
        glVertex3f(clipX(x0), clipY(y0), 0.0f);
        glTexCoord2f(texS(x1), texT(y0));
        glVertex3f(clipX(x1), clipY(y0), 0.0f);
        glTexCoord2f(texS(x1), texT(y1));
        glVertex3f(clipX(x1), clipY(y1), 0.0f);
        glTexCoord2f(texS(x0), texT(y1));
        glVertex3f(clipX(x0), clipY(y1), 0.0f);
    }
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
}
