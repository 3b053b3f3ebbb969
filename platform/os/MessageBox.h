#pragma once
// Modal message boxes with one OK button and no owner window.
//
// Texts are UTF-8 (the engine converts its UTF-16 text before calling). A box is shown by the
// window system only when a display is usable; otherwise, and when the window system cannot
// show it, the box is written to standard error as "caption: text". So tests and headless runs
// never block on a box.

#include <cstddef>
#include <functional>
#include <string>

namespace platform::os {

// True when a box can be put on screen: DISPLAY or WAYLAND_DISPLAY is set and SDL_VIDEODRIVER
// does not name a driver without a screen ("offscreen", "dummy").
bool IsDisplayUsable();

// Shows the box and returns when it is closed (at once when written to standard error).
// Callable from any thread, before or without the window system being started. On screen its
// text is wrapped to kBoxColumns, so that the box fits any screen of 640 pixels or more.
void ShowMessageBox(const std::string& text, const std::string& caption);

// The text broken into lines of at most `columns` code points: at spaces, and a word longer than
// a line (a path) after a "/" where it can be, else where it must. Its own line breaks stay.
constexpr size_t kBoxColumns = 60;
std::string WrapBoxText(const std::string& text, size_t columns);

// A termination request: the box up now closes as if answered (its text then goes to standard
// error), and no later box is put on screen. In the box's own process (the window system's box
// runs in a copy of the program) it ends that process and passes the request on to the program.
// Safe in a signal handler. The box's process also ends with the program that waits for it.
void EndMessageBoxes();

// Shows the box from a thread of its own and waits until that thread has ended, so that the
// calling thread's state (its locks, its message queue) plays no part. Used by the crash filter.
void ShowMessageBoxOnOwnThread(const std::string& text, const std::string& caption);

// Test hook: while a sink is set, every box goes to the sink instead of the screen or standard
// error. Pass an empty sink to show boxes again.
using MessageBoxSink = std::function<void(const std::string& text, const std::string& caption)>;
void SetMessageBoxSink(MessageBoxSink sink);

}  // namespace platform::os
