// Outline glyphs from Windows: a bold GDI font selected into the device
// context, turned into display lists of flat polygons by wglUseFontOutlinesA.
#include "platform/glyphs.h"

#include "platform/win32/win32.h"

static_assert(sizeof(GlyphMetricsFloat) == sizeof(GLYPHMETRICSFLOAT),
              "GlyphMetricsFloat must have the layout of GLYPHMETRICSFLOAT");

namespace {

// A character height of 12 logical units (negative: the character, not the
// cell). The outlines come out in ems whatever the height.
constexpr int fontHeight = -12;
// Straight outline segments only where the curve allows (0: the finest).
constexpr FLOAT chordDeviation = 0.0f;
// Flat glyphs in the z = 0 plane.
constexpr FLOAT extrusion = 0.0f;

} // namespace

bool buildGlyphOutlines(void* deviceContext, const char* faceName, uint32_t listBase, int first,
                        int count, GlyphMetricsFloat* metrics)
{
    HDC dc = static_cast<HDC>(deviceContext);
    if (dc == nullptr || faceName == nullptr || count <= 0)
        return false;
    HFONT font = CreateFontA(fontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                             OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, faceName);
    if (font == nullptr)
        return false;
    // The font stays selected and is never deleted: it lives as long as the
    // device context, like the lists it made.
    SelectObject(dc, font);
    return wglUseFontOutlinesA(dc, DWORD(first), DWORD(count), listBase, chordDeviation, extrusion,
                               WGL_FONT_POLYGONS, reinterpret_cast<LPGLYPHMETRICSFLOAT>(metrics)) != FALSE;
}
