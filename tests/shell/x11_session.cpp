// Test helpers: a private Xvfb, xwininfo and xdotool, child processes.
#include "tests/shell/x11_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// How long Xvfb may take to come up, and to go on SIGTERM, on a loaded machine.
constexpr int xvfbStartMilliseconds = 30000;
constexpr double xvfbStopSeconds = 10.0;
// Display numbers tried for a private server.
constexpr int xvfbFirstDisplay = 200;
constexpr int xvfbDisplaySpread = 700;
constexpr int xvfbDisplayAttempts = 50;
// Poll interval of the waits.
constexpr auto pollInterval = std::chrono::milliseconds(50);
// How long a shown window has to take a key before it gets it again.
constexpr double keyRetrySeconds = 1.0;

// Starts a child in its own process group, so that it and its children can
// be killed together. A quiet child has its output thrown away. Everything
// the child needs is made before fork: a test process can have other threads
// (SDL's, Mesa's, a box watcher), and after fork only async-signal-safe calls
// are sound. The child's death signal follows the thread that forks it, so
// call this from the test's main thread.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            bool quiet)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& extra : environment)
            replaced = replaced || text.compare(0, extra.find('=') + 1, extra, 0,
                                                extra.find('=') + 1) == 0;
        if (!replaced)
            entries.push_back(text);
    }
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (const std::string& entry : entries)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    // Nothing outlives a test that is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        if (quiet) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

}  // namespace

double nowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Starts Xvfb on display number and waits until it accepts clients (it
// writes the number to the pipe then). False when it cannot take the number.
bool startXvfbOn(XvfbServer* server, int number, int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: by default the server starts afresh whenever its last client
    // leaves. The program under test has no connection between one message
    // box and the next window, so each look the test takes then would end in
    // a reset, and a client that connects during one can hang or lose its
    // windows.
    server->pid = spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(fds[1]),
                         "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                        {}, true);
    close(fds[1]);
    std::string written;
    pollfd readable{fds[0], POLLIN, 0};
    while (poll(&readable, 1, xvfbStartMilliseconds) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        written += c;
    }
    close(fds[0]);
    if (written != std::to_string(number)) {
        stopXvfb(server);
        return false;
    }
    server->display = number;
    setenv("DISPLAY", (":" + written).c_str(), 1);
    return true;
}

}  // namespace

bool startXvfb(XvfbServer* server, int width, int height)
{
    // Numbers well above the ones people and other tools pick by hand, spread
    // by process id so that tests running side by side rarely meet.
    for (int attempt = 0; attempt < xvfbDisplayAttempts; ++attempt) {
        const int number = xvfbFirstDisplay + (int(getpid()) + attempt) % xvfbDisplaySpread;
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(lock.c_str(), F_OK) == 0)
            continue;
        if (startXvfbOn(server, number, width, height))
            return true;
    }
    return false;
}

void stopXvfb(XvfbServer* server)
{
    if (server->pid > 0) {
        kill(-server->pid, SIGTERM);
        kill(server->pid, SIGTERM);
        const double deadline = nowSeconds() + xvfbStopSeconds;
        while (waitpid(server->pid, nullptr, WNOHANG) == 0) {
            if (nowSeconds() >= deadline) {
                kill(-server->pid, SIGKILL);
                waitpid(server->pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(pollInterval);
        }
    }
    server->pid = -1;
    server->display = -1;
}

// Runs a shell command and returns what it printed. The output goes through
// a temporary file, not a pipe: the window layer forks its message boxes,
// and a box forked while a pipe is open would hold the pipe's write end, so
// reading to its end would wait for the box to be answered.
std::string runCommand(const std::string& command)
{
    char path[] = "/tmp/x11-session-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    const std::string redirected = "(" + command + ") > " + path;
    std::string output;
    if (std::system(redirected.c_str()) != -1) {
        if (FILE* file = std::fopen(path, "rb")) {
            char buffer[4096];
            size_t count;
            while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                output.append(buffer, count);
            std::fclose(file);
        }
    }
    unlink(path);
    return output;
}

namespace {

// The window's title: _NET_WM_NAME when it has one, else WM_NAME.
std::string windowTitle(Display* display, Window window)
{
    Atom type;
    int format;
    unsigned long count, left;
    unsigned char* value = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &left, &value) == Success &&
        value != nullptr && format == 8) {
        title.assign(reinterpret_cast<char*>(value), count);
        XFree(value);
        return title;
    }
    if (value != nullptr)
        XFree(value);
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// The top-level windows titled name, read while the server is grabbed (the
// caller holds the grab), so none can go away between the questions.
std::vector<XWindow> windowsNamed(Display* display, const std::string& name)
{
    std::vector<XWindow> windows;
    const Window root = DefaultRootWindow(display);
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        if (windowTitle(display, children[i]) != name)
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes))
            continue;
        XWindow window;
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", children[i]);
        window.id = id;
        window.name = name;
        window.width = attributes.width;
        window.height = attributes.height;
        Window child;
        XTranslateCoordinates(display, children[i], root, 0, 0, &window.x, &window.y, &child);
        window.mapped = attributes.map_state == IsViewable;
        windows.push_back(window);
    }
    if (children != nullptr)
        XFree(children);
    return windows;
}

// A connection of the test's own to the server; null when it cannot connect.
Display* openDisplay(const XvfbServer& server)
{
    return XOpenDisplay((":" + std::to_string(server.display)).c_str());
}

// Whether window is still shown as it was found: same id, title and size.
bool stillShown(Display* display, const XWindow& window)
{
    for (const XWindow& now : windowsNamed(display, window.name))
        if (now.id == window.id && now.mapped && now.width == window.width &&
            now.height == window.height)
            return true;
    return false;
}

}  // namespace

// Asked through Xlib, not xwininfo: no process is forked for it (a box
// watcher thread may run beside SDL, which forks its message boxes), and the
// answer is one consistent picture of the server.
std::vector<XWindow> findWindows(const XvfbServer& server, const std::string& name)
{
    std::vector<XWindow> windows;
    Display* display = openDisplay(server);
    if (display == nullptr)
        return windows;
    XGrabServer(display);
    windows = windowsNamed(display, name);
    XUngrabServer(display);
    XCloseDisplay(display);
    return windows;
}

bool pressKeyIfShown(const XvfbServer& server, const XWindow& window, const std::string& key)
{
    Display* display = openDisplay(server);
    if (display == nullptr)
        return false;
    const KeySym keySym = XStringToKeysym(key.c_str());
    const KeyCode keyCode = keySym == NoSymbol ? 0 : XKeysymToKeycode(display, keySym);
    // Checked and sent under one grab: no other client runs in between, so
    // the key cannot reach a later window that got the same id.
    XGrabServer(display);
    const bool shown = keyCode != 0 && stillShown(display, window);
    if (shown) {
        XKeyEvent event{};
        event.display = display;
        event.window = Window(std::stoul(window.id, nullptr, 16));
        event.root = DefaultRootWindow(display);
        event.subwindow = None;
        event.time = CurrentTime;
        event.x = event.y = event.x_root = event.y_root = 1;
        event.same_screen = True;
        event.keycode = keyCode;
        event.type = KeyPress;
        XSendEvent(display, event.window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
        event.type = KeyRelease;
        XSendEvent(display, event.window, True, KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
    }
    XUngrabServer(display);
    XSync(display, False);
    XCloseDisplay(display);
    return shown;
}

bool answerWindow(const XvfbServer& server, const XWindow& window, const std::string& key,
                  double seconds)
{
    const double deadline = nowSeconds() + seconds;
    double nextPress = 0;
    for (;;) {
        const double now = nowSeconds();
        if (now >= nextPress) {
            if (!pressKeyIfShown(server, window, key))
                return true;
            nextPress = now + keyRetrySeconds;
        }
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(pollInterval);
        Display* display = openDisplay(server);
        if (display == nullptr)
            continue;
        XGrabServer(display);
        const bool shown = stillShown(display, window);
        XUngrabServer(display);
        XCloseDisplay(display);
        if (!shown)
            return true;
    }
}

bool waitForWindow(const XvfbServer& server, const std::string& name, int width, int height,
                   double seconds, XWindow* found)
{
    const double deadline = nowSeconds() + seconds;
    do {
        for (const XWindow& window : findWindows(server, name)) {
            if (window.mapped && (width <= 0 || window.width == width) &&
                (height <= 0 || window.height == height)) {
                *found = window;
                return true;
            }
        }
        std::this_thread::sleep_for(pollInterval);
    } while (nowSeconds() < deadline);
    return false;
}

bool waitForNoWindow(const XvfbServer& server, const std::string& name, double seconds)
{
    const double deadline = nowSeconds() + seconds;
    do {
        bool any = false;
        for (const XWindow& window : findWindows(server, name))
            any = any || window.mapped;
        if (!any)
            return true;
        std::this_thread::sleep_for(pollInterval);
    } while (nowSeconds() < deadline);
    return false;
}

void pressKey(const XvfbServer& server, const XWindow& window, const std::string& key)
{
    runCommand("xdotool key --window " + window.id + " " + key + " 2>/dev/null");
}

void holdKey(const XvfbServer& server, const XWindow& window, const std::string& key,
             double seconds)
{
    setKeyHeld(server, window, key, true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    setKeyHeld(server, window, key, false);
}

void setKeyHeld(const XvfbServer& server, const XWindow& window, const std::string& key, bool down)
{
    runCommand(std::string("xdotool ") + (down ? "keydown" : "keyup") + " --window " + window.id +
               " " + key + " 2>/dev/null");
}

void requestClose(const XvfbServer& server, const XWindow& window)
{
    Display* display = XOpenDisplay((":" + std::to_string(server.display)).c_str());
    if (display == nullptr)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(std::stoul(window.id, nullptr, 16));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

bool startProgram(ChildProcess* child, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment)
{
    *child = ChildProcess{};
    child->pid = spawn(arguments, environment, false);
    return child->pid > 0;
}

bool programRunning(ChildProcess* child)
{
    if (child->pid <= 0 || child->ended)
        return false;
    if (waitpid(child->pid, &child->status, WNOHANG) == child->pid)
        child->ended = true;
    return !child->ended;
}

int waitForProgram(ChildProcess* child, double seconds)
{
    if (child->pid <= 0)
        return -1;
    const double deadline = nowSeconds() + seconds;
    while (programRunning(child)) {
        if (nowSeconds() >= deadline) {
            kill(-child->pid, SIGKILL);
            waitpid(child->pid, &child->status, 0);
            child->ended = true;
            return -1;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return WIFEXITED(child->status) ? WEXITSTATUS(child->status) : -1;
}

std::vector<uint32_t> windowPixels(const XvfbServer& server, const XWindow& window)
{
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay((":" + std::to_string(server.display)).c_str());
    if (display == nullptr)
        return pixels;
    const Window id = Window(std::stoul(window.id, nullptr, 16));
    XImage* image = XGetImage(display, id, 0, 0, unsigned(window.width), unsigned(window.height),
                              AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int y = 0; y < window.height; ++y)
            for (int x = 0; x < window.width; ++x)
                pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}
