/*
 * Creates one record per reflected class on first use and answers type tests and name lookups from
 * those records. A StaticClass getter passes its static pointer to GetOrRegisterClass or the
 * instance variant, which creates the record, obtains the parent's and calls Init; Init then hands
 * the record to the registry's list and name map. Later calls return the stored pointer, so IsA
 * can walk the parent chain and compare addresses alone.
 */
#include "engine/core/RClass.h"

#include <functional>
#include <map>

namespace ZelvEngine {

namespace {

struct Registry {
    std::vector<RClass*> classes;
    // The transparent comparator lets Find search with a WStringView without building a WString
    // key.
    std::map<WString, RClass*, std::less<>> byName;
};

// Created by the first registration, whichever static initialiser runs it, and never
// destroyed: records and the registry outlive every static destructor that may still ask.
Registry& TheRegistry() {
    static Registry* const registry = new Registry();
    return *registry;
}

}  // namespace

RObject* RNoFactory() { return nullptr; }

// ---- RObject ----

RClass* RObject::StaticClass() {
    static RClass* record = nullptr;
    return GetOrRegisterClass(record, "RObject", nullptr, &RNoFactory);
}
ZELV_REGISTER_CLASS_AT_STARTUP(RObject)

RClass* RObject::GetClass() const { return StaticClass(); }

bool RObject::IsA(const RClass* cls) const { return GetClass()->IsA(cls); }

// ---- RClass ----

ZELV_DEFINE_RCLASS(RClass, RObject, ZELV_FACTORY(RClass))

RClass* RClass::GetClass() const { return StaticClass(); }

bool RClass::IsA(const RClass* other) const {
    if (!other) return false;
    for (const RClass* c = this; c; c = c->m_parent) {
        if (c == other) return true;
    }
    return false;
}

void RClass::Init(const char* name, RClass* parent, RFactory factory) {
    m_name = name;
    m_parent = parent;
    m_factory = factory;
    RClassRegistry::Register(this);
}

// ---- RInstanceClass ----

ZELV_DEFINE_RCLASS(RInstanceClass, RClass, ZELV_FACTORY(RInstanceClass))

RClass* RInstanceClass::GetClass() const { return StaticClass(); }

// The recursion stops at a class already bound, or where the parent is not an RInstanceClass
// record and instance_cast gives null. m_bound is set after the callback, so IsScriptClassBound is
// still false while it runs.
void RInstanceClass::RegisterScriptClass() {
    if (m_bound) return;
    if (RInstanceClass* parent = instance_cast<RInstanceClass>(GetParent())) {
        parent->RegisterScriptClass();
    }
    if (m_scriptRegistration) m_scriptRegistration();
    m_bound = true;
}

// ---- class getters ----

RClass* GetOrRegisterClass(RClass*& record, const char* name, RParentGetter parent, RFactory factory) {
    if (record) return record;
    RClass* created = new RClass();
    // Stored before parent() runs, so a nested call for the same class returns this still unnamed
    // record instead of creating a second one.
    record = created;
    RClass* parentRecord = parent ? parent() : nullptr;
    created->Init(name, parentRecord, factory);
    return created;
}

RInstanceClass* GetOrRegisterInstanceClass(RInstanceClass*& record, const char* name, RParentGetter parent,
                                           RFactory factory, const char16_t* displayName,
                                           RScriptRegistration scriptRegistration) {
    if (record) return record;
    RInstanceClass* created = new RInstanceClass();
    record = created;
    RClass* parentRecord = parent ? parent() : nullptr;
    created->Init(name, parentRecord, factory);
    // Init has already registered the record, so these two fields are filled in on an entry that
    // Find can return.
    created->SetScriptRegistration(scriptRegistration);
    created->SetDisplayName(displayName ? WString(displayName) : WString());
    return created;
}

// ---- RClassRegistry ----

void RClassRegistry::Register(RClass* record) {
    Registry& registry = TheRegistry();
    registry.classes.push_back(record);
    registry.byName[NarrowToWide(record->GetName() ? record->GetName() : "")] = record;
}

RClass* RClassRegistry::Find(std::string_view name) { return Find(NarrowToWide(name)); }

RClass* RClassRegistry::Find(WStringView name) {
    const Registry& registry = TheRegistry();
    // Unlike operator[], find adds no entry for an unknown name.
    const auto it = registry.byName.find(name);
    return it == registry.byName.end() ? nullptr : it->second;
}

const std::vector<RClass*>& RClassRegistry::GetClasses() { return TheRegistry().classes; }

}  // namespace ZelvEngine
