// SDL2 backend: the process entry point.
#define SDL_MAIN_HANDLED
#include "platform/entry.h"

#include <SDL.h>

int main(int, char**)
{
    SDL_SetMainReady();
    const int32_t exitCode = runDemo();
    SDL_Quit();
    return int(exitCode);
}
