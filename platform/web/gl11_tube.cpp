// Leaving out the inner faces of a cylinder seen from outside. From an eye
// outside a round tube and between the planes of its open ends, every line
// of sight that meets the tube's inner (back) faces has met its outer
// (front) faces first, nearer; with the nearest fragment kept and nothing
// blended, the inner faces' fragments then leave no trace. A software
// rasteriser that is told to cull them spares their fragments: about half
// of every pillar.
#include "platform/web/gl11_state.h"

#include <cmath>
#include <cstring>

namespace {

// Where the eye lies in the step's own coordinates; false when the
// modelview cannot be inverted or mirrors.
bool eyeInObject(const float* m, float* eye)
{
    const Cofactors3 c = upperCofactors(m);
    const float* co = c.cofactor;
    if (!(c.determinant > 0.0f))
        return false;
    // eye = -A^-1 t, with A^-1 the transposed cofactors over the determinant.
    const float t[3] = {m[12], m[13], m[14]};
    eye[0] = -(co[0] * t[0] + co[3] * t[1] + co[6] * t[2]) / c.determinant;
    eye[1] = -(co[1] * t[0] + co[4] * t[1] + co[7] * t[2]) / c.determinant;
    eye[2] = -(co[2] * t[0] + co[5] * t[1] + co[8] * t[2]) / c.determinant;
    return true;
}

// The distance from the eye within which the view volume reaches in front
// of the near plane, for a perspective projection that keeps the winding
// (eye at the origin looking down -z); a negative value for any other.
float nearReach(const float* p)
{
    if (p[1] != 0 || p[2] != 0 || p[3] != 0 || p[4] != 0 || p[6] != 0 || p[7] != 0 || p[11] != -1.0f ||
        p[15] != 0 || !(p[0] > 0) || !(p[5] > 0) || p[10] == 1.0f)
        return -1.0f;
    const float zNear = p[14] / (p[10] - 1.0f);
    if (!(zNear > 0))
        return -1.0f;
    // At depth zNear the view reaches out (1 + |p8|) / p0 times as far sideways.
    const float x = (1.0f + std::fabs(p[8])) / p[0], y = (1.0f + std::fabs(p[9])) / p[5];
    return zNear * std::sqrt(1.0f + x * x + y * y);
}

}  // namespace

bool tubeInsideHidden(const ListStep& step)
{
    if (!(step.tubeRadius > 0) || !layer.depthTest || !layer.depthWrites || layer.blending ||
        (layer.depthFunc != GL_LESS && layer.depthFunc != GL_LEQUAL))
        return false;
    float eye[3];
    if (!eyeInObject(layer.modelview.matrices[layer.modelview.top], eye))
        return false;
    const float reach = nearReach(layer.projection.matrices[layer.projection.top]);
    if (reach < 0 || !(eye[2] >= 0 && eye[2] <= step.tubeHeight))
        return false;
    // Outside the round tube, and further from it than the near plane
    // reaches: where the near plane cut the outer faces, the inner ones
    // would show through.
    return std::sqrt(eye[0] * eye[0] + eye[1] * eye[1]) - step.tubeRadius > reach;
}

namespace {

// Pieces a draw is cut into at most: each piece is a draw of its own.
constexpr int maxTubeRects = 2;
constexpr int maxPlaneRects = 6;
// How far apart the eye heights of a level plane's vertices may lie.
constexpr float levelTolerance = 1e-5f;

// Whether the view of the current matrices and viewport can be drawn behind
// the occluders, forgetting them when they were drawn in another.
bool occlusionApplies(OcclusionView* view)
{
    if (!layer.depthTest || (layer.depthFunc != GL_LESS && layer.depthFunc != GL_LEQUAL) || layer.scissoring ||
        !layer.rasterising || drawingLines() || cpuRegionOpen())
        return false;
    std::memcpy(view->projection, layer.projection.matrices[layer.projection.top], sizeof view->projection);
    const int32_t viewport[4] = {layer.viewportX, layer.viewportY, layer.viewportWidth, layer.viewportHeight};
    std::memcpy(view->viewport, viewport, sizeof viewport);
    if (!occlusionViewKnown(*view))
        return false;
    if (std::memcmp(view, &layer.occluderView, sizeof *view) != 0) {
        layer.occluders.clear();
        layer.occluderView = *view;
    }
    return true;
}

}  // namespace

bool occludingTubeOf(const ListStep& step, UprightTube* tube)
{
    OcclusionView view;
    return step.tubeRadius > 0 && occlusionApplies(&view) &&
           uprightTubeOf(layer.modelview.matrices[layer.modelview.top], view, step.tubeRadius, step.tubeInnerRadius,
                         step.tubeHeight, tube);
}

bool limitTubeDraw(const UprightTube& tube)
{
    layer.drawRects.clear();
    if (layer.occluders.empty())
        return true;
    return !visibleTubeRects(tube, layer.occluderView, layer.occluders, maxTubeRects, &layer.drawRects) ||
           !layer.drawRects.empty();
}

void limitPlaneDraw(const LayerGeometry& g, const std::vector<uint16_t>& triangles)
{
    layer.drawRects.clear();
    OcclusionView view;
    if (layer.occluders.empty() || triangles.empty() || !occlusionApplies(&view))
        return;
    // Level with the eye: every vertex at one eye height, up to rounding;
    // the height nearest the eye's hides the least.
    const float* m = layer.modelview.matrices[layer.modelview.top];
    float height = 0;
    bool first = true;
    for (uint16_t i : triangles) {
        const float* p = g.vertices[i].position;
        const float y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        if (!first && (std::fabs(y - height) > levelTolerance * (1.0f + std::fabs(height)) || (y < 0) != (height < 0)))
            return;
        height = first || std::fabs(y) < std::fabs(height) ? y : height;
        first = false;
    }
    if (visiblePlaneRects(height, view, layer.occluders, maxPlaneRects, &layer.drawRects) && layer.drawRects.empty())
        layer.drawRects.push_back(WindowRect{0, 0, 0, 0});  // nothing of it shows
}

void noteTubeDrawn(const UprightTube& tube)
{
    TubeOccluder occluder;
    if (layer.depthWrites && tubeOccluderOf(tube, layer.occluderView, &occluder))
        layer.occluders.push_back(occluder);
}

void forgetOccluders()
{
    layer.occluders.clear();
    layer.drawRects.clear();
}

void forgetOccludersIfDepthMayRise()
{
    if (layer.depthTest && layer.depthWrites && layer.depthFunc != GL_LESS && layer.depthFunc != GL_LEQUAL &&
        layer.depthFunc != GL_EQUAL && layer.depthFunc != GL_NEVER)
        layer.occluders.clear();
}
