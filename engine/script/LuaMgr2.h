#pragma once
// LuaMgr2: the script manager. Owns the one Lua state of the process, runs script files and
// script text through the preprocessor, and defines the system macros every script sees.
// One instance at a time, reached through LuaMgr2::Get(); main thread only.

#include "engine/core/EngineString.h"
#include "engine/core/IConsoleHandler.h"
#include "engine/script/LuaObject.h"
#include "engine/script/ScriptPreprocessor.h"

#include <lua.hpp>

namespace ZelvEngine {

class IEngineUserInterface;

class LuaMgr2 : public LuaStrongSubclass, public IConsoleHandler {
public:
    // Sets the global pointer; the state does not exist until Init.
    LuaMgr2();
    // Closes the state (pending finalisers run), then clears the global pointer.
    ~LuaMgr2();
    LuaMgr2(const LuaMgr2&) = delete;
    LuaMgr2& operator=(const LuaMgr2&) = delete;

    // The live manager, or null.
    static LuaMgr2* Get();

    // Defines the system macros, creates the state, binds every registered class and the
    // manager's own ("LuaMgr2"), registers the global functions and sets the global "LuaMgr"
    // to the manager's table. Always true.
    bool Init();

    // The manager's script class, bound in Init.
    ZELV_SCRIPT_CLASS_NAME("LuaMgr2")

    // The state; null before Init and after destruction.
    lua_State* GetState() const { return state_; }

    // Preprocesses and runs the content file "\script\" + name ("/" taken as "\"). False when the
    // file is missing, preprocessing fails, the text does not compile or running it raises.
    bool DoFile(const WString& name);
    // Preprocesses and runs script text. Text whose preprocessing fails runs as an empty chunk
    // (true); false when the text does not compile or running it raises.
    bool DoString(const WString& text);

    // Registers "lua.dofile" and "lua.dostring" (one argument each) with the interface's console.
    void RegisterConsoleCommands(IEngineUserInterface& ui);
    // "lua.dofile" runs DoFile and "lua.dostring" DoString of the first argument; results are
    // ignored, and so is any other command or one without its argument.
    void OnConsoleCommand(const std::vector<WString>& args) override;

    // Deletes the objects scripts made with constructors that nothing else took over (they
    // would otherwise go when the state closes, after the scene).
    void DeleteScriptObjects();

    // Where script files are read from; the file manager by default.
    void SetFileReader(ScriptFileReader reader) { reader_ = std::move(reader); }

    // The four class-declaration macros given to every script.
    static const char* SystemMacroSource();

private:
    bool Run(const std::string& text, const std::string& chunkName);
    ScriptPreprocessor MakePreprocessor() const;

    lua_State* state_ = nullptr;  // owned
    ScriptFileReader reader_;
};

}  // namespace ZelvEngine
