// The demo's pictures and icon as committed in resources/: the generator
// reproduces them exactly, they are well-formed BMP and ICO files, and they
// hold what the scenes rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Pictures are 256 x 256 and the icon is 32 x 32, so the checkerboard has 256 / 8 = 32 squares on
// each side.
constexpr int pictureSize = 256;
constexpr int iconSize = 32;
constexpr int checkerSquare = 8;
// The files the generator writes, each compared with its committed copy.
const char* const generatedFiles[] = {"bitmap150.bmp", "bitmap151.bmp", "bitmap152.bmp",
                                      "bitmap164.bmp", "icon.bmp",      "icon.ico"};

// Returns an empty vector when the file is missing.
Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes resourceBytes(const std::string& name) {
    return readBytes(fs::path(RESOURCE_FOLDER) / name);
}

// Goes through at(), so an offset past the end throws instead of reading outside the buffer, and
// gtest reports the exception as a failure.
uint32_t read16(const Bytes& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8;
}

// Joins two 16-bit halves, the low half first, as BMP and ICO store them.
uint32_t read32(const Bytes& b, size_t at) {
    return read16(b, at) | read16(b, at + 2) << 16;
}

// The channels are ints, so differences between colours can go negative without wrapping.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Lets gtest print an Rgb in failure messages.
void PrintTo(const Rgb& c, std::ostream* out) {
    *out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A decoded 24-bit BMP with rows from the top, as the picture is seen.
struct Picture {
    // at has no bounds check: the index is y * width + x into rows stored from the top.
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

// Decodes a bottom-up 24-bit uncompressed BMP, failing the test on anything else.
Picture decodeBmp24(const Bytes& file) {
    Picture p;
    EXPECT_GE(file.size(), 54u);
    if (file.size() < 54) {
        return p;
    }
    p.width = int(int32_t(read32(file, 18)));
    p.height = int(int32_t(read32(file, 22)));
    const uint32_t offset = read32(file, 10);
    const size_t row = size_t(p.width) * 3;
    EXPECT_EQ(file.size(), offset + row * size_t(p.height));
    if (p.width <= 0 || p.height <= 0 || file.size() < offset + row * size_t(p.height)) {
        return p;
    }
    for (int y = 0; y < p.height; ++y) {
        // The file stores the bottom row first, so row y from the top sits height - 1 - y rows
        // past the offset; for example, y = 0 of 256 is stored row 255.
        const size_t start = offset + size_t(p.height - 1 - y) * row;
        for (int x = 0; x < p.width; ++x) {
            const size_t i = start + size_t(x) * 3;
            // Pixels are stored blue, green, red and are reordered to red, green, blue.
            p.pixels.push_back({file[i + 2], file[i + 1], file[i]});
        }
    }
    return p;
}

Picture resourcePicture(const std::string& name) {
    return decodeBmp24(resourceBytes(name));
}

const Rgb white = {255, 255, 255};
const Rgb black = {0, 0, 0};

// A fresh, empty folder removed again when the test ends.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::random_device seed;
        path = fs::temp_directory_path() / ("make_pictures_test_" + std::to_string(seed()));
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Runs the generator into an empty folder, then requires every generated file to match its
// committed copy in size and in every byte, reporting the first byte that differs.
TEST(PictureGenerator, ReproducesTheCommittedFilesByteForByte) {
    TempFolder out;
    // Quotes both the program and the folder, so paths with spaces survive the shell.
    const std::string command = std::string("\"") + MAKE_PICTURES_PROGRAM + "\" \"" + out.path.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* name : generatedFiles) {
        const Bytes committed = resourceBytes(name);
        const Bytes made = readBytes(out.path / name);
        ASSERT_FALSE(committed.empty()) << name << " is not committed";
        ASSERT_EQ(made.size(), committed.size()) << name;
        size_t firstDifference = 0;
        while (firstDifference < made.size() && made[firstDifference] == committed[firstDifference]) {
            ++firstDifference;
        }
        EXPECT_EQ(firstDifference, made.size()) << name << " differs first at byte " << firstDifference;
    }
}

// Without a folder argument the generator must exit with a nonzero status; its error text is
// thrown away.
TEST(PictureGenerator, FailsWithoutAnOutputFolder) {
    const std::string command = std::string("\"") + MAKE_PICTURES_PROGRAM + "\" 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

struct BmpCase {
    const char* name;
    int size;
};

void PrintTo(const BmpCase& c, std::ostream* out) {
    *out << c.name;
}

class BmpFormat : public testing::TestWithParam<BmpCase> {};

// The 54 bytes of headers are the 14-byte file header plus the 40-byte info header.
TEST_P(BmpFormat, IsAnUncompressedBottomUp24BitBitmap) {
    const BmpCase c = GetParam();
    const Bytes file = resourceBytes(c.name);
    const uint32_t rowBytes = uint32_t(c.size) * 3;  // a multiple of 4 for both sizes
    const uint32_t imageBytes = rowBytes * uint32_t(c.size);
    ASSERT_EQ(file.size(), 54u + imageBytes);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(read32(file, 2), file.size());  // file size
    EXPECT_EQ(read32(file, 6), 0u);           // reserved
    EXPECT_EQ(read32(file, 10), 54u);         // pixels right after the headers
    EXPECT_EQ(read32(file, 14), 40u);         // BITMAPINFOHEADER
    EXPECT_EQ(int32_t(read32(file, 18)), c.size);
    EXPECT_EQ(int32_t(read32(file, 22)), c.size);  // positive: bottom row first
    EXPECT_EQ(read16(file, 26), 1u);               // planes
    EXPECT_EQ(read16(file, 28), 24u);              // bits per pixel
    EXPECT_EQ(read32(file, 30), 0u);               // BI_RGB
    EXPECT_EQ(read32(file, 34), imageBytes);
    EXPECT_EQ(read32(file, 46), 0u);  // no colour table
}

// Drops the extension from each name, because gtest allows only letters, digits and underscores in
// test names.
INSTANTIATE_TEST_SUITE_P(Resources, BmpFormat,
                         testing::Values(BmpCase{"bitmap150.bmp", pictureSize}, BmpCase{"bitmap151.bmp", pictureSize},
                                         BmpCase{"bitmap152.bmp", pictureSize}, BmpCase{"bitmap164.bmp", pictureSize},
                                         BmpCase{"icon.bmp", iconSize}),
                         [](const testing::TestParamInfo<BmpCase>& param) {
                             std::string name = param.param.name;
                             return name.substr(0, name.find('.'));
                         });

// The end credits draw their text with the picture's corner texel current;
// with linear filtering and repeat wrapping that blends all four corners.
TEST(CreditsPicture, CornersAndEdgesAreWhite) {
    const Picture p = resourcePicture("bitmap164.bmp");
    ASSERT_EQ(p.pixels.size(), size_t(pictureSize * pictureSize));
    EXPECT_EQ(p.at(0, 0), white) << "top-left";
    // A band 4 pixels wide on every side must be white, not just the corner texel.
    constexpr int margin = 4;
    for (int i = 0; i < pictureSize; ++i) {
        for (int d = 0; d < margin; ++d) {
            ASSERT_EQ(p.at(i, d), white) << "top edge at " << i;
            ASSERT_EQ(p.at(i, pictureSize - 1 - d), white) << "bottom edge at " << i;
            ASSERT_EQ(p.at(d, i), white) << "left edge at " << i;
            ASSERT_EQ(p.at(pictureSize - 1 - d, i), white) << "right edge at " << i;
        }
    }
}

// A pixel counts as pink when its red is high and clearly above green and its blue is above green;
// more than a tenth of the 65536 pixels must qualify.
TEST(CreditsPicture, HasPinkLettering) {
    const Picture p = resourcePicture("bitmap164.bmp");
    int pink = 0;
    for (const Rgb& c : p.pixels) {
        if (c.r > 150 && c.r > c.g + 60 && c.b > c.g + 20) {
            ++pink;
        }
    }
    EXPECT_GT(pink, pictureSize * pictureSize / 10);
}

// Squares of bitmap 150 that hold something other than pure black or white.
std::vector<std::pair<int, int>> spottedSquares(const Picture& p) {
    std::vector<std::pair<int, int>> squares;
    for (int row = 0; row < pictureSize / checkerSquare; ++row) {
        for (int column = 0; column < pictureSize / checkerSquare; ++column) {
            const Rgb plain = (row + column) % 2 == 0 ? p.at(0, 0) : p.at(checkerSquare, 0);
            bool spotted = false;
            for (int y = 0; y < checkerSquare; ++y) {
                for (int x = 0; x < checkerSquare; ++x) {
                    spotted |= !(p.at(column * checkerSquare + x, row * checkerSquare + y) == plain);
                }
            }
            if (spotted) {
                squares.push_back({column, row});
            }
        }
    }
    return squares;
}

// Black and white must alternate between the first two squares, and only 3 to 16 of the 1024
// squares may hold anything else.
TEST(CheckerPicture, IsABlackAndWhiteBoardOf8PixelSquares) {
    const Picture p = resourcePicture("bitmap150.bmp");
    ASSERT_EQ(p.pixels.size(), size_t(pictureSize * pictureSize));
    const Rgb even = p.at(0, 0);
    const Rgb odd = p.at(checkerSquare, 0);
    EXPECT_TRUE((even == white && odd == black) || (even == black && odd == white));
    // Every square but the few spotted ones is one plain colour, alternating.
    const auto spotted = spottedSquares(p);
    EXPECT_GE(spotted.size(), 3u);
    EXPECT_LE(spotted.size(), 16u);
}

TEST(CheckerPicture, SpotsAreSmallYellowGreenDotsInsideTheirSquares) {
    const Picture p = resourcePicture("bitmap150.bmp");
    // Only the top row and left column of each spotted square are checked against the plain
    // colour; the centre pixel at offset (4, 4) must be bright green, with red above blue and
    // green above red.
    for (const auto& [column, row] : spottedSquares(p)) {
        const int x0 = column * checkerSquare, y0 = row * checkerSquare;
        // The square's edge pixels stay plain, so the grid lines run unbroken.
        const Rgb plain = (row + column) % 2 == 0 ? p.at(0, 0) : p.at(checkerSquare, 0);
        for (int i = 0; i < checkerSquare; ++i) {
            EXPECT_EQ(p.at(x0 + i, y0), plain);
            EXPECT_EQ(p.at(x0, y0 + i), plain);
        }
        const Rgb centre = p.at(x0 + checkerSquare / 2, y0 + checkerSquare / 2);
        EXPECT_GT(centre.g, 180) << column << "," << row;
        EXPECT_GT(centre.r, centre.b + 60) << column << "," << row;
        EXPECT_GT(centre.g, centre.r) << column << "," << row;
    }
}

// The pillar hall's ceiling shows one colour sampled across the four corner
// texels: they must average to a mid grey, two black and two white.
TEST(CheckerPicture, CornersAreTwoBlackAndTwoWhite) {
    // With 8-pixel squares, the corners fall in squares (0, 0), (31, 0), (0, 31) and (31, 31); row
    // + column is even for two of them and odd for the other two, so an unspotted board gives two
    // of each colour.
    const Picture p = resourcePicture("bitmap150.bmp");
    const Rgb corners[] = {p.at(0, 0), p.at(pictureSize - 1, 0), p.at(0, pictureSize - 1),
                           p.at(pictureSize - 1, pictureSize - 1)};
    int whites = 0, blacks = 0;
    for (const Rgb& c : corners) {
        whites += c == white;
        blacks += c == black;
    }
    EXPECT_EQ(whites, 2);
    EXPECT_EQ(blacks, 2);
}

// The opening scene floats the label on white: the picture is greys only,
// mostly the black box, and its edges are white so the quad's border vanishes.
TEST(LabelPicture, IsBlackAndWhiteWithWhiteEdges) {
    // Every pixel must be grey (r = g = b), more than a quarter of them darker than 128, and every
    // pixel of the four outer edges white.
    const Picture p = resourcePicture("bitmap151.bmp");
    ASSERT_EQ(p.pixels.size(), size_t(pictureSize * pictureSize));
    long dark = 0;
    for (const Rgb& c : p.pixels) {
        ASSERT_TRUE(c.r == c.g && c.g == c.b);
        dark += c.r < 128;
    }
    EXPECT_GT(dark, pictureSize * pictureSize / 4);
    for (int i = 0; i < pictureSize; ++i) {
        ASSERT_EQ(p.at(i, 0), white);
        ASSERT_EQ(p.at(i, pictureSize - 1), white);
        ASSERT_EQ(p.at(0, i), white);
        ASSERT_EQ(p.at(pictureSize - 1, i), white);
    }
}

// Every pixel must have green above both red and blue. Lightness is 0.3 r + 0.59 g + 0.11 b. The
// 4-pixel edge band must average more than 40 above the inner 192 x 192 area, which leaves out a
// 32-pixel margin, and the pixels in between count toward neither.
TEST(PillarPicture, IsMottledGreenWithALighterBorder) {
    const Picture p = resourcePicture("bitmap152.bmp");
    ASSERT_EQ(p.pixels.size(), size_t(pictureSize * pictureSize));
    constexpr int border = 4;
    double edgeSum = 0, innerSum = 0, innerSquares = 0;
    int edgeCount = 0, innerCount = 0, greenish = 0;
    for (int y = 0; y < pictureSize; ++y) {
        for (int x = 0; x < pictureSize; ++x) {
            const Rgb c = p.at(x, y);
            greenish += c.g > c.r && c.g > c.b;
            const double light = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
            if (x < border || y < border || x >= pictureSize - border || y >= pictureSize - border) {
                edgeSum += light;
                ++edgeCount;
            } else if (x >= 32 && y >= 32 && x < pictureSize - 32 && y < pictureSize - 32) {
                innerSum += light;
                innerSquares += light * light;
                ++innerCount;
            }
        }
    }
    EXPECT_EQ(greenish, pictureSize * pictureSize);
    const double innerMean = innerSum / innerCount;
    EXPECT_GT(edgeSum / edgeCount, innerMean + 40);
    // Mottled: the inside varies, it is no flat fill.
    const double deviation = std::sqrt(innerSquares / innerCount - innerMean * innerMean);
    EXPECT_GT(deviation, 15.0);
}

// Decodes one palette image of the ICO into colours, rows from the top.
std::vector<Rgb> decodeIconImage(const Bytes& file, size_t at, int bitsPerPixel) {
    const size_t palette = at + 40;
    const size_t colors = size_t(1) << bitsPerPixel;
    const size_t pixels = palette + colors * 4;
    const size_t row = ((size_t(iconSize) * size_t(bitsPerPixel) + 31) / 32) * 4;
    std::vector<Rgb> out;
    for (int y = 0; y < iconSize; ++y) {
        const size_t start = pixels + size_t(iconSize - 1 - y) * row;
        for (int x = 0; x < iconSize; ++x) {
            const int index = bitsPerPixel == 8 ? file.at(start + size_t(x))
                                                : (file.at(start + size_t(x / 2)) >> (x % 2 == 0 ? 4 : 0)) & 15;
            const size_t entry = palette + size_t(index) * 4;
            out.push_back({file.at(entry + 2), file.at(entry + 1), file.at(entry)});
        }
    }
    return out;
}

// The file is a 6-byte header, then one 16-byte directory entry per image. The colour-count byte
// is 16 for the 4-bit image and 0 for the 8-bit one, because 256 does not fit in a byte.
TEST(IconFile, HoldsA16ColourAndA256ColourImage) {
    const Bytes file = resourceBytes("icon.ico");
    ASSERT_GE(file.size(), 6u + 2 * 16);
    EXPECT_EQ(read16(file, 0), 0u);  // reserved
    EXPECT_EQ(read16(file, 2), 1u);  // icon
    ASSERT_EQ(read16(file, 4), 2u);  // two images
    const Picture truth = resourcePicture("icon.bmp");
    ASSERT_EQ(truth.pixels.size(), size_t(iconSize * iconSize));

    struct Expected {
        int colourCount, bitsPerPixel;
        double worstMeanError;
    };
    const Expected expected[] = {{16, 4, 12.0}, {0, 8, 3.0}};
    size_t nextOffset = 6 + 2 * 16;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const size_t entry = 6 + size_t(i) * 16;
        EXPECT_EQ(file[entry], iconSize);
        EXPECT_EQ(file[entry + 1], iconSize);
        EXPECT_EQ(file[entry + 2], expected[i].colourCount);
        EXPECT_EQ(file[entry + 3], 0);
        EXPECT_EQ(read16(file, entry + 4), 1u);
        const int bits = expected[i].bitsPerPixel;
        EXPECT_EQ(read16(file, entry + 6), uint32_t(bits));
        const size_t colorRow = ((size_t(iconSize) * size_t(bits) + 31) / 32) * 4;
        const size_t maskRow = 4;
        // For 4 bits this is 40 + 64 + 20 x 32 = 744 bytes, and for 8 bits it is 40 + 1024 + 36 x
        // 32 = 2216; each 4-byte mask row is 32 one-bit pixels.
        const size_t imageBytes = 40 + (size_t(1) << bits) * 4 + (colorRow + maskRow) * iconSize;
        EXPECT_EQ(read32(file, entry + 8), imageBytes);
        const size_t at = read32(file, entry + 12);
        // The images must follow the directory back to back, each starting where the previous one
        // ended, and the last one must end exactly at the file's end.
        EXPECT_EQ(at, nextOffset);
        nextOffset = at + imageBytes;
        ASSERT_LE(nextOffset, file.size());

        EXPECT_EQ(read32(file, at), 40u);
        EXPECT_EQ(int32_t(read32(file, at + 4)), iconSize);
        // The height is doubled because it covers the colour image and the AND mask together.
        EXPECT_EQ(int32_t(read32(file, at + 8)), 2 * iconSize);  // colour image and mask
        EXPECT_EQ(read16(file, at + 12), 1u);
        EXPECT_EQ(read16(file, at + 14), uint32_t(bits));
        EXPECT_EQ(read32(file, at + 16), 0u);

        // The tile is square and whole: the AND mask marks nothing transparent.
        const size_t mask = at + 40 + (size_t(1) << bits) * 4 + colorRow * iconSize;
        for (size_t k = 0; k < maskRow * iconSize; ++k) {
            ASSERT_EQ(file.at(mask + k), 0) << "mask byte " << k;
        }

        // The palette image looks like the true-colour icon.
        const std::vector<Rgb> colours = decodeIconImage(file, at, bits);
        double error = 0;
        for (size_t k = 0; k < colours.size(); ++k) {
            error += std::abs(colours[k].r - truth.pixels[k].r) + std::abs(colours[k].g - truth.pixels[k].g) +
                     std::abs(colours[k].b - truth.pixels[k].b);
        }
        // Compares the mean absolute difference per channel over the 1024 pixels: it must stay
        // under 12 for 16 colours and under 3 for 256.
        EXPECT_LT(error / (3.0 * colours.size()), expected[i].worstMeanError);
    }
    EXPECT_EQ(nextOffset, file.size());
}

}  // namespace
