// Outline glyphs as OpenGL display lists: flat filled polygons of a bold
// TrueType face, one list per character code.
//
// Contract for a backend: buildGlyphOutlines fills the lists listBase + code
// for the codes first to first + count - 1 and their metrics. Each list draws
// the glyph in the z = 0 plane, in units of the em square (1.0 = one em), and
// ends by translating the current matrix by the glyph's cell increment, so
// that the lists of a string called in a row lay the glyphs side by side.
// Codes are taken as Windows ANSI (code page 1252). Needs the GL context
// current. Windows maps this onto CreateFontA, SelectObject and
// wglUseFontOutlinesA on the device context; the SDL2 backend finds the face
// with fontconfig, reads its outlines with FreeType and fills them with the
// GLU tessellator, ignoring the device context.
#pragma once

#include <cstdint>

// One glyph's metrics in ems; the same layout as Windows' GLYPHMETRICSFLOAT.
struct GlyphMetricsFloat {
    float blackBoxX;     // width of the glyph's ink
    float blackBoxY;     // height of the glyph's ink
    float glyphOriginX;  // upper-left corner of the ink, from the pen position
    float glyphOriginY;
    float cellIncX;      // pen advance after the glyph
    float cellIncY;
};

// Builds count glyph lists of the bold face named faceName from code first.
// Returns false when the face or its outlines cannot be had; lists that were
// not built stay empty and their metrics are left as they were.
bool buildGlyphOutlines(void* deviceContext, const char* faceName, uint32_t listBase, int first,
                        int count, GlyphMetricsFloat* metrics);
