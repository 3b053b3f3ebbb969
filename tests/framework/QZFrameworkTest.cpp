#include <gtest/gtest.h>

#include "framework/Delegate.h"
#include "framework/Placeholder.h"
#include "framework/Point.h"
#include "framework/RefCount.h"

#include <string>
#include <vector>

using namespace QZ;

namespace {

// Counts its own destructions, so a test sees exactly when the last reference goes.
class Counted : public CRefCount {
public:
    explicit Counted(int* deleted) : m_deleted(deleted) {}
    ~Counted() override { ++*m_deleted; }

private:
    int* m_deleted;
};

class Derived : public Counted {
public:
    using Counted::Counted;
};

TEST(QZRefCount, ReleaseReturnsNewCountAndDeletesAtZero) {
    int deleted = 0;
    auto* object = new Counted(&deleted);
    EXPECT_EQ(object->GetRefCount(), 0);
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(deleted, 1);
}

TEST(QZHolder, CountsAfterCopyMoveAssignAndRelease) {
    int deleted = 0;
    Counted* object = new Counted(&deleted);
    {
        THolder<Counted> a(object);
        EXPECT_EQ(object->GetRefCount(), 1);
        THolder<Counted> b(a);
        EXPECT_EQ(object->GetRefCount(), 2);
        THolder<Counted> c(std::move(b));
        EXPECT_EQ(object->GetRefCount(), 2);
        EXPECT_FALSE(b);
        THolder<Counted> d;
        d = c;
        EXPECT_EQ(object->GetRefCount(), 3);
        d = std::move(c);
        EXPECT_EQ(object->GetRefCount(), 2);
        EXPECT_FALSE(c);
        d.Reset();
        EXPECT_EQ(object->GetRefCount(), 1);
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(QZHolder, SelfAssignmentKeepsTheObjectAlive) {
    int deleted = 0;
    THolder<Counted> a(new Counted(&deleted));
    Counted* object = a.Get();
    THolder<Counted>& alias = a;
    a = alias;
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    a = object;  // the same object through a raw pointer
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    a = nullptr;
    EXPECT_EQ(deleted, 1);
}

TEST(QZHolder, AssignmentReleasesTheOldObjectAndConvertsToABase) {
    int deletedA = 0, deletedB = 0;
    THolder<Counted> holder(new Counted(&deletedA));
    THolder<Derived> other(new Derived(&deletedB));
    holder = other;
    EXPECT_EQ(deletedA, 1);
    EXPECT_EQ(other->GetRefCount(), 2);
    THolder<Counted> moved(std::move(other));
    EXPECT_EQ(moved->GetRefCount(), 2);
    EXPECT_TRUE(moved == holder);
    holder.Reset();
    moved.Reset();
    EXPECT_EQ(deletedB, 1);
}

TEST(QZPoint, LengthNormalizeAndZero) {
    TPoint<float> p(3.0f, 4.0f);
    EXPECT_FLOAT_EQ(p.Length(), 5.0f);
    EXPECT_TRUE(p.Normalize());
    EXPECT_FLOAT_EQ(p.x, 0.6f);
    EXPECT_FLOAT_EQ(p.y, 0.8f);

    TPoint<float> zero;
    EXPECT_TRUE(zero.IsZero());
    EXPECT_FALSE(zero.Normalize());
    EXPECT_TRUE(zero == TPoint<float>(0.0f, 0.0f));
    EXPECT_FALSE(TPoint<int>(0, 1).IsZero());
}

TEST(QZRect, IntersectEmptinessContainsAndClamp) {
    struct Case {
        const char* name;
        TRect<int> a, b;
        bool overlaps;
        TRect<int> out;
    };
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
        {"touching edge", {0, 0, 10, 10}, {10, 0, 20, 10}, false, {}},
        {"disjoint", {0, 0, 10, 10}, {30, 30, 40, 40}, false, {}},
        {"empty input", {0, 0, 0, 10}, {-5, -5, 5, 5}, false, {}},
        {"contained", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        TRect<int> out(7, 7, 7, 7);
        EXPECT_EQ(c.a.Intersect(c.b, out), c.overlaps) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }

    TRect<float> f(0.0f, 0.0f, 1.0f, 1.0f), fo;
    EXPECT_TRUE(f.Intersect(TRect<float>(0.5f, 0.5f, 2.0f, 2.0f), fo));
    EXPECT_EQ(fo, TRect<float>(0.5f, 0.5f, 1.0f, 1.0f));

    const TRect<int> r(0, 0, 10, 20);
    EXPECT_TRUE(r.Contains(TPoint<float>(10.0f, 20.0f)));  // right/bottom edges are inside
    EXPECT_TRUE(r.Contains(TPoint<float>(0.0f, 0.0f)));
    EXPECT_FALSE(r.Contains(TPoint<float>(10.01f, 5.0f)));
    EXPECT_FALSE(r.Contains(TPoint<float>(-0.01f, 5.0f)));

    const TPoint<float> clamped = r.ClampPoint(TPoint<float>(-3.0f, 25.5f));
    EXPECT_EQ(clamped, TPoint<float>(0.0f, 20.0f));
    EXPECT_EQ(r.ClampPoint(TPoint<float>(4.5f, 6.5f)), TPoint<float>(4.5f, 6.5f));
}

TEST(QZPlaceholder, FormatsTheFirstPlaceholderOnly) {
    struct Case {
        std::u16string text;
        int value;
        std::u16string expected;
    };
    // clang-format off
    const Case cases[] = {
        {u"tile_{0}", 12, u"tile_12"},
        {u"no placeholder", 5, u"no placeholder"},
        {u"{0}-{0}", 7, u"7-{0}"},
        {u"t{0}", -42, u"t-42"},
        {u"{1}", 3, u"{1}"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(FormatPlaceholder<int>(c.text, c.value), c.expected);

    EXPECT_EQ(FormatPlaceholder<unsigned int>(u"{0}", 4000000000u), u"4000000000");
    EXPECT_EQ(FormatPlaceholderA<int>("Stage1_{0}", 17), "Stage1_17");

    int32_t position = 99;
    std::u16string text = ReplacePlaceholder<int>(0, u"a{0} b{1} c{2}", 10, position);
    EXPECT_EQ(position, 1);
    text = ReplacePlaceholder<int>(1, text, 20, position);
    EXPECT_EQ(position, 5);
    text = ReplacePlaceholder<int>(2, text, 30, position);
    EXPECT_EQ(text, u"a10 b20 c30");
    EXPECT_EQ(ReplacePlaceholder<int>(3, text, 1, position), text);
    EXPECT_EQ(position, -1);
}

// A target recording what its members were called with.
class Target {
public:
    void Ping() { log.push_back("ping"); }
    void Take(int v) { log.push_back("int " + std::to_string(v)); }
    void Pair(ZelvEngine::Handle_IMovie h, bool b) {
        log.push_back("pair " + std::to_string(h.serial) + (b ? " true" : " false"));
    }
    void Text(ZelvEngine::WString s) { log.push_back("text " + ZelvEngine::WideToNarrow(s)); }
    ZelvEngine::Handle_IMovie First() { return {1, 0, nullptr}; }
    ZelvEngine::Handle_IMovie Second() { return {2, 0, nullptr}; }
    std::vector<std::string> log;
};

class Base {
public:
    virtual ~Base() = default;
    virtual void Hit(uint32_t v) { hits.push_back(v); }
    std::vector<uint32_t> hits;
};
class Override : public Base {
public:
    void Hit(uint32_t v) override { hits.push_back(v + 1000); }
};

TEST(QZDelegate, BindsAndCallsMembersWithTheirArguments) {
    Target t;
    auto d0 = MakeMethodDelegate0(&t, &Target::Ping);
    auto d1 = MakeMethodDelegate1(&t, &Target::Take);
    auto d2 = MakeMethodDelegate2(&t, &Target::Pair);
    auto ds = MakeMethodDelegate1(&t, &Target::Text);
    d0->Invoke();
    d1->Invoke(5);
    d2->Invoke(ZelvEngine::Handle_IMovie{9, 0, nullptr}, true);
    ds->Invoke(u"h\u00e9");
    EXPECT_EQ(t.log, (std::vector<std::string>{"ping", "int 5", "pair 9 true", "text h\xc3\xa9"}));
    EXPECT_EQ(d1->GetTarget(), &t);
    EXPECT_EQ(d0->GetRefCount(), 1);

    // A member of a base class, reached through the target's virtual dispatch.
    Override o;
    auto dv = MakeMethodDelegate1(&o, &Base::Hit);
    dv->Invoke(1);
    EXPECT_EQ(o.hits, std::vector<uint32_t>{1001});

    Target* none = nullptr;
    EXPECT_FALSE(MakeMethodDelegate0(none, &Target::Ping));
}

TEST(QZDelegate, EqualsComparesTargetAndMethod) {
    Target a, b;
    auto ping = MakeMethodDelegate0(&a, &Target::Ping);
    EXPECT_TRUE(ping->Equals(MakeMethodDelegate0(&a, &Target::Ping)));
    EXPECT_FALSE(ping->Equals(MakeMethodDelegate0(&b, &Target::Ping)));
    EXPECT_FALSE(ping->Equals({}));
    auto first = MakeHandleDelegate(&a, &Target::First);
    EXPECT_FALSE(first->Equals(MakeHandleDelegate(&a, &Target::Second)));
    EXPECT_EQ(ping->GetMethodSize(), sizeof(void(Target::*)()));
}

TEST(QZEvent, FiresInOrderSetReplacesAndEmptyDoesNothing) {
    Target t;
    CEvent1<int> event;
    event.Fire(1);  // empty: nothing
    event.Add(MakeMethodDelegate1(&t, &Target::Take));
    event.Add({});
    event.Add(MakeMethodDelegate1(&t, &Target::Take));
    EXPECT_EQ(event.Count(), 2u);
    event.Fire(3);
    EXPECT_EQ(t.log, (std::vector<std::string>{"int 3", "int 3"}));

    event.Set(MakeMethodDelegate1(&t, &Target::Take));
    EXPECT_EQ(event.Count(), 1u);
    event.Set({});
    EXPECT_TRUE(event.IsEmpty());

    CEvent4 pairs;
    pairs.Add(MakeMethodDelegate2(&t, &Target::Pair));
    pairs.Fire(ZelvEngine::Handle_IMovie{4, 0, nullptr}, false);
    EXPECT_EQ(t.log.back(), "pair 4 false");

    CEvent0 pings;
    pings.Add(MakeMethodDelegate0(&t, &Target::Ping));
    pings.Add(MakeMethodDelegate0(&t, &Target::Ping));
    pings.Remove(MakeMethodDelegate0(&t, &Target::Ping));
    EXPECT_TRUE(pings.IsEmpty());
}

TEST(QZEvent, HandleEventYieldsTheLastResultOrTheEmptyHandle) {
    Target t;
    CHandleEvent source;
    EXPECT_EQ(source.Fire(), ZelvEngine::Handle_IMovie());
    source.Add(MakeHandleDelegate(&t, &Target::Second));
    source.Add(MakeHandleDelegate(&t, &Target::First));
    EXPECT_EQ(source.Fire().serial, 1u);
}

// A delegate that clears the event firing it: the fire goes on over its own copy.
class Clearer {
public:
    void Run() {
        ++runs;
        event->Clear();
    }
    CEvent0* event = nullptr;
    int runs = 0;
};

TEST(QZEvent, ADelegateMayClearItsOwnEventWhileFiring) {
    Clearer c;
    CEvent0 event;
    c.event = &event;
    event.Add(MakeMethodDelegate0(&c, &Clearer::Run));
    event.Add(MakeMethodDelegate0(&c, &Clearer::Run));
    event.Fire();
    EXPECT_EQ(c.runs, 2);
    EXPECT_TRUE(event.IsEmpty());
}

}  // namespace
