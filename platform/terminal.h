// The player's terminal: keys without Enter and without echo, a status line
// rewritten in place, and a stop request from Ctrl-C or a termination signal.
//
// POSIX implements it with termios, poll(2) and signals
// (tools/xmplay/terminal_posix.cpp); Windows with the console's input mode,
// its input events and a console control handler (platform/win32).
#pragma once

// What the user asked for since the last poll.
enum class TerminalKey {
    none,
    quit,  // q, Q, Escape, Ctrl-C, or SIGINT/SIGTERM/SIGHUP
};

// Puts standard input in single-key mode when it is a terminal and installs
// the stop signals. Undone by closeTerminal (also on every early return).
void openTerminal();

// Restores the terminal as openTerminal found it; safe to call twice.
void closeTerminal();

// Waits up to timeoutMs for a key or a stop signal and reports it.
TerminalKey pollTerminal(int timeoutMs);

// Rewrites the status line in place (no newline).
void showStatus(const char* line);

// Ends the status line so that later output starts on a fresh line.
void endStatus();
