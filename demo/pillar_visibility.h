// Which pillars of the hall a frame has to draw: a pillar is left out only
// when it cannot put a single pixel on the screen, either because it lies
// wholly outside the view or because a nearer pillar that is drawn hides it
// wholly. Both tests keep wide margins, so that a pillar they leave out is
// out of the picture whatever the rounding of the transforms and the
// rasteriser's rules.
#pragma once

inline constexpr int pillarRows = 8;
inline constexpr int pillarsPerRow = 8;
inline constexpr int pillarCount = pillarRows * pillarsPerRow;

// Pillar centres in the hall's world coordinates: rows along z, columns
// along x, row by row in drawing order.
inline constexpr double firstPillarX = -16.0;
inline constexpr double firstPillarZ = -12.0;
inline constexpr double pillarStep = 4.0;

// Each pillar is a 32-sided open cylinder of radius 1 hanging from the
// ceiling (y = 0) to the floor (y = -3).
inline constexpr double pillarRadius = 1.0;
inline constexpr int pillarSlices = 32;

// Fills drawn[row * pillarsPerRow + column] for the eye at (eyeX, eyeZ),
// level with the pillars' span and looking along +z with the demo's
// projection.
void choosePillarsToDraw(double eyeX, double eyeZ, bool drawn[pillarCount]);
