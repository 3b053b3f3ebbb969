// Xlib is kept to this file: its macros (None, Status, Bool) clash with the tests' own names.

#include "PrivateXServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace ZelvTest {

namespace {

// Display numbers people start servers on by hand stay far below these.
constexpr int kFirstDisplay = 1000, kLastDisplay = 30000;
constexpr int kTries = 20;
// How long Xvfb may take to take connections on a loaded machine.
constexpr std::chrono::seconds kStartLimit{30};

int IgnoreError(Display*, XErrorEvent*) { return 0; }
int IgnoreIoError(Display*) { return 0; }
// Called instead of Xlib's exit(1) when the server has gone: the connection is marked dead and
// every later request on it fails at once.
void MarkServerGone(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

// Xlib's own handlers end the process: a window that goes between the listing and the question
// about it (BadWindow), or a server that goes, must fail the question, not end the test.
class QuietErrors {
public:
    QuietErrors() : m_error(XSetErrorHandler(&IgnoreError)), m_io(XSetIOErrorHandler(&IgnoreIoError)) {}
    ~QuietErrors() {
        XSetErrorHandler(m_error);
        XSetIOErrorHandler(m_io);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    XErrorHandler m_error;
    XIOErrorHandler m_io;
};

// The display number Xvfb writes once it takes connections; empty when it ends first or takes
// longer than the limit.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        char c = 0;
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0 || read(fd, &c, 1) != 1) return {};
        if (c == '\n') return number;
        number += c;
    }
}

}  // namespace

PrivateXServer::PrivateXServer() {
    const std::string xvfb = program::FindExecutable("Xvfb");
    if (xvfb.empty()) {
        problem = "Xvfb is not installed";
        return;
    }
    std::mt19937 draw(std::random_device{}() ^ uint32_t(getpid()));
    std::uniform_int_distribution<int> numbers(kFirstDisplay, kLastDisplay);
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    for (int attempt = 0; attempt < kTries && display.empty(); ++attempt) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) break;
        fcntl(fds[1], F_SETFD, 0);  // the server's end
        const std::string number = std::to_string(numbers(draw));
        m_server = program::SpawnProgram(xvfb,
                                         {":" + number, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                          screen, "-nolisten", "tcp", "-noreset"},
                                         nullptr, "/dev/null");
        close(fds[1]);
        const std::string ready = m_server ? ReadDisplayNumber(fds[0]) : std::string();
        close(fds[0]);
        if (ready == number) {
            display = ":" + number;
        } else {
            // Taken by another server, or too slow to start: this one goes, and another number.
            problem = m_server ? "Xvfb did not take connections on :" + number : "Xvfb would not start";
            m_server.Kill();
        }
    }
}

PrivateXServer::~PrivateXServer() {
    Disconnect();
    if (!m_server) return;
    // Asked first, so that it removes its lock and socket; killed when it does not go.
    kill(m_server.Pid(), SIGTERM);
    int status = 0;
    m_server.EndsWithin(std::chrono::seconds(10), status);
}

void PrivateXServer::Disconnect() {
    if (!m_connection) return;
    QuietErrors quiet;
    XCloseDisplay(static_cast<Display*>(m_connection));
    m_connection = nullptr;
}

std::vector<PrivateXServer::Box> PrivateXServer::Dialogs() {
    std::vector<Box> out;
    if (display.empty()) return out;
    QuietErrors quiet;
    Display* d = static_cast<Display*>(m_connection);
    if (!d) {
        d = XOpenDisplay(display.c_str());
        if (!d) return out;
        m_connection = d;
        m_lost = false;
        XSetIOErrorExitHandler(d, &MarkServerGone, &m_lost);
    }
    const bool& lost = m_lost;
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!lost && XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !lost; ++i) {
            Atom actual = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* value = nullptr;
            XWindowAttributes a;
            if (XGetWindowProperty(d, children[i], type, 0, 1, False, XA_ATOM, &actual, &format, &items,
                                   &left, &value) == Success &&
                value && items == 1 && *reinterpret_cast<Atom*>(value) == dialog &&
                XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                out.push_back({a.x, a.y, a.width, a.height});
            if (value) XFree(value);
        }
        if (children) XFree(children);
    }
    if (lost) {
        out.clear();
        Disconnect();
    }
    return out;
}

bool PrivateXServer::Reachable() const {
    if (display.empty()) return false;
    QuietErrors quiet;
    Display* d = XOpenDisplay(display.c_str());
    if (d) XCloseDisplay(d);
    return d != nullptr;
}

}  // namespace ZelvTest
