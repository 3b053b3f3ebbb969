#include "engine/core/Console.h"

#include "engine/core/Logger.h"
#include "engine/core/StringUtil.h"
#include "platform/os/Messages.h"
#include "platform/os/NativeWindow.h"

#include <limits>

namespace ZelvEngine {

namespace {

WString NumberText(int64_t value) { return NarrowToWide(std::to_string(value)); }

}  // namespace

Console::Console() {
    RegisterFunction(u"exit", 0, this);
    RegisterFunction(u"echo", 1, this);
    RegisterFunction(u"?", 0, this);
    Print(u"Use \"?\" to print a list of registered functions");
}

Console::~Console() = default;

bool Console::RegisterFunction(WStringView name, int32_t argCount, IConsoleHandler* handler) {
    if (name.empty() || handler == nullptr) return false;
    if (argCount < 0) argCount = 0;

    std::vector<WString> parts;
    StringUtil::Split(name, parts, u'.', true, -1);
    if (parts.empty()) return false;
    for (const WString& part : parts) {
        if (part.empty()) return false;
    }

    Namespace* ns = &m_root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::unique_ptr<Namespace>& child = ns->children[parts[i]];
        if (!child) {
            child = std::make_unique<Namespace>();
            child->name = parts[i];
        }
        ns = child.get();
    }
    const WString& functionName = parts.back();
    if (ns->functions.count(functionName) != 0) return false;
    ns->functions.emplace(functionName, Function{functionName, argCount, handler});
    return true;
}

const Console::Namespace* Console::FindNamespace(WStringView token, WString& functionName) const {
    std::vector<WString> parts;
    StringUtil::Split(token, parts, u'.', true, -1);
    functionName.clear();
    // A token of dots alone names no function; it is then simply not found at the root.
    if (parts.empty()) return &m_root;

    const Namespace* ns = &m_root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = ns->children.find(parts[i]);
        if (it == ns->children.end()) return nullptr;
        ns = it->second.get();
    }
    functionName = parts.back();
    return ns;
}

const Console::Function* Console::FindFunction(WStringView dottedName) const {
    WString functionName;
    const Namespace* ns = FindNamespace(dottedName, functionName);
    if (ns == nullptr) return nullptr;
    auto it = ns->functions.find(functionName);
    return it == ns->functions.end() ? nullptr : &it->second;
}

void Console::Execute(WStringView line) {
    std::vector<WString> head;
    StringUtil::Split(line, head, u' ', true, 2);
    if (head.empty()) return;

    if (line.front() == u'/') {
        if (m_scriptRunner) m_scriptRunner(WString(line.substr(1)));
        return;
    }

    const WString& token = head[0];
    WString functionName;
    const Namespace* ns = FindNamespace(token, functionName);
    if (ns == nullptr) {
        Print(u"Couldn't find namespace for function " + token);
        return;
    }
    auto it = ns->functions.find(functionName);
    if (it == ns->functions.end()) {
        Print(u"Function \"" + token + u"\" wasn't found");
        return;
    }
    const int32_t argCount = it->second.argCount;
    IConsoleHandler* handler = it->second.handler;

    // argCount + 1 overflows for the largest count; such a call can never be complete anyway.
    const int64_t wanted = static_cast<int64_t>(argCount) + 1;
    const int32_t maxParts = static_cast<int32_t>(
        wanted > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : wanted);
    std::vector<WString> args;
    StringUtil::Split(line, args, u' ', true, maxParts);
    if (static_cast<int64_t>(args.size()) < wanted) {
        Print(u"Invalid Param Count - Function \"" + token + u"\" uses " + NumberText(argCount) +
              u" parameters");
        return;
    }
    handler->OnConsoleCommand(args);
}

void Console::Print(WStringView text) { m_printBuffer.emplace_back(text); }

WString Console::ListFunctions() const {
    WString out;
    for (const auto& [name, fn] : m_root.functions) {
        out += name + u" ( " + NumberText(fn.argCount) + u" arg(s) )\n";
    }
    for (const auto& [nsName, ns] : m_root.children) {
        for (const auto& [name, fn] : ns->functions) {
            out += nsName + u"." + name + u" ( " + NumberText(fn.argCount) + u" arg(s) )\n";
        }
    }
    return out;
}

void Console::OnConsoleCommand(const std::vector<WString>& args) {
    if (args.empty()) return;
    const WString& command = args[0];
    if (command == u"echo") {
        if (args.size() >= 2) Print(args[1]);
    } else if (command == u"?") {
        const WString text =
            u"Console functions:\n-----------------------------------\n" + ListFunctions() + u"\n\n";
        std::vector<WString> lines;
        StringUtil::Split(text, lines, u'\n', true, -1);
        for (const WString& l : lines) {
            if (!l.empty()) Print(l);
        }
    } else if (command == u"exit") {
        // Only a window that still exists gets the request; it then runs the normal close path.
        if (!m_windowClass.empty() && platform::os::FindWindowByClass(m_windowClass) != nullptr) {
            platform::os::PostMessage(platform::os::Message{platform::os::WM_CLOSE, 0, 0});
        }
    }
}

bool RegisterLoggerCommands(Console& console, Logger& logger) {
    bool all = true;
    for (const Logger::Command& c : Logger::Commands()) {
        all = console.RegisterFunction(c.name, c.argCount, &logger) && all;
    }
    return all;
}

}  // namespace ZelvEngine
