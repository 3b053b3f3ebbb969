#include "engine/script/LuaMgr2.h"

#include "engine/core/EngineServices.h"

#include "engine/script/LuaBinding.h"
#include "engine/script/LuaCall.h"
#include "platform/os/Process.h"

#include <algorithm>

namespace ZelvEngine {

namespace {
LuaMgr2* g_luaMgr = nullptr;
}

LuaMgr2::LuaMgr2() : reader_(ScriptPreprocessor::DefaultFileReader()) { g_luaMgr = this; }

LuaMgr2::~LuaMgr2() {
    DeleteScriptObjects();
    if (state_) {
        lua_State* L = state_;
        state_ = nullptr;
        lua_close(L);
    }
    if (g_luaMgr == this) g_luaMgr = nullptr;
}

LuaMgr2* LuaMgr2::Get() { return g_luaMgr; }

void LuaMgr2::DeleteScriptObjects() { lua::DeleteScriptObjects(); }

const char* LuaMgr2::SystemMacroSource() {
    return "#define _clType(x) local __type = {}; __type._type = #x; __type._parents = {}; "
           "__type._methods = {}\n"
           "#define _clParent(x) table.insert(__type._parents, #x)\n"
           "#define _clMember(x) __type._methods\n"
           "#define _clEnd() BuildType(__type); __type = nil\n";
}

bool LuaMgr2::Init() {
    ScriptPreprocessor::DefineSystemMacros(SystemMacroSource());
    if (!state_) state_ = lua::CreateState();
    if (!state_) return true;
    lua::InstallClassBinding(state_);
    lua::BindRegisteredClasses();
    lua::ClassBinder(state_).Register<LuaMgr2>();
    lua::RegisterGlobalFunctions(state_);
    if (!PushTable()) lua::PushObject(state_, this, nullptr);  // either way a table is pushed
    lua_setglobal(state_, "LuaMgr");
    return true;
}

ScriptPreprocessor LuaMgr2::MakePreprocessor() const {
    ScriptPreprocessor pre(reader_);
    pre.SetDiagnosticSink([](const std::string& file, int line, const std::string& text) {
        lua::ReportError(file + ":" + std::to_string(line) + ": " + text);
    });
    return pre;
}

bool LuaMgr2::Run(const std::string& text, const std::string& chunkName) {
    if (!lua::LoadChunk(state_, text, chunkName)) return false;
    return lua::CallFunction(state_, 0);
}

bool LuaMgr2::DoFile(const WString& name) {
    if (!state_) return false;
    std::string narrow = WideToNarrow(name);
    std::string text;
    if (!MakePreprocessor().ProcessFile(narrow, text)) return false;
    std::replace(narrow.begin(), narrow.end(), '/', '\\');
    const std::string chunkName = "@" + platform::os::GetWorkingFolder() + "\\input\\script\\" + narrow;
    return Run(text, chunkName);
}

void LuaMgr2::RegisterConsoleCommands(IEngineUserInterface& ui) {
    ui.RegisterConsoleFunction(u"lua.dofile", 1, *this);
    ui.RegisterConsoleFunction(u"lua.dostring", 1, *this);
}

void LuaMgr2::OnConsoleCommand(const std::vector<WString>& args) {
    if (args.size() < 2) return;
    if (args[0] == u"lua.dofile") DoFile(args[1]);
    if (args[0] == u"lua.dostring") DoString(args[1]);
}

bool LuaMgr2::DoString(const WString& text) {
    if (!state_) return false;
    std::string processed;
    // A console line that does not preprocess runs as nothing, like an empty line.
    if (!MakePreprocessor().ProcessString(WideToNarrow(text), processed)) processed.clear();
    return Run(processed, processed);
}

}  // namespace ZelvEngine
