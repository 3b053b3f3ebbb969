#pragma once
// The developer console: a registry of functions in dotted namespaces ("log.enable",
// "lua.dofile", plain "exit"), each bound to a handler and a fixed argument count; the
// execution of command lines; and the print buffer that diagnostic output goes to.
// Owned by the user interface. Lines arrive through the engine manager's console queue
// (ConsoleQueue.h), which the main loop empties once per tick.

#include "engine/core/EngineString.h"
#include "engine/core/IConsoleHandler.h"
#include "engine/core/IConsoleOverlay.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZelvEngine {

class Logger;

class Console : public IConsoleHandler {
public:
    // One registered function. The handler is not owned: a service that registers functions
    // outlives the console (the engine tears the services down after the user interface).
    struct Function {
        WString name;
        int32_t argCount = 0;
        IConsoleHandler* handler = nullptr;
    };
    // A namespace of the registry; names compare case-sensitively, kept in ordinal order.
    struct Namespace {
        WString name;
        std::map<WString, std::unique_ptr<Namespace>> children;
        std::map<WString, Function> functions;
    };

    // Runs the script manager's text for a line that begins with "/" (the rest of the line).
    using ScriptRunner = std::function<void(const WString& source)>;

    // Registers "exit" (0 arguments), "echo" (1) and "?" (0) with the console as handler and
    // prints the greeting line.
    Console();
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Binds a dotted name to a handler. The name is split at "." with each part trimmed; the
    // namespaces of all parts but the last are created when missing. A negative count becomes 0.
    // False for an empty name, a null handler, an empty part, or a name already registered
    // (the first registration stays).
    bool RegisterFunction(WStringView name, int32_t argCount, IConsoleHandler* handler);

    // Runs one command line: "/" + Lua text goes to the script runner; otherwise the first word
    // names the function and the line is cut into exactly argCount arguments after it, the last
    // holding the rest of the line. Unknown names and short lines only print a message.
    void Execute(WStringView line);

    // Appends one line to the print buffer.
    void Print(WStringView text);
    // Every printed line in order (the buffer only grows).
    const std::vector<WString>& GetPrintBuffer() const { return m_printBuffer; }

    // Functions of the root namespace, "name ( N arg(s) )\n" each, then the functions of each
    // first-level namespace, "ns.name ( N arg(s) )\n" each; deeper namespaces are not listed.
    WString ListFunctions() const;

    // The registered function of a dotted name (parts trimmed), or null.
    const Function* FindFunction(WStringView dottedName) const;

    // The overlay (not owned; null: none) that IsOverlayOpen and OnOverlayMouseDown ask.
    void SetOverlay(IConsoleOverlayHost* overlay) { m_overlay = overlay; }
    IConsoleOverlayHost* GetOverlay() const { return m_overlay; }
    // The overlay movie is live and visible.
    bool IsOverlayOpen() const { return m_overlay && m_overlay->IsOpen(); }
    // Offered every press while the overlay is open; true when the overlay took it.
    bool OnOverlayMouseDown(int32_t button, uint32_t flags, uint32_t extra) {
        return m_overlay && m_overlay->OnMouseDown(button, flags, extra);
    }

    // The built-ins: "echo" prints its argument, "?" prints the function list, "exit" asks the
    // render window to close (as its close box does) when that window exists.
    void OnConsoleCommand(const std::vector<WString>& args) override;

    // Where "/" lines go; without a runner they do nothing.
    void SetScriptRunner(ScriptRunner runner) { m_scriptRunner = std::move(runner); }
    // Window class of the render window (title + "_Render") that "exit" sends its close request
    // to; empty (the default) means no window.
    void SetRenderWindowClass(std::string className) { m_windowClass = std::move(className); }

private:
    // The namespace holding the function named by a command token, and the function's name.
    // Null when one of the namespaces is missing.
    const Namespace* FindNamespace(WStringView token, WString& functionName) const;

    Namespace m_root;
    std::vector<WString> m_printBuffer;
    ScriptRunner m_scriptRunner;
    std::string m_windowClass;
    IConsoleOverlayHost* m_overlay = nullptr;
};

// Registers the logger's six "log." functions (Logger::Commands(), in that order) with the
// logger as handler. True when all of them were registered.
bool RegisterLoggerCommands(Console& console, Logger& logger);

}  // namespace ZelvEngine
