// The window icon: the group's mark "(T)", a glossy pink T between white
// brackets on a dark tile, and its reduction to palette images for the ICO.
#include <algorithm>
#include <array>
#include <cmath>

#include "resources/generators/pictures/font_paths.h"
#include "resources/generators/pictures/glossy_letters.h"
#include "resources/generators/pictures/pictures.h"

namespace {

constexpr Color tileTop = {0.20, 0.03, 0.15};
constexpr Color tileBottom = {0.02, 0.00, 0.03};
constexpr int iconDetail = 4;
const GlossStyle teeStyle = {
    {1.00, 0.66, 0.86}, {0.92, 0.10, 0.50}, {0.30, 0.00, 0.14}, 1.5, 4.0, 0.6, 4.0, 3, 4, 0.40,
};
const GlossStyle bracketStyle = {
    {1.00, 1.00, 1.00}, {0.72, 0.72, 0.80}, {0.10, 0.02, 0.08}, 1.0, 3.0, 0.5, 3.0, 2, 3, 0.30,
};

using Rgb = std::array<uint8_t, 3>;

// Splits the colours into `count` boxes by repeatedly halving the box with
// the widest channel range at its median; the palette is the boxes' means.
std::vector<PaletteColor> medianCutPalette(std::vector<Rgb> colors, size_t count) {
    struct Range {
        size_t begin, end;
    };
    std::vector<Range> boxes = {{0, colors.size()}};
    auto widest = [&](const Range& r, int& channel) {
        int best = -1;
        for (int c = 0; c < 3; ++c) {
            uint8_t lo = 255, hi = 0;
            for (size_t i = r.begin; i < r.end; ++i) {
                lo = std::min(lo, colors[i][c]);
                hi = std::max(hi, colors[i][c]);
            }
            if (hi - lo > best) {
                best = hi - lo;
                channel = c;
            }
        }
        return best;
    };
    while (boxes.size() < count) {
        int bestSpread = 0, bestChannel = 0;
        size_t bestBox = boxes.size();
        for (size_t b = 0; b < boxes.size(); ++b) {
            int channel = 0;
            const int spread = boxes[b].end - boxes[b].begin > 1 ? widest(boxes[b], channel) : 0;
            if (spread > bestSpread) {
                bestSpread = spread;
                bestChannel = channel;
                bestBox = b;
            }
        }
        if (bestBox == boxes.size()) {
            break;  // every box holds a single colour
        }
        const Range r = boxes[bestBox];
        std::stable_sort(colors.begin() + long(r.begin), colors.begin() + long(r.end),
                         [&](const Rgb& a, const Rgb& b) { return a[bestChannel] < b[bestChannel]; });
        const size_t middle = r.begin + (r.end - r.begin) / 2;
        boxes[bestBox] = {r.begin, middle};
        boxes.push_back({middle, r.end});
    }
    std::vector<PaletteColor> palette;
    for (const Range& r : boxes) {
        unsigned sum[3] = {0, 0, 0};
        for (size_t i = r.begin; i < r.end; ++i) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += colors[i][c];
            }
        }
        const unsigned n = unsigned(r.end - r.begin);
        palette.push_back({uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n), uint8_t((sum[2] + n / 2) / n)});
    }
    return palette;
}

// The index of the palette entry closest to c.
uint8_t nearestIndex(const std::vector<PaletteColor>& palette, Rgb c) {
    int best = 0, bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = c[0] - palette[i].r, dg = c[1] - palette[i].g, db = c[2] - palette[i].b;
        // Weighted towards green, as the eye is.
        const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return uint8_t(best);
}

// Moves each palette entry to the mean of the colours nearest to it, a few
// times over (Lloyd's refinement of the median cut).
void refinePalette(std::vector<PaletteColor>& palette, const std::vector<Rgb>& colors) {
    constexpr int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::array<unsigned, 4>> sums(palette.size(), {0, 0, 0, 0});
        for (const Rgb& c : colors) {
            auto& sum = sums[nearestIndex(palette, c)];
            sum = {sum[0] + c[0], sum[1] + c[1], sum[2] + c[2], sum[3] + 1};
        }
        for (size_t i = 0; i < palette.size(); ++i) {
            const unsigned n = sums[i][3];
            if (n > 0) {
                palette[i] = {uint8_t((sums[i][0] + n / 2) / n), uint8_t((sums[i][1] + n / 2) / n),
                              uint8_t((sums[i][2] + n / 2) / n)};
            }
        }
    }
}

// The icon reduced to a palette image of the given depth, fully opaque.
IconImage paletteImage(const Image& icon, int bitsPerPixel) {
    std::vector<Rgb> colors;
    for (const Color& c : icon.pixels) {
        colors.push_back({channelByte(c.r), channelByte(c.g), channelByte(c.b)});
    }
    IconImage out;
    out.size = icon.width;
    out.bitsPerPixel = bitsPerPixel;
    out.palette = medianCutPalette(colors, size_t(1) << bitsPerPixel);
    refinePalette(out.palette, colors);
    for (const Rgb& c : colors) {
        out.indices.push_back(nearestIndex(out.palette, c));
    }
    out.transparent.assign(colors.size(), false);
    return out;
}

}  // namespace

bool drawIconPicture(Image& icon) {
    FontFace font;
    if (!openFont(font, fontSansBold)) {
        return false;
    }
    // Drawn four times as large and averaged down, so the bevel and the
    // sheen survive at 32 pixels.
    constexpr int big = iconSize * iconDetail;
    constexpr double k = iconDetail;
    Image art = makeImage(big, big, black);
    for (int y = 0; y < big; ++y) {
        for (int x = 0; x < big; ++x) {
            Color c = mixColors(tileTop, tileBottom, (y + 0.5) / big);
            // A faint checkerboard, the demo's own pattern, in the tile.
            if ((x / (4 * iconDetail) + y / (4 * iconDetail)) % 2 != 0) {
                c = mixColors(c, white, 0.035);
            }
            pixelAt(art, x, y) = c;
        }
    }
    const Path left = fitPathToBox(textPath(font, "(", 100.0, {0.0, 0.0}), {1.5 * k, 2.5 * k, 7.5 * k, 30.0 * k});
    const Path right = fitPathToBox(textPath(font, ")", 100.0, {0.0, 0.0}), {24.5 * k, 2.5 * k, 30.5 * k, 30.0 * k});
    const Path tee = fitPathToBox(textPath(font, "T", 100.0, {0.0, 0.0}), {7.5 * k, 4.5 * k, 24.5 * k, 27.0 * k});
    paintGlossy(art, left, bracketStyle);
    paintGlossy(art, right, bracketStyle);
    paintGlossy(art, tee, teeStyle);
    closeFont(font);

    icon = makeImage(iconSize, iconSize, black);
    for (int y = 0; y < iconSize; ++y) {
        for (int x = 0; x < iconSize; ++x) {
            Color sum = {0.0, 0.0, 0.0};
            for (int j = 0; j < iconDetail; ++j) {
                for (int i = 0; i < iconDetail; ++i) {
                    const Color& c = pixelAt(art, x * iconDetail + i, y * iconDetail + j);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            }
            constexpr double n = iconDetail * iconDetail;
            pixelAt(icon, x, y) = {sum.r / n, sum.g / n, sum.b / n};
        }
    }
    return true;
}

std::vector<IconImage> iconPaletteImages(const Image& icon) {
    return {paletteImage(icon, 4), paletteImage(icon, 8)};
}
