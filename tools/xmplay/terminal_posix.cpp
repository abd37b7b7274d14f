// POSIX terminal handling: non-canonical input without echo (signals stay on,
// so Ctrl-C raises SIGINT), poll(2) on standard input, and signal flags.
#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char escapeKey = 0x1B;
constexpr char ctrlC = 0x03;

struct Terminal {
    termios saved{};
    bool restoreNeeded = false;  // standard input is a terminal we changed
    bool inputOpen = true;       // false after end of file on standard input
    bool statusShown = false;
};

Terminal terminal;
volatile sig_atomic_t stopSignalled = 0;

void noteStopSignal(int)
{
    stopSignalled = 1;
}

// Runs at exit too, so that no path leaves the terminal in single-key mode.
void restoreAtExit()
{
    closeTerminal();
}

} // namespace

void openTerminal()
{
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal ends the wait in poll at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &terminal.saved) == 0) {
        termios keys = terminal.saved;
        keys.c_lflag &= tcflag_t(~(ICANON | ECHO));
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0) {
            terminal.restoreNeeded = true;
            std::atexit(restoreAtExit);
        }
    }
}

void closeTerminal()
{
    if (terminal.restoreNeeded) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
        terminal.restoreNeeded = false;
    }
}

TerminalKey pollTerminal(int timeoutMs)
{
    if (stopSignalled)
        return TerminalKey::quit;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // After end of file the descriptor stays readable: only wait then.
    const int ready = poll(&input, terminal.inputOpen ? 1 : 0, timeoutMs);
    if (stopSignalled)
        return TerminalKey::quit;
    if (ready <= 0 || (input.revents & (POLLIN | POLLHUP)) == 0)
        return TerminalKey::none;
    char keys[32];
    const ssize_t count = read(STDIN_FILENO, keys, sizeof keys);
    if (count <= 0) {
        terminal.inputOpen = false;  // no more keys will come; play on
        return TerminalKey::none;
    }
    for (ssize_t i = 0; i < count; ++i) {
        const char key = keys[i];
        // Escape alone; arrow and function keys arrive as Escape '[' or 'O' ...
        const bool escapeAlone = key == escapeKey &&
            (i + 1 == count || (keys[i + 1] != '[' && keys[i + 1] != 'O'));
        if (key == 'q' || key == 'Q' || key == ctrlC || escapeAlone)
            return TerminalKey::quit;
    }
    return TerminalKey::none;
}

void showStatus(const char* line)
{
    // Carriage return, the line, then clear to the end of the line.
    std::fprintf(stdout, "\r%s\x1b[K", line);
    std::fflush(stdout);
    terminal.statusShown = true;
}

void endStatus()
{
    if (terminal.statusShown) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
        terminal.statusShown = false;
    }
}
