// Which pillars a frame of the hall has to draw.
//
// The view is level and every pillar reaches from floor to ceiling past the
// eye's height, so everything is decided in the plane seen from above: a
// pillar is a circle there, the view a wedge.
#include "demo/pillar_visibility.h"

#include "demo/projection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degreesToRadians = pi / 180.0;

// Out of view: a circle this much wider than the pillar lies wholly beyond
// the near plane or a side of the view.
constexpr double viewMargin = 0.5;

// Hidden: every ray that can meet the pillar (taken as a circle of radius
// hiddenRadius, plus hiddenBearingMargin on each side) meets first the
// 32-sided cross-section of one of the nearer pillars drawn, which always
// holds the circle of radius cos(pi / 32), about 0.995; occluderRadius is a
// little less than that. Along every such ray the two pillars are at least
// occlusionGap apart, so the depth test keeps the nearer one at any depth
// precision the demo runs with.
constexpr double hiddenRadius = 1.05;
constexpr double occluderRadius = 0.945;
constexpr double hiddenBearingMargin = 0.25 * degreesToRadians;
constexpr double occlusionGap = 1.5;

// A pillar seen from the eye: distance and bearing of its centre (radians
// from +z towards +x).
struct PillarSight {
    int index;
    double distance;
    double bearing;
};

bool outOfView(double x, double z, double eyeX, double eyeZ)
{
    static const double halfWidthPerDepth =
        std::tan(demoFieldOfViewDegrees * 0.5 * degreesToRadians) * demoAspectRatio;
    static const double sideNormLength = std::sqrt(1.0 + halfWidthPerDepth * halfWidthPerDepth);
    const double reach = pillarRadius + viewMargin;
    const double depth = z - eyeZ;
    if (depth + reach < demoNearPlane)
        return true;
    const double beyondSide = (std::abs(x - eyeX) - halfWidthPerDepth * depth) / sideNormLength;
    return beyondSide > reach;
}

// Half the angle under which a circle of the radius is seen; a circle that
// holds the eye is seen at every bearing.
double halfAngle(double radius, double distance)
{
    return radius < distance ? std::asin(radius / distance) : pi;
}

// The bearings under which a drawn pillar surely hides what lies at least
// the gap behind it, for a pillar at the given distance; empty (from > to)
// when it hides nothing there.
struct BearingSpan {
    double from, to;
};

BearingSpan hidingSpan(const PillarSight& near, double farDistance)
{
    // A pillar that nearly holds the eye is not trusted to hide anything.
    if (near.distance < 2.0 * pillarRadius || farDistance - near.distance < 2.0 * pillarRadius + occlusionGap)
        return {1.0, 0.0};
    const double half = halfAngle(occluderRadius, near.distance);
    return {near.bearing - half, near.bearing + half};
}

// True when the drawn pillars together hide the pillar: every bearing under
// which it can be seen lies in the hiding span of one of them.
bool hidden(const PillarSight& pillar, const PillarSight* drawn, int drawnCount)
{
    BearingSpan spans[pillarCount];
    int spanCount = 0;
    for (int i = 0; i < drawnCount; ++i) {
        const BearingSpan span = hidingSpan(drawn[i], pillar.distance);
        if (span.from <= span.to)
            spans[spanCount++] = span;
    }
    std::sort(spans, spans + spanCount, [](const BearingSpan& a, const BearingSpan& b) { return a.from < b.from; });
    const double half = halfAngle(hiddenRadius, pillar.distance) + hiddenBearingMargin;
    const double to = pillar.bearing + half;
    double coveredTo = pillar.bearing - half;  // every bearing below is hidden
    for (int i = 0; i < spanCount && spans[i].from <= coveredTo; ++i) {
        coveredTo = std::max(coveredTo, spans[i].to);
        if (coveredTo >= to)
            return true;
    }
    return false;
}

}  // namespace

void choosePillarsToDraw(double eyeX, double eyeZ, bool drawn[pillarCount])
{
    PillarSight inView[pillarCount];
    int inViewCount = 0;
    for (int row = 0; row < pillarRows; ++row) {
        for (int column = 0; column < pillarsPerRow; ++column) {
            const int index = row * pillarsPerRow + column;
            const double x = firstPillarX + pillarStep * column;
            const double z = firstPillarZ + pillarStep * row;
            drawn[index] = false;
            if (!outOfView(x, z, eyeX, eyeZ))
                inView[inViewCount++] = {index, std::hypot(x - eyeX, z - eyeZ), std::atan2(x - eyeX, z - eyeZ)};
        }
    }
    // Nearest first, so that every pillar that could hide another has been
    // decided on before it.
    std::sort(inView, inView + inViewCount,
              [](const PillarSight& a, const PillarSight& b) { return a.distance < b.distance; });
    PillarSight drawnSights[pillarCount];
    int drawnCount = 0;
    for (int i = 0; i < inViewCount; ++i) {
        const PillarSight& pillar = inView[i];
        if (!hidden(pillar, drawnSights, drawnCount)) {
            drawn[pillar.index] = true;
            drawnSights[drawnCount++] = pillar;
        }
    }
}
