// Seeded, tileable value noise for textures.
#pragma once

#include <cstdint>

// A hash of a lattice point, evenly spread over [0, 1).
double latticeValue(int x, int y, uint32_t seed);

// Smoothly interpolated lattice values at (x, y) in lattice units; the
// pattern repeats every `periodX` by `periodY` units.
double valueNoise(double x, double y, int periodX, int periodY, uint32_t seed);

// Sum of `octaves` layers of value noise, each twice the frequency and `gain`
// times the weight of the one before, normalised to [0, 1]. (u, v) run over
// [0, 1) for one tile; the first layer has periodX by periodY cells.
double fractalNoise(double u, double v, int periodX, int periodY, int octaves, double gain, uint32_t seed);
