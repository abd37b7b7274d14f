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
// 32-sided cross-section of a nearer drawn pillar, which always holds the
// circle of radius cos(pi / 32), about 0.995; occluderRadius is a little
// less than that. The two pillars are at least occlusionGap apart along
// every such ray, so the depth test keeps the nearer one at any depth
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

bool hides(const PillarSight& near, const PillarSight& far)
{
    // A pillar that nearly holds the eye is not trusted to hide anything.
    if (near.distance < 2.0 * pillarRadius || far.distance - near.distance < 2.0 * pillarRadius + occlusionGap)
        return false;
    const double nearHalf = halfAngle(occluderRadius, near.distance);
    const double farHalf = halfAngle(hiddenRadius, far.distance) + hiddenBearingMargin;
    return near.bearing - nearHalf <= far.bearing - farHalf && far.bearing + farHalf <= near.bearing + nearHalf;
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
    PillarSight occluders[pillarCount];
    int occluderCount = 0;
    for (int i = 0; i < inViewCount; ++i) {
        const PillarSight& pillar = inView[i];
        const bool hidden = std::any_of(occluders, occluders + occluderCount,
                                        [&](const PillarSight& near) { return hides(near, pillar); });
        if (!hidden) {
            drawn[pillar.index] = true;
            occluders[occluderCount++] = pillar;
        }
    }
}
