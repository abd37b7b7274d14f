// Drawing on the CPU: the part of GL 1.1's pipeline that a wire object over a
// known background needs, in plain C++. Vertices in clip coordinates are
// clipped, projected to the viewport and rasterised as a software GL does it
// (pixel centres at half-integers, 8 subpixel bits, a fill rule that gives
// each pixel to one of two triangles sharing an edge, lines one pixel wide by
// the diamond-exit rule), with a 16-bit depth buffer tested with GL_LESS or
// GL_LEQUAL and blending in 8-bit colour, rounded. Only flat colour: one
// colour per primitive.
#pragma once

#include <cstdint>
#include <vector>

// The blend factors the CPU path takes: each depends on the fragment alone.
enum class RasterFactor : uint8_t { zero, one, sourceAlpha, oneMinusSourceAlpha };

struct ClipVertex {
    float x, y, z, w;
};

// What the primitives of a draw are drawn with.
struct RasterState {
    int32_t viewportX, viewportY, viewportWidth, viewportHeight;
    uint8_t color[4];  // the flat colour, as 8-bit levels
    bool blending;
    RasterFactor source, destination;
    bool depthTest, depthWrites;
    bool depthPassesEqual;  // GL_LEQUAL rather than GL_LESS
};

// What a fragment does, worked out once for a state: its depth test, and the
// level each channel takes over each level it lands on.
struct RasterPen {
    bool depthTest, depthWrites, depthPassesEqual;
    uint8_t levels[4][256];
};

// The pen of a state, and the pen of a fragment drawn twice at the same
// depth with it (as an edge that two polygons share is): it blends twice
// where the second fragment passes the depth test after the first.
void makeRasterPen(RasterPen* pen, const RasterState& state);
void makeTwiceRasterPen(RasterPen* twice, const RasterPen& once);

// A vertex ready to draw: in clip coordinates, and, when it lies inside the
// view volume, in the viewport (x and y in 1/256 pixels from its lower left
// corner, z in the depth range).
struct RasterVertex {
    ClipVertex clip;
    bool inView;
    int64_t x, y;
    float z;
};
RasterVertex rasterVertexOf(const RasterState& state, const ClipVertex& clip);

// The pixels drawn into: the viewport's colour (RGBA) and depth, bottom row
// first, and the box of pixels written since the box was last emptied.
struct RasterTarget {
    int32_t width, height;
    std::vector<uint8_t> color;
    std::vector<uint16_t> depth;
    int32_t boxLeft, boxBottom, boxRight, boxTop;  // inclusive; empty when right < left
};

// The largest depth value: what a cleared depth buffer holds.
inline constexpr uint16_t farthestDepth = 0xffff;

// Sizes the target (keeping nothing), clears depth and empties the box.
void resizeRasterTarget(RasterTarget* target, int32_t width, int32_t height);
void emptyRasterBox(RasterTarget* target);

// The vertex p (x, y, z, 1) under the column-major matrix m.
ClipVertex clipVertexOf(const float* m, const float* p);

// A filled triangle, clipped to the view volume.
void rasterTriangle(RasterTarget* target, const RasterState& state, const RasterPen& pen, const RasterVertex& a,
                    const RasterVertex& b, const RasterVertex& c);

// A line from a to b, clipped to the view volume.
void rasterLine(RasterTarget* target, const RasterState& state, const RasterPen& pen, const RasterVertex& a,
                const RasterVertex& b);

// A line drawn from a to b and again from b to a with nothing drawn on its
// pixels in between (an edge of two polygons): where both copies cover a
// pixel it takes the twice pen, where one does the once pen.
void rasterLineTwice(RasterTarget* target, const RasterState& state, const RasterPen& once, const RasterPen& twice,
                     const RasterVertex& a, const RasterVertex& b);
