// SDL2 backend: the message queue. SDL events become the window messages that
// Windows would send for the same happening, and go to the registered window
// procedure.
#include "platform/sdl2/window_sdl2.h"

namespace {

// Windows' own message numbers, kept in nativeCode.
constexpr uint32_t nativeSize = 0x0005;       // WM_SIZE
constexpr uint32_t nativeActivate = 0x0006;   // WM_ACTIVATE
constexpr uint32_t nativeClose = 0x0010;      // WM_CLOSE
constexpr uint32_t nativeQuit = 0x0012;       // WM_QUIT
constexpr uint32_t nativeKeyDown = 0x0100;    // WM_KEYDOWN
constexpr uint32_t nativeKeyUp = 0x0101;      // WM_KEYUP
constexpr uint32_t nativeSysKeyDown = 0x0104; // WM_SYSKEYDOWN
constexpr uint32_t nativeSysKeyUp = 0x0105;   // WM_SYSKEYUP
constexpr uint32_t nativeSysCommand = 0x0112; // WM_SYSCOMMAND

// One SDL key and its virtual-key code.
struct KeyPair {
    SDL_Keycode sdl;
    int virtualKey;
};

// Keys whose code is not a letter, a digit or a function key.
constexpr KeyPair namedKeys[] = {
    {SDLK_BACKSPACE, virtualKeyBack},   {SDLK_TAB, virtualKeyTab},
    {SDLK_RETURN, virtualKeyReturn},    {SDLK_KP_ENTER, virtualKeyReturn},
    {SDLK_LSHIFT, virtualKeyShift},     {SDLK_RSHIFT, virtualKeyShift},
    {SDLK_LCTRL, virtualKeyControl},    {SDLK_RCTRL, virtualKeyControl},
    {SDLK_LALT, virtualKeyMenu},        {SDLK_RALT, virtualKeyMenu},
    {SDLK_PAUSE, virtualKeyPause},      {SDLK_CAPSLOCK, virtualKeyCapital},
    {SDLK_ESCAPE, virtualKeyEscape},    {SDLK_SPACE, virtualKeySpace},
    {SDLK_PAGEUP, virtualKeyPrior},     {SDLK_PAGEDOWN, virtualKeyNext},
    {SDLK_END, virtualKeyEnd},          {SDLK_HOME, virtualKeyHome},
    {SDLK_LEFT, virtualKeyLeft},        {SDLK_UP, virtualKeyUp},
    {SDLK_RIGHT, virtualKeyRight},      {SDLK_DOWN, virtualKeyDown},
    {SDLK_INSERT, virtualKeyInsert},    {SDLK_DELETE, virtualKeyDelete},
};

// Keypad digits in order 0 to 9 (SDL does not number them consecutively).
constexpr SDL_Keycode keypadDigits[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                        SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};

// Number of function keys that have virtual-key codes in sequence (F1-F12).
constexpr int functionKeyCount = 12;

// A message of the given kind with nothing else set.
WindowMessage makeMessage(SDL_Window* window, WindowMessageKind kind, uint32_t nativeCode)
{
    return WindowMessage{window, kind, 0, 0, nativeCode};
}

// WM_ACTIVATE's wParam: active or inactive, and whether the window is minimised.
uintptr_t activationWord(bool active, bool minimised)
{
    return (active ? activateActive : activateInactive) |
           (uintptr_t(minimised ? 1 : 0) << highWordShift);
}

// Whether SDL reports the window minimised right now.
bool isMinimised(SDL_Window* window)
{
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

// The message for an SDL window event.
WindowMessage messageFromWindowEvent(const SDL_WindowEvent& event, SDL_Window* window)
{
    WindowMessage message = makeMessage(window, WindowMessageKind::other, 0);
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        message = makeMessage(window, WindowMessageKind::size, nativeSize);
        message.lParam = intptr_t((uintptr_t(event.data1) & wordMask) |
                                  ((uintptr_t(event.data2) & wordMask) << highWordShift));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        message = makeMessage(window, WindowMessageKind::activate, nativeActivate);
        message.wParam = activationWord(false, true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        message = makeMessage(window, WindowMessageKind::activate, nativeActivate);
        message.wParam = activationWord(true, false);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Losing the focus is not minimising: the flag comes from the window.
        message = makeMessage(window, WindowMessageKind::activate, nativeActivate);
        message.wParam = activationWord(event.event == SDL_WINDOWEVENT_FOCUS_GAINED,
                                        isMinimised(window));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        message = makeMessage(window, WindowMessageKind::close, nativeClose);
        break;
    default:
        break;
    }
    return message;
}

// The message for an SDL key event: Windows sends keys pressed with Alt, and
// F10, as system keys, which the demo's own key handling never sees.
WindowMessage messageFromKeyEvent(const SDL_KeyboardEvent& event, SDL_Window* window)
{
    const int virtualKey = virtualKeyFromSdl(event.keysym.sym);
    if (virtualKey == 0)
        return makeMessage(window, WindowMessageKind::other, 0);
    const bool down = event.type == SDL_KEYDOWN;
    const bool system = (event.keysym.mod & KMOD_ALT) != 0 || virtualKey == virtualKeyMenu ||
                        virtualKey == virtualKeyF10;
    WindowMessage message;
    if (system)
        message = down ? makeMessage(window, WindowMessageKind::sysKeyDown, nativeSysKeyDown)
                       : makeMessage(window, WindowMessageKind::sysKeyUp, nativeSysKeyUp);
    else
        message = down ? makeMessage(window, WindowMessageKind::keyDown, nativeKeyDown)
                       : makeMessage(window, WindowMessageKind::keyUp, nativeKeyUp);
    message.wParam = uintptr_t(virtualKey);
    return message;
}

// Sends a message straight to the window procedure (SendMessage).
intptr_t sendMessage(SDL_Window* window, WindowMessageKind kind, uint32_t nativeCode,
                     uintptr_t wParam)
{
    WindowMessage message = makeMessage(window, kind, nativeCode);
    message.wParam = wParam;
    return dispatchMessage(message);
}

}  // namespace

int virtualKeyFromSdl(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return virtualKeyA + int(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return virtualKey0 + int(key - SDLK_0);
    if (key >= SDLK_F1 && key < SDLK_F1 + functionKeyCount)
        return virtualKeyF1 + int(key - SDLK_F1);
    for (int digit = 0; digit < 10; ++digit)
        if (key == keypadDigits[digit])
            return virtualKeyNumpad0 + digit;
    for (const KeyPair& pair : namedKeys)
        if (pair.sdl == key)
            return pair.virtualKey;
    return 0;
}

WindowMessage windowMessageFromSdl(const SDL_Event& event, SDL_Window* window)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return messageFromWindowEvent(event.window, window);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return messageFromKeyEvent(event.key, window);
    case SDL_QUIT:
        // SIGINT or SIGTERM from outside: a request to close, like the close box.
        return makeMessage(window, WindowMessageKind::close, nativeClose);
    default:
        return makeMessage(window, WindowMessageKind::other, 0);
    }
}

void askScreenSaver(SDL_Window* window)
{
    SDL_DisableScreenSaver();
    sendMessage(window, WindowMessageKind::sysCommand, nativeSysCommand, sysCommandScreenSave);
}

bool peekMessage(WindowMessage* message)
{
    if (windowSystem.quitPosted) {
        windowSystem.quitPosted = false;
        *message = makeMessage(nullptr, WindowMessageKind::quit, nativeQuit);
        message->wParam = uintptr_t(windowSystem.quitCode);
        return true;
    }
    SDL_Event event;
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || SDL_PollEvent(&event) == 0)
        return false;
    *message = windowMessageFromSdl(event, windowSystem.window);
    return true;
}

void translateMessage(const WindowMessage&)
{
    // SDL delivers text input as events of its own; nothing to translate.
}

intptr_t dispatchMessage(const WindowMessage& message)
{
    if (windowSystem.procedure == nullptr)
        return 0;
    return windowSystem.procedure(message);
}

intptr_t defaultWindowProc(const WindowMessage& message)
{
    SDL_Window* window = static_cast<SDL_Window*>(message.window);
    switch (message.kind) {
    case WindowMessageKind::sysKeyDown:
        // Alt+F4 asks to close, through the system menu's close command.
        if (message.wParam == uintptr_t(virtualKeyF4))
            return sendMessage(window, WindowMessageKind::sysCommand, nativeSysCommand,
                               sysCommandClose);
        return 0;
    case WindowMessageKind::sysCommand:
        if (message.wParam == sysCommandClose)
            return sendMessage(window, WindowMessageKind::close, nativeClose, 0);
        if (message.wParam == sysCommandScreenSave || message.wParam == sysCommandMonitorPower)
            SDL_EnableScreenSaver();
        return 0;
    default:
        return 0;
    }
}

void postQuitMessage(int32_t exitCode)
{
    windowSystem.quitPosted = true;
    windowSystem.quitCode = exitCode;
}
