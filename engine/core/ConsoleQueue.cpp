#include "engine/core/ConsoleQueue.h"

#include "engine/core/Console.h"

namespace ZelvEngine {

void ConsoleQueue::Append(WString line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.push_back(std::move(line));
}

size_t ConsoleQueue::RunAll(Console* console) {
    // The lines are taken out before they run: a command that queues a line must neither wait
    // for the lock it would already hold nor grow the list being walked.
    std::vector<WString> lines;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        lines.swap(m_lines);
    }
    if (console != nullptr) {
        for (const WString& line : lines) console->Execute(line);
    }
    return lines.size();
}

size_t ConsoleQueue::Size() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines.size();
}

}  // namespace ZelvEngine
