// The web GL layer's CPU rasteriser drawing the title's object (eight cubes
// in wire spheres, blended under the depth test) at 640 x 480, as the layer
// does in the browser: a frame's worth of triangles and lines per iteration,
// at title times spread over the scene. No GL is involved: the matrices are
// the title's, worked out here.
#include "demo/wire_sphere.h"
#include "platform/web/gl11_raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int width = 640, height = 480;
constexpr double pi = 3.14159265358979323846;

using Matrix = float[16];  // column-major

// Forms the column-major product a times b in the scratch r and copies it out only at the end, so
// out may be the same array as a or b, as rotate passes it.
void multiply(const float* a, const float* b, float* out)
{
    Matrix r;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    std::memcpy(out, r, sizeof r);
}

// Builds the rotation by the given degrees about the axis (x, y, z), taken as unit length as every
// call here passes, and multiplies it onto m on the right, in place.
void rotate(float* m, float degrees, float x, float y, float z)
{
    const float c = float(std::cos(degrees * pi / 180.0)), s = float(std::sin(degrees * pi / 180.0));
    const Matrix r = {x * x * (1 - c) + c,     y * x * (1 - c) + z * s, x * z * (1 - c) - y * s, 0,
                      x * y * (1 - c) - z * s, y * y * (1 - c) + c,     y * z * (1 - c) + x * s, 0,
                      x * z * (1 - c) + y * s, y * z * (1 - c) - x * s, z * z * (1 - c) + c,     0,
                      0,                       0,                       0,                       1};
    multiply(m, r, m);
}

struct Edge {
    GLushort from, to;
};

// The sphere and its edge lists are built once; projected is scratch refilled for each cube, and
// target keeps its colour and depth buffers from frame to frame.
struct TitleObject {
    WireSphere sphere;
    std::vector<Edge> onceEdges, twiceEdges;
    std::vector<RasterVertex> projected;
    RasterTarget target;
};

// The facet outlines split into edges that come once and edges that two
// facets share, as the layer pairs a list's lines.
TitleObject makeTitleObject()
{
    TitleObject o{};
    o.sphere = buildWireSphere(2.5, 32, 32);
    std::vector<Edge> all;
    // Each run of four corners outlines one facet; edge k runs from corner k-1 to corner k, so k =
    // 0 closes the outline from corner 3, and a trailing group of fewer than four is ignored.
    for (size_t q = 0; q + 4 <= o.sphere.quadCorners.size(); q += 4)
        for (int k = 0; k < 4; ++k)
            all.push_back(Edge{o.sphere.quadCorners[q + size_t(k + 3) % 4], o.sphere.quadCorners[q + size_t(k)]});
    // Keyed by the endpoints in ascending order, so A-B and B-A count as one edge; emplace keeps
    // the index of its first sighting and the count rises on every sighting.
    std::map<std::pair<GLushort, GLushort>, std::pair<size_t, int>> seen;
    for (size_t i = 0; i < all.size(); ++i)
        ++seen.emplace(std::minmax(all[i].from, all[i].to), std::make_pair(i, 0)).first->second.second;
    std::vector<std::pair<size_t, int>> order;
    for (const auto& entry : seen)
        order.push_back(entry.second);
    // The map walks in key order, so sorting by first index puts the edges back in the order they
    // first appeared.
    std::sort(order.begin(), order.end());
    for (const auto& [place, times] : order)
        (times == 2 ? o.twiceEdges : o.onceEdges).push_back(all[place]);
    o.projected.resize(o.sphere.positions.size() / 3);
    resizeRasterTarget(&o.target, width, height);
    return o;
}

void drawTitleObject(TitleObject* o, double s)
{
    static const float cube[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    };
    RasterTarget& t = o->target;
    // Each frame starts on white with every depth at its farthest.
    std::fill(t.color.begin(), t.color.end(), uint8_t(255));
    std::fill(t.depth.begin(), t.depth.end(), farthestDepth);
    const double cotangent = 1.0 / std::tan(22.5 * pi / 180.0), zNear = 0.1, zFar = 100.0;
    // A 45-degree perspective at 4:3, so x takes cotangent / (4/3); near 0.1, far 100.
    const Matrix projection = {float(cotangent * 3.0 / 4.0), 0, 0, 0, 0, float(cotangent), 0, 0, 0, 0,
                               float(-(zFar + zNear) / (zFar - zNear)), -1, 0, 0,
                               float(-2.0 * zFar * zNear / (zFar - zNear)), 0};
    Matrix modelview = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1.8f, 1.8f, -10.0f, 1};
    rotate(modelview, float(20.0 * s), 1, 0, 0);
    rotate(modelview, float(40.0 * s), 0, 1, 0);
    rotate(modelview, float(80.0 * s), 0, 0, 1);
    const float turn = float(0.5 * std::cos(s));
    RasterState state{};
    state.viewportWidth = width;
    state.viewportHeight = height;
    state.blending = true;
    state.source = state.destination = RasterFactor::sourceAlpha;
    state.depthTest = state.depthWrites = state.depthPassesEqual = true;
    RasterPen once, twice;
    for (int i = 0; i < 8; ++i) {
        rotate(modelview, turn, 1, 0, 0);
        rotate(modelview, turn, 0, 1, 0);
        rotate(modelview, turn, 0, 0, 1);
        // Scales only the three axis columns by 2%, leaving the translation, so cube i stands
        // 1.02^(i+1) times its size, e.g. about 1.17 for the last.
        for (int k = 0; k < 12; ++k)
            modelview[k] *= 1.02f;
        Matrix clip;
        multiply(projection, modelview, clip);
        // Grey runs 1, 1, 1/2, 1/3, and so on; for i = 2, 0.5 * 255 = 127.5 rounds to 128.
        const float grey = i == 0 ? 1.0f : float(1.0 / i);
        state.color[0] = state.color[1] = state.color[2] = uint8_t(std::lround(grey * 255.0f));
        state.color[3] = 204;
        makeRasterPen(&once, state);
        // Built from once after makeRasterPen, so it follows this cube's colour.
        makeTwiceRasterPen(&twice, once);
        for (const auto& face : cube) {
            RasterVertex c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = rasterVertexOf(state, clipVertexOf(clip, face[k]));
            // Each face quad is split along its c0-c2 diagonal into two triangles.
            rasterTriangle(&t, state, once, c[0], c[1], c[2]);
            rasterTriangle(&t, state, once, c[0], c[2], c[3]);
        }
        // The sphere's vertices are projected again for each cube, since every cube has its own
        // clip matrix.
        for (size_t v = 0; v < o->projected.size(); ++v)
            o->projected[v] = rasterVertexOf(state, clipVertexOf(clip, &o->sphere.positions[v * 3]));
        for (const Edge& e : o->onceEdges)
            rasterLine(&t, state, once, o->projected[e.from], o->projected[e.to]);
        for (const Edge& e : o->twiceEdges)
            rasterLineTwice(&t, state, once, twice, o->projected[e.from], o->projected[e.to]);
    }
}

void titleObjectOnCpu(benchmark::State& state)
{
    TitleObject object = makeTitleObject();
    int frame = 0;
    for (auto _ : state) {
        // Title times run from 41 to 41 + 0.37 * 79 = 70.23 and repeat every 80 frames.
        drawTitleObject(&object, 41.0 + 0.37 * (frame++ % 80));
        benchmark::DoNotOptimize(object.target.color.data());
    }
}
BENCHMARK(titleObjectOnCpu)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
