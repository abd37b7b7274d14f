// Telling a draw that only magnifies its texture. Where a texel covers more
// than a pixel GL samples level 0 with the magnification filter, whatever
// the minification filter asks; a software rasteriser that is not told so
// still works out the level of detail and reads two mipmap levels for every
// fragment of a mipmapped texture.
#include "platform/web/gl11_state.h"

#include <algorithm>
#include <cmath>

namespace {

// Bigger batches keep their mipmaps: checking them would cost more than it
// saves.
constexpr size_t maxCheckedVertices = 64;
// Largest bound of texels per pixel taken as magnification. GL magnifies
// below 1; an implementation may estimate the scale up to twice too high.
constexpr float magnificationLimit = 0.5f;
// Vertices this near the eye plane, or behind it, are not checked.
constexpr float minimumW = 1e-6f;

struct WindowPoint {
    float x, y;  // window pixels, up to an offset
    float q;     // 1 / w
    float u, v;  // texels
};

}  // namespace

// Per triangle, in window pixels (X, Y) with screen-space barycentrics l_i,
// perspective-correct interpolation gives u = sum(l_i q_i u_i) / Q with
// Q = sum(l_i q_i), so du/dX = sum(dl_i/dX q_i (u_i - u)) / Q. Inside the
// triangle |u_i - u| is at most the spread of the u_i and Q at least the
// least q_i, which bounds every fragment's scale from the vertices alone.
bool magnifiesTexture(const LayerGeometry& g, const std::vector<uint16_t>& triangles)
{
    if (layer.boundTexture >= layer.textures.size())
        return false;
    const TextureRecord& texture = layer.textures[layer.boundTexture];
    if (!texture.hasImage || texture.width <= 0 || texture.height <= 0 || triangles.empty() ||
        g.vertices.size() > maxCheckedVertices || layer.viewportWidth <= 0 || layer.viewportHeight <= 0)
        return false;
    float clip[16];
    multiplyMatrices(layer.projection.matrices[layer.projection.top], layer.modelview.matrices[layer.modelview.top],
                     clip);
    WindowPoint points[maxCheckedVertices];
    for (size_t i = 0; i < g.vertices.size(); ++i) {
        const float* p = g.vertices[i].position;
        float c[4];
        for (int row = 0; row < 4; ++row)
            c[row] = clip[row] * p[0] + clip[4 + row] * p[1] + clip[8 + row] * p[2] + clip[12 + row];
        if (!(c[3] > minimumW))
            return false;
        const float q = 1.0f / c[3];
        points[i] = WindowPoint{c[0] * q * 0.5f * float(layer.viewportWidth), c[1] * q * 0.5f * float(layer.viewportHeight),
                                q, g.vertices[i].texCoord[0] * float(texture.width),
                                g.vertices[i].texCoord[1] * float(texture.height)};
    }
    for (size_t t = 0; t + 3 <= triangles.size(); t += 3) {
        const WindowPoint& a = points[triangles[t]];
        const WindowPoint& b = points[triangles[t + 1]];
        const WindowPoint& c = points[triangles[t + 2]];
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area == 0.0f)
            continue;  // no fragments
        // Gradients of the barycentrics along X and along Y.
        const float gradientX[3] = {(b.y - c.y) / area, (c.y - a.y) / area, (a.y - b.y) / area};
        const float gradientY[3] = {(c.x - b.x) / area, (a.x - c.x) / area, (b.x - a.x) / area};
        const WindowPoint* corners[3] = {&a, &b, &c};
        float sumX = 0, sumY = 0, leastQ = a.q;
        float uLow = a.u, uHigh = a.u, vLow = a.v, vHigh = a.v;
        for (int k = 0; k < 3; ++k) {
            const WindowPoint& p = *corners[k];
            sumX += std::fabs(gradientX[k]) * p.q;
            sumY += std::fabs(gradientY[k]) * p.q;
            leastQ = std::min(leastQ, p.q);
            uLow = std::min(uLow, p.u), uHigh = std::max(uHigh, p.u);
            vLow = std::min(vLow, p.v), vHigh = std::max(vHigh, p.v);
        }
        const float spread = std::hypot(uHigh - uLow, vHigh - vLow);
        const float scale = std::max(sumX, sumY) * spread / leastQ;
        if (!(scale <= magnificationLimit))
            return false;
    }
    return true;
}

namespace {

// Cells along each side of a split parallelogram: fine enough that the near
// cells of a floor seen from just above it prove to magnify.
constexpr int splitCells = 8;

// Whether the two triangles a b c, a c d form a parallelogram over which
// every attribute is affine (a + c = b + d for each), so that points of the
// plane can be worked out from a, b and d alone.
bool isParallelogram(const LayerVertex& a, const LayerVertex& b, const LayerVertex& c, const LayerVertex& d)
{
    const auto same = [](const float* pa, const float* pb, const float* pc, const float* pd, int n) {
        for (int i = 0; i < n; ++i)
            if (pa[i] + pc[i] != pb[i] + pd[i])
                return false;
        return true;
    };
    return same(a.position, b.position, c.position, d.position, 3) && same(a.color, b.color, c.color, d.color, 4) &&
           same(a.normal, b.normal, c.normal, d.normal, 3) && same(a.texCoord, b.texCoord, c.texCoord, d.texCoord, 2);
}

LayerVertex pointOfParallelogram(const LayerVertex& a, const LayerVertex& b, const LayerVertex& d, float s, float t)
{
    LayerVertex v;
    const auto mix = [&](const float* pa, const float* pb, const float* pd, float* out, int n) {
        for (int i = 0; i < n; ++i)
            out[i] = pa[i] + s * (pb[i] - pa[i]) + t * (pd[i] - pa[i]);
    };
    mix(a.position, b.position, d.position, v.position, 3);
    mix(a.color, b.color, d.color, v.color, 4);
    mix(a.normal, b.normal, d.normal, v.normal, 3);
    mix(a.texCoord, b.texCoord, d.texCoord, v.texCoord, 2);
    return v;
}

}  // namespace

// A single quad (a floor) often magnifies its texture near the eye and
// minifies it far away: split into a grid of cells, the cells proven to
// magnify are drawn without choosing among mipmaps.
bool splitMagnifiedCells(const LayerGeometry& g, const std::vector<uint16_t>& triangles, LayerGeometry* grid,
                         std::vector<uint16_t>* magnified, std::vector<uint16_t>* rest)
{
    if (triangles.size() != 6 || triangles[3] != triangles[0] || triangles[4] != triangles[2])
        return false;
    const LayerVertex& a = g.vertices[triangles[0]];
    const LayerVertex& b = g.vertices[triangles[1]];
    const LayerVertex& c = g.vertices[triangles[2]];
    const LayerVertex& d = g.vertices[triangles[5]];
    if (!isParallelogram(a, b, c, d))
        return false;
    constexpr int side = splitCells + 1;
    grid->vertices.clear();
    grid->triangles.clear();
    grid->lines.clear();
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            grid->vertices.push_back(pointOfParallelogram(a, b, d, float(i) / splitCells, float(j) / splitCells));
    magnified->clear();
    rest->clear();
    LayerGeometry cell;
    cell.vertices.resize(4);
    const std::vector<uint16_t> cellTriangles = {0, 1, 2, 0, 2, 3};
    for (int j = 0; j < splitCells; ++j) {
        for (int i = 0; i < splitCells; ++i) {
            // The corners in the quad's own order, so that each cell splits
            // along the same diagonal direction as the quad.
            const uint16_t corners[4] = {uint16_t(j * side + i), uint16_t(j * side + i + 1),
                                         uint16_t((j + 1) * side + i + 1), uint16_t((j + 1) * side + i)};
            for (int k = 0; k < 4; ++k)
                cell.vertices[k] = grid->vertices[corners[k]];
            std::vector<uint16_t>* target = magnifiesTexture(cell, cellTriangles) ? magnified : rest;
            for (uint16_t k : cellTriangles)
                target->push_back(corners[k]);
        }
    }
    return !magnified->empty();
}
