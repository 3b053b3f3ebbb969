#pragma once
// The engine manager's queue of console lines waiting for the next tick. Lines may be added from
// any thread; the main loop runs them once per tick, in the order they were added.

#include "engine/core/EngineString.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace ZelvEngine {

class Console;

class ConsoleQueue {
public:
    // Adds a line for the next RunAll. Safe from any thread.
    void Append(WString line);

    // Runs every waiting line through console->Execute in order and empties the queue. Lines
    // added while these run (a command that queues another) wait for the next call. Without a
    // console the lines are dropped. Returns the number of lines taken.
    size_t RunAll(Console* console);

    size_t Size() const;

private:
    mutable std::mutex m_lock;
    std::vector<WString> m_lines;
};

}  // namespace ZelvEngine
