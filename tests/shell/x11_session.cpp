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
#include <regex>
#include <sstream>
#include <thread>

namespace {

// How long Xvfb may take to come up.
constexpr int xvfbStartMilliseconds = 10000;
// Display numbers tried for a private server.
constexpr int xvfbFirstDisplay = 200;
constexpr int xvfbDisplaySpread = 700;
constexpr int xvfbDisplayAttempts = 50;
// Poll interval of the waits.
constexpr auto pollInterval = std::chrono::milliseconds(50);

// Starts a child in its own process group, so that it and its children can
// be killed together. A quiet child has its output thrown away.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            bool quiet)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    setpgid(0, 0);
    // Nothing outlives a test that is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const std::string& entry : environment)
        putenv(const_cast<char*>(entry.c_str()));
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        if (quiet) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
    }
    execvp(argv[0], argv.data());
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
    server->pid = spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(fds[1]),
                         "-screen", "0", screen, "-nolisten", "tcp"},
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
        waitpid(server->pid, nullptr, 0);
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

std::vector<XWindow> findWindows(const XvfbServer& server, const std::string& name)
{
    const std::string display = " -display :" + std::to_string(server.display);
    const std::string tree = runCommand("xwininfo -root -children" + display + " 2>/dev/null");
    // e.g.   0x200002 "(T)ulvO": ("vortablaze" "vortablaze")  640x480+0+0  +0+0
    static const std::regex line(
        R"re(^\s*(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+))re");
    std::vector<XWindow> windows;
    std::istringstream lines(tree);
    std::string text;
    while (std::getline(lines, text)) {
        std::smatch m;
        if (!std::regex_search(text, m, line) || m[2].str() != name)
            continue;
        XWindow window;
        window.id = m[1].str();
        window.name = m[2].str();
        window.width = std::stoi(m[3].str());
        window.height = std::stoi(m[4].str());
        window.x = std::stoi(m[5].str());
        window.y = std::stoi(m[6].str());
        const std::string info = runCommand("xwininfo -id " + window.id + display + " 2>/dev/null");
        window.mapped = info.find("Map State: IsViewable") != std::string::npos;
        windows.push_back(window);
    }
    return windows;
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
    runCommand("xdotool keydown --window " + window.id + " " + key + " 2>/dev/null");
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    runCommand("xdotool keyup --window " + window.id + " " + key + " 2>/dev/null");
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
