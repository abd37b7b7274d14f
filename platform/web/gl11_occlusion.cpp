// Which window rectangles a draw behind upright tubes still needs. The eye
// looks level (the tubes' axes stay vertical in the window), so a tube
// covers whole columns of the window between two heights, and what lies
// behind it there is known from its depth alone.
#include "platform/web/gl11_occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far a tube's axis may lean, and its cross-section stretch, in the
// modelview's terms: rounding of the turns that stand it upright.
constexpr float uprightTolerance = 1e-4f;
// Pixels kept clear of every computed edge, for the rasteriser's rounding of
// the vertices and the float arithmetic here.
constexpr float pixelMargin = 1.0f;
// A fragment counts as hidden only when its window depth lies this many
// levels of a 16-bit depth buffer (the least WebGL gives) behind the
// occluder's farthest fragment.
constexpr float depthLevels = 65536.0f;
constexpr float depthLevelsApart = 4.0f;
constexpr float halfPi = 1.5707963268f;
constexpr float unbounded = std::numeric_limits<float>::infinity();

float windowColumn(const OcclusionView& v, float slope)
{
    return float(v.viewport[0]) + (v.projection[0] * slope - v.projection[8] + 1.0f) * 0.5f * float(v.viewport[2]);
}

float windowRow(const OcclusionView& v, float slope)
{
    return float(v.viewport[1]) + (v.projection[5] * slope - v.projection[9] + 1.0f) * 0.5f * float(v.viewport[3]);
}

// Window depth is 1/2 - p10/2 + p14 / (2 depth): the least depth whose window
// depth lies far enough behind that of the given one (unbounded when none).
float depthSurelyBehind(const OcclusionView& v, float depth)
{
    const float q = 1.0f / depth - 2.0f * depthLevelsApart / (depthLevels * std::fabs(v.projection[14]));
    return q > 0.0f ? 1.0f / q : unbounded;
}

// The window columns between which rays meet the tube's circle of the given
// radius; false when the eye is inside it.
bool silhouetteColumns(const UprightTube& t, const OcclusionView& v, float radius, float* low, float* high)
{
    const float distance = std::hypot(t.centerX, t.centerDepth);
    if (!(radius < distance))
        return false;
    const float bearing = std::atan2(t.centerX, t.centerDepth);
    const float spread = std::asin(radius / distance);
    *low = bearing - spread <= -halfPi ? -unbounded : windowColumn(v, std::tan(bearing - spread));
    *high = bearing + spread >= halfPi ? unbounded : windowColumn(v, std::tan(bearing + spread));
    return true;
}

int32_t clampColumn(const OcclusionView& v, float x)
{
    const float low = float(v.viewport[0]), high = float(v.viewport[0] + v.viewport[2]);
    return int32_t(std::min(std::max(x, low), high));
}

int32_t clampRow(const OcclusionView& v, float y)
{
    const float low = float(v.viewport[1]), high = float(v.viewport[1] + v.viewport[3]);
    return int32_t(std::min(std::max(y, low), high));
}

struct ColumnSpan {
    int32_t low, high;  // [low, high)
    int32_t bound;      // a plane's visible rows end (floor) or start (ceiling) here
};

}  // namespace

bool occlusionViewKnown(const OcclusionView& view)
{
    const float* p = view.projection;
    return p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 0 && p[6] == 0 && p[7] == 0 && p[11] == -1.0f &&
           p[15] == 0 && p[0] > 0 && p[5] > 0 && p[10] != 1.0f && p[10] != -1.0f && p[14] < 0 &&
           view.viewport[2] > 0 && view.viewport[3] > 0;
}

bool uprightTubeOf(const float* m, const OcclusionView& view, float radius, float innerRadius, float height,
                   UprightTube* out)
{
    if (!occlusionViewKnown(view) || !(radius > 0) || !(height > 0) || !(innerRadius > 0))
        return false;
    // A turn without scaling: unit columns, square to one another.
    const float* columns[3] = {m, m + 4, m + 8};
    for (int i = 0; i < 3; ++i) {
        const float* a = columns[i];
        if (std::fabs(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] - 1.0f) > uprightTolerance)
            return false;
        const float* b = columns[(i + 1) % 3];
        if (std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) > uprightTolerance)
            return false;
    }
    // The axis (the third column) along the eye's y axis; its lean moves it
    // sideways by at most this much along the tube.
    const float lean = (std::fabs(m[8]) + std::fabs(m[10])) * height;
    if (lean > uprightTolerance * height)
        return false;
    UprightTube t;
    t.centerX = m[12];
    t.centerDepth = -m[14];
    t.innerRadius = innerRadius * (1.0f - 2.0f * uprightTolerance) - lean;
    t.outerRadius = radius * (1.0f + 2.0f * uprightTolerance) + lean;
    t.bottom = std::min(m[13], m[13] + height * m[9]);
    t.top = std::max(m[13], m[13] + height * m[9]);
    // The eye level with it, and the whole tube between the near and far
    // planes, which would otherwise cut into what it covers.
    const float* p = view.projection;
    const float zNear = p[14] / (p[10] - 1.0f), zFar = p[14] / (p[10] + 1.0f);
    if (!(t.bottom < 0 && t.top > 0) || !(t.innerRadius > 0) ||
        !(t.centerDepth - t.outerRadius > zNear * 1.001f) || !(t.centerDepth + t.outerRadius < zFar * 0.999f))
        return false;
    *out = t;
    return true;
}

bool tubeOccluderOf(const UprightTube& tube, const OcclusionView& view, TubeOccluder* out)
{
    float low, high;
    if (!silhouetteColumns(tube, view, tube.innerRadius, &low, &high))
        return false;
    // Columns whose pixel centres lie a margin inside.
    const int32_t first = clampColumn(view, std::ceil(low + pixelMargin - 0.5f));
    const int32_t end = clampColumn(view, std::floor(high - pixelMargin - 0.5f) + 1.0f);
    if (first >= end)
        return false;
    *out = TubeOccluder{tube, first, end, tube.centerDepth + tube.outerRadius};
    return true;
}

bool visibleTubeRects(const UprightTube& tube, const OcclusionView& view, const std::vector<TubeOccluder>& occluders,
                      int maxRects, std::vector<WindowRect>* rects)
{
    rects->clear();
    float low, high;
    if (maxRects < 1 || !silhouetteColumns(tube, view, tube.outerRadius, &low, &high))
        return false;
    // Columns whose pixel centres the tube may reach, with a margin.
    std::vector<ColumnSpan> spans{{clampColumn(view, std::floor(low - pixelMargin - 0.5f)),
                                   clampColumn(view, std::floor(high + pixelMargin - 0.5f) + 1.0f), 0}};
    const float nearest = tube.centerDepth - tube.outerRadius;
    const float bottomRow = windowRow(view, tube.bottom / nearest);
    const float topRow = windowRow(view, tube.top / nearest);
    bool hidesSome = false;
    for (const TubeOccluder& o : occluders) {
        // In its columns the occluder covers the rows between these, nearer
        // than the tube by enough depth levels: the tube's fragments there
        // all fail the depth test.
        if (!(nearest >= depthSurelyBehind(view, o.farthest)) ||
            windowRow(view, o.tube.bottom / o.farthest) + 2.0f * pixelMargin > bottomRow ||
            windowRow(view, o.tube.top / o.farthest) - 2.0f * pixelMargin < topRow)
            continue;
        std::vector<ColumnSpan> left;
        for (const ColumnSpan& s : spans) {
            if (o.columnHigh <= s.low || o.columnLow >= s.high) {
                left.push_back(s);
                continue;
            }
            hidesSome = true;
            if (s.low < o.columnLow)
                left.push_back(ColumnSpan{s.low, o.columnLow, 0});
            if (o.columnHigh < s.high)
                left.push_back(ColumnSpan{o.columnHigh, s.high, 0});
        }
        spans.swap(left);
    }
    if (!hidesSome)
        return false;
    std::sort(spans.begin(), spans.end(), [](const ColumnSpan& a, const ColumnSpan& b) { return a.low < b.low; });
    // Too many pieces: the narrowest gaps are drawn too.
    while (int(spans.size()) > maxRects) {
        size_t narrowest = 0;
        for (size_t i = 1; i + 1 < spans.size(); ++i)
            if (spans[i + 1].low - spans[i].high < spans[narrowest + 1].low - spans[narrowest].high)
                narrowest = i;
        spans[narrowest].high = spans[narrowest + 1].high;
        spans.erase(spans.begin() + long(narrowest) + 1);
    }
    for (const ColumnSpan& s : spans)
        rects->push_back(WindowRect{s.low, view.viewport[1], s.high - s.low, view.viewport[3]});
    return true;
}

bool visiblePlaneRects(float y, const OcclusionView& view, const std::vector<TubeOccluder>& occluders, int maxRects,
                       std::vector<WindowRect>* rects)
{
    rects->clear();
    if (y == 0.0f || maxRects < 1 || !occlusionViewKnown(view))
        return false;
    const bool floor = y < 0.0f;
    const int32_t rowLow = view.viewport[1], rowHigh = view.viewport[1] + view.viewport[3];
    const float horizonRow = windowRow(view, 0.0f);
    // Per occluder that hides some of the plane: its columns, and where the
    // plane's visible rows end (floor) or start (ceiling) within them.
    std::vector<ColumnSpan> hiding;
    for (const TubeOccluder& o : occluders) {
        const float behind = depthSurelyBehind(view, o.farthest);
        if (behind == unbounded)
            continue;
        // A ray in its columns meets it (between its ends) and then the plane,
        // far enough behind, once it leans towards the plane at least this
        // much; on the other side of the horizon the plane has no fragments,
        // and the occluder must cover past the horizon for that to hold.
        if (floor) {
            if (windowRow(view, o.tube.top / o.farthest) - pixelMargin < horizonRow + pixelMargin)
                continue;
            const float slope = std::max(o.tube.bottom / o.farthest, y / behind);
            const float hiddenFrom = windowRow(view, slope) + pixelMargin;
            hiding.push_back(ColumnSpan{o.columnLow, o.columnHigh, clampRow(view, std::ceil(hiddenFrom - 0.5f))});
        } else {
            if (windowRow(view, o.tube.bottom / o.farthest) + pixelMargin > horizonRow - pixelMargin)
                continue;
            const float slope = std::min(o.tube.top / o.farthest, y / behind);
            const float hiddenTo = windowRow(view, slope) - pixelMargin;
            hiding.push_back(ColumnSpan{o.columnLow, o.columnHigh, clampRow(view, std::floor(hiddenTo + 0.5f))});
        }
    }
    if (hiding.empty())
        return false;
    // Cut the window into columns at every occluder's edge; each piece takes
    // the tightest bound of the occluders over it.
    std::vector<int32_t> cuts{view.viewport[0], view.viewport[0] + view.viewport[2]};
    for (const ColumnSpan& h : hiding)
        cuts.insert(cuts.end(), {h.low, h.high});
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<ColumnSpan> pieces;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        ColumnSpan piece{cuts[i], cuts[i + 1], floor ? rowHigh : rowLow};
        for (const ColumnSpan& h : hiding)
            if (h.low <= piece.low && h.high >= piece.high)
                piece.bound = floor ? std::min(piece.bound, h.bound) : std::max(piece.bound, h.bound);
        if (!pieces.empty() && pieces.back().bound == piece.bound)
            pieces.back().high = piece.high;
        else
            pieces.push_back(piece);
    }
    // Too many pieces: the two neighbours whose joining draws the fewest
    // pixels more are drawn as one, to the looser bound.
    const auto height = [&](int32_t bound) { return floor ? bound - rowLow : rowHigh - bound; };
    while (int(pieces.size()) > maxRects) {
        size_t best = 0;
        int64_t bestCost = std::numeric_limits<int64_t>::max();
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            const ColumnSpan& a = pieces[i];
            const ColumnSpan& b = pieces[i + 1];
            const int32_t joined = std::max(height(a.bound), height(b.bound));
            const int64_t cost = int64_t(a.high - a.low) * (joined - height(a.bound)) +
                                 int64_t(b.high - b.low) * (joined - height(b.bound));
            if (cost < bestCost)
                best = i, bestCost = cost;
        }
        ColumnSpan& a = pieces[best];
        const ColumnSpan& b = pieces[best + 1];
        a.bound = height(a.bound) >= height(b.bound) ? a.bound : b.bound;
        a.high = b.high;
        pieces.erase(pieces.begin() + long(best) + 1);
    }
    for (const ColumnSpan& p : pieces)
        if (height(p.bound) > 0 && p.high > p.low)
            rects->push_back(floor ? WindowRect{p.low, rowLow, p.high - p.low, p.bound - rowLow}
                                   : WindowRect{p.low, p.bound, p.high - p.low, rowHigh - p.bound});
    return true;
}
