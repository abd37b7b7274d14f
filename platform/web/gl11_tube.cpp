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
