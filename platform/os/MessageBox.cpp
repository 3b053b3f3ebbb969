#include "platform/os/MessageBox.h"

#include <SDL.h>
#include <pthread.h>
#include <unistd.h>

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
    if (IsDisplayUsable() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0) {
        return;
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
