// The resource table of the graphics tests, with bitmaps made at start-up.
#include "tests/demo/test_bitmaps.h"

#include "platform/resources.h"

#include <cstring>

namespace {

constexpr int32_t pictureSide = 2;
constexpr int32_t rowBytes = 8;  // 2 pixels x 3 bytes, padded to 4
constexpr int32_t headerBytes = 14 + 40;
// The 14-byte file header and 40-byte info header make 54 bytes; two 8-byte rows make each file 70
// bytes.
constexpr int32_t fileBytes = headerBytes + rowBytes * pictureSide;

// The resource table points at these buffers, so they hold zeros until makeTestBitmaps fills them.
uint8_t bottomUpBmp[fileBytes];
uint8_t topDownBmp[fileBytes];
uint8_t paletteBmp[fileBytes];

void putU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void putU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void writeBmp(uint8_t* file, int32_t storedHeight, uint16_t bitsPerPixel)
{
    std::memset(file, 0, fileBytes);
    file[0] = 'B', file[1] = 'M';
    putU32(file + 2, fileBytes);
    putU32(file + 10, headerBytes);
    putU32(file + 14, 40);
    putU32(file + 18, pictureSide);
    // A negative height is stored as its two's complement, so -2 is written as 0xFFFFFFFE.
    putU32(file + 22, uint32_t(storedHeight));
    putU16(file + 26, 1);
    putU16(file + 28, bitsPerPixel);
    for (int row = 0; row < pictureSide; ++row) {
        // Stored rows run bottom-up unless the height is negative.
        const int pictureRow = storedHeight > 0 ? row : pictureSide - 1 - row;
        // In the top-down file, stored row 0 holds picture row 1, blue then white.
        uint8_t* out = file + headerBytes + row * rowBytes;
        for (int x = 0; x < pictureSide; ++x) {
            const uint8_t* rgb = testPictureRgb[pictureRow][x];
            // BMP pixels are stored blue, green, red, so red 255,0,0 is written as 0,0,255.
            out[3 * x] = rgb[2], out[3 * x + 1] = rgb[1], out[3 * x + 2] = rgb[0];
        }
        out[6] = out[7] = 0xEE;  // padding that must not show
    }
}

}  // namespace

// Each call rewrites all three files in full, so repeated calls give the same bytes; the 8-bit
// file differs only in its header's bit count.
void makeTestBitmaps()
{
    writeBmp(bottomUpBmp, pictureSide, 24);
    writeBmp(topDownBmp, -pictureSide, 24);
    writeBmp(paletteBmp, pictureSide, 8);
}

const EmbeddedResource embeddedResources[] = {
    {"BITMAP", 151, bottomUpBmp, sizeof bottomUpBmp},
    {"BITMAP", 150, topDownBmp, sizeof topDownBmp},
    {"BITMAP", 152, paletteBmp, sizeof paletteBmp},
};
const int embeddedResourceCount = int(sizeof embeddedResources / sizeof embeddedResources[0]);
