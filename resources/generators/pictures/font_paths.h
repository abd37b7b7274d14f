// Glyph outlines from font files, as canvas paths.
#pragma once

#include <string>

#include "resources/generators/pictures/canvas.h"

struct FontFace {
    void* library = nullptr;  // FT_Library
    void* face = nullptr;     // FT_Face
};

// Font files of Debian's fonts-liberation and fonts-urw-base35 packages.
inline constexpr const char* fontSansNarrowBold = "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf";
inline constexpr const char* fontSansBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
inline constexpr const char* fontSansBoldItalic = "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf";
inline constexpr const char* fontScript = "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf";

// Opens a font file. Returns false (and prints why) when it cannot.
bool openFont(FontFace& font, const char* file);
void closeFont(FontFace& font);

// The outline of a line of text in canvas pixels (y down), its baseline
// starting at `origin`, one em being `pixelsPerEm` pixels; `tracking` adds
// that many ems between letters; `weight` thickens every stroke by that many
// ems. Kerning pairs of the font are applied.
Path textPath(const FontFace& font, const std::string& text, double pixelsPerEm, Point origin, double tracking = 0.0,
              double weight = 0.0);
