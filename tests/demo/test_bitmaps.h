// Small bitmaps built into the graphics test program in place of the demo's
// pictures, to check the bitmap reader and the texture loader.
#pragma once

#include <cstdint>

// The 2 x 2 picture that bitmaps 151 and 150 hold, as RGB by row from the
// bottom: lower-left red, lower-right green, upper-left blue, upper-right white.
inline constexpr uint8_t testPictureRgb[2][2][3] = {
    {{255, 0, 0}, {0, 255, 0}},
    {{0, 0, 255}, {255, 255, 255}},
};

// Fills the embedded test resources: 151 a bottom-up 24-bit BMP file, 150 the
// same picture stored top-down, 152 an 8-bit BMP (not read), 164 absent.
void makeTestBitmaps();
