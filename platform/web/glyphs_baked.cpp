// Outline glyphs in the page: the glyphs baked at build time compiled into
// display lists, each ending with its advance, as the Linux backend compiles
// them straight from the tessellator.
#include "platform/glyphs.h"

#include "platform/gl.h"
#include "platform/web/baked_glyphs.h"

bool buildGlyphOutlines(void*, const char* faceName, uint32_t listBase, int first, int count,
                        GlyphMetricsFloat* metrics)
{
    // The face was chosen when the glyphs were baked.
    if (faceName == nullptr)
        return false;
    bool allBuilt = true;
    for (int i = 0; i < count; ++i) {
        const int index = first + i - bakedGlyphFirstCode;
        if (index < 0 || index >= bakedGlyphCount || !bakedGlyphs[index].present) {
            allBuilt = false;
            continue;
        }
        const BakedGlyph& glyph = bakedGlyphs[index];
        glNewList(listBase + uint32_t(first + i), GL_COMPILE);
        for (int32_t p = 0; p < glyph.primitiveCount; ++p) {
            const BakedPrimitive& primitive = bakedGlyphPrimitives[glyph.firstPrimitive + p];
            glBegin(GLenum(primitive.mode));
            for (int32_t v = 0; v < primitive.vertexCount; ++v) {
                const float* xy = bakedGlyphVertices + 2 * (primitive.firstVertex + v);
                glVertex3f(xy[0], xy[1], 0.0f);
            }
            glEnd();
        }
        glTranslatef(glyph.metrics.cellIncX, 0.0f, 0.0f);
        glEndList();
        metrics[i] = glyph.metrics;
    }
    return allBuilt;
}
