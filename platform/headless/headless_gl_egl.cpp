// Offscreen OpenGL context over EGL on Mesa's surfaceless platform.
#include "platform/headless/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace {

// Process-wide state of the offscreen context.
struct HeadlessState {
    // Each handle starts at EGL's empty value, and closeHeadlessContext compares against these so
    // that it releases only what was made.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};
HeadlessState headless;

// Reports a failed step, releases what was made and returns false.
bool fail(const char* what)
{
    // eglGetError reports the latest EGL failure on this thread, so it is read before
    // closeHeadlessContext makes further EGL calls.
    std::fprintf(stderr, "headless GL: %s (EGL error 0x%04X)\n", what, unsigned(eglGetError()));
    closeHeadlessContext();
    return false;
}

}  // namespace

// Opens the surfaceless display, a pbuffer and a context, and makes it current.
bool openHeadlessContext(int32_t width, int32_t height)
{
    // A context left open by an earlier call is released first, so repeated opens do not leak.
    closeHeadlessContext();
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return fail("no eglGetPlatformDisplayEXT");
    // The surfaceless Mesa platform needs neither a window system nor an X server, and it is
    // reached through the extension entry point fetched above.
    headless.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (headless.display == EGL_NO_DISPLAY || !eglInitialize(headless.display, nullptr, nullptr))
        return fail("cannot open the surfaceless display");
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("no desktop OpenGL");
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 16, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // Only the first matching config is taken; a count of 0 means nothing matched, which
    // eglChooseConfig does not report as a failure.
    if (!eglChooseConfig(headless.display, configAttributes, &config, 1, &configCount) || configCount < 1)
        return fail("no RGBA pbuffer config with a 16-bit depth buffer");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    headless.surface = eglCreatePbufferSurface(headless.display, config, surfaceAttributes);
    if (headless.surface == EGL_NO_SURFACE)
        return fail("cannot create the pbuffer");
    headless.context = eglCreateContext(headless.display, config, EGL_NO_CONTEXT, nullptr);
    if (headless.context == EGL_NO_CONTEXT)
        return fail("cannot create the context");
    // The same pbuffer serves as both the draw and the read surface, so pixel reads return what
    // was just drawn.
    if (!eglMakeCurrent(headless.display, headless.surface, headless.surface, headless.context))
        return fail("cannot make the context current");
    return true;
}

// Releases the context, the pbuffer and the display.
void closeHeadlessContext()
{
    // With no display, nothing was opened or an earlier close already ran, so a second close does
    // nothing.
    if (headless.display == EGL_NO_DISPLAY)
        return;
    // The context is released from the thread before it and the surface are destroyed.
    eglMakeCurrent(headless.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (headless.context != EGL_NO_CONTEXT)
        eglDestroyContext(headless.display, headless.context);
    if (headless.surface != EGL_NO_SURFACE)
        eglDestroySurface(headless.display, headless.surface);
    eglTerminate(headless.display);
    // Clearing all three handles lets a later open start from empty.
    headless = HeadlessState{};
}
