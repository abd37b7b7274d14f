// Encoders for the files the demo embeds: 24-bit BMP and palette ICO.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/generators/pictures/canvas.h"

using Bytes = std::vector<uint8_t>;

struct PaletteColor {
    uint8_t r, g, b;
};

// One palette image of an icon: indices and transparency in rows from the top.
struct IconImage {
    int size = 32;
    int bitsPerPixel = 8;  // 4 or 8
    std::vector<PaletteColor> palette;  // at most 2^bitsPerPixel entries
    std::vector<uint8_t> indices;
    std::vector<bool> transparent;
};

// Rounds a 0..1 channel to a byte.
uint8_t channelByte(double value);

// A BMP file: BITMAPFILEHEADER, BITMAPINFOHEADER, 24 bits per pixel, no
// compression, rows bottom first in blue-green-red order padded to 4 bytes.
Bytes encodeBmp24(const Image& image);

// An ICO file holding the images in the given order.
Bytes encodeIco(const std::vector<IconImage>& images);

bool writeFile(const std::string& path, const Bytes& bytes);
