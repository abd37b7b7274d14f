// Bitmap 164: the credits picture. Code, Graphics and Music on three lines
// over the group's signature, TulvO, all in large glossy pink letters on
// white. A white margin all round keeps the corners white: the end credits
// scene samples the top-left corner for its text colour.
#include <algorithm>
#include <cmath>

#include "resources/generators/pictures/font_paths.h"
#include "resources/generators/pictures/glossy_letters.h"
#include "resources/generators/pictures/pictures.h"

namespace {

const GlossStyle wordStyle = {
    {1.00, 0.62, 0.84}, {0.86, 0.10, 0.48}, {0.42, 0.02, 0.20}, 1.3, 1.6, 0.30, 2.0, 2, 3, 0.38,
};
const GlossStyle signatureStyle = {
    {1.00, 0.55, 0.80}, {0.80, 0.05, 0.42}, {0.38, 0.00, 0.18}, 1.6, 2.2, 0.35, 2.5, 3, 4, 0.34,
};

// Extra stroke weight for the script face, in ems, so the gloss has room.
constexpr double signatureWeight = 0.035;
constexpr double signatureSlant = 0.10;  // radians, anticlockwise
constexpr double whiteMargin = 4.0;      // pixels

struct Line {
    const char* text;
    double left, baseline, em;
};
constexpr Line lines[] = {
    {"Code", 26.0, 56.0, 44.0},
    {"Graphics", 26.0, 102.0, 44.0},
    {"Music", 26.0, 148.0, 44.0},
};

// Turns the path anticlockwise (as seen, y pointing down) about the centre.
Path rotatePath(const Path& path, Point centre, double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return transformPath(path, c, s, centre.x - c * centre.x - s * centre.y,  //
                         -s, c, centre.y + s * centre.x - c * centre.y);
}

}  // namespace

bool drawCreditsPicture(Image& picture) {
    FontFace words, script;
    if (!openFont(words, fontSansBoldItalic) || !openFont(script, fontScript)) {
        closeFont(words);
        return false;
    }
    picture = makeImage(pictureSize, pictureSize, white);
    for (const Line& line : lines) {
        paintGlossy(picture, textPath(words, line.text, line.em, {line.left, line.baseline}), wordStyle);
    }
    const Path name = textPath(script, "TulvO", 100.0, {0.0, 0.0}, 0.0, signatureWeight);
    Path signature = fitPathToBox(name, {58.0, 142.0, 236.0, 220.0});
    // A tapering swash under the name: a crescent between two curves.
    moveTo(signature, {64.0, 231.0});
    cubicTo(signature, {120.0, 219.0}, {190.0, 231.0}, {242.0, 217.0});
    cubicTo(signature, {190.0, 239.0}, {120.0, 233.0}, {64.0, 231.0});
    // Set on a slight upward slant, as a hand signs.
    paintGlossy(picture, rotatePath(signature, {148.0, 188.0}, signatureSlant), signatureStyle);
    // Whatever faint shadow strays near the edges fades out: the outermost
    // pixels are pure white.
    for (int y = 0; y < pictureSize; ++y) {
        for (int x = 0; x < pictureSize; ++x) {
            const double edge = std::min({x + 0.5, pictureSize - x - 0.5, y + 0.5, pictureSize - y - 0.5});
            const double keep = smoothStep(whiteMargin, 2 * whiteMargin, edge);
            pixelAt(picture, x, y) = mixColors(white, pixelAt(picture, x, y), keep);
        }
    }
    closeFont(words);
    closeFont(script);
    return true;
}
