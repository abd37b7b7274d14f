// The X visual whose GLX frame buffer is exactly the one pixel format. GLX
// treats the sizes SDL asks for as minimums and prefers the deepest depth
// buffer (32 bits on Mesa's software renderer); the demo's format, and the
// offscreen renderer it is checked against, have 16, which also costs the
// renderer less per pixel. SDL takes a visual chosen by id.
#include "platform/sdl2/window_sdl2.h"

#include <GL/glx.h>

namespace {

struct ExactBuffer {
    int attribute;
    int value;
};

// What the visual's frame buffer must have, beyond double buffering and
// RGBA rendering to windows.
constexpr ExactBuffer exactBuffer[] = {
    {GLX_RED_SIZE, 8},   {GLX_GREEN_SIZE, 8},    {GLX_BLUE_SIZE, 8},      {GLX_ALPHA_SIZE, 0},
    {GLX_DEPTH_SIZE, 16}, {GLX_STENCIL_SIZE, 0},  {GLX_ACCUM_RED_SIZE, 0}, {GLX_SAMPLES, 0},
    {GLX_CONFIG_CAVEAT, GLX_NONE},
};

bool matches(Display* display, GLXFBConfig config)
{
    for (const ExactBuffer& exact : exactBuffer) {
        int value = -1;
        if (glXGetFBConfigAttrib(display, config, exact.attribute, &value) != Success || value != exact.value)
            return false;
    }
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr)
        return false;
    const bool trueColour = visual->c_class == TrueColor && visual->depth == DefaultDepth(display, visual->screen);
    XFree(visual);
    return trueColour;
}

}  // namespace

unsigned long findExactGlxVisual()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    const int wanted[] = {GLX_DOUBLEBUFFER, True, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                          GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_X_RENDERABLE, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    unsigned long visualId = 0;
    for (int i = 0; i < count && visualId == 0; ++i) {
        if (!matches(display, configs[i]))
            continue;
        int id = 0;
        if (glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id) == Success)
            visualId = static_cast<unsigned long>(id);
    }
    if (configs != nullptr)
        XFree(configs);
    XCloseDisplay(display);
    return visualId;
}
