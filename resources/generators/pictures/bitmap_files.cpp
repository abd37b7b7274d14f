// Writes BMP and ICO files field by field in little-endian order.
#include "resources/generators/pictures/bitmap_files.h"

#include <cmath>
#include <cstdio>

namespace {

// The BITMAPFILEHEADER takes 14 bytes and the BITMAPINFOHEADER 40, so a 24-bit BMP's pixel data
// starts at byte 54.
constexpr uint32_t fileHeaderSize = 14;
constexpr uint32_t infoHeaderSize = 40;
constexpr int32_t pixelsPerMetre = 2835;  // 72 dots per inch
// An ICO begins with a 6-byte directory header and one 16-byte entry per image, and all image data
// follows the last entry.
constexpr uint32_t iconDirSize = 6;
constexpr uint32_t iconEntrySize = 16;

// Appends little-endian 16- and 32-bit fields.
void put16(Bytes& out, uint32_t v) {
    // Low byte first; only the low 16 bits of v reach the output, because each uint8_t cast drops
    // the higher bits.
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(Bytes& out, uint32_t v) {
    // The low half goes first, so the four bytes come out least significant first.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Bytes per stored row: rows are padded to a multiple of four bytes.
uint32_t rowBytes(int width, int bitsPerPixel) {
    // Rounds the row's bit count up to whole 32-bit words: width 30 at 24 bits is 720 bits, (720 +
    // 31) / 32 = 23 words, 92 bytes.
    return ((uint32_t(width) * uint32_t(bitsPerPixel) + 31) / 32) * 4;
}

// Appends a BITMAPINFOHEADER.
void putInfoHeader(Bytes& out, int width, int height, int bitsPerPixel, uint32_t imageBytes) {
    put32(out, infoHeaderSize);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));  // positive: rows are stored bottom first
    put16(out, 1);                 // planes
    put16(out, uint32_t(bitsPerPixel));
    put32(out, 0);  // BI_RGB, uncompressed
    put32(out, imageBytes);
    put32(out, uint32_t(pixelsPerMetre));
    put32(out, uint32_t(pixelsPerMetre));
    put32(out, 0);  // colours used: all that the bit depth allows
    put32(out, 0);  // colours important: all
}

// The colour table, XOR image and AND mask of one icon image.
Bytes iconImageData(const IconImage& icon) {
    const int n = icon.size;
    const uint32_t colorRow = rowBytes(n, icon.bitsPerPixel);
    const uint32_t maskRow = rowBytes(n, 1);
    Bytes out;
    // The height counts the XOR image and the AND mask stacked.
    putInfoHeader(out, n, 2 * n, icon.bitsPerPixel, (colorRow + maskRow) * uint32_t(n));
    // Writes all 2^bitsPerPixel palette slots and fills slots past the given palette with black,
    // so the table matches the header's colours-used value of 0.
    const size_t paletteSize = size_t(1) << icon.bitsPerPixel;
    for (size_t i = 0; i < paletteSize; ++i) {
        const PaletteColor c = i < icon.palette.size() ? icon.palette[i] : PaletteColor{0, 0, 0};
        // Each palette entry is stored as blue, green, red and a zero byte.
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    // Indices are held top row first, but the XOR image is written bottom row first to match the
    // positive height.
    for (int y = n - 1; y >= 0; --y) {
        Bytes row(colorRow, 0);
        for (int x = 0; x < n; ++x) {
            const uint8_t index = icon.indices[size_t(y * n + x)];
            if (icon.bitsPerPixel == 8) {
                row[size_t(x)] = index;
            } else {
                // At 4 bits two pixels share a byte, with the even x in the high nibble: x = 5
                // with index 3 ORs 0x03 into byte 2.
                row[size_t(x / 2)] |= uint8_t(x % 2 == 0 ? index << 4 : index);
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    // The AND mask is also written bottom up, one bit per pixel with the leftmost pixel in the top
    // bit; a set bit marks a transparent pixel, so x = 10 sets 0x20 in byte 1.
    for (int y = n - 1; y >= 0; --y) {
        Bytes row(maskRow, 0);
        for (int x = 0; x < n; ++x) {
            if (icon.transparent[size_t(y * n + x)]) {
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

uint8_t channelByte(double value) {
    // Adding 0.5 before floor rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and values
    // outside 0..1 are clamped to 0 or 255.
    const double scaled = std::floor(value * 255.0 + 0.5);
    return uint8_t(scaled < 0.0 ? 0.0 : scaled > 255.0 ? 255.0 : scaled);
}

Bytes encodeBmp24(const Image& image) {
    const uint32_t row = rowBytes(image.width, 24);
    const uint32_t imageBytes = row * uint32_t(image.height);
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    // File size field: both headers plus the padded pixel rows.
    put32(out, fileHeaderSize + infoHeaderSize + imageBytes);
    put32(out, 0);  // reserved
    // Offset of the pixel data, straight after the headers because 24-bit images carry no colour
    // table.
    put32(out, fileHeaderSize + infoHeaderSize);
    putInfoHeader(out, image.width, image.height, 24, imageBytes);
    // Bottom row first, each pixel as blue, green and red bytes.
    for (int y = image.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (int x = 0; x < image.width; ++x) {
            const Color& c = pixelAt(image, x, y);
            out.insert(out.end(), {channelByte(c.b), channelByte(c.g), channelByte(c.r)});
        }
        // Pads the row with zeros up to its stored length: width 5 writes 15 bytes, then one zero
        // to reach rowBytes = 16.
        out.resize(start + row, 0);
    }
    return out;
}

Bytes encodeIco(const std::vector<IconImage>& images) {
    Bytes out;
    put16(out, 0);  // reserved
    put16(out, 1);  // type: icon
    put16(out, uint32_t(images.size()));
    std::vector<Bytes> data;
    // Each image is encoded before any directory entry is written, because every entry needs its
    // data's size and offset.
    for (const IconImage& icon : images) {
        data.push_back(iconImageData(icon));
    }
    // The first image's data starts right after the directory, so two images give 6 + 2 * 16 = 38,
    // and each later image starts where the previous one's bytes end.
    uint32_t offset = iconDirSize + iconEntrySize * uint32_t(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage& icon = images[i];
        // Width and height bytes; the cast keeps the low 8 bits, so a size of 256 is stored as 0.
        out.push_back(uint8_t(icon.size));
        out.push_back(uint8_t(icon.size));
        out.push_back(icon.bitsPerPixel >= 8 ? 0 : uint8_t(1 << icon.bitsPerPixel));  // 0 means 256 or more
        out.push_back(0);                                                               // reserved
        put16(out, 1);                                                                  // planes
        put16(out, uint32_t(icon.bitsPerPixel));
        put32(out, uint32_t(data[i].size()));
        put32(out, offset);
        offset += uint32_t(data[i].size());
    }
    for (const Bytes& d : data) {
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    // Binary mode, so no newline translation alters the bytes; an existing file is truncated.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    // A short write counts as failure, but the file is still closed; the result is true only if
    // every byte was written and fclose succeeded.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
