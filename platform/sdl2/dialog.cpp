// SDL2 backend: message boxes. SDL shows them without a window and without
// its own initialisation, so they work before anything else is set up.
#include "platform/window.h"

#include <SDL.h>

namespace {

// Button ids returned by SDL_ShowMessageBox.
constexpr int buttonYes = 1;
constexpr int buttonNo = 2;
constexpr int buttonOk = 3;

// SDL knows three icons; a question shows as information.
Uint32 iconFlag(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::exclamation:
        return SDL_MESSAGEBOX_WARNING;
    case DialogIcon::stop:
        return SDL_MESSAGEBOX_ERROR;
    case DialogIcon::question:
    case DialogIcon::information:
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// Shows the box and returns the id of the button pressed, or -1.
int showBox(const char* text, const char* caption, DialogIcon icon,
            const SDL_MessageBoxButtonData* buttons, int buttonCount)
{
    const SDL_MessageBoxData box{iconFlag(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                                 nullptr,
                                 caption,
                                 text,
                                 buttonCount,
                                 buttons,
                                 nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return -1;
    return pressed;
}

}  // namespace

DialogAnswer askYesNo(const char* text, const char* caption, DialogIcon icon)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, buttonYes, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, buttonNo, "No"},
    };
    switch (showBox(text, caption, icon, buttons, 2)) {
    case buttonYes:
        return DialogAnswer::yes;
    case buttonNo:
        return DialogAnswer::no;
    default:
        return DialogAnswer::other;
    }
}

void showMessage(const char* text, const char* caption, DialogIcon icon)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, buttonOk,
         "OK"},
    };
    showBox(text, caption, icon, buttons, 1);
}
