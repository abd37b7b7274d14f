// The sphere's footprint test against every pixel centre's ray: it may say a
// rectangle is reached when it is not, never the other way round, and it
// says "clear" for rectangles well away from the sphere.
#include "demo/sphere_footprint.h"
#include "platform/headless/headless_gl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr GLint viewWidth = 640;
constexpr GLint viewHeight = 480;

// The demo's projection: 45 degrees high, 4:3.
ScreenSphere demoView(double x, double y, double z, double radius)
{
    const double focal = 1.0 / std::tan(22.5 * 3.14159265358979323846 / 180.0);
    return ScreenSphere{{x, y, z}, radius, focal * 3.0 / 4.0, focal, {0, 0, viewWidth, viewHeight}};
}

// Whether the ray through some pixel centre of the rectangle, or of the
// pixels next to it, meets the sphere.
bool someRayMeets(const ScreenSphere& s, GLint x0, GLint x1, GLint y0, GLint y1)
{
    for (GLint y = y0 - 1; y <= y1 + 1; ++y) {
        for (GLint x = x0 - 1; x <= x1 + 1; ++x) {
            const double dx = (2.0 * (x + 0.5) / viewWidth - 1.0) / s.focalX;
            const double dy = (2.0 * (y + 0.5) / viewHeight - 1.0) / s.focalY;
            const double d[3] = {dx, dy, -1.0};
            const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            const double t = (s.centre[0] * d[0] + s.centre[1] * d[1] + s.centre[2] * d[2]) / dd;
            double miss = 0.0;
            for (int k = 0; k < 3; ++k)
                miss += (t * d[k] - s.centre[k]) * (t * d[k] - s.centre[k]);
            if (t > 0.0 && miss <= s.radius * s.radius)
                return true;
        }
    }
    return false;
}

struct Rect {
    GLint x0, x1, y0, y1;
};

TEST(SphereFootprint, NeverCallsARectangleClearThatARayReaches)
{
    const ScreenSphere spheres[] = {
        demoView(-1.8, 1.8, -10.0, 2.5 * 1.02),
        demoView(-1.8, 1.8, -10.0, 2.93),
        demoView(0.0, 0.0, -5.0, 1.0),
        demoView(3.0, -2.0, -8.0, 0.5),
    };
    int clearCount = 0, reachedCount = 0;
    for (const ScreenSphere& s : spheres) {
        for (GLint y0 = 0; y0 < viewHeight; y0 += 37) {
            for (GLint x0 = 0; x0 < viewWidth; x0 += 41) {
                for (const Rect r : {Rect{x0, x0 + 3, y0, y0 + 2}, Rect{x0, x0 + 60, y0, y0 + 20}}) {
                    const bool reached = someRayMeets(s, r.x0, r.x1, r.y0, r.y1);
                    const bool mayReach = sphereMayReach(s, r.x0, r.x1, r.y0, r.y1);
                    if (reached) {
                        EXPECT_TRUE(mayReach) << "rectangle at " << r.x0 << "," << r.y0;
                    }
                    clearCount += !mayReach;
                    reachedCount += reached;
                }
            }
        }
    }
    EXPECT_GT(clearCount, 0);
    EXPECT_GT(reachedCount, 0);
}

TEST(SphereFootprint, IsClearOnlyAFewPixelsAwayFromTheSphere)
{
    // A sphere straight ahead covers a disk of about 0.1 / tan(22.5) x 240
    // pixels' radius around the centre (ray-exact, give or take a pixel).
    const ScreenSphere s = demoView(0.0, 0.0, -10.0, 1.0);
    const double pixels = std::tan(std::asin(0.1)) * (viewHeight / 2) * s.focalY;
    const GLint edge = GLint(viewWidth / 2 + pixels);
    EXPECT_TRUE(sphereMayReach(s, edge, edge + 10, viewHeight / 2, viewHeight / 2));
    EXPECT_FALSE(sphereMayReach(s, edge + 5, edge + 10, viewHeight / 2, viewHeight / 2));
    EXPECT_TRUE(sphereMayReach(s, 0, viewWidth - 1, 0, viewHeight - 1));  // around it all
}

TEST(SphereFootprint, IsUnsureOfASphereAroundOrBehindTheEye)
{
    EXPECT_TRUE(sphereMayReach(demoView(0.0, 0.0, -0.5, 1.0), 0, 3, 0, 3));
    EXPECT_TRUE(sphereMayReach(demoView(0.0, 0.0, 5.0, 1.0), 0, 3, 0, 3));
}

TEST(SphereFootprint, TakesOnlyASymmetricPerspectiveFromTheGL)
{
    ASSERT_TRUE(openHeadlessContext(viewWidth, viewHeight));
    glViewport(0, 0, viewWidth, viewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 4.0 / 3.0, 0.1, 100.0);
    ScreenSphere s{};
    EXPECT_TRUE(screenSphereFromGL(&s));
    EXPECT_NEAR(s.focalY, 1.0 / std::tan(22.5 * 3.14159265358979323846 / 180.0), 1e-5);
    EXPECT_EQ(s.viewport[2], viewWidth);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, 0.1, 100.0);
    EXPECT_FALSE(screenSphereFromGL(&s));
    glLoadIdentity();
    glFrustum(-0.1, 0.2, -0.1, 0.1, 0.1, 100.0);
    EXPECT_FALSE(screenSphereFromGL(&s));
    glMatrixMode(GL_MODELVIEW);
    closeHeadlessContext();
}

}  // namespace
