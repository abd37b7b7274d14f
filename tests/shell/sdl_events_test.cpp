// The SDL2 backend's mapping of SDL events onto window messages.
#include "platform/sdl2/window_sdl2.h"

#include <gtest/gtest.h>

namespace {

// A virtualKey of 0 means the key has no mapping.
struct KeyCase {
    SDL_Keycode key;
    int virtualKey;
};

// Both ends of the letter, digit, function-key and keypad ranges are checked so a shifted range
// shows up. F13 and Menu expect 0.
TEST(SdlEvents, KeysMapToWindowsVirtualKeyCodes)
{
    const KeyCase cases[] = {
        {SDLK_ESCAPE, 0x1B}, {SDLK_a, 0x41},      {SDLK_z, 0x5A},      {SDLK_0, 0x30},
        {SDLK_9, 0x39},      {SDLK_F1, 0x70},     {SDLK_F12, 0x7B},    {SDLK_SPACE, 0x20},
        {SDLK_RETURN, 0x0D}, {SDLK_LEFT, 0x25},   {SDLK_UP, 0x26},     {SDLK_RIGHT, 0x27},
        {SDLK_DOWN, 0x28},   {SDLK_KP_0, 0x60},   {SDLK_KP_9, 0x69},   {SDLK_LSHIFT, 0x10},
        {SDLK_RCTRL, 0x11},  {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09}, {SDLK_DELETE, 0x2E},
        {SDLK_F13, 0},       {SDLK_MENU, 0},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(virtualKeyFromSdl(c.key), c.virtualKey) << SDL_GetKeyName(c.key);
}

// Sets the type both on the event and inside its key part; fields not set stay zero from
// value-initialisation.
SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint16 modifiers)
{
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

// data1 and data2 carry sizes or positions for the events that use them.
SDL_Event windowEvent(Uint8 what, Sint32 data1 = 0, Sint32 data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

struct EventCase {
    const char* what;
    SDL_Event event;
    WindowMessageKind kind;
    uintptr_t wParam;
};

// Alt held or F10 turns a key into a sys message. Minimising reports inactive with a flag in the
// high word of wParam. Quit and the close box both become close.
TEST(SdlEvents, EventsBecomeTheMessagesWindowsWouldSend)
{
    // The minimised flag is placed in the high word by highWordShift.
    const uintptr_t minimised = uintptr_t(1) << highWordShift;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    const EventCase cases[] = {
        {"Escape down", keyEvent(SDL_KEYDOWN, SDLK_ESCAPE, 0), WindowMessageKind::keyDown, 0x1B},
        {"Escape up", keyEvent(SDL_KEYUP, SDLK_ESCAPE, 0), WindowMessageKind::keyUp, 0x1B},
        {"Shift+A", keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT), WindowMessageKind::keyDown, 0x41},
        {"Alt+F4", keyEvent(SDL_KEYDOWN, SDLK_F4, KMOD_LALT), WindowMessageKind::sysKeyDown, 0x73},
        {"Alt+Escape up", keyEvent(SDL_KEYUP, SDLK_ESCAPE, KMOD_RALT), WindowMessageKind::sysKeyUp,
         0x1B},
        {"Alt alone", keyEvent(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT), WindowMessageKind::sysKeyDown,
         0x12},
        {"F10", keyEvent(SDL_KEYDOWN, SDLK_F10, 0), WindowMessageKind::sysKeyDown, 0x79},
        {"key without a code", keyEvent(SDL_KEYDOWN, SDLK_F13, 0), WindowMessageKind::other, 0},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowMessageKind::activate,
         activateInactive | minimised},
        {"restored", windowEvent(SDL_WINDOWEVENT_RESTORED), WindowMessageKind::activate,
         activateActive},
        {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowMessageKind::activate,
         activateInactive},
        {"focus gained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), WindowMessageKind::activate,
         activateActive},
        {"close box", windowEvent(SDL_WINDOWEVENT_CLOSE), WindowMessageKind::close, 0},
        {"SIGTERM", quit, WindowMessageKind::close, 0},
        {"mouse", motion, WindowMessageKind::other, 0},
        {"moved", windowEvent(SDL_WINDOWEVENT_MOVED, 5, 5), WindowMessageKind::other, 0},
    };
    for (const EventCase& c : cases) {
        const WindowMessage m = windowMessageFromSdl(c.event, nullptr);
        EXPECT_EQ(m.kind, c.kind) << c.what;
        EXPECT_EQ(m.wParam, c.wParam) << c.what;
    }
}

// lParam packs the width into the low 16 bits and the height into the next 16: 800 | 600 << 16.
TEST(SdlEvents, SizeCarriesWidthAndHeightInLParam)
{
    const WindowMessage m =
        windowMessageFromSdl(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), nullptr);
    EXPECT_EQ(m.kind, WindowMessageKind::size);
    EXPECT_EQ(m.lParam & 0xFFFF, 800);
    EXPECT_EQ((m.lParam >> 16) & 0xFFFF, 600);
}
}  // namespace
