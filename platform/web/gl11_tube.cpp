// Leaving out the inner faces of a cylinder seen from outside. From an eye
// outside a round tube and between the planes of its open ends, every line
// of sight that meets the tube's inner (back) faces has met its outer
// (front) faces first, nearer; with the nearest fragment kept and nothing
// blended, the inner faces' fragments then leave no trace. A software
// rasteriser that is told to cull them spares their fragments: about half
// of every pillar.
#include "platform/web/gl11_state.h"

#include <cmath>

namespace {

// Where the eye lies in the step's own coordinates; false when the
// modelview cannot be inverted or mirrors.
bool eyeInObject(const float* m, float* eye)
{
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    const float co00 = e * i - f * h, co01 = -(d * i - f * g), co02 = d * h - e * g;
    const float co10 = -(b * i - c * h), co11 = a * i - c * g, co12 = -(a * h - b * g);
    const float co20 = b * f - c * e, co21 = -(a * f - c * d), co22 = a * e - b * d;
    const float determinant = a * co00 + b * co01 + c * co02;
    if (!(determinant > 0.0f))
        return false;
    // eye = -A^-1 t, with A^-1 the transposed cofactors over the determinant.
    const float t[3] = {m[12], m[13], m[14]};
    eye[0] = -(co00 * t[0] + co10 * t[1] + co20 * t[2]) / determinant;
    eye[1] = -(co01 * t[0] + co11 * t[1] + co21 * t[2]) / determinant;
    eye[2] = -(co02 * t[0] + co12 * t[1] + co22 * t[2]) / determinant;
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
