// Test helpers for programs with windows: a private Xvfb server, the windows
// on it (read over XCB), keys sent over XCB or with xdotool, close requests
// and pixels through Xlib, and child processes.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

// A private X server on a free display number.
struct XvfbServer {
    int display = -1;
    pid_t pid = -1;
};

// Starts Xvfb with one screen of width x height at 24 bits and waits until it
// accepts clients. Sets DISPLAY for this process.
bool startXvfb(XvfbServer* server, int width, int height);

// Stops the server.
void stopXvfb(XvfbServer* server);

// A top-level window as the server reports it.
struct XWindow {
    std::string id;    // hexadecimal ("0x..."), as xdotool takes it
    std::string name;  // the title (empty when it has none)
    int width = 0, height = 0;
    int x = 0, y = 0;  // absolute position of the client area
    bool mapped = false;
};

// The window helpers below, up to answerWindow, may run on a thread beside
// SDL (they fork nothing and take no Xlib lock); the others belong to the
// test's main thread.

// The top-level windows whose title is name, on the server (viewable or not).
std::vector<XWindow> findWindows(const XvfbServer& server, const std::string& name);

// Waits up to seconds for a mapped window titled name whose size matches
// (a non-positive width/height matches any). True with the window found.
bool waitForWindow(const XvfbServer& server, const std::string& name, int width, int height,
                   double seconds, XWindow* found);

// Waits up to seconds until no mapped window titled name is left.
bool waitForNoWindow(const XvfbServer& server, const std::string& name, double seconds);

// Sends a key press and release (xdotool key name) to the window.
void pressKey(const XvfbServer& server, const XWindow& window, const std::string& key);

// Sends a key press and release (a keysym name such as "Return") to the
// window if it is still shown as found (same id, title and size). False when
// it is not: a window that follows a closed one can get the same id, and must
// not take a key meant for the one before.
bool pressKeyIfShown(const XvfbServer& server, const XWindow& window, const std::string& key);

// Answers a window (a message box) with key: presses it, and again every
// second while the window is still shown, since a box under load may take a
// while to read its keys. True once the window is gone; false when it is
// still shown after seconds.
bool answerWindow(const XvfbServer& server, const XWindow& window, const std::string& key,
                  double seconds);

// Holds a key down on the window for seconds, then lets it go, as a person
// does: the demo reads whether a key is held, so a press and release that
// arrive together between two frames would go unseen.
void holdKey(const XvfbServer& server, const XWindow& window, const std::string& key,
             double seconds);

// Presses (down) or lets go of (not down) a key on the window.
void setKeyHeld(const XvfbServer& server, const XWindow& window, const std::string& key, bool down);

// Asks the window to close, as a window manager's close box does
// (WM_DELETE_WINDOW).
void requestClose(const XvfbServer& server, const XWindow& window);

// Output of a shell command.
std::string runCommand(const std::string& command);

// A program started in the background.
struct ChildProcess {
    pid_t pid = -1;
    bool ended = false;
    int status = 0;  // waitpid's status once ended
};

// Starts a program with extra environment entries ("NAME=value").
bool startProgram(ChildProcess* child, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment);

// Waits up to seconds for the program to end. Returns its exit code, or -1
// when it is still running (it is then killed) or ended by a signal.
int waitForProgram(ChildProcess* child, double seconds);

// True while the program runs.
bool programRunning(ChildProcess* child);

// Seconds on a monotonic clock.
double nowSeconds();

// The window's pixels (0xRRGGBB, row by row) as the server shows them; empty
// when the window cannot be read.
std::vector<uint32_t> windowPixels(const XvfbServer& server, const XWindow& window);
