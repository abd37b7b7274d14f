// Graphics set-up: textures, scene objects, initial GL state, text font.
#include "demo/graphics_setup.h"

#include "demo/outline_font.h"
#include "demo/scenes.h"
#include "demo/textures.h"
#include "platform/gl.h"

#include <new>

namespace {
constexpr const char* textFaceName = "Arial";
}

// Runs the graphics set-up steps in order; false when the font record cannot be had.
bool setupDemoGraphics(DeviceContextHandle deviceContext)
{
    loadTextures();
    buildSceneObjects();

    glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    // No clear colour here: the first frame clears to GL's default black.

    // The text scenes cannot do without the font, so a record that cannot be
    // had fails the set-up (the shell then unwinds and reports it) instead of
    // leaving them a null font.
    auto* font = new (std::nothrow) OutlineFont;
    if (font == nullptr)
        return false;
    textFont = buildOutlineFont(font, deviceContext, textFaceName);
    return true;
}
