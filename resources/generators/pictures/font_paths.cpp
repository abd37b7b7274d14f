// Reads glyph outlines with FreeType, unscaled and unhinted, so the result
// depends only on the font file and not on FreeType's rasteriser.
#include "resources/generators/pictures/font_paths.h"

#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

// Passed to FreeType as the user pointer of the outline callbacks: the path to extend, canvas
// pixels per font unit, and the pen position on the baseline.
struct OutlineSink {
    Path* path;
    double scale;
    Point origin;
};

// A point of the outline, in font units, moved onto the canvas.
Point toCanvas(const OutlineSink& sink, const FT_Vector* v) {
    // Font outlines have y pointing up and the canvas has y pointing down, so y is subtracted from
    // the baseline.
    return {sink.origin.x + double(v->x) * sink.scale, sink.origin.y - double(v->y) * sink.scale};
}

// FreeType's outline callbacks, adding each segment to the path.
int onMove(const FT_Vector* to, void* user) {
    // Each callback returns 0, which tells FreeType to keep decomposing the outline.
    auto* sink = static_cast<OutlineSink*>(user);
    moveTo(*sink->path, toCanvas(*sink, to));
    return 0;
}

int onLine(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    lineTo(*sink->path, toCanvas(*sink, to));
    return 0;
}

int onConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    // FreeType's conic segments are quadratic Bezier curves, so they map directly onto quadTo.
    quadTo(*sink->path, toCanvas(*sink, control), toCanvas(*sink, to));
    return 0;
}

int onCubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    cubicTo(*sink->path, toCanvas(*sink, control1), toCanvas(*sink, control2), toCanvas(*sink, to));
    return 0;
}

}  // namespace

// Each FontFace gets its own FreeType library, and closeFont frees both.
bool openFont(FontFace& font, const char* file) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "cannot start FreeType\n");
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, 0, &face) != 0) {
        std::fprintf(stderr, "cannot open font %s\n", file);
        // On a face failure the library is released and font is left unchanged.
        FT_Done_FreeType(library);
        return false;
    }
    font.library = library;
    font.face = face;
    return true;
}

void closeFont(FontFace& font) {
    if (font.face) {
        FT_Done_Face(static_cast<FT_Face>(font.face));
    }
    if (font.library) {
        FT_Done_FreeType(static_cast<FT_Library>(font.library));
    }
    // Resetting to FontFace{} means a second close finds nothing to free.
    font = FontFace{};
}

Path textPath(const FontFace& font, const std::string& text, double pixelsPerEm, Point origin, double tracking,
              double weight) {
    auto face = static_cast<FT_Face>(font.face);
    // Canvas pixels per font unit: 44 pixels per em with 2048 units per em gives about 0.0215.
    const double scale = pixelsPerEm / face->units_per_EM;
    Path path;
    FT_Outline_Funcs funcs = {};
    funcs.move_to = onMove;
    funcs.line_to = onLine;
    funcs.conic_to = onConic;
    funcs.cubic_to = onCubic;
    double penX = origin.x;
    FT_UInt previous = 0;
    // Each byte of the text is looked up as one character code.
    for (unsigned char c : text) {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            // Unscaled kerning is in font units, so it is scaled like the outline points before
            // moving the pen.
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0) {
                penX += double(kern.x) * scale;
            }
        }
        // No-scale loading keeps the outline and advance in font units, independent of any pixel
        // size; a glyph that fails to load is skipped, with no advance and no change to the
        // kerning pair.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            continue;
        }
        // weight is given in ems and converted to font units: 0.035 with 2048 units per em gives
        // 71.
        const auto strength = FT_Pos(weight * face->units_per_EM);
        if (strength > 0) {
            FT_Outline_EmboldenXY(&face->glyph->outline, strength, strength);
        }
        OutlineSink sink = {&path, scale, {penX, origin.y}};
        // Every glyph's contours are appended to the same path, placed at the current pen
        // position.
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
        // The advance is in font units and is scaled to pixels; tracking, given in ems, adds the
        // same extra gap after every glyph.
        penX += double(face->glyph->advance.x) * scale + tracking * pixelsPerEm;
        previous = glyph;
    }
    return path;
}
