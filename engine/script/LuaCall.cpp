#include "engine/script/LuaCall.h"

#include <cstdlib>

namespace ZelvEngine::lua {

namespace {

ErrorReporter& Reporter() {
    static ErrorReporter* reporter = new ErrorReporter();
    return *reporter;
}

void* Allocate(void*, void* block, size_t, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, newSize);
}

// An error outside any protected call ends the process silently (Lua exits after this returns).
int Panic(lua_State*) { return 0; }

void OpenLibrary(lua_State* L, lua_CFunction opener, const char* name) {
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

std::string ErrorText(lua_State* L, int index) {
    size_t len = 0;
    const char* s = lua_isstring(L, index) ? lua_tolstring(L, index, &len) : nullptr;
    return s ? std::string(s, len) : std::string("(error object is not a string)");
}

}  // namespace

void SetErrorReporter(ErrorReporter reporter) { Reporter() = std::move(reporter); }

void ReportError(const std::string& message) {
    if (Reporter()) Reporter()(message);
}

lua_State* CreateState() {
    lua_State* L = lua_newstate(Allocate, nullptr);
    if (!L) return nullptr;
    lua_atpanic(L, Panic);
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_package, LUA_LOADLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_io, LUA_IOLIBNAME);
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_debug, LUA_DBLIBNAME);

    // registry["__wrt"]: the store of weak table references.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, "__wrt");

    // registry["__udmt"]: shared metatable of every object's userdata box; the object model
    // adds its "__gc" finaliser.
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "__udmt");
    return L;
}

int ErrorHandler(lua_State* /*L*/) { return 1; }

bool CallFunction(lua_State* L, int n) {
    const int f = lua_gettop(L) - n;
    lua_pushcfunction(L, ErrorHandler);
    lua_insert(L, f);
    const bool ok = lua_pcall(L, n, 0, f) == 0;
    if (!ok) {
        ReportError(ErrorText(L, -1));
        lua_pop(L, 1);
    }
    lua_remove(L, f);
    return ok;
}

bool PushMethod(lua_State* L, int tableIndex, const char* name) {
    if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
    if (!lua_istable(L, tableIndex)) return false;
    lua_pushstring(L, name);
    lua_rawget(L, tableIndex);
    if (lua_isnil(L, -1) && lua_getmetatable(L, tableIndex)) {
        // Not in the table itself: the class's method table, its metatable's "__index". Read
        // raw, so no script metamethod runs outside a protected call.
        lua_remove(L, -2);
        lua_pushstring(L, "__index");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, name);
            lua_rawget(L, -2);
            lua_remove(L, -2);
        } else {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
    }
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, tableIndex);
    return true;
}

bool CallMethod(lua_State* L, int tableIndex, const char* name) {
    if (!PushMethod(L, tableIndex, name)) return false;
    return CallFunction(L, 1);
}

bool LoadChunk(lua_State* L, std::string_view text, const std::string& chunkName) {
    // Only source text is loaded: precompiled bytecode can crash the virtual machine.
    if (!text.empty() && text[0] == LUA_SIGNATURE[0]) {
        ReportError(chunkName + ": precompiled chunk refused");
        return false;
    }
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0) {
        ReportError(ErrorText(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

}  // namespace ZelvEngine::lua
