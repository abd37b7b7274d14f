// Outline-font text: glyph lists built once, lines measured and centred.
#include "demo/outline_font.h"

#include "platform/gl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

OutlineFont* textFont = nullptr;

// Reserves the font's 256 lists and builds glyphs 0 to 254 into them.
OutlineFont* buildOutlineFont(OutlineFont* font, DeviceContextHandle deviceContext, const char* faceName)
{
    // Code 255 gets no glyph; zero metrics make it measure nothing rather
    // than whatever the memory held.
    std::memset(font->glyphMetrics, 0, sizeof font->glyphMetrics);
    font->listBase = glGenLists(outlineFontCodes);
    // A face that cannot be had leaves empty lists and zero advances: text
    // then draws nothing, and the demo runs on without it. Without 256 free
    // list names (glGenLists gives 0) nothing is built, so that no glyph is
    // compiled over another object's list.
    if (font->listBase != 0)
        buildGlyphOutlines(deviceContext, faceName, font->listBase, 0, outlineFontGlyphCodes, font->glyphMetrics);
    return font;
}

// Sums the advances of a text's characters in single precision.
float measureOutlineText(const OutlineFont* font, const char* text, int length)
{
    float width = 0.0f;
    for (int i = 0; i < length; ++i)
        width += font->glyphMetrics[static_cast<unsigned char>(text[i])].cellIncX;
    return width;
}

// Formats, centres and draws one line, leaving the matrix at its right end.
void drawOutlineText(const OutlineFont* font, const char* format, ...)
{
    if (font == nullptr || format == nullptr)
        return;
    char text[outlineTextBufferSize];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;  // the format itself was not valid: nothing to draw
    if (length > outlineTextBufferSize - 1)
        length = outlineTextBufferSize - 1;  // the buffer kept the first 255

    const float width = measureOutlineText(font, text, length);
    glTranslatef(-0.5f * width, 0.0f, 0.0f);
    glPushAttrib(GL_LIST_BIT);
    glListBase(font->listBase);
    glCallLists(length, GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}
