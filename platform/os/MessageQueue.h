#pragma once
// The posted-message queue behind PeekMessage/GetMessage (NativeWindow.h), without the window
// system: messages in posting order, WM_QUIT as an ordinary entry among them, a pending repaint
// that is handed out only when nothing else waits, pointer moves and close requests that do not
// pile up.
// Safe to post from any thread.

#include "platform/os/Messages.h"

#include <deque>
#include <mutex>

namespace platform::os {

class MessageQueue {
public:
    void Post(const Message& msg);
    void PostQuit(int code) { Post(Message{WM_QUIT, static_cast<uint64_t>(static_cast<int64_t>(code)), 0}); }
    // Marks the window for repainting; one WM_PAINT follows however often it is called.
    void InvalidatePaint();
    // The next message; removed when remove is true. False when nothing waits.
    bool Take(Message& out, bool remove);
    bool Empty() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<Message> messages_;
    bool paintPending_ = false;
};

}  // namespace platform::os
