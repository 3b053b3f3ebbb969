#pragma once
// Registration of the game's reflected classes: every game class the engine creates by name
// (screens, controls, scene objects) is entered in the class registry with its parent and
// bound to a script class of its own name whose parent is the parent's script class.
//
//   class FadeChanger : public ZelvEngine::Instance_Movie, ... {
//       GAME_DECLARE_CLASS(FadeChanger)
//       ...
//   };
//   GAME_DEFINE_CLASS(FadeChanger, ZelvEngine::Instance_Movie)      // in its .cpp
//
// GAME_DEFINE_CLASS_SHORT gives the record a short name other than the class name. The class
// needs a public default constructor.

#include "engine/core/RClass.h"
#include "engine/script/LuaBinding.h"

#define GAME_DECLARE_CLASS(Class)      \
    ZELV_DECLARE_RINSTANCECLASS(Class) \
    ZELV_DECLARE_SCRIPT_CLASS(Class)

#define GAME_DEFINE_CLASS_SHORT(Class, Parent, ShortName)                                              \
    ZELV_DEFINE_RINSTANCECLASS(Class, Parent, ZELV_FACTORY(Class), ShortName, &Class::BindScriptClass) \
    void Class::BindScriptClass() { ::ZelvEngine::lua::BindPlainClass<Class, Parent>(); }              \
    void Class::CreateScriptTable(const char* className) {                                             \
        ::ZelvEngine::lua::CreateScriptTableFor<Class>(this, className);                               \
    }

#define GAME_DEFINE_CLASS(Class, Parent) GAME_DEFINE_CLASS_SHORT(Class, Parent, u"" #Class)
