// The demo's pictures, each drawn from scratch by the generator.
#pragma once

#include <vector>

#include "resources/generators/pictures/bitmap_files.h"
#include "resources/generators/pictures/canvas.h"

inline constexpr int pictureSize = 256;
inline constexpr int iconSize = 32;
// Side of a checkerboard square in bitmap 150, in pixels.
inline constexpr int checkerSquare = 8;

inline constexpr Color white = {1.0, 1.0, 1.0};
inline constexpr Color black = {0.0, 0.0, 0.0};

// Bitmap 151: the black-and-white warning label on white. False when a font is missing.
bool drawLabelPicture(Image& picture);
// Bitmap 150: the checkerboard with a few yellow-green spots.
Image drawCheckerPicture();
// Bitmap 152: the mottled green pillar texture with its lighter border.
Image drawPillarPicture();
// Bitmap 164: the credits picture on white. False when a font is missing.
bool drawCreditsPicture(Image& picture);
// The window icon in true colour. False when a font is missing.
bool drawIconPicture(Image& icon);
// The icon reduced to a 16-colour and a 256-colour palette image.
std::vector<IconImage> iconPaletteImages(const Image& icon);
