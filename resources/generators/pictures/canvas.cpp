// The vector canvas: path flattening, scanline coverage and mask operations.
#include "resources/generators/pictures/canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// Sub-scanlines per pixel row; horizontal coverage is computed exactly.
constexpr int subRows = 16;
constexpr double pi = 3.14159265358979323846;

// Number of straight pieces for a curve whose control polygon is this long.
int curvePieces(double length) {
    // One straight piece per 1.5 pixels of control polygon, which is never shorter than the curve,
    // kept within 4 to 96: a length of 30 gives 20 pieces.
    return std::clamp(int(std::ceil(length / 1.5)), 4, 96);
}

// Straight-line distance between two points.
double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Adds the covered stretch [xa, xb) of one sub-scanline to the row totals.
void addRun(std::vector<double>& row, double xa, double xb) {
    // Both ends are clamped to the row, so parts of a run left of 0 or right of the width are
    // dropped.
    const double width = double(row.size());
    xa = std::clamp(xa, 0.0, width);
    xb = std::clamp(xb, 0.0, width);
    if (xb <= xa) {
        return;
    }
    // A run within one pixel adds its length to that pixel; otherwise the first pixel gets its
    // partial share, the middle ones 1 each and the last its partial share, so 2.25 to 4.5 adds
    // 0.75, 1 and 0.5.
    const int ia = int(std::floor(xa));
    const int ib = int(std::floor(xb));
    if (ia == ib) {
        row[size_t(ia)] += xb - xa;
        return;
    }
    row[size_t(ia)] += double(ia + 1) - xa;
    for (int i = ia + 1; i < ib; ++i) {
        row[size_t(i)] += 1.0;
    }
    // When xb is clamped to exactly the width, ib is one past the last pixel and that pixel gets
    // nothing.
    if (ib < int(row.size())) {
        row[size_t(ib)] += xb - double(ib);
    }
}

// One pass of a horizontal then vertical running box average of odd width.
Mask boxBlur(const Mask& mask, int half) {
    // The blur is separable: a horizontal pass into across, then a vertical pass over its result.
    Mask across = makeMask(mask.width, mask.height, 0.0);
    const double norm = 1.0 / double(2 * half + 1);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            double sum = 0.0;
            for (int k = -half; k <= half; ++k) {
                // Samples past an edge repeat the nearest edge value, so the mask does not darken
                // towards its borders.
                sum += valueAt(mask, std::clamp(x + k, 0, mask.width - 1), y);
            }
            valueAt(across, x, y) = sum * norm;
        }
    }
    Mask down = makeMask(mask.width, mask.height, 0.0);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            double sum = 0.0;
            for (int k = -half; k <= half; ++k) {
                sum += valueAt(across, x, std::clamp(y + k, 0, mask.height - 1));
            }
            valueAt(down, x, y) = sum * norm;
        }
    }
    return down;
}

}  // namespace

// An image of the given size filled with one colour.
Image makeImage(int width, int height, Color fill) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height), fill);
    return image;
}

Mask makeMask(int width, int height, double fill) {
    Mask mask;
    mask.width = width;
    mask.height = height;
    mask.values.assign(size_t(width) * size_t(height), fill);
    return mask;
}

void moveTo(Path& path, Point p) {
    path.contours.push_back({p});
}

void lineTo(Path& path, Point p) {
    // The path needs a current contour, so moveTo or addRect must come first.
    path.contours.back().push_back(p);
}

void quadTo(Path& path, Point control, Point end) {
    // Flattening starts at the contour's last point and emits points for t = 1/pieces up to t = 1,
    // so the start is not repeated and the final point equals end exactly.
    const Point start = path.contours.back().back();
    const int pieces = curvePieces(distance(start, control) + distance(control, end));
    for (int i = 1; i <= pieces; ++i) {
        const double t = double(i) / pieces;
        const double u = 1.0 - t;
        lineTo(path, {u * u * start.x + 2 * u * t * control.x + t * t * end.x,
                      u * u * start.y + 2 * u * t * control.y + t * t * end.y});
    }
}

void cubicTo(Path& path, Point control1, Point control2, Point end) {
    const Point start = path.contours.back().back();
    const int pieces =
        curvePieces(distance(start, control1) + distance(control1, control2) + distance(control2, end));
    for (int i = 1; i <= pieces; ++i) {
        const double t = double(i) / pieces;
        const double u = 1.0 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        lineTo(path, {a * start.x + b * control1.x + c * control2.x + d * end.x,
                      a * start.y + b * control1.y + c * control2.y + d * end.y});
    }
}

void addRect(Path& path, Box box, bool reversed) {
    // Corners go in the order x0y0, x1y0, x1y1, x0y1; reversing them flips every edge's winding
    // direction, so a reversed rectangle inside a forward shape sums to zero winding and is left
    // unfilled.
    std::vector<Point> c = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    if (reversed) {
        std::reverse(c.begin(), c.end());
    }
    path.contours.push_back(c);
}

void addEllipse(Path& path, Point centre, double radiusX, double radiusY, bool reversed) {
    std::vector<Point> c;
    // Four pieces per pixel of the larger radius, kept within 16 to 256: radius 3 gives 12, raised
    // to 16.
    const int pieces = std::clamp(int(std::max(radiusX, radiusY) * 4), 16, 256);
    for (int i = 0; i < pieces; ++i) {
        const double angle = 2 * pi * i / pieces;
        c.push_back({centre.x + radiusX * std::cos(angle), centre.y + radiusY * std::sin(angle)});
    }
    if (reversed) {
        std::reverse(c.begin(), c.end());
    }
    path.contours.push_back(c);
}

Box pathBounds(const Path& path) {
    // Starts inverted so the first point sets all four sides; a path with no points returns this
    // inverted box.
    Box box = {1e300, 1e300, -1e300, -1e300};
    for (const auto& contour : path.contours) {
        for (const Point& p : contour) {
            box.x0 = std::min(box.x0, p.x);
            box.y0 = std::min(box.y0, p.y);
            box.x1 = std::max(box.x1, p.x);
            box.y1 = std::max(box.y1, p.y);
        }
    }
    return box;
}

Path transformPath(const Path& path, double a, double b, double c, double d, double e, double f) {
    Path out = path;
    for (auto& contour : out.contours) {
        for (Point& p : contour) {
            p = {a * p.x + b * p.y + c, d * p.x + e * p.y + f};
        }
    }
    return out;
}

Path fitPathToBox(const Path& path, Box box) {
    const Box from = pathBounds(path);
    // Maps from.x0 to box.x0 and from.x1 to box.x1: bounds 0 to 10 fitted into 58 to 236 give sx =
    // 17.8 and an offset of 58.
    const double sx = (box.x1 - box.x0) / (from.x1 - from.x0);
    const double sy = (box.y1 - box.y0) / (from.y1 - from.y0);
    return transformPath(path, sx, 0, box.x0 - from.x0 * sx, 0, sy, box.y0 - from.y0 * sy);
}

Mask coverageOf(const Path& path, int width, int height) {
    struct Edge {
        Point a, b;
        int direction;
    };
    std::vector<Edge> edges;
    for (const auto& contour : path.contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
            const Point a = contour[i];
            // Contours are closed implicitly: the last point joins back to the first through the
            // modulo.
            const Point b = contour[(i + 1) % contour.size()];
            // Horizontal edges are skipped because they never cross a sub-scanline centre; each
            // kept edge is stored top to bottom, with +1 if it originally ran downwards and -1 if
            // upwards.
            if (a.y != b.y) {
                edges.push_back(a.y < b.y ? Edge{a, b, 1} : Edge{b, a, -1});
            }
        }
    }
    Mask mask = makeMask(width, height, 0.0);
    std::vector<double> row(size_t(width), 0.0);
    std::vector<std::pair<double, int>> crossings;
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0.0);
        for (int sub = 0; sub < subRows; ++sub) {
            // Samples each sub-scanline at its centre, so 16 evenly spaced heights per pixel row.
            const double sy = y + (sub + 0.5) / subRows;
            crossings.clear();
            for (const Edge& e : edges) {
                // The half-open test [a.y, b.y) makes a vertex shared by two edges count once, not
                // twice.
                if (sy >= e.a.y && sy < e.b.y) {
                    const double t = (sy - e.a.y) / (e.b.y - e.a.y);
                    crossings.push_back({e.a.x + t * (e.b.x - e.a.x), e.direction});
                }
            }
            // Sorted by x, so the winding count can be tracked left to right along the
            // sub-scanline.
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            double runStart = 0.0;
            for (const auto& [x, direction] : crossings) {
                const int before = winding;
                winding += direction;
                // Non-zero rule: a run opens when the winding leaves 0 and closes when it returns
                // to 0, so overlapping same-direction contours do not cancel.
                if (before == 0 && winding != 0) {
                    runStart = x;
                } else if (before != 0 && winding == 0) {
                    addRun(row, runStart, x);
                }
            }
        }
        for (int x = 0; x < width; ++x) {
            // Each pixel collects up to 1 per sub-scanline, so dividing by 16 gives its area
            // coverage; a pixel covered on all 16 gives 1, and the min stops rounding from going
            // past 1.
            valueAt(mask, x, y) = std::min(1.0, row[size_t(x)] / subRows);
        }
    }
    return mask;
}

Mask blurMask(const Mask& mask, double radius) {
    // Three box passes approximate a Gaussian of standard deviation `radius`.
    const int half = std::max(1, int(std::lround((std::sqrt(4.0 * radius * radius + 1.0) - 1.0) / 2.0)));
    return boxBlur(boxBlur(boxBlur(mask, half), half), half);
}

Mask dilateMask(const Mask& mask, double radius) {
    Mask out = makeMask(mask.width, mask.height, 0.0);
    // Covers every offset whose weight can be positive: radius 2 gives reach 3.
    const int reach = int(std::ceil(radius + 0.5));
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            double best = 0.0;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= mask.width || sy >= mask.height) {
                        continue;
                    }
                    // The weight falls from 1 at distance radius - 0.5 to 0 at radius + 0.5,
                    // giving the dilation an anti-aliased round edge: radius 2 at offset (2, 1)
                    // gives 2.5 - 2.236 ≈ 0.26.
                    const double weight = clamp01(radius + 0.5 - std::hypot(double(dx), double(dy)));
                    best = std::max(best, weight * valueAt(mask, sx, sy));
                }
            }
            valueAt(out, x, y) = best;
        }
    }
    return out;
}

Mask shiftMask(const Mask& mask, int dx, int dy) {
    Mask out = makeMask(mask.width, mask.height, 0.0);
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            // out(x, y) takes mask(x - dx, y - dy), so positive dx moves content right and
            // positive dy moves it down.
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < mask.width && sy < mask.height) {
                valueAt(out, x, y) = valueAt(mask, sx, sy);
            }
        }
    }
    return out;
}

void paintMask(Image& image, const Mask& mask, Color color, double opacity) {
    paintMaskWith(image, mask, [color](int, int) { return color; }, opacity);
}

void paintMaskWith(Image& image, const Mask& mask, const std::function<Color(int x, int y)>& colorAt,
                   double opacity) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The mask is read at image coordinates, so it must be at least as large as the image;
            // pixels with zero amount are skipped without calling colorAt.
            const double amount = clamp01(valueAt(mask, x, y) * opacity);
            if (amount > 0.0) {
                Color& pixel = pixelAt(image, x, y);
                pixel = mixColors(pixel, colorAt(x, y), amount);
            }
        }
    }
}

Color mixColors(Color a, Color b, double t) {
    // t is not clamped, so t outside 0..1 extrapolates past a or b.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

double smoothStep(double edge0, double edge1, double v) {
    const double t = clamp01((v - edge0) / (edge1 - edge0));
    // Cubic 3t² - 2t³ on the clamped position: a v halfway between the edges gives 0.5.
    return t * t * (3.0 - 2.0 * t);
}
