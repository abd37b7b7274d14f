// The message queue and the window procedure: PeekMessageA, TranslateMessage,
// DispatchMessageA, DefWindowProcA and PostQuitMessage, with each MSG carried
// to the shell as a WindowMessage and back.
#include "platform/win32/messages_win32.h"

namespace {

struct MessageQueue {
    WindowProcedure procedure = nullptr;
    MSG lastPeeked{};  // keeps the time and cursor position of the last message taken
};

MessageQueue queue;

// What a Windows message is about, for the shell.
WindowMessageKind kindOf(UINT code)
{
    switch (code) {
    case WM_QUIT: return WindowMessageKind::quit;
    case WM_SIZE: return WindowMessageKind::size;
    case WM_ACTIVATE: return WindowMessageKind::activate;
    case WM_CLOSE: return WindowMessageKind::close;
    case WM_KEYDOWN: return WindowMessageKind::keyDown;
    case WM_KEYUP: return WindowMessageKind::keyUp;
    case WM_SYSKEYDOWN: return WindowMessageKind::sysKeyDown;
    case WM_SYSKEYUP: return WindowMessageKind::sysKeyUp;
    case WM_SYSCOMMAND: return WindowMessageKind::sysCommand;
    default: return WindowMessageKind::other;
    }
}

// The Windows message number of a message made without one.
UINT codeOf(const WindowMessage& message)
{
    if (message.nativeCode != 0)
        return message.nativeCode;
    switch (message.kind) {
    case WindowMessageKind::quit: return WM_QUIT;
    case WindowMessageKind::size: return WM_SIZE;
    case WindowMessageKind::activate: return WM_ACTIVATE;
    case WindowMessageKind::close: return WM_CLOSE;
    case WindowMessageKind::keyDown: return WM_KEYDOWN;
    case WindowMessageKind::keyUp: return WM_KEYUP;
    case WindowMessageKind::sysKeyDown: return WM_SYSKEYDOWN;
    case WindowMessageKind::sysKeyUp: return WM_SYSKEYUP;
    case WindowMessageKind::sysCommand: return WM_SYSCOMMAND;
    default: return WM_NULL;
    }
}

// The shell's record of a Windows message.
WindowMessage toWindowMessage(HWND window, UINT code, WPARAM wParam, LPARAM lParam)
{
    return WindowMessage{window, kindOf(code), uintptr_t(wParam), intptr_t(lParam), uint32_t(code)};
}

// The MSG a WindowMessage stands for: the one taken last when it is that one.
MSG toMsg(const WindowMessage& message)
{
    const MSG& last = queue.lastPeeked;
    const UINT code = codeOf(message);
    if (last.hwnd == message.window && last.message == code && last.wParam == message.wParam &&
        last.lParam == message.lParam)
        return last;
    MSG msg{};
    msg.hwnd = static_cast<HWND>(message.window);
    msg.message = code;
    msg.wParam = WPARAM(message.wParam);
    msg.lParam = LPARAM(message.lParam);
    return msg;
}

} // namespace

void setWindowProcedure(WindowProcedure procedure)
{
    queue.procedure = procedure;
}

LRESULT CALLBACK forwardWindowMessage(HWND window, UINT code, WPARAM wParam, LPARAM lParam)
{
    if (queue.procedure == nullptr)
        return DefWindowProcA(window, code, wParam, lParam);
    return LRESULT(queue.procedure(toWindowMessage(window, code, wParam, lParam)));
}

bool peekMessage(WindowMessage* message)
{
    // Any window of this thread, all messages, removed from the queue.
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    queue.lastPeeked = msg;
    *message = toWindowMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    return true;
}

void translateMessage(const WindowMessage& message)
{
    const MSG msg = toMsg(message);
    TranslateMessage(&msg);
}

intptr_t dispatchMessage(const WindowMessage& message)
{
    const MSG msg = toMsg(message);
    return intptr_t(DispatchMessageA(&msg));
}

intptr_t defaultWindowProc(const WindowMessage& message)
{
    return intptr_t(DefWindowProcA(static_cast<HWND>(message.window), codeOf(message),
                                   WPARAM(message.wParam), LPARAM(message.lParam)));
}

void postQuitMessage(int32_t exitCode)
{
    PostQuitMessage(exitCode);
}
