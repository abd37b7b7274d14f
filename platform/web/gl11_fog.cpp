// Fog worked out at the vertices. GL 1.1 lets fog be computed per vertex or
// per fragment; the layer does it per fragment, as the desktop does, which
// costs a software rasteriser an exponential at every pixel. Where the fog
// factor is so nearly linear over a surface's depths that interpolating it
// from the vertices changes no pixel by more than a level, the vertices
// can work it out instead (the pillar hall's pillars: a few units deep,
// each).
#include "platform/web/gl11_state.h"

#include <algorithm>

namespace {

// Largest departure allowed of the interpolated fog factor from the exact
// one: a level of the 8-bit picture, on a colour that differs from the fog
// colour by at most 1.
constexpr float maxFogFactorError = 1.0f / 255.0f;

}  // namespace

// Interpolating a function g of the depth z (affine over a triangle) from
// its values at the corners departs from g by at most K (z_max - z_min)^2 / 8,
// where |g''| <= K: the weighted mean of the corners' departures from the
// line is at most K / 2 times the variance of the corners' depths. EXP2 fog,
// exp(-(d z)^2), has |g''| <= 2 d^2 and EXP fog, exp(-d z), d^2 for z >= 0;
// linear fog has g'' = 0 between its start and end, and clamps outside.
bool fogLinearOverBox(const float* boxMin, const float* boxMax)
{
    if (!layer.fog)
        return false;
    const float* m = layer.modelview.matrices[layer.modelview.top];
    float nearest = 0, farthest = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const float p[3] = {corner & 1 ? boxMax[0] : boxMin[0], corner & 2 ? boxMax[1] : boxMin[1],
                            corner & 4 ? boxMax[2] : boxMin[2]};
        // The fog distance is the eye depth, -z in front of the eye.
        const float distance = -(m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
        nearest = corner == 0 ? distance : std::min(nearest, distance);
        farthest = corner == 0 ? distance : std::max(farthest, distance);
    }
    // The shader takes the distance's magnitude: only boxes wholly in front.
    if (!(nearest > 0.0f))
        return false;
    if (layer.fogMode == GL_LINEAR)
        return nearest >= layer.fogStart && farthest <= layer.fogEnd;
    const float density = layer.fogDensity;
    const float curvature = layer.fogMode == GL_EXP2 ? 2.0f * density * density : density * density;
    const float spread = farthest - nearest;
    return curvature * spread * spread / 8.0f <= maxFogFactorError;
}
