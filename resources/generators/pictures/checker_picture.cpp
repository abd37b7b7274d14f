// Bitmap 150: a black-and-white checkerboard of 8-pixel squares with a few
// small yellow-green spots, each sitting inside one square.
#include "resources/generators/pictures/noise.h"
#include "resources/generators/pictures/pictures.h"

namespace {

constexpr Color spotColor = {0.70, 0.95, 0.18};
constexpr Color spotRim = {0.35, 0.62, 0.05};
constexpr double spotRadius = 2.2;

// Squares that carry a spot (column, row from the top). None is at a
// corner: the four corner texels together must stay half black, half white.
struct Square {
    int column, row;
};
constexpr Square spotSquares[] = {
    {3, 5}, {11, 2}, {24, 7}, {17, 14}, {6, 21}, {28, 19}, {14, 26}, {21, 29},
};

}  // namespace

Image drawCheckerPicture() {
    Image picture = makeImage(pictureSize, pictureSize, white);
    for (int y = 0; y < pictureSize; ++y) {
        for (int x = 0; x < pictureSize; ++x) {
            if ((x / checkerSquare + y / checkerSquare) % 2 != 0) {
                pixelAt(picture, x, y) = black;
            }
        }
    }
    for (const Square& square : spotSquares) {
        const Point centre = {(square.column + 0.5) * checkerSquare, (square.row + 0.5) * checkerSquare};
        Path rim, spot;
        addEllipse(rim, centre, spotRadius + 0.8, spotRadius + 0.8);
        addEllipse(spot, centre, spotRadius, spotRadius);
        paintMask(picture, coverageOf(rim, pictureSize, pictureSize), spotRim);
        paintMask(picture, coverageOf(spot, pictureSize, pictureSize), spotColor);
    }
    return picture;
}
