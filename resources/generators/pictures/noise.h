// Seeded, tileable value noise for textures.
#pragma once

#include <cstdint>

// Sum of `octaves` layers of value noise, each twice the frequency and `gain`
// times the weight of the one before, normalised to [0, 1]. (u, v) run over
// [0, 1) for one tile; the first layer has periodX by periodY cells.
double fractalNoise(double u, double v, int periodX, int periodY, int octaves, double gain, uint32_t seed);
