// A small anti-aliased vector canvas for drawing the demo's pictures: paths
// of straight and curved segments are turned into coverage masks, and masks
// are painted onto floating-point RGB images.
#pragma once

#include <functional>
#include <vector>

struct Color {
    double r, g, b;
};

struct Point {
    double x, y;
};

// Pixels in rows from the top down; pixel (x, y) covers [x, x+1) x [y, y+1).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;
};

// Coverage or height values, one per pixel, same layout as Image.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<double> values;
};

// Closed polygons filled by the non-zero winding rule; curves are flattened
// into the polygons as they are added.
struct Path {
    std::vector<std::vector<Point>> contours;
};

struct Box {
    double x0, y0, x1, y1;
};

// An image or a mask of the given size holding one value everywhere.
Image makeImage(int width, int height, Color fill);
Mask makeMask(int width, int height, double fill);

// The pixel or value at (x, y), counted from the top-left corner.

inline Color& pixelAt(Image& image, int x, int y) { return image.pixels[size_t(y) * size_t(image.width) + size_t(x)]; }
inline const Color& pixelAt(const Image& image, int x, int y) { return image.pixels[size_t(y) * size_t(image.width) + size_t(x)]; }
inline double& valueAt(Mask& mask, int x, int y) { return mask.values[size_t(y) * size_t(mask.width) + size_t(x)]; }
inline double valueAt(const Mask& mask, int x, int y) { return mask.values[size_t(y) * size_t(mask.width) + size_t(x)]; }

// Starts a new contour at p.
void moveTo(Path& path, Point p);
// Continues the current contour with a straight segment, a quadratic or a
// cubic Bezier curve to the end point.
void lineTo(Path& path, Point p);
void quadTo(Path& path, Point control, Point end);
void cubicTo(Path& path, Point control1, Point control2, Point end);
// Adds a closed rectangle or ellipse; a reversed contour cuts a hole in a
// forward one around it.
void addRect(Path& path, Box box, bool reversed = false);
void addEllipse(Path& path, Point centre, double radiusX, double radiusY, bool reversed = false);

// Tight bounds of all points of a path.
Box pathBounds(const Path& path);
// Applies x' = a*x + b*y + c, y' = d*x + e*y + f to every point.
Path transformPath(const Path& path, double a, double b, double c, double d, double e, double f);
// Scales and moves a path so that its bounds fill the box exactly.
Path fitPathToBox(const Path& path, Box box);

// Area coverage of the path per pixel, 0 to 1, for a canvas of the given size.
Mask coverageOf(const Path& path, int width, int height);

// Gaussian-like blur (three box passes) of the given radius in pixels.
Mask blurMask(const Mask& mask, double radius);
// Each value becomes the largest value within the radius (a round dilation).
Mask dilateMask(const Mask& mask, double radius);
// Moves the mask's content by whole pixels; what moves in is 0.
Mask shiftMask(const Mask& mask, int dx, int dy);

// Paints colour through the mask: each pixel moves towards the paint's
// colour by the mask value times opacity.
void paintMask(Image& image, const Mask& mask, Color color, double opacity = 1.0);
// Like paintMask, with a colour that varies over the canvas.
void paintMaskWith(Image& image, const Mask& mask, const std::function<Color(int x, int y)>& colorAt,
                   double opacity = 1.0);

// a at t = 0 to b at t = 1, in a straight line.
Color mixColors(Color a, Color b, double t);
double clamp01(double v);
// 0 below edge0, 1 above edge1, an S-curve between.
double smoothStep(double edge0, double edge1, double v);
