// The demo's fixed view: a 640 x 480 viewport and a 45-degree perspective.
#pragma once

// Viewport size in pixels, whatever the window's size.
inline constexpr int demoViewWidth = 640;
inline constexpr int demoViewHeight = 480;

// The perspective: vertical field of view, width over height, and the near
// and far planes. The near plane has always been the single-precision 0.1
// (0.10000000149011612).
inline constexpr double demoFieldOfViewDegrees = 45.0;
inline constexpr double demoAspectRatio = 4.0 / 3.0;
inline constexpr double demoNearPlane = 0.1f;
inline constexpr double demoFarPlane = 100.0;

// Sets the viewport at the lower-left corner, loads the 45-degree, 4/3
// perspective (near 0.1, far 100) and leaves the modelview matrix current
// and reset. Needs a current GL context.
void applyProjection();
