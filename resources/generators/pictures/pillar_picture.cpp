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
constexpr uint32_t veinSeed = 314;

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

// The stone colour for t in [0, 1], dark to light.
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
    const double warpU = fractalNoise(u, v, 4, 2, 4, 0.5, warpSeed) - 0.5;
    const double warpV = fractalNoise(u, v, 4, 2, 4, 0.5, warpSeed + 17) - 0.5;
    const double wu = u + 0.12 * warpU, wv = v + 0.24 * warpV;
    // Broad clouds of darker and lighter green.
    double t = smoothStep(0.25, 0.75, fractalNoise(wu, wv, 6, 3, 5, 0.55, stoneSeed));
    // The mottling: many soft pale flecks and some dark ones.
    const double fleck = fractalNoise(wu, wv, 24, 12, 3, 0.45, spotSeed);
    t += 0.30 * smoothStep(0.58, 0.72, fleck) - 0.22 * (1.0 - smoothStep(0.22, 0.34, fleck));
    // Thin pale veins where a second field crosses its middle value.
    const double veinField = fractalNoise(wu * 1.3 + 0.2, wv, 5, 3, 4, 0.5, veinSeed);
    const double vein = 1.0 - smoothStep(0.0, 0.03, std::fabs(veinField - 0.5));
    Color c = rampColor(0.1 + 0.8 * t);
    c = mixColors(c, rampColor(1.0), 0.45 * vein);
    const double grain = fractalNoise(u, v, 64, 32, 2, 0.5, grainSeed) - 0.5;
    return {c.r + 0.05 * grain, c.g + 0.09 * grain, c.b + 0.04 * grain};
}

}  // namespace

Image drawPillarPicture() {
    Image picture = makeImage(pictureSize, pictureSize, black);
    for (int y = 0; y < pictureSize; ++y) {
        for (int x = 0; x < pictureSize; ++x) {
            const double u = (x + 0.5) / pictureSize, v = (y + 0.5) / pictureSize;
            // Distance from the nearest edge, in pixels.
            const double edge = std::min({x + 0.5, pictureSize - x - 0.5, y + 0.5, pictureSize - y - 0.5});
            // The stone lies a little below the frame: a soft shadow along its inner edge.
            const double inset = 1.0 - 0.35 * (1.0 - smoothStep(borderWidth, borderWidth + 6.0, edge));
            const Color raw = stoneAt(u, v);
            const Color stone = {raw.r * inset, raw.g * inset, raw.b * inset};
            Color border = mixColors(borderColor, stone, 0.18);
            border = mixColors(border, borderLight, 1.0 - smoothStep(0.0, 3.0, edge));
            border = mixColors(border, borderDark, smoothStep(borderWidth - 2.5, borderWidth - 0.5, edge));
            pixelAt(picture, x, y) = mixColors(border, stone, smoothStep(borderWidth - 0.5, borderWidth + 0.5, edge));
        }
    }
    return picture;
}
