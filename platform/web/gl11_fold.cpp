// Folding a display list's quad strips: a software rasteriser pays for every
// triangle it sets up, and GLU's cylinders come as stacks of quad strips
// whose stacks all lie in the same flat facets. Where a run of strips
// continues one another and every facet of the run is flat with attributes
// that vary affinely over it, one strip from the run's first row to its last
// covers the same pixels with the same interpolated values.
#include "platform/web/gl11_state.h"

#include <algorithm>
#include <cmath>

namespace {

// Tolerances of the checks, relative to the facet's size and to the
// attributes' magnitude: far below what a pixel or a colour level shows.
constexpr float positionTolerance = 1e-5f;
constexpr float attributeTolerance = 1e-5f;

constexpr int attributeCount = 9;  // colour, normal, texture coordinate

void attributesOf(const LayerVertex& v, float out[attributeCount])
{
    for (int i = 0; i < 4; ++i)
        out[i] = v.color[i];
    for (int i = 0; i < 3; ++i)
        out[4 + i] = v.normal[i];
    out[7] = v.texCoord[0], out[8] = v.texCoord[1];
}

bool sameVertex(const LayerVertex& a, const LayerVertex& b)
{
    const auto same = [](const float* x, const float* y, int n) {
        for (int i = 0; i < n; ++i)
            if (x[i] != y[i])
                return false;
        return true;
    };
    return same(a.position, b.position, 3) && same(a.color, b.color, 4) && same(a.normal, b.normal, 3) &&
           same(a.texCoord, b.texCoord, 2);
}

bool close(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance * (1.0f + std::max(std::fabs(a), std::fabs(b)));
}

// One facet of a folded run: the corners a (first row, rung i), b (last row,
// rung i) and c (first row, rung i + 1) span its plane; every point of the
// facet must lie in that plane with attributes on the affine map that the
// three corners give.
struct Facet {
    float origin[3], edgeB[3], edgeC[3];
    float gram[3];  // bb, bc, cc
    float determinant, scale;
    float attrA[attributeCount], attrB[attributeCount], attrC[attributeCount];
};

bool makeFacet(const LayerVertex& a, const LayerVertex& b, const LayerVertex& c, Facet* f)
{
    float lengthB = 0, lengthC = 0;
    for (int k = 0; k < 3; ++k) {
        f->origin[k] = a.position[k];
        f->edgeB[k] = b.position[k] - a.position[k];
        f->edgeC[k] = c.position[k] - a.position[k];
        lengthB += f->edgeB[k] * f->edgeB[k];
        lengthC += f->edgeC[k] * f->edgeC[k];
    }
    f->gram[0] = lengthB;
    f->gram[1] = f->edgeB[0] * f->edgeC[0] + f->edgeB[1] * f->edgeC[1] + f->edgeB[2] * f->edgeC[2];
    f->gram[2] = lengthC;
    f->determinant = f->gram[0] * f->gram[2] - f->gram[1] * f->gram[1];
    f->scale = std::sqrt(std::max(lengthB, lengthC));
    // A facet without area (a cone's tip, a pole) has no plane to check.
    if (!(f->determinant > 1e-6f * lengthB * lengthC) || f->scale == 0.0f)
        return false;
    attributesOf(a, f->attrA);
    attributesOf(b, f->attrB);
    attributesOf(c, f->attrC);
    return true;
}

bool onFacet(const Facet& f, const LayerVertex& p)
{
    float d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = p.position[k] - f.origin[k];
    const float db = d[0] * f.edgeB[0] + d[1] * f.edgeB[1] + d[2] * f.edgeB[2];
    const float dc = d[0] * f.edgeC[0] + d[1] * f.edgeC[1] + d[2] * f.edgeC[2];
    const float u = (db * f.gram[2] - dc * f.gram[1]) / f.determinant;
    const float v = (dc * f.gram[0] - db * f.gram[1]) / f.determinant;
    for (int k = 0; k < 3; ++k) {
        const float off = d[k] - u * f.edgeB[k] - v * f.edgeC[k];
        if (std::fabs(off) > positionTolerance * f.scale)
            return false;
    }
    float attr[attributeCount];
    attributesOf(p, attr);
    for (int k = 0; k < attributeCount; ++k) {
        const float expected = f.attrA[k] + u * (f.attrB[k] - f.attrA[k]) + v * (f.attrC[k] - f.attrA[k]);
        if (!close(attr[k], expected, attributeTolerance))
            return false;
    }
    return true;
}

// Vertex of rung r on the given side (0: the row where the strip starts, 1:
// where it ends) of a quad strip.
const LayerVertex& rungVertex(const LayerGeometry& g, const ListPrimitive& strip, uint32_t rung, int side)
{
    return g.vertices[strip.vertexFirst + 2 * rung + uint32_t(side)];
}

uint32_t rungsOf(const ListPrimitive& p)
{
    return p.mode == GL_QUAD_STRIP && p.vertexCount >= 4 ? p.vertexCount / 2 : 0;
}

// Whether strip next starts on the row where strip previous ends.
bool continues(const LayerGeometry& g, const ListPrimitive& previous, const ListPrimitive& next)
{
    const uint32_t rungs = rungsOf(previous);
    if (rungs == 0 || rungsOf(next) != rungs)
        return false;
    for (uint32_t r = 0; r < rungs; ++r)
        if (!sameVertex(rungVertex(g, previous, r, 1), rungVertex(g, next, r, 0)))
            return false;
    return true;
}

// Whether strips first..last (a run that continues) fold into one: along
// each rung the normal and colour stay the same (so the lit colour does), and
// each facet is flat with affine attributes.
bool runFolds(const LayerGeometry& g, const std::vector<ListPrimitive>& strips, size_t first, size_t last)
{
    const uint32_t rungs = rungsOf(strips[first]);
    for (uint32_t r = 0; r < rungs; ++r) {
        const LayerVertex& start = rungVertex(g, strips[first], r, 0);
        for (size_t s = first; s <= last; ++s) {
            const LayerVertex& p = rungVertex(g, strips[s], r, 1);
            for (int k = 0; k < 3; ++k)
                if (p.normal[k] != start.normal[k])
                    return false;
            for (int k = 0; k < 4; ++k)
                if (p.color[k] != start.color[k])
                    return false;
        }
    }
    for (uint32_t r = 0; r + 1 < rungs; ++r) {
        Facet facet;
        if (!makeFacet(rungVertex(g, strips[first], r, 0), rungVertex(g, strips[last], r, 1),
                       rungVertex(g, strips[first], r + 1, 0), &facet))
            return false;
        if (!onFacet(facet, rungVertex(g, strips[last], r + 1, 1)))
            return false;
        for (size_t s = first; s < last; ++s)
            if (!onFacet(facet, rungVertex(g, strips[s], r, 1)) || !onFacet(facet, rungVertex(g, strips[s], r + 1, 1)))
                return false;
    }
    return true;
}

// A quad strip's triangles, as the strip itself gives them, over the first
// row of one strip and the last row of another.
void emitStrip(const ListPrimitive& first, const ListPrimitive& last, std::vector<uint16_t>* out)
{
    const uint32_t rungs = rungsOf(first);
    for (uint32_t r = 0; r + 1 < rungs; ++r) {
        const auto a = uint16_t(first.vertexFirst + 2 * r), c = uint16_t(first.vertexFirst + 2 * r + 2);
        const auto b = uint16_t(last.vertexFirst + 2 * r + 1), d = uint16_t(last.vertexFirst + 2 * r + 3);
        out->insert(out->end(), {a, b, c, b, d, c});
    }
}

}  // namespace

bool foldQuadStrips(const LayerGeometry& g, const std::vector<ListPrimitive>& primitives, std::vector<uint16_t>* out)
{
    bool folded = false;
    for (size_t k = 0; k < primitives.size();) {
        size_t last = k;
        if (rungsOf(primitives[k]) > 0) {
            while (last + 1 < primitives.size() && continues(g, primitives[last], primitives[last + 1]) &&
                   runFolds(g, primitives, k, last + 1))
                ++last;
        }
        if (last > k) {
            emitStrip(primitives[k], primitives[last], out);
            folded = true;
        } else {
            const ListPrimitive& p = primitives[k];
            out->insert(out->end(), g.triangles.begin() + p.triangleFirst,
                        g.triangles.begin() + p.triangleFirst + p.triangleCount);
        }
        k = last + 1;
    }
    return folded;
}

bool drawingOrderFree()
{
    const GLenum f = layer.depthFunc;
    return !layer.blending && layer.depthTest && layer.depthWrites &&
           (f == GL_LESS || f == GL_LEQUAL || f == GL_GREATER || f == GL_GEQUAL);
}
