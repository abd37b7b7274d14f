// SDL2 backend: the process entry point.
#define SDL_MAIN_HANDLED
#include "platform/entry.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* noDisplayMessage =
    "vortablaze: no display could be opened; to watch the demo without one, render it "
    "with demo-capture --video vortablaze.mp4 (./run-demo.sh does that by itself)\n";

bool environmentNames(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Whether SDL can open a window system here. Without any display named in
// the environment SDL is not asked at all; with an X display only, only X is
// tried, so that an unopenable X display does not also get Wayland's own
// complaint about a missing runtime folder on stderr. The video subsystem is
// shut again, so that the demo starts exactly as it would without the check.
bool windowSystemAvailable()
{
    const bool driverChosen = environmentNames("SDL_VIDEODRIVER");
    const bool wayland = environmentNames("WAYLAND_DISPLAY");
    if (!driverChosen && !wayland && !environmentNames("DISPLAY"))
        return false;
    if (!driverChosen && !wayland)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (opened)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return opened;
}

}  // namespace

int main(int, char**)
{
    SDL_SetMainReady();
    // Without a window system neither the question nor any message box can
    // be shown: say so on the terminal and fail, rather than end silently.
    if (!windowSystemAvailable()) {
        std::fputs(noDisplayMessage, stderr);
        SDL_Quit();
        return 1;
    }
    const int32_t exitCode = runDemo();
    SDL_Quit();
    return int(exitCode);
}
