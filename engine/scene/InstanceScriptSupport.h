#pragma once
// Helpers shared by the script bindings of the instance classes.

#include <lua.hpp>

namespace ZelvEngine {

class Instance_Base;

// Pushes the instance's script table onto L, creating it (class scriptClass, null: the
// instance's own) when the instance has none. Returns the count pushed: 0 for a null instance
// or when no table can be had.
int PushInstanceTable(lua_State* L, Instance_Base* instance, const char* scriptClass = nullptr);

}  // namespace ZelvEngine
