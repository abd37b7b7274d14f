// Value noise from an integer hash: no library generator, so the pattern is
// the same on every machine and every run.
#include "resources/generators/pictures/noise.h"

#include <cmath>

namespace {

// Scrambles the bits of h (an integer finaliser).
uint32_t mixBits(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// v modulo period, never negative.
int wrap(int v, int period) {
    const int m = v % period;
    return m < 0 ? m + period : m;
}

// The quintic ease curve between lattice points.
double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

// A hash of a lattice point, evenly spread over [0, 1).
double latticeValue(int x, int y, uint32_t seed) {
    const uint32_t h = mixBits(uint32_t(x) * 0x9E3779B1u ^ mixBits(uint32_t(y) * 0x85EBCA77u ^ seed));
    return double(h >> 8) / double(1u << 24);
}

// Smoothly interpolated lattice values at (x, y) in lattice units; the
// pattern repeats every `periodX` by `periodY` units.
double valueNoise(double x, double y, int periodX, int periodY, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const double tx = fade(x - fx), ty = fade(y - fy);
    const int xa = wrap(x0, periodX), xb = wrap(x0 + 1, periodX);
    const int ya = wrap(y0, periodY), yb = wrap(y0 + 1, periodY);
    const double top = latticeValue(xa, ya, seed) + (latticeValue(xb, ya, seed) - latticeValue(xa, ya, seed)) * tx;
    const double bottom = latticeValue(xa, yb, seed) + (latticeValue(xb, yb, seed) - latticeValue(xa, yb, seed)) * tx;
    return top + (bottom - top) * ty;
}

}  // namespace

double fractalNoise(double u, double v, int periodX, int periodY, int octaves, double gain, uint32_t seed) {
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int i = 0; i < octaves; ++i) {
        const int px = periodX << i, py = periodY << i;
        sum += weight * valueNoise(u * px, v * py, px, py, seed + uint32_t(i) * 1013u);
        total += weight;
        weight *= gain;
    }
    return sum / total;
}
