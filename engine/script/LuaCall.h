#pragma once
// The engine's side of the Lua state: creating it, loading chunks and the protected call through
// which every call from native code into script goes. Script errors never reach the user: a
// failed call answers false and its message goes to the error reporter when one is set.

#include <lua.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace ZelvEngine::lua {

// A new state with the standard allocator and libraries (base, package, table, io, os, string,
// math, debug), a panic function that returns, and the engine's registry tables "__wrt" (weak
// values) and "__udmt" (the userdata box metatable). Null when no memory is left.
lua_State* CreateState();

// The message handler of every protected call: returns the error message unchanged.
int ErrorHandler(lua_State* L);

// Calls the function that lies below its n arguments on top of the stack, protected, with no
// results. Afterwards the function and its arguments are gone and nothing else has moved.
// False when the call raised an error (the error value is popped).
bool CallFunction(lua_State* L, int n);

// Looks name up in the table at tableIndex, then in the method table that is its metatable's
// "__index" (a class table). When a function is found, pushes the function and then the table
// (ready for a call with the table as self) and answers true; otherwise leaves the stack as it
// was and answers false. Raw reads only: no script metamethod runs outside a protected call.
// A non-table at tableIndex answers false.
bool PushMethod(lua_State* L, int tableIndex, const char* name);

// Calls table.name(table) when the table at tableIndex has such a function. A missing function is
// no error and answers false, as does a failed call.
bool CallMethod(lua_State* L, int tableIndex, const char* name);

// Loads text as a chunk under chunkName and leaves the function pushed. Precompiled chunks are
// refused; on a load error nothing is left on the stack and the answer is false.
bool LoadChunk(lua_State* L, std::string_view text, const std::string& chunkName);

// Where load and run-time error messages go (for development and tests); none by default.
using ErrorReporter = std::function<void(const std::string& message)>;
void SetErrorReporter(ErrorReporter reporter);
void ReportError(const std::string& message);

}  // namespace ZelvEngine::lua
