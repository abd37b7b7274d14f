// Outline glyphs for Linux: the tessellated glyphs compiled straight into
// display lists, each ending with its advance.
#include "platform/glyphs.h"

#include "platform/gl.h"
#include "platform/sdl2/glyph_tessellation.h"

namespace {

// Holds the base of the display-list range, so that each glyph code compiles into its own list:
// base 1000 and code 65 give list 1065.
struct ListCompiler {
    uint32_t listBase;
};

void beginGlyphList(void* user, int code)
{
    glNewList(static_cast<ListCompiler*>(user)->listBase + uint32_t(code), GL_COMPILE);
}

void beginListPrimitive(void*, GLenum mode)
{
    glBegin(mode);
}

void addListVertex(void*, const GLdouble* xyz)
{
    glVertex3dv(xyz);
}

void endListPrimitive(void*)
{
    glEnd();
}

// The translation is compiled after the glyph's primitives, so calling a run of lists draws each
// glyph and moves the origin on by its advance in ems.
void endGlyphList(void*, int, float advance)
{
    glTranslatef(advance, 0.0f, 0.0f);
    glEndList();
}

}  // namespace

bool buildGlyphOutlines(void* /*deviceContext*/, const char* faceName, uint32_t listBase, int first,
                        int count, GlyphMetricsFloat* metrics)
{
    ListCompiler compiler{listBase};
    const GlyphTessellationSink sink{&compiler, beginGlyphList, beginListPrimitive, addListVertex,
                                     endListPrimitive, endGlyphList};
    // False when the face cannot be had or any glyph lacks an outline; lists for the other glyphs
    // are still compiled.
    return tessellateGlyphOutlines(faceName, first, count, metrics, sink);
}
