// The application shell's process-wide state: the window, its GL context and
// the flags that the main loop, the window events and the timeline share.
// Main thread only.
#pragma once

#include "platform/handles.h"

#include <cstdint>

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
