// The application shell's process-wide state: the window, its GL context and
// the flags that the main loop, the window events and the timeline share.
// Main thread only.
#pragma once

#include <cstdint>

// Opaque platform handles (HWND, HDC, HGLRC on Windows; the backend's own
// records elsewhere). Null when not held.
using WindowHandle = void*;
using DeviceContextHandle = void*;
using RenderContextHandle = void*;
using InstanceHandle = void*;

// Virtual-key code of Escape, the only key the demo reads.
inline constexpr int virtualKeyEscape = 0x1B;

struct ShellState {
    bool keyDown[256];        // by virtual-key code; true while held
    bool windowActive;        // false only while the window is minimised
    bool fullscreen;          // the answer to the start-up question
    int32_t demoDone;         // 1 ends the main loop (quit, Escape, end of the timeline)
    InstanceHandle instanceHandle;
    WindowHandle windowHandle;
    DeviceContextHandle deviceContext;
    RenderContextHandle renderContext;
};

extern ShellState shell;
