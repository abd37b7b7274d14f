// Bitmap 151: a warning label in the manner of a record sleeve's advisory
// sticker: a black box with a thin white inner rule, a white band across the
// middle, and bold condensed words stretched to fill their rows.
#include <string>

#include "resources/generators/pictures/font_paths.h"
#include "resources/generators/pictures/pictures.h"

namespace {

// The label floats on white, so the texture's edges vanish into the
// opening scene's white background.
constexpr Box labelBox = {6.0, 53.0, 250.0, 203.0};
constexpr double ruleInset = 5.0;
constexpr double ruleWidth = 2.5;

// Word rows as fractions of the label's height, from its top.
struct WordRow {
    const char* text;
    double top, bottom;   // the capitals' extent
    double side;          // margin left and right, in pixels
    bool onBand;          // black on the white band
};
constexpr WordRow rows[] = {
    {"SCENERS", 0.105, 0.375, 14.0, false},
    {"ADVISORY", 0.470, 0.720, 14.0, true},
    {"EXPLICIT LAMENESS", 0.800, 0.915, 14.0, false},
};
constexpr double bandTop = 0.425;
constexpr double bandBottom = 0.765;

// The canvas y of a fraction of the label's height.
double labelY(double fraction) {
    return labelBox.y0 + fraction * (labelBox.y1 - labelBox.y0);
}

}  // namespace

bool drawLabelPicture(Image& picture) {
    FontFace font;
    if (!openFont(font, fontSansNarrowBold)) {
        return false;
    }
    picture = makeImage(pictureSize, pictureSize, white);

    Path box;
    addRect(box, labelBox);
    paintMask(picture, coverageOf(box, pictureSize, pictureSize), black);

    // The inner rule: a frame made of an outer rectangle and a reversed inner one.
    Path rule;
    const double a = ruleInset, b = ruleInset + ruleWidth;
    addRect(rule, {labelBox.x0 + a, labelBox.y0 + a, labelBox.x1 - a, labelBox.y1 - a});
    addRect(rule, {labelBox.x0 + b, labelBox.y0 + b, labelBox.x1 - b, labelBox.y1 - b}, true);
    paintMask(picture, coverageOf(rule, pictureSize, pictureSize), white);

    Path band;
    addRect(band, {labelBox.x0 + b, labelY(bandTop), labelBox.x1 - b, labelY(bandBottom)});
    paintMask(picture, coverageOf(band, pictureSize, pictureSize), white);

    for (const WordRow& row : rows) {
        const Path word = textPath(font, row.text, 100.0, {0.0, 0.0});
        const Box target = {labelBox.x0 + row.side, labelY(row.top), labelBox.x1 - row.side, labelY(row.bottom)};
        paintMask(picture, coverageOf(fitPathToBox(word, target), pictureSize, pictureSize),
                  row.onBand ? black : white);
    }
    closeFont(font);
    return true;
}
