#include "platform/os/MessageQueue.h"

#include <algorithm>

namespace platform::os {

void MessageQueue::Post(const Message& msg) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (msg.message == WM_PAINT) {
        paintPending_ = true;
        return;
    }
    // The close box, SIGINT/SIGTERM and a desktop quit may all arrive together: the game must be
    // asked only once for one wish to close.
    if (msg.message == WM_CLOSE && std::any_of(messages_.begin(), messages_.end(),
                                               [](const Message& m) { return m.message == WM_CLOSE; })) {
        return;
    }
    // Pointer moves coalesce as the desktop's do: a move still waiting behind no other input
    // takes the newer position, so a fast mouse cannot flood the loop.
    if (msg.message == WM_MOUSEMOVE && !messages_.empty() && messages_.back().message == WM_MOUSEMOVE) {
        messages_.back() = msg;
        return;
    }
    messages_.push_back(msg);
}

void MessageQueue::InvalidatePaint() {
    std::lock_guard<std::mutex> lock(mutex_);
    paintPending_ = true;
}

bool MessageQueue::Take(Message& out, bool remove) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!messages_.empty()) {
        out = messages_.front();
        if (remove) {
            messages_.pop_front();
        }
        return true;
    }
    if (paintPending_) {
        out = Message{WM_PAINT, 0, 0};
        if (remove) {
            paintPending_ = false;
        }
        return true;
    }
    return false;
}

bool MessageQueue::Empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.empty() && !paintPending_;
}

void MessageQueue::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
    paintPending_ = false;
}

}  // namespace platform::os
