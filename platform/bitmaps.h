// Pictures built into the executable as bitmap resources.
//
// Contract for a backend: loadBitmapPixels gives a bitmap's pixels as 24-bit
// blue-green-red, rows bottom row first, each row padded to a multiple of 4
// bytes, valid until releaseBitmapPixels. Windows maps this onto LoadImageA
// (LR_CREATEDIBSECTION), GetObjectA and DeleteObject; the SDL2 backend parses
// the BMP bytes that findResource gives.
#pragma once

#include <cstdint>

struct BitmapPixels {
    int32_t width;
    int32_t height;
    const uint8_t* rows;  // bottom row first, BGR, rows padded to 4 bytes
    void* handle;         // the backend's own record of the loaded picture
};

// Loads the bitmap resource with the given id. Returns false (and leaves the
// record empty) when there is none or it is not an uncompressed 24-bit image.
bool loadBitmapPixels(int resourceId, BitmapPixels* bitmap);

// Releases what loadBitmapPixels kept. Harmless on an empty record.
void releaseBitmapPixels(BitmapPixels* bitmap);
