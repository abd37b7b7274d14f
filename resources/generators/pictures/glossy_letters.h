// Glossy, bevelled lettering: a path painted as shiny coloured plastic with
// a dark rim and a soft drop shadow.
#pragma once

#include "resources/generators/pictures/canvas.h"

struct GlossStyle {
    Color top;           // fill colour at the top of the lettering
    Color bottom;        // fill colour at the bottom
    Color rim;           // outline colour
    double rimWidth;     // outline width in pixels (0: none)
    double bevel;        // bevel softness in pixels
    double shadowOpacity;
    double shadowBlur;
    int shadowDx, shadowDy;
    double gloss;        // strength of the white sheen over the upper half
};

// Paints the path onto the image in the given style.
void paintGlossy(Image& image, const Path& path, const GlossStyle& style);
