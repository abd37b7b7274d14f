// Outline glyphs tessellated at build time by tools/bake-glyphs, from the
// same FreeType outlines and GLU tessellator as the Linux build: each glyph
// is a run of primitives (GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN)
// over vertices in ems, in the z = 0 plane.
#pragma once

#include "platform/glyphs.h"

#include <cstdint>

struct BakedGlyph {
    bool present;              // false when the face has no outline for the code
    GlyphMetricsFloat metrics;
    int32_t firstPrimitive;
    int32_t primitiveCount;
};

struct BakedPrimitive {
    uint32_t mode;
    int32_t firstVertex;  // in pairs of bakedGlyphVertices
    int32_t vertexCount;
};

extern const char bakedGlyphFace[];        // the face file the glyphs came from
extern const int32_t bakedGlyphFirstCode;  // code of bakedGlyphs[0]
extern const int32_t bakedGlyphCount;
extern const BakedGlyph bakedGlyphs[];
extern const BakedPrimitive bakedGlyphPrimitives[];
extern const float bakedGlyphVertices[];  // x, y pairs
