// Window, OpenGL context, display mode, message boxes and window messages:
// the primitives the application shell builds its window and main loop from.
//
// Contract for a backend (one window class and one window per process, all
// calls on the main thread):
// - Each primitive does one step and reports failure the way the Windows call
//   it stands for does (false, null, 0). The shell decides what a failure
//   means, which message it shows and what it releases; a backend shows no
//   messages of its own and never exits the process.
// - askYesNo and showMessage show a modal box with no owner window and wait
//   for the answer. They work before anything else has been set up. In a
//   yes/no box Return answers Yes. Escape answers No where the platform's
//   box lets it (SDL2); Windows' MB_YESNO box has no Cancel button, so
//   Escape gives something else there (IDCANCEL under Wine): other.
// - registerWindowClass prepares the window system and remembers the class:
//   its window procedure and its icon (resource "ICON" 101, a missing icon is
//   skipped). Every window message the backend produces reaches that
//   procedure through dispatchMessage; what it does not handle it passes to
//   defaultWindowProc, which gives the platform's standard behaviour.
// - changeDisplayMode switches the display to width x height at bitsPerPixel
//   (at least 24 colour bits for 32) and succeeds only when the display then
//   really shows exactly that size; restoreDisplayMode goes back to the
//   desktop mode and is harmless when nothing was changed.
// - adjustWindowRect turns a client rectangle into the outer rectangle that
//   createWindow needs for that frame style. createWindow makes the window
//   hidden at the screen's top-left corner (0, 0) with the outer rectangle's
//   width and height; showWindow shows it.
// - getDeviceContext gives the window's drawing surface; choosePixelFormat
//   returns a format index (0 when none meets the request) and
//   setPixelFormat applies it; createRenderContext makes an OpenGL 1.1
//   context on the surface and makeRenderContextCurrent binds it to the
//   calling thread (both handles null unbinds).
// - peekMessage takes the next waiting message off the queue without
//   blocking. A quit posted with postQuitMessage comes out as a quit message
//   whose wParam is the exit code.
//
// Windows implements these literally with RegisterClassA, ChangeDisplaySettingsA,
// AdjustWindowRectEx, CreateWindowExA, GetDC, ChoosePixelFormat/SetPixelFormat,
// wglCreateContext/wglMakeCurrent, ShowWindow/SetForegroundWindow/SetFocus,
// PeekMessageA/TranslateMessage/DispatchMessageA, SwapBuffers, MessageBoxA
// and ShowCursor. The SDL2 backend maps them onto one SDL window; the limits
// of that mapping are written at the top of platform/sdl2/window.cpp.
#pragma once

#include "platform/handles.h"

#include <cstdint>

// ---- Message boxes ---------------------------------------------------------

enum class DialogIcon { question, exclamation, stop, information };
enum class DialogAnswer { yes, no, other };

// Shows a Yes/No box (MB_YESNO) and returns the answer; other when the box
// could not be shown or was dismissed another way.
DialogAnswer askYesNo(const char* text, const char* caption, DialogIcon icon);

// Shows a box with one OK button (MB_OK) and waits until it is dismissed.
void showMessage(const char* text, const char* caption, DialogIcon icon);

// ---- Window messages -------------------------------------------------------

// What a message is about; the Windows message it stands for in brackets.
enum class WindowMessageKind {
    quit,        // WM_QUIT: wParam is the exit code given to postQuitMessage
    size,        // WM_SIZE: lParam holds the client width (low word), height (high word)
    activate,    // WM_ACTIVATE: wParam low word 0 inactive / 1 active, high word 1 while minimised
    close,       // WM_CLOSE: the user asked to close the window
    keyDown,     // WM_KEYDOWN: wParam is the virtual-key code
    keyUp,       // WM_KEYUP: wParam is the virtual-key code
    sysKeyDown,  // WM_SYSKEYDOWN: a key with Alt held, or F10
    sysKeyUp,    // WM_SYSKEYUP
    sysCommand,  // WM_SYSCOMMAND: wParam is the command (sysCommand* below)
    other,       // anything else; only the default procedure looks at it
};

struct WindowMessage {
    WindowHandle window;
    WindowMessageKind kind;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t nativeCode;  // the platform's own message number (0 where there is none)
};

// Window procedure: handles one message and returns its result.
using WindowProcedure = intptr_t (*)(const WindowMessage& message);

// Windows' values, which every backend uses for wParam.
inline constexpr uintptr_t sysCommandClose = 0xF060;        // SC_CLOSE
inline constexpr uintptr_t sysCommandScreenSave = 0xF140;   // SC_SCREENSAVE
inline constexpr uintptr_t sysCommandMonitorPower = 0xF170; // SC_MONITORPOWER
inline constexpr uintptr_t activateInactive = 0;            // WA_INACTIVE
inline constexpr uintptr_t activateActive = 1;              // WA_ACTIVE

// Packing of two 16-bit words into wParam or lParam (LOWORD/HIWORD): the
// activation's state and minimised flag, a size's width and height.
inline constexpr int highWordShift = 16;
inline constexpr uintptr_t wordMask = 0xFFFF;

// Virtual-key codes that keyDown/keyUp carry (Windows' numbering). Letters
// and digits are their upper-case ASCII codes.
inline constexpr int virtualKeyBack = 0x08;
inline constexpr int virtualKeyTab = 0x09;
inline constexpr int virtualKeyReturn = 0x0D;
inline constexpr int virtualKeyShift = 0x10;
inline constexpr int virtualKeyControl = 0x11;
inline constexpr int virtualKeyMenu = 0x12;  // Alt
inline constexpr int virtualKeyPause = 0x13;
inline constexpr int virtualKeyCapital = 0x14;
inline constexpr int virtualKeyEscape = 0x1B;
inline constexpr int virtualKeySpace = 0x20;
inline constexpr int virtualKeyPrior = 0x21;  // Page Up
inline constexpr int virtualKeyNext = 0x22;   // Page Down
inline constexpr int virtualKeyEnd = 0x23;
inline constexpr int virtualKeyHome = 0x24;
inline constexpr int virtualKeyLeft = 0x25;
inline constexpr int virtualKeyUp = 0x26;
inline constexpr int virtualKeyRight = 0x27;
inline constexpr int virtualKeyDown = 0x28;
inline constexpr int virtualKeyInsert = 0x2D;
inline constexpr int virtualKeyDelete = 0x2E;
inline constexpr int virtualKey0 = 0x30;
inline constexpr int virtualKeyA = 0x41;
inline constexpr int virtualKeyNumpad0 = 0x60;
inline constexpr int virtualKeyF1 = 0x70;
inline constexpr int virtualKeyF4 = 0x73;
inline constexpr int virtualKeyF10 = 0x79;

// ---- Window class, display mode, window ------------------------------------

enum class WindowFrame {
    overlapped,  // title bar and sizing border (WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE)
    popup,       // no frame at all, for the fullscreen mode (WS_POPUP)
};

struct WindowRect {
    int32_t left, top, right, bottom;
};

// The executable's module handle (GetModuleHandleA of no name).
InstanceHandle currentInstance();

// Registers the one window class. False when the window system is not
// available or the class is already registered.
bool registerWindowClass(InstanceHandle instance, const char* className, int iconId,
                         WindowProcedure procedure);

// Unregisters the class. False when it was not registered.
bool unregisterWindowClass(const char* className, InstanceHandle instance);

// Switches the display to width x height at bitsPerPixel (CDS_FULLSCREEN).
bool changeDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel);

// Returns the display to the desktop mode.
void restoreDisplayMode();

// Shows or hides the mouse cursor over the window.
void showCursor(bool show);

// The outer rectangle of a window whose client area is client.
WindowRect adjustWindowRect(WindowRect client, WindowFrame frame);

// Creates the window of the registered class, hidden. Null on failure.
WindowHandle createWindow(const char* className, const char* title, WindowFrame frame,
                          WindowRect outer, InstanceHandle instance);

// Destroys the window. False when it does not exist.
bool destroyWindow(WindowHandle window);

// Shows the window, brings it to the front and gives it the keyboard.
void showWindow(WindowHandle window);
void setForegroundWindow(WindowHandle window);
void setFocus(WindowHandle window);

// ---- Device context and OpenGL ---------------------------------------------

// What the pixel format must give (PIXELFORMATDESCRIPTOR's fields that
// matter): a window surface that OpenGL draws to, RGBA colour.
struct PixelFormatRequest {
    bool doubleBuffer;
    int32_t colorBits;
    int32_t depthBits;
    int32_t stencilBits;
};

// The window's device context; null on failure.
DeviceContextHandle getDeviceContext(WindowHandle window);

// Releases the device context. False when it is not the window's.
bool releaseDeviceContext(WindowHandle window, DeviceContextHandle deviceContext);

// Index of the pixel format that best meets request; 0 when none does.
int32_t choosePixelFormat(DeviceContextHandle deviceContext, const PixelFormatRequest& request);

// Gives the surface pixel format index. False on failure.
bool setPixelFormat(DeviceContextHandle deviceContext, int32_t index,
                    const PixelFormatRequest& request);

// Creates an OpenGL rendering context on the surface; null on failure.
RenderContextHandle createRenderContext(DeviceContextHandle deviceContext);

// Makes the context current on this thread; (null, null) releases it.
bool makeRenderContextCurrent(DeviceContextHandle deviceContext, RenderContextHandle renderContext);

// Deletes a rendering context that is not current.
bool deleteRenderContext(RenderContextHandle renderContext);

// Presents the back buffer.
bool swapBuffers(DeviceContextHandle deviceContext);

// ---- Message queue ---------------------------------------------------------

// Takes the next message off the queue into message (PM_REMOVE). False when
// the queue is empty; never waits.
bool peekMessage(WindowMessage* message);

// Gives a key message the platform's character handling (TranslateMessage).
void translateMessage(const WindowMessage& message);

// Hands the message to the window procedure and returns its result.
intptr_t dispatchMessage(const WindowMessage& message);

// The platform's standard handling of a message (DefWindowProcA).
intptr_t defaultWindowProc(const WindowMessage& message);

// Posts a quit message carrying exitCode (PostQuitMessage).
void postQuitMessage(int32_t exitCode);
