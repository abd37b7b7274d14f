// Test helpers: a private Xvfb, its windows and keys over XCB (xdotool for
// held keys and key combinations), Xlib for close requests and pixels, and
// child processes.
#include "tests/shell/x11_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Key names the box helpers know, with their keysyms. Looked up here rather
// than through Xlib (see windowsNamed).
struct KeyName {
    const char* name;
    xcb_keysym_t keySym;
};
constexpr KeyName keyNames[] = {
    {"Return", 0xff0d}, {"Escape", 0xff1b}, {"space", 0x0020}, {"n", 0x006e}, {"y", 0x0079},
};

// A connection of the test's own to the server, through XCB: null when it
// cannot connect.
xcb_connection_t* connectTo(const XvfbServer& server)
{
    xcb_connection_t* connection =
        xcb_connect((":" + std::to_string(server.display)).c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return connection;
}

xcb_window_t rootOf(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A text property of the window; empty when it has none.
std::string textProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    constexpr uint32_t longestTitleWords = 1024;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         longestTitleWords),
        nullptr);
    std::string text;
    if (reply != nullptr && reply->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}

// The top-level windows titled name (_NET_WM_NAME, else WM_NAME), read while
// the caller holds a server grab, so that none can go away in between. The
// helpers speak XCB and not Xlib: a box watcher thread runs beside SDL, which
// forks its message boxes, and a box forked while this thread held one of
// Xlib's process-wide locks would wait on it forever. XCB locks only the
// connection, which the box never uses.
std::vector<XWindow> windowsNamed(xcb_connection_t* connection, const std::string& name)
{
    std::vector<XWindow> windows;
    const xcb_window_t root = rootOf(connection);
    const xcb_atom_t netWmName = atomNamed(connection, "_NET_WM_NAME");
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree == nullptr)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
        std::string title = textProperty(connection, children[i], netWmName);
        if (title.empty())
            title = textProperty(connection, children[i], XCB_ATOM_WM_NAME);
        if (title != name)
            continue;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, children[i]), nullptr);
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, children[i], root, 0, 0), nullptr);
        if (attributes != nullptr && geometry != nullptr && origin != nullptr) {
            XWindow window;
            char id[32];
            std::snprintf(id, sizeof id, "0x%x", unsigned(children[i]));
            window.id = id;
            window.name = name;
            window.width = geometry->width;
            window.height = geometry->height;
            window.x = origin->dst_x;
            window.y = origin->dst_y;
            window.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            windows.push_back(window);
        }
        std::free(attributes);
        std::free(geometry);
        std::free(origin);
    }
    std::free(tree);
    return windows;
}

// Whether window is still shown as it was found: same id, title and size.
bool stillShown(xcb_connection_t* connection, const XWindow& window)
{
    for (const XWindow& now : windowsNamed(connection, window.name))
        if (now.id == window.id && now.mapped && now.width == window.width &&
            now.height == window.height)
            return true;
    return false;
}

// Whether window is still shown, asked under a grab.
bool stillShown(const XvfbServer& server, const XWindow& window)
{
    xcb_connection_t* connection = connectTo(server);
    if (connection == nullptr)
        return false;
    xcb_grab_server(connection);
    const bool shown = stillShown(connection, window);
    xcb_ungrab_server(connection);
    xcb_disconnect(connection);
    return shown;
}

// The key code that gives keySym unshifted; 0 when no key does.
xcb_keycode_t keyCodeOf(xcb_connection_t* connection, xcb_keysym_t keySym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, uint8_t(count)), nullptr);
    xcb_keycode_t found = 0;
    if (mapping != nullptr) {
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perCode = mapping->keysyms_per_keycode;
        for (int code = 0; code < count && found == 0; ++code)
            if (perCode > 0 && symbols[code * perCode] == keySym)
                found = xcb_keycode_t(first + code);
    }
    std::free(mapping);
    return found;
}

}  // namespace

std::vector<XWindow> findWindows(const XvfbServer& server, const std::string& name)
{
    std::vector<XWindow> windows;
    xcb_connection_t* connection = connectTo(server);
    if (connection == nullptr)
        return windows;
    xcb_grab_server(connection);
    windows = windowsNamed(connection, name);
    xcb_ungrab_server(connection);
    xcb_disconnect(connection);
    return windows;
}

bool pressKeyIfShown(const XvfbServer& server, const XWindow& window, const std::string& key)
{
    xcb_keysym_t keySym = 0;
    for (const KeyName& entry : keyNames)
        if (key == entry.name)
            keySym = entry.keySym;
    xcb_connection_t* connection = connectTo(server);
    if (connection == nullptr)
        return false;
    const xcb_keycode_t keyCode = keySym == 0 ? 0 : keyCodeOf(connection, keySym);
    // Checked and sent under one grab: no other client runs in between, so
    // the key cannot reach a later window that got the same id.
    xcb_grab_server(connection);
    const bool shown = keyCode != 0 && stillShown(connection, window);
    if (shown) {
        const xcb_window_t target = xcb_window_t(std::stoul(window.id, nullptr, 16));
        xcb_key_press_event_t event{};
        event.detail = keyCode;
        event.time = XCB_CURRENT_TIME;
        event.root = rootOf(connection);
        event.event = target;
        event.child = XCB_NONE;
        event.root_x = event.root_y = event.event_x = event.event_y = 1;
        event.same_screen = 1;
        event.response_type = XCB_KEY_PRESS;
        xcb_send_event(connection, 1, target, XCB_EVENT_MASK_KEY_PRESS,
                       reinterpret_cast<const char*>(&event));
        event.response_type = XCB_KEY_RELEASE;
        xcb_send_event(connection, 1, target, XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_ungrab_server(connection);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return shown;
}

bool answerWindow(const XvfbServer& server, const XWindow& window, const std::string& key,
                  double seconds)
{
    const double deadline = nowSeconds() + seconds;
    double nextPress = 0;
    for (;;) {
        if (!stillShown(server, window))
            return true;
        const double now = nowSeconds();
        if (now >= deadline)
            return false;
        if (now >= nextPress) {
            pressKeyIfShown(server, window, key);
            nextPress = now + keyRetrySeconds;
        }
        std::this_thread::sleep_for(pollInterval);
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
