// Text drawn as flat filled glyphs from outline-font display lists, one list
// per character code, each ending with the glyph's advance.
#pragma once

#include "platform/glyphs.h"
#include "platform/handles.h"

#include <cstdint>

// Character codes of a font; lists and metrics exist for each.
inline constexpr int outlineFontCodes = 256;
// Codes 0 to 254 get glyphs; 255 keeps an empty list and zero metrics, so it
// measures nothing and draws nothing.
inline constexpr int outlineFontGlyphCodes = 255;
// Characters of the text buffer, terminator included: a formatted line is cut
// after 255 characters.
inline constexpr int outlineTextBufferSize = 256;

struct OutlineFont {
    GlyphMetricsFloat glyphMetrics[outlineFontCodes];  // by character code, in ems
    uint32_t listBase;                                  // list of code c is listBase + c
};

// The font the text scenes draw with; made at graphics set-up.
extern OutlineFont* textFont;

// Fills font with 256 glyph lists of the bold face named faceName, built on
// the device context (on Windows; other platforms find the face themselves).
// Returns font. Needs the GL context current.
OutlineFont* buildOutlineFont(OutlineFont* font, DeviceContextHandle deviceContext, const char* faceName);

// Width of the first length characters of text: the sum of their advances in
// single precision, each character taken as an unsigned 8-bit code.
float measureOutlineText(const OutlineFont* font, const char* text, int length);

// Formats a line printf-style (at most 255 characters; longer lines are cut),
// draws it in the current colour centred horizontally on the current origin,
// and leaves the current matrix at the line's right end (translated by half
// the line's width). A null font or format draws nothing and moves nothing.
void drawOutlineText(const OutlineFont* font, const char* format, ...);
