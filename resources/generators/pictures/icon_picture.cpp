// The window icon: the group's mark "(T)", a glossy pink T between white
// brackets on a dark tile, and its reduction to palette images for the ICO.
#include <algorithm>
#include <array>
#include <cmath>

#include "resources/generators/pictures/font_paths.h"
#include "resources/generators/pictures/pictures.h"

namespace {

constexpr Color tileTop = {0.20, 0.03, 0.15};
constexpr Color tileBottom = {0.02, 0.00, 0.03};
constexpr Color pinkTop = {1.00, 0.70, 0.88};
constexpr Color pinkBottom = {0.90, 0.12, 0.52};
constexpr Color bracketColor = {0.92, 0.92, 0.95};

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

IconImage paletteImage(const Image& icon, int bitsPerPixel) {
    std::vector<Rgb> colors;
    for (const Color& c : icon.pixels) {
        colors.push_back({channelByte(c.r), channelByte(c.g), channelByte(c.b)});
    }
    IconImage out;
    out.size = icon.width;
    out.bitsPerPixel = bitsPerPixel;
    out.palette = medianCutPalette(colors, size_t(1) << bitsPerPixel);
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
    icon = makeImage(iconSize, iconSize, black);
    for (int y = 0; y < iconSize; ++y) {
        for (int x = 0; x < iconSize; ++x) {
            pixelAt(icon, x, y) = mixColors(tileTop, tileBottom, (y + 0.5) / iconSize);
        }
    }
    const Path left = textPath(font, "(", 100.0, {0.0, 0.0});
    const Path right = textPath(font, ")", 100.0, {0.0, 0.0});
    const Path tee = textPath(font, "T", 100.0, {0.0, 0.0});
    paintMask(icon, coverageOf(fitPathToBox(left, {1.5, 2.5, 7.5, 30.5}), iconSize, iconSize), bracketColor);
    paintMask(icon, coverageOf(fitPathToBox(right, {24.5, 2.5, 30.5, 30.5}), iconSize, iconSize), bracketColor);
    const Box teeBox = {7.5, 5.0, 24.5, 27.0};
    paintMaskWith(icon, coverageOf(fitPathToBox(tee, teeBox), iconSize, iconSize), [&](int, int y) {
        const double t = clamp01((y + 0.5 - teeBox.y0) / (teeBox.y1 - teeBox.y0));
        Color c = mixColors(pinkTop, pinkBottom, t);
        // A sheen on the upper part of the bar.
        return y < 8 ? mixColors(c, white, 0.35) : c;
    });
    closeFont(font);
    return true;
}

std::vector<IconImage> iconPaletteImages(const Image& icon) {
    return {paletteImage(icon, 4), paletteImage(icon, 8)};
}
