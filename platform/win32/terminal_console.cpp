// The player's terminal on Windows: the console without line input and echo,
// its key events, a control handler for Ctrl-C, Ctrl-Break and closing, and
// a status line rewritten after a carriage return. Standard input that is a
// pipe is read for the same keys; any other input is not waited on.
#include "platform/terminal.h"

#include "platform/win32/win32.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char escapeKey = 0x1B;
constexpr char ctrlC = 0x03;
constexpr int maxStatusLength = 255;

enum class InputKind { none, console, pipe };

struct Terminal {
    HANDLE input = nullptr;
    InputKind kind = InputKind::none;
    DWORD savedMode = 0;
    bool restoreNeeded = false;  // the console mode was changed
    int statusLength = 0;        // characters of the status line shown, 0 when none
};

Terminal terminal;
std::atomic<bool> stopSignalled{false};

// Notes a stop request from the console; runs on a thread of its own that
// the system starts for the event.
BOOL WINAPI noteStopEvent(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        stopSignalled = true;
        return TRUE;
    }
    return FALSE;
}

// Runs at exit too, so that no path leaves the console without line input.
void restoreAtExit()
{
    closeTerminal();
}

// q, Q, Escape and Ctrl-C ask to stop.
bool isQuitKey(char key)
{
    return key == 'q' || key == 'Q' || key == escapeKey || key == ctrlC;
}

// Reads the console's waiting input events; true when one asks to quit.
bool consoleAskedToQuit()
{
    INPUT_RECORD events[32];
    DWORD count = 0;
    if (!ReadConsoleInputA(terminal.input, events, DWORD(sizeof events / sizeof events[0]), &count))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        if (events[i].EventType != KEY_EVENT || !events[i].Event.KeyEvent.bKeyDown)
            continue;
        const KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
        if (key.wVirtualKeyCode == VK_ESCAPE || isQuitKey(key.uChar.AsciiChar))
            return true;
    }
    return false;
}

// Reads what a pipe holds; true when it asks to quit. A closed pipe is not
// looked at again.
bool pipeAskedToQuit(int timeoutMs)
{
    DWORD waiting = 0;
    if (!PeekNamedPipe(terminal.input, nullptr, 0, nullptr, &waiting, nullptr)) {
        terminal.kind = InputKind::none;  // no more keys will come; play on
        Sleep(DWORD(timeoutMs));
        return false;
    }
    if (waiting == 0) {
        Sleep(DWORD(timeoutMs));
        return false;
    }
    char keys[32];
    DWORD count = 0;
    if (!ReadFile(terminal.input, keys, DWORD(sizeof keys), &count, nullptr))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        if (isQuitKey(keys[i]))
            return true;
    }
    return false;
}

} // namespace

void openTerminal()
{
    SetConsoleCtrlHandler(noteStopEvent, TRUE);
    terminal.input = GetStdHandle(STD_INPUT_HANDLE);
    terminal.kind = InputKind::none;
    if (terminal.input == nullptr || terminal.input == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (GetConsoleMode(terminal.input, &mode)) {
        terminal.kind = InputKind::console;
        terminal.savedMode = mode;
        // Keys one at a time, unechoed; processed input keeps Ctrl-C a control event.
        const DWORD keys = (mode & ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) | ENABLE_PROCESSED_INPUT;
        if (SetConsoleMode(terminal.input, keys)) {
            terminal.restoreNeeded = true;
            std::atexit(restoreAtExit);
        }
    } else if (GetFileType(terminal.input) == FILE_TYPE_PIPE) {
        terminal.kind = InputKind::pipe;
    }
}

void closeTerminal()
{
    if (terminal.restoreNeeded) {
        SetConsoleMode(terminal.input, terminal.savedMode);
        terminal.restoreNeeded = false;
    }
}

TerminalKey pollTerminal(int timeoutMs)
{
    if (stopSignalled)
        return TerminalKey::quit;
    const int wait = timeoutMs > 0 ? timeoutMs : 0;
    bool quit = false;
    switch (terminal.kind) {
    case InputKind::console:
        if (WaitForSingleObject(terminal.input, DWORD(wait)) == WAIT_OBJECT_0)
            quit = consoleAskedToQuit();
        break;
    case InputKind::pipe:
        quit = pipeAskedToQuit(wait);
        break;
    case InputKind::none:
        Sleep(DWORD(wait));
        break;
    }
    return quit || stopSignalled ? TerminalKey::quit : TerminalKey::none;
}

void showStatus(const char* line)
{
    // The console need not know escape sequences: spaces clear what is left
    // of a longer earlier line.
    const int length = int(strnlen(line, maxStatusLength));
    const int padding = terminal.statusLength > length ? terminal.statusLength - length : 0;
    std::fprintf(stdout, "\r%.*s%*s", length, line, padding, "");
    std::fflush(stdout);
    terminal.statusLength = length;
}

void endStatus()
{
    if (terminal.statusLength > 0) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
        terminal.statusLength = 0;
    }
}
