#include "platform/os/MessageBox.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::os {

namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

MessageBoxSink& Sink() {
    static MessageBoxSink sink;
    return sink;
}

// write(2) only: this also runs from the crash path, where stdio may be in any state.
void WriteAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDERR_FILENO, data, size);
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void WriteToStandardError(const std::string& text, const std::string& caption) {
    WriteAll(caption.data(), caption.size());
    WriteAll(": ", 2);
    WriteAll(text.data(), text.size());
    WriteAll("\n", 1);
}

// The thread waiting in the window system's box, which shows it from a child process of that
// thread; 0 when none.
std::atomic<pid_t> g_boxThread{0};
// The process that thread belongs to.
std::atomic<pid_t> g_boxOwner{0};
// Set once a termination request has come.
std::atomic<bool> g_boxesEnded{false};
// Set in the box's own process: the copy of the program the window system's box runs in.
std::atomic<bool> g_inBoxProcess{false};
// Set on the thread while it waits in the window system's box.
thread_local bool t_showingBox = false;
// How the box's own process ends early: a status that every way of showing the box reads as its
// failure (a helper program's answer is below 128), so that the box's text goes to standard error.
constexpr int kBoxProcessEnded = 128 + SIGTERM;

// A child made while the box comes up is the box's own process. It must not outlive the program
// that waits for it, nor come up at all after a termination request met the program between its
// check and the child's making.
void OnForkInChild() {
    if (!t_showingBox) return;
    g_inBoxProcess.store(true);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (g_boxesEnded.load() || getppid() != g_boxOwner.load()) _exit(kBoxProcessEnded);
}

// Ends the child processes the thread started. open, read, kill only: it runs in a signal handler.
void KillChildrenOf(pid_t thread) {
    char path[64] = "/proc/self/task/";
    size_t at = std::strlen(path);
    char digits[16];
    size_t n = 0;
    for (pid_t v = thread; v > 0 && n < sizeof digits; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    while (n > 0) path[at++] = digits[--n];
    std::memcpy(path + at, "/children", sizeof "/children");
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char list[256];
    const ssize_t got = read(fd, list, sizeof list - 1);
    close(fd);
    pid_t child = 0;
    for (ssize_t i = 0; i <= got; ++i) {
        if (i < got && list[i] >= '0' && list[i] <= '9') {
            child = child * 10 + (list[i] - '0');
        } else if (child > 0) {
            kill(child, SIGKILL);
            child = 0;
        }
    }
}

size_t CodePoints(const std::string& s, size_t from, size_t to) {
    size_t count = 0;
    for (size_t i = from; i < to; ++i) count += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return count;
}

// Byte offset after `count` code points from `from` (or `to`).
size_t Advance(const std::string& s, size_t from, size_t to, size_t count) {
    size_t i = from;
    while (i < to && count > 0) {
        ++i;
        while (i < to && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --count;
    }
    return i;
}

// Greedy lines of at most `columns` code points; a word longer than a line (a path) is broken
// after a "/" where it can be, else where it must, never inside a UTF-8 sequence.
void WrapParagraph(const std::string& text, size_t begin, size_t end, size_t columns, std::string& out) {
    size_t line = 0;  // code points on the current line
    size_t i = begin;
    while (i < end) {
        size_t wordEnd = i;
        while (wordEnd < end && text[wordEnd] != ' ') ++wordEnd;
        size_t length = CodePoints(text, i, wordEnd);
        if (line > 0 && line + 1 + length > columns && (length <= columns || line + 1 >= columns)) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            // It fits, or it fits no line and starts here.
            out += ' ';
            ++line;
        }
        while (line + length > columns) {
            // Too long for any line: as much as fits, up to its last "/" when it has one.
            const size_t fits = Advance(text, i, wordEnd, columns - line);
            size_t cut = fits;
            for (size_t k = fits; k > i + 1; --k) {
                if (text[k - 1] == '/') {
                    cut = k;
                    break;
                }
            }
            out.append(text, i, cut - i);
            out += '\n';
            line = 0;
            length -= CodePoints(text, i, cut);
            i = cut;
        }
        out.append(text, i, wordEnd - i);
        line += length;
        i = wordEnd;
        while (i < end && text[i] == ' ') ++i;
    }
}

struct BoxArgs {
    const std::string* text;
    const std::string* caption;
};

void* BoxThread(void* arg) {
    const BoxArgs* args = static_cast<const BoxArgs*>(arg);
    ShowMessageBox(*args->text, *args->caption);
    return nullptr;
}

}  // namespace

std::string WrapBoxText(const std::string& text, size_t columns) {
    if (columns == 0) return text;
    std::string out;
    size_t begin = 0;
    for (;;) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        WrapParagraph(text, begin, end, columns, out);
        if (end == text.size()) break;
        out += '\n';
        begin = end + 1;
    }
    return out;
}

void EndMessageBoxes() {
    // The box's own process passes the request on to the program waiting for it (so that no
    // other way of showing the box is tried) and ends.
    if (g_inBoxProcess.load()) {
        if (getppid() == g_boxOwner.load()) kill(getppid(), SIGTERM);
        _exit(kBoxProcessEnded);
    }
    g_boxesEnded.store(true);
    if (const pid_t thread = g_boxThread.load(); thread > 0) KillChildrenOf(thread);
}

bool IsDisplayUsable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

void ShowMessageBox(const std::string& text, const std::string& caption) {
    // Called outside the lock, so a sink may show boxes itself.
    MessageBoxSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(text, caption);
        return;
    }
    static const bool childHookSet = pthread_atfork(nullptr, nullptr, &OnForkInChild) == 0;
    (void)childHookSet;
    // The window system's box lays each line out as it stands, however wide.
    if (IsDisplayUsable() && !g_boxesEnded.load()) {
        const std::string lines = WrapBoxText(text, kBoxColumns);
        g_boxOwner.store(getpid());
        g_boxThread.store(static_cast<pid_t>(syscall(SYS_gettid)));
        t_showingBox = true;
        const bool shown =
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), lines.c_str(), nullptr) == 0;
        t_showingBox = false;
        g_boxThread.store(0);
        // A box ended by a termination request was not read: the text stays on standard error.
        if (shown) return;
    }
    WriteToStandardError(text, caption);
}

void ShowMessageBoxOnOwnThread(const std::string& text, const std::string& caption) {
    BoxArgs args{&text, &caption};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &BoxThread, &args) != 0) {
        // No thread to be had (out of resources while crashing): show it here rather than not at all.
        ShowMessageBox(text, caption);
        return;
    }
    pthread_join(thread, nullptr);
}

void SetMessageBoxSink(MessageBoxSink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
}

}  // namespace platform::os
