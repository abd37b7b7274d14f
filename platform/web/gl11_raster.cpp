// The CPU rasteriser: clipping, projection, triangles by exact integer edge
// spans, lines by the diamond-exit rule, depth test and 8-bit blending by
// tables.
#include "platform/web/gl11_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Window positions are snapped to 1/256 of a pixel, as a software GL does
// before setting a primitive up; a pixel's centre lies at 128 in its own.
constexpr int subpixelBits = 8;
constexpr int64_t subpixelOne = int64_t(1) << subpixelBits;
constexpr int64_t subpixelHalf = subpixelOne / 2;
constexpr double depthLevels = 65535.0;
constexpr int maxClippedCorners = 9;  // a triangle clipped by six planes
// Depth levels and minor positions stepped along a span or line in fixed
// point.
constexpr int levelFractionBits = 24;
constexpr double levelOne = double(int64_t(1) << levelFractionBits);
constexpr int rowFractionBits = 32;
constexpr double rowOne = double(int64_t(1) << rowFractionBits);

// Rounds half up: cheaper than the library's rounding where that is no
// instruction of its own.
inline int64_t roundToInteger(double x)
{
    return int64_t(std::floor(x + 0.5));
}

int64_t floorDivide(int64_t a, int64_t b)  // b > 0
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t ceilDivide(int64_t a, int64_t b)  // b > 0
{
    return -floorDivide(-a, b);
}

bool inside(const ClipVertex& v)
{
    return -v.w <= v.x && v.x <= v.w && -v.w <= v.y && v.y <= v.w && -v.w <= v.z && v.z <= v.w;
}

// Distance of v inside clip plane p (0-5: x >= -w, x <= w, y ..., z ...),
// in units that are linear along a segment.
float planeDistance(const ClipVertex& v, int p)
{
    const float c = p < 2 ? v.x : p < 4 ? v.y : v.z;
    return (p & 1) ? v.w - c : v.w + c;
}

ClipVertex mix(const ClipVertex& a, const ClipVertex& b, float t)
{
    return ClipVertex{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
}

unsigned multiplyLevels(unsigned a, unsigned b)
{
    return (a * b + 127) / 255;
}

unsigned factorLevel(RasterFactor f, uint8_t alpha)
{
    switch (f) {
    case RasterFactor::zero: return 0;
    case RasterFactor::one: return 255;
    case RasterFactor::sourceAlpha: return alpha;
    case RasterFactor::oneMinusSourceAlpha: return 255u - alpha;
    }
    return 0;
}

// The pen and the buffers, for the inner loops (copied, so that storing a
// pixel does not make the compiler load them again).
struct FragmentWork {
    uint8_t* color;
    uint16_t* depth;
    const uint8_t* levels;  // the pen's, channel after channel
    bool depthTest, depthWrites;
    int passesEqual;
};

FragmentWork fragmentWorkOf(RasterTarget* target, const RasterPen& pen)
{
    return FragmentWork{target->color.data(), target->depth.data(), &pen.levels[0][0], pen.depthTest,
                        pen.depthWrites, pen.depthPassesEqual ? 1 : 0};
}

// A pixel's four channels are read and written as one word, red lowest.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are handled as little-endian words");

inline void writeFragment(const FragmentWork& w, size_t pixel, uint16_t depth)
{
    if (w.depthTest) {
        uint16_t& kept = w.depth[pixel];
        if (int(depth) >= int(kept) + w.passesEqual)
            return;
        if (w.depthWrites)
            kept = depth;
    }
    uint8_t* c = w.color + pixel * 4;
    uint32_t word;
    std::memcpy(&word, c, sizeof word);
    const uint8_t* t = w.levels;
    word = uint32_t(t[word & 0xff]) | uint32_t(t[256 + ((word >> 8) & 0xff)]) << 8 |
           uint32_t(t[512 + ((word >> 16) & 0xff)]) << 16 | uint32_t(t[768 + (word >> 24)]) << 24;
    std::memcpy(c, &word, sizeof word);
}

// A depth level plus a half, held within the levels, as the 16-bit level.
inline uint16_t roundedLevel(double scaled)
{
    return uint16_t(std::min(std::max(scaled, 0.0), depthLevels));
}

void growBox(RasterTarget* t, int32_t left, int32_t right, int32_t bottom, int32_t top)
{
    t->boxLeft = std::min(t->boxLeft, left);
    t->boxRight = std::max(t->boxRight, right);
    t->boxBottom = std::min(t->boxBottom, bottom);
    t->boxTop = std::max(t->boxTop, top);
}

void triangleInWindow(RasterTarget* target, const RasterPen& pen, RasterVertex v0, RasterVertex v1, RasterVertex v2)
{
    int64_t area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
    if (area == 0)
        return;
    if (area < 0)
        std::swap(v1, v2);
    const RasterVertex* v[3] = {&v0, &v1, &v2};
    const int64_t minY = std::min({v0.y, v1.y, v2.y}), maxY = std::max({v0.y, v1.y, v2.y});
    const int64_t minX = std::min({v0.x, v1.x, v2.x}), maxX = std::max({v0.x, v1.x, v2.x});
    // Pixels whose centres may lie inside, within the target.
    const int32_t firstRow = int32_t(std::max<int64_t>(0, ceilDivide(minY - subpixelHalf, subpixelOne)));
    const int32_t lastRow =
        int32_t(std::min<int64_t>(target->height - 1, floorDivide(maxY - subpixelHalf, subpixelOne)));
    const int32_t firstColumn = int32_t(std::max<int64_t>(0, ceilDivide(minX - subpixelHalf, subpixelOne)));
    const int32_t lastColumn =
        int32_t(std::min<int64_t>(target->width - 1, floorDivide(maxX - subpixelHalf, subpixelOne)));
    if (firstRow > lastRow || firstColumn > lastColumn)
        return;

    // Depth as a plane over the window, in pixels.
    const double x1 = double(v1.x - v0.x) / subpixelOne, y1 = double(v1.y - v0.y) / subpixelOne;
    const double x2 = double(v2.x - v0.x) / subpixelOne, y2 = double(v2.y - v0.y) / subpixelOne;
    const double z1 = double(v1.z) - v0.z, z2 = double(v2.z) - v0.z;
    const double determinant = x1 * y2 - x2 * y1;
    const double dzdx = (z1 * y2 - z2 * y1) / determinant;
    const double dzdy = (x1 * z2 - x2 * z1) / determinant;
    const double originX = double(v0.x) / subpixelOne, originY = double(v0.y) / subpixelOne;

    // Counter-clockwise, the inside lies left of each edge. A centre on an
    // edge belongs to the triangle right of it or above it. Along a row,
    // edge e is e(x) = a x + b with a = -dy one and
    // b = dx (cy - py) - dy (half - px), and x is inside where
    // e(x) >= threshold: a bound on x that is a quotient whose numerator
    // moves by a fixed step from row to row, stepped without dividing.
    struct EdgeWalk {
        int kind;  // +1: a first column, -1: a last column, 0: all or none
        int64_t quotient, remainder, divisor, stepQuotient, stepRemainder;
        int64_t b, stepB, threshold;  // for kind 0
    } walks[3];
    const int64_t firstCentreY = int64_t(firstRow) * subpixelOne + subpixelHalf;
    for (int e = 0; e < 3; ++e) {
        const RasterVertex& p = *v[e];
        const RasterVertex& q = *v[(e + 1) % 3];
        const int64_t dx = q.x - p.x, dy = q.y - p.y;
        const int64_t threshold = (dy < 0 || (dy == 0 && dx < 0)) ? 0 : 1;
        const int64_t a = -dy * subpixelOne;
        const int64_t b = dx * (firstCentreY - p.y) - dy * (subpixelHalf - p.x);
        const int64_t stepB = dx * subpixelOne;
        EdgeWalk& w = walks[e];
        w = EdgeWalk{0, 0, 0, 1, 0, 0, b, stepB, threshold};
        int64_t numerator, step;
        if (a > 0) {
            // x >= ceil((threshold - b) / a) = floor((threshold - b + a - 1) / a)
            w.kind = 1, w.divisor = a;
            numerator = threshold - b + a - 1, step = -stepB;
        } else if (a < 0) {
            // x <= floor((b - threshold) / -a)
            w.kind = -1, w.divisor = -a;
            numerator = b - threshold, step = stepB;
        } else {
            continue;
        }
        w.quotient = floorDivide(numerator, w.divisor);
        w.remainder = numerator - w.quotient * w.divisor;
        w.stepQuotient = floorDivide(step, w.divisor);
        w.stepRemainder = step - w.stepQuotient * w.divisor;
    }
    const FragmentWork work = fragmentWorkOf(target, pen);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        int64_t from = firstColumn, to = lastColumn;
        for (EdgeWalk& w : walks) {
            if (w.kind > 0)
                from = std::max(from, w.quotient);
            else if (w.kind < 0)
                to = std::min(to, w.quotient);
            else if (w.b < w.threshold)
                to = from - 1;
            w.quotient += w.stepQuotient;
            w.remainder += w.stepRemainder;
            if (w.remainder >= w.divisor) {
                w.remainder -= w.divisor;
                ++w.quotient;
            }
            w.b += w.stepB;
        }
        if (from > to)
            continue;
        growBox(target, int32_t(from), int32_t(to), row, row);
        // The level in fixed point along the span, held within the levels.
        const double levelStep = dzdx * depthLevels;
        const double startLevel =
            (v0.z + dzdy * (row + 0.5 - originY) + dzdx * (double(from) + 0.5 - originX)) * depthLevels + 0.5;
        const double endLevel = startLevel + levelStep * double(to - from);
        const size_t rowStart = size_t(row) * size_t(target->width);
        if (std::min(startLevel, endLevel) < 0.0 || std::max(startLevel, endLevel) >= depthLevels + 1.0) {
            double level = startLevel;
            for (int64_t x = from; x <= to; ++x, level += levelStep)
                writeFragment(work, rowStart + size_t(x), roundedLevel(level));
            continue;
        }
        int64_t level = roundToInteger(startLevel * levelOne);
        const int64_t fixedStep = roundToInteger(levelStep * levelOne);
        for (size_t pixel = rowStart + size_t(from); pixel <= rowStart + size_t(to); ++pixel, level += fixedStep)
            writeFragment(work, pixel, uint16_t(level >> levelFractionBits));
    }
}

// How far past the centre of a pixel, along the major axis in the line's
// direction, the line leaves the pixel's diamond: centreOffset is the line's
// minor offset from the pixel centre at the centre, slope its minor change
// per major step (at most 1 either way), and the inverses of 1 + slope and
// 1 - slope (0 where that is 0).
double diamondExit(double centreOffset, double slope, double inverseRising, double inverseFalling)
{
    // s + |offset + slope s| grows with s; it reaches a half at the exit.
    double exit = 0.5;
    if (inverseRising > 0.0) {
        const double s = (0.5 - centreOffset) * inverseRising;
        if (centreOffset + slope * s >= 0.0)
            exit = std::min(exit, s);
    }
    if (inverseFalling > 0.0) {
        const double s = (0.5 + centreOffset) * inverseFalling;
        if (centreOffset + slope * s < 0.0)
            exit = std::min(exit, s);
    }
    return exit;
}

// A line in the viewport, from its low end to its high end along the major
// axis u, drawn in one direction or both. A pixel gets a fragment from a
// direction when the line leaves its diamond that way: the start may lie
// inside the diamond, the end may not.
struct LineInWindow {
    bool xMajor;
    double uLow, vLow, uHigh, vHigh;
    double slope;  // minor change per major step upward
    double inverseUp, inverseDown;  // 1 / (1 + slope) and 1 / (1 - slope), 0 for none
    double levelLow, levelHigh, levelSlope;  // depth levels plus a half
};

// Whether the line drawn from the end at start to the end at finish (the
// major direction +1 or -1) gives the pixel whose centre is centreU, where
// the line passes centreV, a fragment.
bool leavesDiamond(const LineInWindow& l, double centreU, double centreV, double row, double direction)
{
    const double start = direction > 0 ? l.uLow : l.uHigh;
    const double finish = direction > 0 ? l.uHigh : l.uLow;
    // The exit lies from the centre to half a pixel past it: often that
    // settles it.
    const double afterStart = (centreU - start) * direction, beforeFinish = (finish - centreU) * direction;
    if (afterStart + 0.5 <= 0.0 || beforeFinish < 0.0)
        return false;
    if (afterStart > 0.0 && beforeFinish >= 0.5)
        return true;
    const double inverseRising = direction > 0 ? l.inverseUp : l.inverseDown;
    const double inverseFalling = direction > 0 ? l.inverseDown : l.inverseUp;
    const double exitU =
        centreU + direction * diamondExit(centreV - (row + 0.5), l.slope * direction, inverseRising, inverseFalling);
    return (exitU - start) * direction > 0.0 && (finish - exitU) * direction >= 0.0;
}

void drawLineInWindow(RasterTarget* target, const RasterPen& once, const RasterPen* twice, const RasterVertex& a,
                      const RasterVertex& b)
{
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0)
        return;
    LineInWindow l{};
    l.xMajor = std::llabs(dx) >= std::llabs(dy);
    const double one = double(subpixelOne);
    const bool aLow = l.xMajor ? a.x < b.x : a.y < b.y;
    const RasterVertex& low = aLow ? a : b;
    const RasterVertex& high = aLow ? b : a;
    l.uLow = double(l.xMajor ? low.x : low.y) / one;
    l.vLow = double(l.xMajor ? low.y : low.x) / one;
    l.uHigh = double(l.xMajor ? high.x : high.y) / one;
    l.vHigh = double(l.xMajor ? high.y : high.x) / one;
    const double inverseLength = 1.0 / (l.uHigh - l.uLow);
    l.slope = (l.vHigh - l.vLow) * inverseLength;
    l.inverseUp = 1.0 + l.slope > 0.0 ? 1.0 / (1.0 + l.slope) : 0.0;
    l.inverseDown = 1.0 - l.slope > 0.0 ? 1.0 / (1.0 - l.slope) : 0.0;
    l.levelLow = double(low.z) * depthLevels + 0.5;
    l.levelHigh = double(high.z) * depthLevels + 0.5;
    l.levelSlope = (l.levelHigh - l.levelLow) * inverseLength;
    // The line is drawn upward (from a to b when a is low) and, when twice,
    // downward too.
    const bool upward = aLow || twice != nullptr;
    const bool downward = !aLow || twice != nullptr;
    const int32_t uLimit = l.xMajor ? target->width : target->height;
    const int32_t vLimit = l.xMajor ? target->height : target->width;
    // Candidates: upward a column gives a fragment only where the line
    // leaves its diamond (within half a pixel past its centre) after the
    // low end and not after the high end: centres in (low - 1/2, high];
    // downward, in [low, high + 1/2). Surely, with no test: centres in
    // (low, high - 1/2] upward, in [low + 1/2, high) downward.
    const double candidateFrom = upward ? l.uLow - 0.5 : l.uLow;     // exclusive when upward
    const double candidateTo = downward ? l.uHigh + 0.5 : l.uHigh;   // exclusive when downward
    int64_t first = upward ? int64_t(std::floor(candidateFrom - 0.5)) + 1 : int64_t(std::ceil(candidateFrom - 0.5));
    int64_t last = downward ? int64_t(std::ceil(candidateTo - 0.5)) - 1 : int64_t(std::floor(candidateTo - 0.5));
    const double sureFrom = downward ? l.uLow + 0.5 : l.uLow;   // exclusive when only upward
    const double sureTo = upward ? l.uHigh - 0.5 : l.uHigh;     // exclusive when only downward
    int64_t sureFirst = downward ? int64_t(std::ceil(sureFrom - 0.5)) : int64_t(std::floor(sureFrom - 0.5)) + 1;
    int64_t sureLast = upward ? int64_t(std::floor(sureTo - 0.5)) : int64_t(std::ceil(sureTo - 0.5)) - 1;
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, uLimit - 1);
    if (first > last)
        return;
    sureFirst = std::max(sureFirst, first);
    sureLast = std::min(sureLast, last);
    if (sureFirst > sureLast)
        sureFirst = last + 1, sureLast = last;

    const FragmentWork onceWork = fragmentWorkOf(target, once);
    const FragmentWork bothWork = fragmentWorkOf(target, twice != nullptr ? *twice : once);
    const size_t uStride = l.xMajor ? 1 : size_t(target->width), vStride = l.xMajor ? size_t(target->width) : 1;
    int32_t lowV = vLimit, highV = -1;
    // The columns near the ends, each tested exactly.
    const double levelMin = std::min(l.levelLow, l.levelHigh), levelMax = std::max(l.levelLow, l.levelHigh);
    const int64_t exactRanges[2][2] = {{first, sureFirst - 1}, {sureLast + 1, last}};
    for (const auto& range : exactRanges) {
        for (int64_t u = range[0]; u <= range[1]; ++u) {
            const double centreU = double(u) + 0.5;
            const double centreV = l.vLow + (centreU - l.uLow) * l.slope;
            const double row = std::floor(centreV);
            if (row < 0.0 || row >= vLimit)
                continue;
            const int times = (upward && leavesDiamond(l, centreU, centreV, row, 1.0) ? 1 : 0) +
                              (downward && leavesDiamond(l, centreU, centreV, row, -1.0) ? 1 : 0);
            if (times == 0)
                continue;
            const double level = l.levelLow + (centreU - l.uLow) * l.levelSlope;
            const int32_t v = int32_t(row);
            writeFragment(times == 2 ? bothWork : onceWork, size_t(u) * uStride + size_t(v) * vStride,
                          roundedLevel(std::min(std::max(level, levelMin), levelMax)));
            lowV = std::min(lowV, v);
            highV = std::max(highV, v);
        }
    }
    if (sureFirst <= sureLast) {
        // Every direction drawn gives these columns a fragment, and the depth
        // there lies between the ends'.
        const double startU = double(sureFirst) + 0.5;
        const int64_t firstV = roundToInteger((l.vLow + (startU - l.uLow) * l.slope) * rowOne);
        const int64_t vStep = roundToInteger(l.slope * rowOne);
        int64_t v = firstV;
        int64_t level = roundToInteger((l.levelLow + (startU - l.uLow) * l.levelSlope) * levelOne);
        const int64_t levelStep = roundToInteger(l.levelSlope * levelOne);
        const uint64_t rows = uint64_t(vLimit);
        for (int64_t u = sureFirst; u <= sureLast; ++u, v += vStep, level += levelStep) {
            const int64_t row = v >> rowFractionBits;
            if (uint64_t(row) >= rows)
                continue;
            writeFragment(bothWork, size_t(u) * uStride + size_t(row) * vStride, uint16_t(level >> levelFractionBits));
        }
        const int64_t endV = (v - vStep) >> rowFractionBits;
        lowV = std::min<int32_t>(lowV, int32_t(std::clamp<int64_t>(std::min(firstV >> rowFractionBits, endV), 0, vLimit - 1)));
        highV = std::max<int32_t>(highV, int32_t(std::clamp<int64_t>(std::max(firstV >> rowFractionBits, endV), 0, vLimit - 1)));
    }
    if (highV < 0)
        return;
    if (l.xMajor)
        growBox(target, int32_t(first), int32_t(last), lowV, highV);
    else
        growBox(target, lowV, highV, int32_t(first), int32_t(last));
}

// A vertex that clipping put on the view volume's boundary, projected even
// where rounding left it a hair outside.
RasterVertex projectClipped(const RasterState& state, const ClipVertex& v)
{
    const float inverseW = 1.0f / v.w;
    const float halfWidth = 0.5f * float(state.viewportWidth);
    const float halfHeight = 0.5f * float(state.viewportHeight);
    const float x = std::min(std::max(v.x * inverseW, -1.0f), 1.0f) * halfWidth + halfWidth;
    const float y = std::min(std::max(v.y * inverseW, -1.0f), 1.0f) * halfHeight + halfHeight;
    return RasterVertex{v, true, std::llrint(double(x) * subpixelOne), std::llrint(double(y) * subpixelOne),
                        std::min(std::max(v.z * inverseW * 0.5f + 0.5f, 0.0f), 1.0f)};
}

// The part of the line from a to b inside the view volume, as vertices in
// the viewport; false when none is.
bool clipLine(const RasterState& state, const RasterVertex& a, const RasterVertex& b, RasterVertex* inA,
              RasterVertex* inB)
{
    float enter = 0.0f, leave = 1.0f;
    for (int p = 0; p < 6; ++p) {
        const float dA = planeDistance(a.clip, p), dB = planeDistance(b.clip, p);
        if (dA < 0 && dB < 0)
            return false;
        if (dA < 0)
            enter = std::max(enter, dA / (dA - dB));
        else if (dB < 0)
            leave = std::min(leave, dA / (dA - dB));
    }
    if (enter > leave)
        return false;
    *inA = a.inView ? a : projectClipped(state, mix(a.clip, b.clip, enter));
    *inB = b.inView ? b : projectClipped(state, mix(a.clip, b.clip, leave));
    return true;
}

}  // namespace

void makeRasterPen(RasterPen* pen, const RasterState& state)
{
    pen->depthTest = state.depthTest;
    pen->depthWrites = state.depthWrites;
    pen->depthPassesEqual = state.depthPassesEqual;
    const uint8_t alpha = state.color[3];
    const unsigned sourceFactor = state.blending ? factorLevel(state.source, alpha) : 255u;
    const unsigned destinationFactor = state.blending ? factorLevel(state.destination, alpha) : 0u;
    for (int k = 0; k < 4; ++k) {
        const unsigned source = multiplyLevels(state.color[k], sourceFactor);
        for (unsigned d = 0; d < 256; ++d)
            pen->levels[k][d] = uint8_t(std::min(source + multiplyLevels(d, destinationFactor), 255u));
    }
}

void makeTwiceRasterPen(RasterPen* twice, const RasterPen& once)
{
    *twice = once;
    // Under GL_LESS with depth written, the second fragment fails where the
    // first passed.
    if (once.depthTest && once.depthWrites && !once.depthPassesEqual)
        return;
    for (int k = 0; k < 4; ++k)
        for (int d = 0; d < 256; ++d)
            twice->levels[k][d] = once.levels[k][once.levels[k][d]];
}

RasterVertex rasterVertexOf(const RasterState& state, const ClipVertex& clip)
{
    RasterVertex r{clip, inside(clip), 0, 0, 0.0f};
    if (!r.inView)
        return r;
    const float inverseW = 1.0f / clip.w;
    const float halfWidth = 0.5f * float(state.viewportWidth);
    const float halfHeight = 0.5f * float(state.viewportHeight);
    const float x = clip.x * inverseW * halfWidth + halfWidth;
    const float y = clip.y * inverseW * halfHeight + halfHeight;
    r.x = std::llrint(double(x) * subpixelOne);
    r.y = std::llrint(double(y) * subpixelOne);
    r.z = clip.z * inverseW * 0.5f + 0.5f;
    return r;
}

void resizeRasterTarget(RasterTarget* target, int32_t width, int32_t height)
{
    target->width = width;
    target->height = height;
    target->color.assign(size_t(width) * size_t(height) * 4, 0);
    target->depth.assign(size_t(width) * size_t(height), farthestDepth);
    emptyRasterBox(target);
}

void emptyRasterBox(RasterTarget* target)
{
    target->boxLeft = target->width;
    target->boxBottom = target->height;
    target->boxRight = -1;
    target->boxTop = -1;
}

ClipVertex clipVertexOf(const float* m, const float* p)
{
    return ClipVertex{m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
                      m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14],
                      m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15]};
}

void rasterTriangle(RasterTarget* target, const RasterState& state, const RasterPen& pen, const RasterVertex& a,
                    const RasterVertex& b, const RasterVertex& c)
{
    if (a.inView && b.inView && c.inView) {
        triangleInWindow(target, pen, a, b, c);
        return;
    }
    // Clipped plane by plane into a convex polygon, then drawn as a fan.
    ClipVertex polygon[maxClippedCorners + 1] = {a.clip, b.clip, c.clip};
    ClipVertex next[maxClippedCorners + 1];
    int count = 3;
    for (int p = 0; p < 6 && count >= 3; ++p) {
        int kept = 0;
        for (int i = 0; i < count && kept < maxClippedCorners; ++i) {
            const ClipVertex& from = polygon[i];
            const ClipVertex& to = polygon[(i + 1) % count];
            const float dFrom = planeDistance(from, p), dTo = planeDistance(to, p);
            if (dFrom >= 0)
                next[kept++] = from;
            if ((dFrom >= 0) != (dTo >= 0) && kept < maxClippedCorners)
                next[kept++] = mix(from, to, dFrom / (dFrom - dTo));
        }
        std::copy(next, next + kept, polygon);
        count = kept;
    }
    if (count < 3)
        return;
    const auto projected = [&](const ClipVertex& v) { return projectClipped(state, v); };
    const RasterVertex first = projected(polygon[0]);
    RasterVertex previous = projected(polygon[1]);
    for (int i = 2; i < count; ++i) {
        const RasterVertex current = projected(polygon[i]);
        triangleInWindow(target, pen, first, previous, current);
        previous = current;
    }
}

void rasterLine(RasterTarget* target, const RasterState& state, const RasterPen& pen, const RasterVertex& a,
                const RasterVertex& b)
{
    if (a.inView && b.inView) {
        drawLineInWindow(target, pen, nullptr, a, b);
        return;
    }
    RasterVertex inA, inB;
    if (clipLine(state, a, b, &inA, &inB))
        drawLineInWindow(target, pen, nullptr, inA, inB);
}

void rasterLineTwice(RasterTarget* target, const RasterState& state, const RasterPen& once, const RasterPen& twice,
                     const RasterVertex& a, const RasterVertex& b)
{
    if (a.inView && b.inView) {
        drawLineInWindow(target, once, &twice, a, b);
        return;
    }
    RasterVertex inA, inB;
    if (clipLine(state, a, b, &inA, &inB))
        drawLineInWindow(target, once, &twice, inA, inB);
}
