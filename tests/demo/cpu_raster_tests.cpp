// The web GL layer's CPU rasteriser against Mesa drawing the same primitives
// offscreen (16-bit depth, as the demo's window and capture have): which
// pixels lines and triangles cover, the depth they leave, how they blend,
// and the title's whole object.
#include "demo/wire_sphere.h"
#include "platform/gl.h"
#include "platform/headless/headless_gl.h"
#include "platform/web/gl11_raster.h"
#include "tests/demo/test_perspective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr int viewWidth = 256;
constexpr int viewHeight = 192;

// projection x modelview as GL has them now.
void readClipMatrix(float* clip)
{
    float projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + row] * modelview[column * 4 + k];
            clip[column * 4 + row] = sum;
        }
}

class CpuRaster : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessContext(viewWidth, viewHeight));
        loadTestPerspective(viewWidth, viewHeight);
        glDisable(GL_DITHER);
        resizeRasterTarget(&target, viewWidth, viewHeight);
    }
    void TearDown() override { closeHeadlessContext(); }

    RasterVertex vertexAt(const float* clip, const float* p, const RasterState& state) const
    {
        return rasterVertexOf(state, clipVertexOf(clip, p));
    }

    RasterState plainState(uint8_t grey, uint8_t alpha = 255) const
    {
        RasterState s{};
        s.viewportWidth = viewWidth;
        s.viewportHeight = viewHeight;
        s.color[0] = s.color[1] = s.color[2] = grey;
        s.color[3] = alpha;
        return s;
    }

    // Clears both pictures to black (depth to far).
    void clearBoth()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (size_t i = 0; i < target.color.size(); i += 4) {
            target.color[i] = target.color[i + 1] = target.color[i + 2] = 0;
            target.color[i + 3] = 255;
        }
        std::fill(target.depth.begin(), target.depth.end(), farthestDepth);
        emptyRasterBox(&target);
    }

    std::vector<uint8_t> readMesaColor()
    {
        std::vector<uint8_t> pixels(size_t(viewWidth) * viewHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, viewWidth, viewHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    std::vector<uint16_t> readMesaDepth()
    {
        std::vector<uint16_t> depth(size_t(viewWidth) * viewHeight);
        glPixelStorei(GL_PACK_ALIGNMENT, 2);
        glReadPixels(0, 0, viewWidth, viewHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depth.data());
        return depth;
    }

    // Pixels whose red differs, and pixels that either picture drew on.
    struct Difference {
        int differing, drawn;
    };
    Difference compareRed(const std::vector<uint8_t>& mesa) const
    {
        Difference d{0, 0};
        for (size_t p = 0; p < mesa.size() / 4; ++p) {
            const bool mesaDrew = mesa[p * 4] != 0, ownDrew = target.color[p * 4] != 0;
            d.drawn += mesaDrew || ownDrew;
            d.differing += mesa[p * 4] != target.color[p * 4];
        }
        return d;
    }

    RasterTarget target{};
};

// A point in front of the eye, within the view at depth -z (reach 1), or
// past its sides (reach above 1).
void randomPoint(std::mt19937& random, float* p, float reach = 1.0f)
{
    std::uniform_real_distribution<float> across(-reach, reach), depth(2.0f, 12.0f);
    p[2] = -depth(random);
    p[0] = across(random) * 0.5f * -p[2];
    p[1] = across(random) * 0.4f * -p[2];
}

// Lines anywhere in the view, short ones (whose ends matter most) and ones
// that leave it: Mesa and the CPU differ only where the line passes a pixel
// centre within a rounding.
TEST_F(CpuRaster, LinesCoverTheSamePixelsAsMesa)
{
    std::mt19937 random(7);
    float clip[16];
    readClipMatrix(clip);
    const RasterState state = plainState(255);
    RasterPen pen;
    makeRasterPen(&pen, state);
    int differing = 0, drawn = 0;
    for (int line = 0; line < 300; ++line) {
        float a[3], b[3];
        const float reach = line % 5 == 4 ? 1.6f : 1.0f;
        randomPoint(random, a, reach);
        randomPoint(random, b, reach);
        if (line % 5 == 0)
            for (int k = 0; k < 3; ++k)
                b[k] = a[k] + (b[k] - a[k]) * 0.05f;
        clearBoth();
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex3fv(a);
        glVertex3fv(b);
        glEnd();
        rasterLine(&target, state, pen, vertexAt(clip, a, state), vertexAt(clip, b, state));
        const Difference d = compareRed(readMesaColor());
        differing += d.differing;
        drawn += d.drawn;
    }
    EXPECT_GT(drawn, 10000);
    EXPECT_LE(differing, drawn / 500) << differing << " of " << drawn;
}

// Triangles, some leaving the view: the same pixels, and the same depth to
// within a level (a rounding of the plane) almost everywhere.
TEST_F(CpuRaster, TrianglesCoverTheSamePixelsAtTheSameDepthAsMesa)
{
    std::mt19937 random(11);
    float clip[16];
    readClipMatrix(clip);
    RasterState state = plainState(255);
    state.depthTest = state.depthWrites = true;
    glEnable(GL_DEPTH_TEST);
    RasterPen pen;
    makeRasterPen(&pen, state);
    int differing = 0, drawn = 0, depthOffByOne = 0, depthOffMore = 0;
    for (int triangle = 0; triangle < 100; ++triangle) {
        float a[3], b[3], c[3];
        const float reach = triangle % 4 == 3 ? 1.5f : 1.0f;
        randomPoint(random, a, reach);
        randomPoint(random, b, reach);
        randomPoint(random, c, reach);
        clearBoth();
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_TRIANGLES);
        glVertex3fv(a);
        glVertex3fv(b);
        glVertex3fv(c);
        glEnd();
        rasterTriangle(&target, state, pen, vertexAt(clip, a, state), vertexAt(clip, b, state),
                       vertexAt(clip, c, state));
        const std::vector<uint16_t> depth = readMesaDepth();
        for (size_t p = 0; p < depth.size(); ++p) {
            const int gap = std::abs(int(depth[p]) - int(target.depth[p]));
            depthOffByOne += gap == 1;
            depthOffMore += gap > 1;
        }
        const Difference d = compareRed(readMesaColor());
        differing += d.differing;
        drawn += d.drawn;
    }
    EXPECT_GT(drawn, 100000);
    EXPECT_LE(differing, drawn / 10000) << differing << " of " << drawn;
    EXPECT_LE(depthOffByOne, drawn / 20) << depthOffByOne << " of " << drawn;
    EXPECT_LE(depthOffMore, drawn / 2000) << depthOffMore << " of " << drawn;
}

// The title's blending, each fragment alpha x (source + destination), over
// every destination level, for each copy's grey and the text's.
TEST_F(CpuRaster, BlendingRoundsAsMesaDoes)
{
    const float greys[] = {1.0f, 1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 5, 1.0f / 6, 1.0f / 7, 0.4f};
    constexpr float alpha = 0.8f;
    constexpr int levels = 256;
    static_assert(levels <= viewWidth, "one row holds every destination level");
    std::vector<uint8_t> ramp(levels * 4);
    for (int d = 0; d < levels; ++d) {
        ramp[d * 4] = ramp[d * 4 + 1] = ramp[d * 4 + 2] = uint8_t(d);
        ramp[d * 4 + 3] = 255;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    float clip[16];
    readClipMatrix(clip);
    const float corners[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    for (float grey : greys) {
        glDisable(GL_BLEND);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glRasterPos2f(-1.0f, -1.0f);
        glDrawPixels(levels, 1, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
        glColor4f(grey, grey, grey, alpha);
        glBegin(GL_QUADS);
        for (const auto& corner : corners)
            glVertex3fv(corner);
        glEnd();
        std::vector<uint8_t> mesa(levels * 4);
        glReadPixels(0, 0, levels, 1, GL_RGBA, GL_UNSIGNED_BYTE, mesa.data());

        std::copy(ramp.begin(), ramp.end(), target.color.begin());
        RasterState state = plainState(uint8_t(std::lround(grey * 255.0f)), uint8_t(std::lround(alpha * 255.0f)));
        state.blending = true;
        state.source = state.destination = RasterFactor::sourceAlpha;
        RasterPen pen;
        makeRasterPen(&pen, state);
        RasterVertex v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = vertexAt(clip, corners[k], state);
        rasterTriangle(&target, state, pen, v[0], v[1], v[2]);
        rasterTriangle(&target, state, pen, v[0], v[2], v[3]);
        for (int d = 0; d < levels; ++d)
            ASSERT_EQ(int(mesa[size_t(d) * 4]), int(target.color[size_t(d) * 4])) << "grey " << grey << " over " << d;
    }
}

// An edge of two polygons is drawn there and back: under GL_LEQUAL the
// second copy blends again where it lands on the first, under GL_LESS it
// fails there. One call does both copies.
struct ThereAndBack {
    GLenum depthFunc;
    bool passesEqual;
};

class EdgeThereAndBack : public CpuRaster, public testing::WithParamInterface<ThereAndBack> {};

TEST_P(EdgeThereAndBack, BlendsAsMesaDrawingItTwice)
{
    std::mt19937 random(5);
    float clip[16];
    readClipMatrix(clip);
    RasterState state = plainState(uint8_t(std::lround(255.0f / 3.0f)), 204);
    state.blending = true;
    state.source = state.destination = RasterFactor::sourceAlpha;
    state.depthTest = state.depthWrites = true;
    state.depthPassesEqual = GetParam().passesEqual;
    RasterPen once, twice;
    makeRasterPen(&once, state);
    makeTwiceRasterPen(&twice, once);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GetParam().depthFunc);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
    int differing = 0, drawn = 0;
    for (int line = 0; line < 200; ++line) {
        float a[3], b[3];
        randomPoint(random, a);
        randomPoint(random, b);
        if (line % 3 == 0)
            for (int k = 0; k < 3; ++k)
                b[k] = a[k] + (b[k] - a[k]) * 0.05f;
        clearBoth();
        glColor4f(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 0.8f);
        glBegin(GL_LINES);
        glVertex3fv(a);
        glVertex3fv(b);
        glVertex3fv(b);
        glVertex3fv(a);
        glEnd();
        rasterLineTwice(&target, state, once, twice, vertexAt(clip, a, state), vertexAt(clip, b, state));
        const Difference d = compareRed(readMesaColor());
        differing += d.differing;
        drawn += d.drawn;
    }
    EXPECT_GT(drawn, 5000);
    EXPECT_LE(differing, drawn / 200) << differing << " of " << drawn;
}

INSTANTIATE_TEST_SUITE_P(DepthTests, EdgeThereAndBack,
                         testing::Values(ThereAndBack{GL_LEQUAL, true}, ThereAndBack{GL_LESS, false}));

struct Edge {
    GLushort from, to;
};

// The wire sphere's facet outlines (each from its last corner round) split
// into edges that come once and edges that two facets share, each group in
// the order the edges first come.
void pairOutlineEdges(const WireSphere& sphere, std::vector<Edge>* once, std::vector<Edge>* twice)
{
    std::vector<Edge> all;
    for (size_t q = 0; q + 4 <= sphere.quadCorners.size(); q += 4) {
        const GLushort* c = &sphere.quadCorners[q];
        for (int k = 0; k < 4; ++k)
            all.push_back(Edge{c[(k + 3) % 4], c[k]});
    }
    std::map<std::pair<GLushort, GLushort>, std::pair<size_t, int>> seen;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto key = std::minmax(all[i].from, all[i].to);
        auto found = seen.emplace(key, std::make_pair(i, 0)).first;
        ++found->second.second;
    }
    std::vector<std::pair<size_t, int>> order;
    for (const auto& entry : seen)
        order.push_back(entry.second);
    std::sort(order.begin(), order.end());
    for (const auto& [place, times] : order)
        (times == 2 ? twice : once)->push_back(all[place]);
}

// The title's object at the demo's size: eight cubes in wire spheres,
// blended over white under the depth test, as Mesa draws it and as the CPU
// rasteriser does.
class TitleObject : public testing::TestWithParam<double> {
protected:
    static constexpr int width = 640, height = 480;
    void SetUp() override
    {
        ASSERT_TRUE(openHeadlessContext(width, height));
        loadTestPerspective(width, height, double(0.1f));
        glDisable(GL_DITHER);
        resizeRasterTarget(&target, width, height);
    }
    void TearDown() override { closeHeadlessContext(); }
    RasterTarget target{};
};

TEST_P(TitleObject, MatchesMesaWithinEightLevels)
{
    const double s = GetParam();
    const WireSphere sphere = buildWireSphere(2.5, 32, 32);
    const float cube[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    };
    glClearColor(1, 1, 1, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::fill(target.color.begin(), target.color.end(), uint8_t(255));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_SRC_ALPHA);
    GLUquadric* quadric = gluNewQuadric();
    gluQuadricNormals(quadric, GLU_SMOOTH);
    gluQuadricTexture(quadric, GL_TRUE);
    RasterState state{};
    state.viewportWidth = width;
    state.viewportHeight = height;
    state.blending = true;
    state.source = state.destination = RasterFactor::sourceAlpha;
    state.depthTest = state.depthWrites = state.depthPassesEqual = true;

    glLoadIdentity();
    glTranslatef(-1.8f, 1.8f, -10.0f);
    glRotatef(float(20.0 * s), 1, 0, 0);
    glRotatef(float(40.0 * s), 0, 1, 0);
    glRotatef(float(80.0 * s), 0, 0, 1);
    const float turn = float(0.5 * std::cos(s));
    std::vector<RasterVertex> projected(sphere.positions.size() / 3);
    std::vector<Edge> onceEdges, twiceEdges;
    pairOutlineEdges(sphere, &onceEdges, &twiceEdges);
    for (int i = 0; i < 8; ++i) {
        glRotatef(turn, 1, 0, 0);
        glRotatef(turn, 0, 1, 0);
        glRotatef(turn, 0, 0, 1);
        glScalef(1.02f, 1.02f, 1.02f);
        const float grey = i == 0 ? 1.0f : float(1.0 / i);
        glColor4f(grey, grey, grey, 0.8f);
        glBegin(GL_QUADS);
        for (const auto& face : cube)
            for (const auto& corner : face)
                glVertex3fv(corner);
        glEnd();
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gluSphere(quadric, 2.5, 32, 32);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

        float clip[16];
        readClipMatrix(clip);
        state.color[0] = state.color[1] = state.color[2] = uint8_t(std::lround(grey * 255.0f));
        state.color[3] = 204;
        RasterPen once, twice;
        makeRasterPen(&once, state);
        makeTwiceRasterPen(&twice, once);
        for (const auto& face : cube) {
            RasterVertex c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = rasterVertexOf(state, clipVertexOf(clip, face[k]));
            rasterTriangle(&target, state, once, c[0], c[1], c[2]);
            rasterTriangle(&target, state, once, c[0], c[2], c[3]);
        }
        for (size_t v = 0; v < projected.size(); ++v)
            projected[v] = rasterVertexOf(state, clipVertexOf(clip, &sphere.positions[v * 3]));
        // The outline's edges as the layer keeps them: those that come once,
        // then those that two facets share, in the order they first come.
        for (const Edge& e : onceEdges)
            rasterLine(&target, state, once, projected[e.from], projected[e.to]);
        for (const Edge& e : twiceEdges)
            rasterLineTwice(&target, state, once, twice, projected[e.from], projected[e.to]);
    }
    gluDeleteQuadric(quadric);
    std::vector<uint8_t> mesa(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, mesa.data());
    // Shared edges drawn both ways at once (not the second way later, after
    // their neighbours) and a rounding here and there where lines cross
    // leave a few pixels apart; the browser's own lines left ten times as
    // many.
    int far = 0;
    for (size_t p = 0; p < mesa.size() / 4; ++p) {
        int gap = 0;
        for (int k = 0; k < 3; ++k)
            gap = std::max(gap, std::abs(int(mesa[p * 4 + k]) - int(target.color[p * 4 + k])));
        far += gap > 8;
    }
    EXPECT_LE(far, width * height / 200) << far << " pixels more than 8 levels apart";
}

INSTANTIATE_TEST_SUITE_P(Seconds, TitleObject, testing::Values(41.5, 45.0, 52.3, 60.0, 68.9));

}  // namespace
