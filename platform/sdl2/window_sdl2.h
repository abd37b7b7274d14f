// The SDL2 window backend's own state and event mapping. Internal to the
// backend; declared here so that its files share them and tests can feed
// events to the mapping.
#pragma once

#include "platform/window.h"

#include <SDL.h>

// Everything the backend holds: one window class, one window.
struct SdlWindowSystem {
    bool classRegistered = false;
    char className[64] = {};
    WindowProcedure procedure = nullptr;
    SDL_Surface* icon = nullptr;
    SDL_Window* window = nullptr;            // the window createWindow made
    SDL_Window* fullscreenWindow = nullptr;  // made by changeDisplayMode until createWindow takes it
    bool pixelFormatSet = false;
    bool quitPosted = false;
    int32_t quitCode = 0;
};

extern SdlWindowSystem windowSystem;

// The id of an X visual whose GLX frame buffer has exactly 8 bits a colour
// channel, no alpha, a 16-bit depth buffer and nothing else, double
// buffered; 0 when the X display cannot be opened or has none.
unsigned long findExactGlxVisual();

// Windows' virtual-key code of an SDL key, or 0 for a key without one.
int virtualKeyFromSdl(SDL_Keycode key);

// The window message an SDL event stands for. window is the demo window (or
// null); its minimised state goes into activation messages.
WindowMessage windowMessageFromSdl(const SDL_Event& event, SDL_Window* window);

// Asks the window procedure whether the screen saver may start, as Windows
// does when the saver is due, and keeps it off unless the request reaches the
// default handling.
void askScreenSaver(SDL_Window* window);
