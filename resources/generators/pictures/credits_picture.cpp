// Bitmap 164: the credits picture. Code, Graphics and Music on three lines
// over the group's signature, TulvO, all in large glossy pink letters on
// white. A white margin all round keeps the corners white: the end credits
// scene samples the top-left corner for its text colour.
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

struct Line {
    const char* text;
    double left, baseline, em;
};
constexpr Line lines[] = {
    {"Code", 26.0, 56.0, 44.0},
    {"Graphics", 26.0, 102.0, 44.0},
    {"Music", 26.0, 148.0, 44.0},
};

}  // namespace

bool drawCreditsPicture(Image& picture) {
    FontFace words, signature;
    if (!openFont(words, fontSansBoldItalic) || !openFont(signature, fontScript)) {
        closeFont(words);
        return false;
    }
    picture = makeImage(pictureSize, pictureSize, white);
    for (const Line& line : lines) {
        paintGlossy(picture, textPath(words, line.text, line.em, {line.left, line.baseline}), wordStyle);
    }
    const Path name = textPath(signature, "TulvO", 100.0, {0.0, 0.0});
    paintGlossy(picture, fitPathToBox(name, {60.0, 150.0, 240.0, 236.0}), signatureStyle);
    closeFont(words);
    closeFont(signature);
    return true;
}
