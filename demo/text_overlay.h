// Text that is drawn the same in every frame, kept as a picture: the rows of
// the frame that the text changed, read back once, and put back each frame by
// textured quads, texel for pixel. Drawing a few quads costs the renderer far
// less than the glyphs' many small triangles.
#pragma once

#include "platform/gl.h"

#include <vector>

inline constexpr int textOverlayMaxBands = 16;

// One stretch of rows, from firstRow to lastRow, in which the text changed
// pixels from firstColumn to lastColumn (viewport pixels, bottom row 0).
struct TextBand {
    GLint firstRow, lastRow, firstColumn, lastColumn;
};

struct TextOverlay {
    bool tried;                   // a picture was read for the viewport and clear colour below
    bool kept;                    // and kept
    GLint viewportWidth, viewportHeight;
    GLfloat clearColor[4];        // the colour the frame read had been cleared to
    GLubyte background[4];        // and that colour as the frame's pixels held it
    GLuint texture;               // 0 until the first picture is kept
    GLint boxX, boxY;             // viewport pixel of the texture's first texel
    GLint textureWidth, textureHeight;
    // The picture's box as the frame holds it (RGBA rows, bottom first),
    // for drawing over it elsewhere than on the GPU.
    GLint boxWidth, boxHeight;
    std::vector<GLubyte> boxPixels;
    int bandCount;
    TextBand bands[textOverlayMaxBands];
};

// Reads the viewport, which holds a background cleared to the given colour
// with the text drawn over it, and keeps the rows that differ. The
// background's pixel value is read from the viewport's lower left pixel,
// which the text must leave bare: how a GL rounds a clear colour to 8 bits
// is its own. False when it cannot keep the rows (the picture would be too
// large), leaving it not kept; either way the viewport counts as tried.
bool keepTextOverlay(TextOverlay* overlay, GLint viewportWidth, GLint viewportHeight, const GLfloat clearColor[4]);

// Puts the kept picture back over the cleared background, without blending
// and without depth: unlit, unfogged, untextured drawing with the depth test
// on is assumed and left as it was found, but for the current colour.
void drawTextOverlay(const TextOverlay& overlay);
