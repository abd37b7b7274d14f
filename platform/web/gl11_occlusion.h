// Leaving out fragments that the depth test would throw away. A software
// WebGL shades every fragment before it tests its depth, so a surface drawn
// behind one already drawn costs as much as one in plain view. Upright round
// tubes (pillars) drawn earlier in a frame cover known columns of the window;
// a later tube wholly behind one, or a level plane (floor, ceiling) beyond
// one, can be drawn only in the window rectangles where some of its
// fragments may pass. The same geometry is drawn, scissored: each pixel it
// still draws comes out as before. Plain C++, on plain data.
#pragma once

#include <cstdint>
#include <vector>

// What the window is drawn with: a perspective projection that keeps the
// eye at the origin looking down -z (column-major) and the viewport.
struct OcclusionView {
    float projection[16];
    int32_t viewport[4];  // x, y, width, height
};

// A round tube in eye coordinates standing upright (its axis along the eye's
// y axis), with the eye level with it: between the heights of its ends.
struct UprightTube {
    float centerX, centerDepth;       // where the axis is: eye x, and depth (-z)
    float innerRadius, outerRadius;   // every ray within the first meets its faces; none beyond the second
    float bottom, top;                // eye y of its ends
};

// Window pixels, GL's way: x, y of the lower left corner.
struct WindowRect {
    int32_t x, y, width, height;
};

// A tube drawn filled with depth writes: the pixel columns [columnLow,
// columnHigh) in which it covers every row between its rows' bounds, and the
// farthest depth any of its fragments has.
struct TubeOccluder {
    UprightTube tube;
    int32_t columnLow, columnHigh;
    float farthest;
};

// The tube of radius r, from z = 0 to z = height along +z in object
// coordinates (its faces between innerRadius and r from the axis), under a
// modelview that turns it upright without scaling it. False when it is not
// such a tube, or reaches out of the space between the near and far planes.
bool uprightTubeOf(const float* modelview, const OcclusionView& view, float radius, float innerRadius, float height,
                   UprightTube* out);

// Whether the view is one these rules know: a plain perspective projection
// and a viewport.
bool occlusionViewKnown(const OcclusionView& view);

// The occluder that drawing the tube makes; false when it covers no column.
bool tubeOccluderOf(const UprightTube& tube, const OcclusionView& view, TubeOccluder* out);

// The rectangles that hold every fragment of the tube that the occluders
// (drawn before it, the depth test keeping the nearest) may not hide, at
// most maxRects of them: none when it is hidden whole. False when the
// occluders hide none of it: then it is drawn whole.
bool visibleTubeRects(const UprightTube& tube, const OcclusionView& view, const std::vector<TubeOccluder>& occluders,
                      int maxRects, std::vector<WindowRect>* rects);

// The same for a plane level with the eye, at eye height y (a floor below
// it, a ceiling above).
bool visiblePlaneRects(float y, const OcclusionView& view, const std::vector<TubeOccluder>& occluders, int maxRects,
                       std::vector<WindowRect>* rects);
