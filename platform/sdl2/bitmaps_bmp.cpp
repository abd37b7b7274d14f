// Bitmap pictures from the BMP files that the build embeds as BITMAP resources.
//
// A bottom-up, uncompressed 24-bit BMP already stores its rows the way the
// demo uploads them (bottom row first, blue-green-red, rows padded to 4
// bytes), so those are served in place from the embedded bytes. A top-down
// file is turned over into a buffer of its own.
#include "platform/bitmaps.h"

#include "platform/resources.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t fileHeaderSize = 14;     // "BM", file size, reserved, pixel offset
constexpr int32_t infoHeaderMinSize = 40;  // BITMAPINFOHEADER; later versions extend it
constexpr uint16_t bitsPerPixelBgr = 24;
constexpr uint32_t compressionNone = 0;    // BI_RGB
constexpr int32_t maxSide = 16384;         // far beyond any picture of the demo

// Reads a little-endian 16-bit field.
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Reads a little-endian 32-bit field.
uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bytes of one stored row of a 24-bit picture: 3 per pixel, padded to 4.
int64_t rowBytesFor(int32_t width) { return (int64_t(width) * 3 + 3) / 4 * 4; }

}  // namespace

// Finds and checks an embedded BMP and gives its rows bottom row first.
bool loadBitmapPixels(int resourceId, BitmapPixels* bitmap)
{
    *bitmap = BitmapPixels{0, 0, nullptr, nullptr};
    ResourceBytes bytes;
    if (!findResource(resourceTypeBitmap, resourceId, &bytes) || bytes.size < infoHeaderMinSize)
        return false;
    const uint8_t* data = bytes.data;
    const int64_t size = bytes.size;

    // A .bmp file starts with the file header; a packed DIB (what a Windows
    // BITMAP resource holds) starts right at the info header.
    int64_t infoOffset = 0;
    int64_t pixelOffset = -1;
    if (data[0] == 'B' && data[1] == 'M') {
        if (size < fileHeaderSize + infoHeaderMinSize)
            return false;
        infoOffset = fileHeaderSize;
        pixelOffset = readU32(data + 10);
    }
    const uint8_t* info = data + infoOffset;
    const uint32_t infoSize = readU32(info);
    if (infoSize < uint32_t(infoHeaderMinSize) || infoOffset + int64_t(infoSize) > size)
        return false;
    const int32_t width = int32_t(readU32(info + 4));
    const int32_t storedHeight = int32_t(readU32(info + 8));
    const uint16_t planes = readU16(info + 12);
    const uint16_t bitsPerPixel = readU16(info + 14);
    const uint32_t compression = readU32(info + 16);
    if (planes != 1 || bitsPerPixel != bitsPerPixelBgr || compression != compressionNone)
        return false;
    // A negative height marks rows stored top row first.
    const bool topDown = storedHeight < 0;
    const int32_t height = topDown ? -storedHeight : storedHeight;
    if (width <= 0 || width > maxSide || height <= 0 || height > maxSide)
        return false;
    if (pixelOffset < 0)
        pixelOffset = infoOffset + infoSize;  // no colour table at 24 bits
    const int64_t rowBytes = rowBytesFor(width);
    const int64_t imageBytes = rowBytes * height;
    if (pixelOffset < infoOffset + int64_t(infoSize) || pixelOffset + imageBytes > size)
        return false;

    const uint8_t* pixels = data + pixelOffset;
    if (!topDown) {
        *bitmap = BitmapPixels{width, height, pixels, nullptr};
        return true;
    }
    auto* flipped = static_cast<uint8_t*>(std::malloc(size_t(imageBytes)));
    if (flipped == nullptr)
        return false;
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(flipped + row * rowBytes, pixels + (height - 1 - row) * rowBytes, size_t(rowBytes));
    *bitmap = BitmapPixels{width, height, flipped, flipped};
    return true;
}

// Frees the turned-over copy of a top-down picture, if one was made.
void releaseBitmapPixels(BitmapPixels* bitmap)
{
    std::free(bitmap->handle);
    *bitmap = BitmapPixels{0, 0, nullptr, nullptr};
}
