// The shell over the real SDL2 backend on a private Xvfb: opening and closing
// the window, the main loop's handling of events, and the failure paths. The
// demo and the music are stand-ins (shell_doubles.h).
#include "demo/timeline.h"
#include "platform/gl.h"
#include "platform/sdl2/window_sdl2.h"
#include "platform/window.h"
#include "shell/demo_window.h"
#include "shell/main_loop.h"
#include "shell/shell_state.h"
#include "tests/shell/shell_doubles.h"
#include "tests/shell/x11_session.h"

#include <gtest/gtest.h>

#include <future>

namespace {

constexpr const char* windowTitle = "(T)ulvO";
// Generous: the tests share a loaded machine; each wait ends once its
// condition holds.
constexpr double boxWaitSeconds = 30.0;
constexpr double boxAnswerSeconds = 30.0;
constexpr double windowWaitSeconds = 30.0;

// What a box watcher saw.
struct BoxSeen {
    bool seen = false;
    bool demoWindowShown = false;  // a 640 x 480 "(T)ulvO" window was mapped meanwhile
};

// Waits for a box titled caption, notes whether the demo window is shown at
// that moment, and answers the box with key (again while it is still shown).
// The watcher runs beside SDL's own thread and asks the server through Xlib,
// forking nothing.
std::future<BoxSeen> answerBox(const XvfbServer& server, const std::string& caption,
                               const std::string& key)
{
    return std::async(std::launch::async, [&server, caption, key] {
        BoxSeen result;
        XWindow box;
        if (!waitForWindow(server, caption, 0, 0, boxWaitSeconds, &box))
            return result;
        result.seen = true;
        for (const XWindow& window : findWindows(server, windowTitle))
            result.demoWindowShown = result.demoWindowShown ||
                                     (window.mapped && window.width == 640 && window.height == 480);
        answerWindow(server, box, key, boxAnswerSeconds);
        return result;
    });
}

// Pushes an SDL window event for the demo window.
void pushWindowEvent(Uint8 what)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(shell.windowHandle));
    event.window.event = what;
    SDL_PushEvent(&event);
}

// Pushes an SDL key event.
void pushKey(Uint32 type, SDL_Keycode key, Uint16 modifiers = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(shell.windowHandle));
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

// Handles every message the window system has sent so far, so that later
// pushed events are not followed by late ones from the window's creation.
void drainMessages()
{
    SDL_Delay(100);
    WindowMessage message;
    while (peekMessage(&message))
        dispatchMessage(message);
}

// A private X server of the given size, with the shell in its start state.
class ShellOnX : public ::testing::Test {
protected:
    void startServer(int width, int height)
    {
        ASSERT_TRUE(startXvfb(&server, width, height));
    }
    void SetUp() override
    {
        resetShellForTest();
        startServer(1024, 768);
    }
    void TearDown() override
    {
        if (shell.instanceHandle != nullptr)
            closeDemoWindow();
        SDL_Quit();
        stopXvfb(&server);
    }
    XvfbServer server;
};

TEST_F(ShellOnX, WindowedOpensA640x480ClientAtTheTopLeftWithTheContextCurrent)
{
    ASSERT_TRUE(openDemoWindow(false));
    EXPECT_FALSE(shell.fullscreen);
    XWindow window;
    ASSERT_TRUE(waitForWindow(server, windowTitle, 640, 480, windowWaitSeconds, &window));
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);

    EXPECT_EQ(SDL_GL_GetCurrentContext(), shell.renderContext);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    GLint matrixMode = 0, depthBits = 0;
    GLboolean doubleBuffered = GL_FALSE;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    EXPECT_EQ(depthBits, 16);
    EXPECT_TRUE(doubleBuffered);

    EXPECT_EQ(doubles.calls, (std::vector<std::string>{"graphics", "music"}));
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
}

TEST_F(ShellOnX, CloseStopsTheMusicFirstAndReleasesEverything)
{
    ASSERT_TRUE(openDemoWindow(false));
    closeDemoWindow();
    EXPECT_EQ(doubles.calls, (std::vector<std::string>{"graphics", "music", "stop"}));
    EXPECT_EQ(shell.renderContext, nullptr);
    EXPECT_EQ(shell.deviceContext, nullptr);
    EXPECT_EQ(shell.windowHandle, nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_TRUE(waitForNoWindow(server, windowTitle, windowWaitSeconds));
    // The class is gone too: the window opens again from scratch.
    ASSERT_TRUE(openDemoWindow(false));
}

TEST_F(ShellOnX, AFailedReleaseStepIsToldAndTheLaterStepsStillRun)
{
    ASSERT_TRUE(openDemoWindow(false));
    int notTheWindowsSurface = 0;
    shell.deviceContext = &notTheWindowsSurface;
    std::future<BoxSeen> box = answerBox(server, "ErroR", "Return");
    closeDemoWindow();
    const BoxSeen seen = box.get();
    EXPECT_TRUE(seen.seen) << "no \"Release Device Context Failed.\" box";
    EXPECT_EQ(shell.deviceContext, nullptr);
    EXPECT_EQ(shell.windowHandle, nullptr);
    EXPECT_TRUE(waitForNoWindow(server, windowTitle, windowWaitSeconds));
    // The class was unregistered after the failure.
    EXPECT_TRUE(registerWindowClass(currentInstance(), "TULVOCLASS", 101, demoWindowProc));
    EXPECT_TRUE(unregisterWindowClass("TULVOCLASS", currentInstance()));
}

TEST_F(ShellOnX, FullscreenIsRefusedWhenTheScreenCannotShow640x480)
{
    ASSERT_TRUE(registerWindowClass(currentInstance(), "TESTCLASS", 101, demoWindowProc));
    EXPECT_FALSE(changeDisplayMode(640, 480, 32));
    EXPECT_TRUE(waitForNoWindow(server, "", 0.5));
    EXPECT_TRUE(unregisterWindowClass("TESTCLASS", currentInstance()));
}

TEST_F(ShellOnX, ClassCannotBeRegisteredTwice)
{
    ASSERT_TRUE(registerWindowClass(currentInstance(), "TESTCLASS", 101, demoWindowProc));
    EXPECT_FALSE(registerWindowClass(currentInstance(), "TESTCLASS", 101, demoWindowProc));
    EXPECT_TRUE(unregisterWindowClass("TESTCLASS", currentInstance()));
    EXPECT_FALSE(unregisterWindowClass("TESTCLASS", currentInstance()));
}

class FullscreenOnX : public ShellOnX {
protected:
    void SetUp() override
    {
        resetShellForTest();
        startServer(640, 480);
    }
};

TEST_F(FullscreenOnX, FullscreenGivesA640x480PopupWithTheCursorHidden)
{
    ASSERT_TRUE(openDemoWindow(true));
    EXPECT_TRUE(shell.fullscreen);
    SDL_Window* window = static_cast<SDL_Window*>(shell.windowHandle);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    XWindow shown;
    ASSERT_TRUE(waitForWindow(server, windowTitle, 640, 480, windowWaitSeconds, &shown));
    EXPECT_EQ(shown.x, 0);
    EXPECT_EQ(shown.y, 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    closeDemoWindow();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(ShellOnX, FailedGraphicsReleaseTheWindowBeforeTheMessage)
{
    doubles.graphicsSucceed = false;
    std::future<BoxSeen> box = answerBox(server, "ERROR", "Return");
    EXPECT_FALSE(openDemoWindow(false));
    const BoxSeen seen = box.get();
    EXPECT_TRUE(seen.seen);
    EXPECT_FALSE(seen.demoWindowShown);
    EXPECT_EQ(doubles.calls, (std::vector<std::string>{"graphics", "stop"}));
    EXPECT_EQ(shell.windowHandle, nullptr);
    EXPECT_EQ(shell.instanceHandle, nullptr);
}

TEST_F(ShellOnX, FailedMusicIsToldAndTheWindowStays)
{
    doubles.musicFailure = "Failed to init sound system";
    std::future<BoxSeen> box = answerBox(server, "ERROR", "Return");
    EXPECT_TRUE(openDemoWindow(false));
    EXPECT_TRUE(box.get().seen);
    EXPECT_NE(shell.windowHandle, nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), shell.renderContext);
    doubles.endAfterFrames = 3;
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(doubles.framesDrawn, 3);
}

// The main loop over the window's real message queue.
class MainLoopOnX : public ShellOnX {
protected:
    void SetUp() override
    {
        ShellOnX::SetUp();
        ASSERT_TRUE(openDemoWindow(false));
    }
};

TEST_F(MainLoopOnX, TimelineEndEndsTheLoopWithExitCodeZero)
{
    doubles.endAfterFrames = 5;
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(doubles.framesDrawn, 5);
}

TEST_F(MainLoopOnX, ALoopThatRetrievesNoMessageExitsWithZero)
{
    drainMessages();
    doubles.endAfterFrames = 1;
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(doubles.framesDrawn, 1);
}

// The last message taken is Escape's key message (wParam 0x1B), which is no
// exit code: the program still exits with 0.
TEST_F(MainLoopOnX, EscapeEndsTheLoopWithoutDrawingAndExitsWithZero)
{
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(doubles.framesDrawn, 0);
    EXPECT_EQ(shell.demoDone, 1);
}

TEST_F(MainLoopOnX, OnlyAHeldEscapeEndsTheLoop)
{
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    doubles.endAfterFrames = 2;
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(doubles.framesDrawn, 2);
}

TEST_F(MainLoopOnX, CloseBoxEndsTheLoopWithZeroAndKeepsTheWindow)
{
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(doubles.framesDrawn, 0);
    EXPECT_NE(shell.windowHandle, nullptr);
    EXPECT_TRUE(findWindows(server, windowTitle).size() == 1);
}

TEST_F(MainLoopOnX, AltF4EndsTheLoopThroughTheDefaultHandling)
{
    pushKey(SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(doubles.framesDrawn, 0);
    EXPECT_FALSE(shell.keyDown[virtualKeyF4]);
}

TEST_F(MainLoopOnX, TheQuitMessageGivesTheExitCode)
{
    postQuitMessage(3);
    EXPECT_EQ(runMainLoop(), 3);
}

TEST_F(MainLoopOnX, MinimisedWindowDrawsNothingAndLooksAtEscapeOnlyAfterRestore)
{
    drainMessages();
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    constexpr Uint32 restoreAfterMilliseconds = 200;
    SDL_TimerID timer = SDL_AddTimer(
        restoreAfterMilliseconds,
        [](Uint32, void*) -> Uint32 {
            pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
            return 0;
        },
        nullptr);
    ASSERT_NE(timer, 0);
    const double start = nowSeconds();
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_GE(nowSeconds() - start, restoreAfterMilliseconds / 1000.0 - 0.01);
    EXPECT_EQ(doubles.framesDrawn, 0);
}

TEST_F(MainLoopOnX, ResizingKeepsThe640x480Viewport)
{
    glViewport(1, 2, 3, 4);
    SDL_SetWindowSize(static_cast<SDL_Window*>(shell.windowHandle), 800, 600);
    doubles.endAfterFrames = 1;
    const double deadline = nowSeconds() + windowWaitSeconds;
    GLint viewport[4] = {};
    do {
        shell.demoDone = 0;
        doubles.framesDrawn = 0;
        runMainLoop();
        glGetIntegerv(GL_VIEWPORT, viewport);
    } while (viewport[2] != 640 && nowSeconds() < deadline);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
}

TEST_F(MainLoopOnX, TheScreenSaverStaysOff)
{
    WindowMessage request{shell.windowHandle, WindowMessageKind::sysCommand, sysCommandScreenSave,
                          0, 0};
    EXPECT_EQ(dispatchMessage(request), 0);
    request.wParam = sysCommandMonitorPower;
    EXPECT_EQ(dispatchMessage(request), 0);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    // What the demo does not swallow gets the platform's handling.
    EXPECT_EQ(defaultWindowProc(request), 0);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}
}  // namespace
