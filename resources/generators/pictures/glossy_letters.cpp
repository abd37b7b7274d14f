// Lighting of glossy lettering from a blurred coverage mask used as a
// height field: its slope gives each pixel a surface normal, lit by a light
// from the upper left with a sharp specular highlight.
#include "resources/generators/pictures/glossy_letters.h"

#include <algorithm>
#include <cmath>

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 normalised(Vec3 v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Light from the upper left and in front (canvas y points down).
const Vec3 lightDirection = normalised({-0.55, -0.75, 0.9});
const Vec3 halfway = normalised({lightDirection.x, lightDirection.y, lightDirection.z + 1.0});
constexpr double slopeGain = 3.0;
constexpr double shininess = 28.0;

}  // namespace

void paintGlossy(Image& image, const Path& path, const GlossStyle& style) {
    const int w = image.width, h = image.height;
    const Mask cover = coverageOf(path, w, h);
    const Box bounds = pathBounds(path);

    if (style.shadowOpacity > 0.0) {
        const Mask shadow = shiftMask(blurMask(style.rimWidth > 0 ? dilateMask(cover, style.rimWidth) : cover,
                                               style.shadowBlur),
                                      style.shadowDx, style.shadowDy);
        paintMask(image, shadow, mixColors(style.rim, {0.25, 0.2, 0.25}, 0.5), style.shadowOpacity);
    }
    if (style.rimWidth > 0.0) {
        paintMask(image, dilateMask(cover, style.rimWidth), style.rim);
    }

    const Mask height = blurMask(cover, style.bevel);
    const double sheenLine = bounds.y0 + 0.48 * (bounds.y1 - bounds.y0);
    paintMaskWith(image, cover, [&](int x, int y) {
        const double gx = valueAt(height, std::min(x + 1, w - 1), y) - valueAt(height, std::max(x - 1, 0), y);
        const double gy = valueAt(height, x, std::min(y + 1, h - 1)) - valueAt(height, x, std::max(y - 1, 0));
        const Vec3 normal = normalised({-gx * slopeGain, -gy * slopeGain, 1.0});
        const double diffuse = std::max(0.0, dot(normal, lightDirection));
        const double specular = std::pow(std::max(0.0, dot(normal, halfway)), shininess);
        const double along = clamp01((y + 0.5 - bounds.y0) / (bounds.y1 - bounds.y0));
        Color c = mixColors(style.top, style.bottom, along);
        const double shade = 0.45 + 0.65 * diffuse;
        c = {c.r * shade, c.g * shade, c.b * shade};
        // The sheen: a soft white wash over the upper half that ends in a crisp line.
        const double sheen = y + 0.5 < sheenLine ? style.gloss * (1.0 - 0.6 * (y + 0.5 - bounds.y0) / (sheenLine - bounds.y0)) : 0.0;
        c = mixColors(c, {1.0, 1.0, 1.0}, clamp01(sheen + 0.85 * specular));
        return Color{clamp01(c.r), clamp01(c.g), clamp01(c.b)};
    });
}
