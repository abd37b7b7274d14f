// Bold outline glyphs as filled primitives: fontconfig finds the face,
// FreeType gives its outlines, curves are flattened into short segments and
// the GLU tessellator fills the contours (holes included). The Linux backend
// compiles what comes out into display lists; the glyph baking tool writes
// it out for the web build, which has neither FreeType nor GLU's tessellator.
#pragma once

#include "platform/gl.h"
#include "platform/glyphs.h"

#include <string>

// Receives each glyph as the tessellator makes it: beginGlyph, then for each
// primitive (GL_TRIANGLES, GL_TRIANGLE_STRIP or GL_TRIANGLE_FAN)
// beginPrimitive, its vertices in ems (z = 0) and endPrimitive, then
// endGlyph with the advance. A code whose outline cannot be had gets no calls.
struct GlyphTessellationSink {
    void* user;
    void (*beginGlyph)(void* user, int code);
    void (*beginPrimitive)(void* user, GLenum mode);
    void (*addVertex)(void* user, const GLdouble* xyz);
    void (*endPrimitive)(void* user);
    void (*endGlyph)(void* user, int code, float advance);
};

// Tessellates count glyphs of the bold face named faceName from code first
// (codes taken as Windows ANSI) and fills their metrics. Returns false when
// the face cannot be had or a glyph has no outline. facePath, when given,
// receives the file of the face.
bool tessellateGlyphOutlines(const char* faceName, int first, int count, GlyphMetricsFloat* metrics,
                             const GlyphTessellationSink& sink, std::string* facePath = nullptr);
