// Bitmap 152: the pillars' texture, a mottled green like polished stone,
// framed by a lighter bevelled border. The texture wraps once around a
// pillar 2 pi units round and 3 units tall, so its features are drawn half
// as wide as tall to look round on the pillar.
#include <algorithm>
#include <cmath>

#include "resources/generators/pictures/noise.h"
#include "resources/generators/pictures/pictures.h"

namespace {

constexpr double borderWidth = 11.0;
constexpr uint32_t stoneSeed = 1523;
constexpr uint32_t warpSeed = 77;
constexpr uint32_t spotSeed = 9001;
constexpr uint32_t grainSeed = 4242;

struct Stop {
    double at;
    Color color;
};
constexpr Stop stoneRamp[] = {
    {0.00, {0.02, 0.13, 0.05}},
    {0.35, {0.06, 0.30, 0.11}},
    {0.60, {0.15, 0.48, 0.18}},
    {0.80, {0.33, 0.66, 0.28}},
    {1.00, {0.58, 0.84, 0.46}},
};
constexpr Color borderColor = {0.62, 0.86, 0.52};
constexpr Color borderLight = {0.86, 0.97, 0.78};
constexpr Color borderDark = {0.20, 0.42, 0.18};

Color rampColor(double t) {
    t = clamp01(t);
    for (size_t i = 1; i < std::size(stoneRamp); ++i) {
        if (t <= stoneRamp[i].at) {
            const Stop& a = stoneRamp[i - 1];
            const Stop& b = stoneRamp[i];
            return mixColors(a.color, b.color, (t - a.at) / (b.at - a.at));
        }
    }
    return stoneRamp[std::size(stoneRamp) - 1].color;
}

// The mottled stone at texture position (u, v), both in [0, 1).
Color stoneAt(double u, double v) {
    const double warpU = fractalNoise(u, v, 4, 2, 3, 0.5, warpSeed) - 0.5;
    const double warpV = fractalNoise(u, v, 4, 2, 3, 0.5, warpSeed + 17) - 0.5;
    const double wu = u + 0.10 * warpU, wv = v + 0.20 * warpV;
    double t = fractalNoise(wu, wv, 8, 4, 5, 0.55, stoneSeed);
    t = smoothStep(0.22, 0.78, t);
    Color c = rampColor(t * 0.85);
    // Pale blotches, the mottling proper.
    const double spot = smoothStep(0.60, 0.68, fractalNoise(wu, wv, 16, 8, 3, 0.5, spotSeed));
    c = mixColors(c, rampColor(0.95), 0.55 * spot);
    const double grain = fractalNoise(u, v, 64, 32, 2, 0.5, grainSeed) - 0.5;
    return {c.r + 0.06 * grain, c.g + 0.10 * grain, c.b + 0.05 * grain};
}

}  // namespace

Image drawPillarPicture() {
    Image picture = makeImage(pictureSize, pictureSize, black);
    for (int y = 0; y < pictureSize; ++y) {
        for (int x = 0; x < pictureSize; ++x) {
            const double u = (x + 0.5) / pictureSize, v = (y + 0.5) / pictureSize;
            const Color stone = stoneAt(u, v);
            // Distance from the nearest edge, in pixels.
            const double edge = std::min({x + 0.5, pictureSize - x - 0.5, y + 0.5, pictureSize - y - 0.5});
            Color border = mixColors(borderColor, stone, 0.18);
            border = mixColors(border, borderLight, 1.0 - smoothStep(0.0, 3.0, edge));
            border = mixColors(border, borderDark, smoothStep(borderWidth - 2.5, borderWidth - 0.5, edge));
            pixelAt(picture, x, y) = mixColors(border, stone, smoothStep(borderWidth - 0.5, borderWidth + 0.5, edge));
        }
    }
    return picture;
}
