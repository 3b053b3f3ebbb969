#include "engine/core/RClass.h"
#include "support/RegistryCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace ZelvEngine;

namespace {

std::vector<std::string> g_bound;

// Stand-in classes, registered by this test only.
class TestBase : public RObject {
    ZELV_DECLARE_RINSTANCECLASS(TestBase)
};
class TestChild : public TestBase {
    ZELV_DECLARE_RINSTANCECLASS(TestChild)
};
class TestAbstract : public TestBase {
    ZELV_DECLARE_RINSTANCECLASS(TestAbstract)
};
class TestNugget : public RObject {
    ZELV_DECLARE_RCLASS(TestNugget)
};
class DupA : public RObject {
    ZELV_DECLARE_RCLASS(DupA)
};
class DupB : public RObject {
    ZELV_DECLARE_RCLASS(DupB)
};

class ScriptRoot : public RObject {
    ZELV_DECLARE_RINSTANCECLASS(ScriptRoot)
    static void Bind() { g_bound.push_back("ScriptRoot"); }
};
class ScriptMid : public ScriptRoot {
    ZELV_DECLARE_RINSTANCECLASS(ScriptMid)
    static void Bind() { g_bound.push_back("ScriptMid"); }
};
class ScriptLeaf : public ScriptMid {
    ZELV_DECLARE_RINSTANCECLASS(ScriptLeaf)
    static void Bind() { g_bound.push_back("ScriptLeaf"); }
};
class ScriptSibling : public ScriptMid {
    ZELV_DECLARE_RINSTANCECLASS(ScriptSibling)
    static void Bind() { g_bound.push_back("ScriptSibling"); }
};
class ScriptSilent : public ScriptMid {
    ZELV_DECLARE_RINSTANCECLASS(ScriptSilent)
};

// Two variants of one class template registered under one name, with getters written by hand
// as members of class templates need.
template <int Variant>
class TestTemplate : public RObject {
public:
    static RInstanceClass* StaticClass();
    RClass* GetClass() const override { return StaticClass(); }
};
template <>
RInstanceClass* TestTemplate<1>::StaticClass() {
    static RInstanceClass* record = nullptr;
    return GetOrRegisterInstanceClass(
        record, "TestTemplate<Variant>", []() -> RClass* { return RObject::StaticClass(); }, ZELV_NO_FACTORY,
        u"TestTemplate", nullptr);
}
template <>
RInstanceClass* TestTemplate<2>::StaticClass() {
    static RInstanceClass* record = nullptr;
    return GetOrRegisterInstanceClass(
        record, "TestTemplate<Variant>", []() -> RClass* { return RObject::StaticClass(); }, ZELV_NO_FACTORY,
        u"TestTemplate", nullptr);
}
ZELV_REGISTER_CLASS_AT_STARTUP(TestTemplate<1>)
ZELV_REGISTER_CLASS_AT_STARTUP(TestTemplate<2>)

// The child is defined, and so registered, before its parent.
ZELV_DEFINE_RINSTANCECLASS(TestChild, TestBase, ZELV_FACTORY(TestChild), u"Child", nullptr)
ZELV_DEFINE_RINSTANCECLASS(TestBase, RObject, ZELV_FACTORY(TestBase), u"Base", nullptr)
ZELV_DEFINE_RINSTANCECLASS(TestAbstract, TestBase, ZELV_NO_FACTORY, u"Abstract", nullptr)
ZELV_DEFINE_RCLASS(TestNugget, RObject, ZELV_FACTORY(TestNugget))
ZELV_DEFINE_RCLASS_NAMED(DupA, "TestDuplicate", RObject, ZELV_FACTORY(DupA))
ZELV_DEFINE_RCLASS_NAMED(DupB, "TestDuplicate", RObject, ZELV_FACTORY(DupB))
ZELV_DEFINE_RINSTANCECLASS(ScriptLeaf, ScriptMid, ZELV_FACTORY(ScriptLeaf), u"Leaf", &ScriptLeaf::Bind)
ZELV_DEFINE_RINSTANCECLASS(ScriptMid, ScriptRoot, ZELV_FACTORY(ScriptMid), u"Mid", &ScriptMid::Bind)
ZELV_DEFINE_RINSTANCECLASS(ScriptRoot, RObject, ZELV_FACTORY(ScriptRoot), u"Root", &ScriptRoot::Bind)
ZELV_DEFINE_RINSTANCECLASS(ScriptSibling, ScriptMid, ZELV_FACTORY(ScriptSibling), u"Sibling",
                           &ScriptSibling::Bind)
ZELV_DEFINE_RINSTANCECLASS(ScriptSilent, ScriptMid, ZELV_FACTORY(ScriptSilent), u"Silent", nullptr)

ptrdiff_t IndexOf(const RClass* record) {
    const auto& classes = RClassRegistry::GetClasses();
    const auto it = std::find(classes.begin(), classes.end(), record);
    return it == classes.end() ? -1 : it - classes.begin();
}

}  // namespace

// Every class this program registers (the scene's and the test's own).
TEST(RClassRegistry, EveryRegisteredClassIsCreatedByName) { ZelvTest::CheckEveryRegisteredClass(); }

TEST(RClassRegistry, RootRecords) {
    RClass* object = RObject::StaticClass();
    RClass* cls = RClass::StaticClass();
    RClass* instanceClass = RInstanceClass::StaticClass();
    EXPECT_EQ(RClassRegistry::Find("RObject"), object);
    EXPECT_EQ(RClassRegistry::Find(u"RClass"), cls);
    EXPECT_EQ(RClassRegistry::Find("RInstanceClass"), instanceClass);
    EXPECT_EQ(RClassRegistry::Find("rclass"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(RClassRegistry::Find("Nothing"), nullptr);

    EXPECT_EQ(object->GetParent(), nullptr);
    EXPECT_EQ(cls->GetParent(), object);
    EXPECT_EQ(instanceClass->GetParent(), cls);
    EXPECT_FALSE(object->IsCreatable());
    EXPECT_TRUE(cls->IsCreatable());
    EXPECT_TRUE(instanceClass->IsCreatable());

    // The three root records are plain class records; instance classes get instance records.
    EXPECT_EQ(object->GetClass(), cls);
    EXPECT_EQ(cls->GetClass(), cls);
    EXPECT_EQ(instanceClass->GetClass(), cls);
    EXPECT_EQ(TestBase::StaticClass()->GetClass(), instanceClass);

    // A record made by name is empty until initialised.
    RObject* made = RClassRegistry::Find("RInstanceClass")->Create();
    RInstanceClass* record = instance_cast<RInstanceClass>(made);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetName(), nullptr);
    EXPECT_TRUE(record->GetDisplayName().empty());
    EXPECT_EQ(record->GetScriptRegistration(), nullptr);
    EXPECT_FALSE(record->IsScriptClassBound());
    RObject::Destroy(made);
}

TEST(RClassRegistry, ParentRegisteredOnDemandAndGettersAddNothingTwice) {
    const ptrdiff_t base = IndexOf(TestBase::StaticClass());
    const ptrdiff_t child = IndexOf(TestChild::StaticClass());
    ASSERT_GE(base, 0);
    EXPECT_EQ(child, base + 1) << "the child's getter registered its parent just before it";
    EXPECT_EQ(TestChild::StaticClass()->GetParent(), TestBase::StaticClass());
    EXPECT_EQ(TestChild::StaticClass()->GetDisplayName(), u"Child");

    const size_t count = RClassRegistry::GetClasses().size();
    EXPECT_EQ(TestChild::StaticClass(), TestChild::StaticClass());
    TestBase::StaticClass();
    EXPECT_EQ(RClassRegistry::GetClasses().size(), count);
    EXPECT_EQ(RClassRegistry::Find("TestChild"), TestChild::StaticClass());
}

TEST(RClassRegistry, LaterRecordTakesOverADuplicateName) {
    EXPECT_EQ(RClassRegistry::Find("TestDuplicate"), DupB::StaticClass());
    EXPECT_GE(IndexOf(DupA::StaticClass()), 0);
    EXPECT_LT(IndexOf(DupA::StaticClass()), IndexOf(DupB::StaticClass()));

    EXPECT_NE(TestTemplate<1>::StaticClass(), TestTemplate<2>::StaticClass());
    EXPECT_EQ(RClassRegistry::Find("TestTemplate<Variant>"), TestTemplate<2>::StaticClass());
    EXPECT_LT(IndexOf(TestTemplate<1>::StaticClass()), IndexOf(TestTemplate<2>::StaticClass()));
    EXPECT_EQ(TestTemplate<1>::StaticClass()->GetDisplayName(), u"TestTemplate");
}

TEST(RClass, IsATable) {
    const RClass* base = TestBase::StaticClass();
    const RClass* child = TestChild::StaticClass();
    const RClass* nugget = TestNugget::StaticClass();
    struct Case {
        const RClass* cls;
        const RClass* other;
        bool isA;
    };
    // clang-format off
    const Case cases[] = {
        {child, nullptr, false}, {child, child, true},  {child, base, true},
        {base, child, false},    {nugget, base, false}, {child, RObject::StaticClass(), true},
        {RObject::StaticClass(), RObject::StaticClass(), true},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(c.cls->IsA(c.other), c.isA)
            << c.cls->GetName() << " / " << (c.other ? c.other->GetName() : "null");
    }
}

TEST(RClass, InstanceCast) {
    TestChild child;
    RObject* object = &child;
    EXPECT_EQ(instance_cast<TestChild>(object), &child);
    EXPECT_EQ(instance_cast<TestBase>(object), &child);
    EXPECT_EQ(instance_cast<TestNugget>(object), nullptr);
    EXPECT_EQ(instance_cast<TestChild>(static_cast<RObject*>(nullptr)), nullptr);
    const RObject* constant = object;
    EXPECT_EQ(instance_cast<TestBase>(constant), &child);

    // A class that cannot be created by name still reports its own record.
    TestAbstract uncreatable;
    EXPECT_EQ(uncreatable.GetClass(), TestAbstract::StaticClass());
    EXPECT_EQ(instance_cast<TestBase>(static_cast<RObject*>(&uncreatable)), &uncreatable);
    EXPECT_EQ(RClassRegistry::Find("TestAbstract")->Create(), nullptr);

    // On records: is this record an instance-class record?
    EXPECT_NE(instance_cast<RInstanceClass>(TestChild::StaticClass()), nullptr);
    EXPECT_EQ(instance_cast<RInstanceClass>(TestNugget::StaticClass()), nullptr);
    EXPECT_EQ(instance_cast<RInstanceClass>(RObject::StaticClass()), nullptr);
    EXPECT_NE(instance_cast<RClass>(RObject::StaticClass()), nullptr);
}

TEST(RInstanceClass, ScriptClassesBindOnceParentsFirst) {
    // Bound flags are process state, like the records.
    static bool firstRun = true;
    if (!firstRun) GTEST_SKIP() << "stand-in classes already bound in this process";
    firstRun = false;
    g_bound.clear();
    ScriptLeaf::StaticClass()->RegisterScriptClass();
    EXPECT_EQ(g_bound, (std::vector<std::string>{"ScriptRoot", "ScriptMid", "ScriptLeaf"}));
    EXPECT_TRUE(ScriptMid::StaticClass()->IsScriptClassBound());

    g_bound.clear();
    ScriptLeaf::StaticClass()->RegisterScriptClass();
    ScriptMid::StaticClass()->RegisterScriptClass();
    EXPECT_TRUE(g_bound.empty()) << "a second registration does nothing";

    ScriptSibling::StaticClass()->RegisterScriptClass();
    EXPECT_EQ(g_bound, (std::vector<std::string>{"ScriptSibling"})) << "parent already bound";

    g_bound.clear();
    ScriptSilent::StaticClass()->RegisterScriptClass();
    EXPECT_TRUE(g_bound.empty());
    EXPECT_TRUE(ScriptSilent::StaticClass()->IsScriptClassBound());
}
