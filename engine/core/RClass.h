#pragma once
// Runtime reflection: RObject is the root of the reflected objects, RClass one class record
// (name, parent, factory), RInstanceClass the record of scene-instance and script-visible
// classes. Every record is registered under its name from a static initialiser, so any class
// can be looked up, tested against and created by name. Records live for the whole process:
// nothing deletes them, so a second engine start in one process finds them intact.
//
// Declaring a reflected class (one line in the class, one in its .cpp):
//
//   class RMaterialNugget : public RNuggetBase {
//       ZELV_DECLARE_RCLASS(RMaterialNugget)
//       ...
//   };
//   ZELV_DEFINE_RCLASS(RMaterialNugget, RNuggetBase, ZELV_FACTORY(RMaterialNugget))
//
//   class Screen : public Container {
//       ZELV_DECLARE_RINSTANCECLASS(Screen)
//       ...
//   };
//   ZELV_DEFINE_RINSTANCECLASS(Screen, Container, ZELV_FACTORY(Screen), u"Screen",
//                              &Screen::BindScriptClass)
//
// ZELV_NO_FACTORY marks a class that cannot be created; pass nullptr for "no script
// registration". The _NAMED variants take the registered name as a separate text (for classes
// whose C++ name is not the registered one). Both DECLARE macros leave the access public.
// Use the DEFINE macros inside the class's namespace, so the stringised name has no prefix.
// ZELV_FACTORY needs a public default constructor; the factory must work without a running
// engine, since a test creates every registered class by name.

#include "engine/core/EngineString.h"

#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace ZelvEngine {

class RClass;
class RInstanceClass;

class RObject {
public:
    virtual ~RObject() = default;

    // The record of RObject itself.
    static RClass* StaticClass();
    // The record of the object's most derived reflected class.
    virtual RClass* GetClass() const;
    // True when the object's class is cls or derives from it; false for a null cls.
    // Not virtual on purpose: RClass::IsA (the class relation) hides it on records.
    bool IsA(const RClass* cls) const;
    // Deletes the object; nothing for null.
    static void Destroy(RObject* object) { delete object; }
};

// A factory: a new object of the class, or null (allocation failed, or the class cannot be
// created). The caller owns the object and releases it with RObject::Destroy.
using RFactory = RObject* (*)();
// Binds a class's script class; runs once, parents first, when the script manager starts.
using RScriptRegistration = void (*)();

// The factory of classes that cannot be created: always null.
RObject* RNoFactory();
// The factory of every creatable class: its default constructor; null when memory runs out.
template <class T>
RObject* RCreate() {
    return new (std::nothrow) T();
}

class RClass : public RObject {
public:
    static RClass* StaticClass();
    RClass* GetClass() const override;

    RClass() = default;
    RClass(const RClass&) = delete;
    RClass& operator=(const RClass&) = delete;

    // True when this class is other or derives from it; false for null.
    virtual bool IsA(const RClass* other) const;
    // Stores the three fields and registers the record: appended to the class list, and the
    // name map's entry for name points at it (a later record of the same name takes the entry
    // over; both stay in the list). name must outlive the process (a literal).
    virtual void Init(const char* name, RClass* parent, RFactory factory);

    const char* GetName() const { return m_name; }
    RClass* GetParent() const { return m_parent; }
    RFactory GetFactory() const { return m_factory; }
    // False for a class whose factory always yields nothing.
    bool IsCreatable() const { return m_factory && m_factory != &RNoFactory; }
    // A new object of this class, or null.
    RObject* Create() const { return m_factory ? m_factory() : nullptr; }

private:
    const char* m_name = nullptr;  // not owned
    RClass* m_parent = nullptr;    // null for RObject only
    RFactory m_factory = nullptr;
};

class RInstanceClass : public RClass {
public:
    static RClass* StaticClass();
    RClass* GetClass() const override;

    // Short name shown by debug dumps; empty until the registration sets it.
    const WString& GetDisplayName() const { return m_displayName; }
    void SetDisplayName(WString name) { m_displayName = std::move(name); }

    RScriptRegistration GetScriptRegistration() const { return m_scriptRegistration; }
    void SetScriptRegistration(RScriptRegistration callback) { m_scriptRegistration = callback; }
    bool IsScriptClassBound() const { return m_bound; }
    // Forgets the binding, so a new script state binds the class again.
    void ClearScriptClassBound() { m_bound = false; }

    // Binds the script class once: the parent's first (when the parent is an instance class),
    // then this class's callback, if any.
    void RegisterScriptClass();

private:
    WString m_displayName;
    RScriptRegistration m_scriptRegistration = nullptr;
    bool m_bound = false;
};

class RClassRegistry {
public:
    // The record registered last under exactly this name (case-sensitive), or null.
    static RClass* Find(std::string_view name);
    static RClass* Find(WStringView name);
    // Every record in registration order; a parent always precedes its children.
    static const std::vector<RClass*>& GetClasses();

private:
    friend class RClass;
    static void Register(RClass* record);
};

// The class getter behind the DEFINE macros, for getters the macros cannot write (members of
// class templates): returns record when set; else creates an empty record, stores it in
// record at once, fetches the parent's record through parent (which registers the parent
// first when needed) and initialises and registers the new record.
using RParentGetter = RClass* (*)();
RClass* GetOrRegisterClass(RClass*& record, const char* name, RParentGetter parent, RFactory factory);
RInstanceClass* GetOrRegisterInstanceClass(RInstanceClass*& record, const char* name, RParentGetter parent,
                                           RFactory factory, const char16_t* displayName,
                                           RScriptRegistration scriptRegistration);

// The object itself when it is not null and is an instance of T or of a class derived from
// it, else null.
template <class T>
T* instance_cast(RObject* object) {
    return (object && object->RObject::IsA(T::StaticClass())) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* instance_cast(const RObject* object) {
    return (object && object->RObject::IsA(T::StaticClass())) ? static_cast<const T*>(object) : nullptr;
}

}  // namespace ZelvEngine

#define ZELV_RCLASS_CONCAT_(a, b) a##b
#define ZELV_RCLASS_CONCAT(a, b) ZELV_RCLASS_CONCAT_(a, b)

#define ZELV_FACTORY(Class) (&::ZelvEngine::RCreate<Class>)
#define ZELV_NO_FACTORY (&::ZelvEngine::RNoFactory)

#define ZELV_DECLARE_RCLASS(Class)              \
public:                                         \
    static ::ZelvEngine::RClass* StaticClass(); \
    ::ZelvEngine::RClass* GetClass() const override { return StaticClass(); }

#define ZELV_DECLARE_RINSTANCECLASS(Class)              \
public:                                                 \
    static ::ZelvEngine::RInstanceClass* StaticClass(); \
    ::ZelvEngine::RClass* GetClass() const override;

// Calls the getter from a static initialiser, so the class is registered before main.
// clang-format off
#define ZELV_REGISTER_CLASS_AT_STARTUP(Class)                                                \
    namespace {                                                                             \
    [[maybe_unused]] const bool ZELV_RCLASS_CONCAT(zelvClassRegistered_, __COUNTER__) =      \
        (Class::StaticClass(), true);                                                        \
    }
// clang-format on

// The getter stores the new record before it fetches the parent's, and the parent's Init
// runs before its own, so the class list always holds a parent ahead of its children.
#define ZELV_DEFINE_RCLASS_NAMED(Class, Name, Parent, Factory)                                       \
    ::ZelvEngine::RClass* Class::StaticClass() {                                                     \
        static ::ZelvEngine::RClass* record = nullptr;                                               \
        return ::ZelvEngine::GetOrRegisterClass(                                                     \
            record, Name, []() -> ::ZelvEngine::RClass* { return Parent::StaticClass(); }, Factory); \
    }                                                                                                \
    ZELV_REGISTER_CLASS_AT_STARTUP(Class)

#define ZELV_DEFINE_RCLASS(Class, Parent, Factory) ZELV_DEFINE_RCLASS_NAMED(Class, #Class, Parent, Factory)

#define ZELV_DEFINE_RINSTANCECLASS_NAMED(Class, Name, Parent, Factory, DisplayName, ScriptRegistration) \
    ::ZelvEngine::RInstanceClass* Class::StaticClass() {                                                \
        static ::ZelvEngine::RInstanceClass* record = nullptr;                                          \
        return ::ZelvEngine::GetOrRegisterInstanceClass(                                                \
            record, Name, []() -> ::ZelvEngine::RClass* { return Parent::StaticClass(); }, Factory,     \
            DisplayName, ScriptRegistration);                                                           \
    }                                                                                                   \
    ::ZelvEngine::RClass* Class::GetClass() const { return StaticClass(); }                             \
    ZELV_REGISTER_CLASS_AT_STARTUP(Class)

#define ZELV_DEFINE_RINSTANCECLASS(Class, Parent, Factory, DisplayName, ScriptRegistration) \
    ZELV_DEFINE_RINSTANCECLASS_NAMED(Class, #Class, Parent, Factory, DisplayName, ScriptRegistration)
