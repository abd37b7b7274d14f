// Draws the demo's four pictures and its icon and writes them into the
// folder given on the command line: bitmap150.bmp, bitmap151.bmp,
// bitmap152.bmp, bitmap164.bmp, icon.bmp and icon.ico. The output depends on
// nothing but this program and the font files, so it is the same on every run.
#include <cstdio>
#include <string>

#include "resources/generators/pictures/bitmap_files.h"
#include "resources/generators/pictures/pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    Image label, credits, icon;
    if (!drawLabelPicture(label) || !drawCreditsPicture(credits) || !drawIconPicture(icon)) {
        return 1;
    }
    const bool ok = writeFile(folder + "bitmap150.bmp", encodeBmp24(drawCheckerPicture())) &&
                    writeFile(folder + "bitmap151.bmp", encodeBmp24(label)) &&
                    writeFile(folder + "bitmap152.bmp", encodeBmp24(drawPillarPicture())) &&
                    writeFile(folder + "bitmap164.bmp", encodeBmp24(credits)) &&
                    writeFile(folder + "icon.bmp", encodeBmp24(icon)) &&
                    writeFile(folder + "icon.ico", encodeIco(iconPaletteImages(icon)));
    return ok ? 0 : 1;
}
