/*
 * Exercises the movie nodes of a scene tree: creation, lookup by path, removal, cloning, draw
 * order, render flags, effects and console commands. Each test builds children below the fixture's
 * root, moves time on with root->Update() and then looks at the tree, the recorded events, the
 * host's printed lines or its count of live instances. Removal takes two stages, a detach at once
 * and a deletion in a later step, so raw pointers and handles to one node stop being usable at
 * different moments. Event handlers here are locals of a test, while the root belongs to the
 * fixture and lives longer.
 */
#include "SceneTestSupport.h"

#include "engine/scene/Nugget.h"

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

// In "pair", child x exists from frame 0 at (5, 6), but y appears only at frame 3, at (7, 8).
// Tests that need both must move the movie to frame 3 or later first. The depths 1 and 2 put y in
// front of x.
const char* const kLibrary = R"(<Definitions>
  <Definition type="movie" name="dot" length="1" fps="30"/>
  <Definition type="movie" name="pair" length="10" fps="60">
    <Instance type="library" instancename="x" definition="dot" depth="1" create="0" death="10" regx="0" regy="0">
      <Frame transform="1,0,0,1,5,6"/>
    </Instance>
    <Instance type="library" instancename="y" definition="dot" depth="2" create="3" death="10" regx="0" regy="0">
      <Frame transform="1,0,0,1,7,8"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="leafy" length="1" fps="30"/>
</Definitions>)";

// Gives "leafy" a class that is an instance but not a movie, which the creation test needs for its
// wrong-kind case.
const char* const kMeta = R"(<Meta>
  <Definition name="leafy"><Nuggets><MovieClass><MovieClassName>TestLeaf</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

class MovieTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Runs before each test, so the definition names resolve in a library that no earlier test
        // has changed.
        Load(kLibrary, kMeta);
    }
};

}  // namespace

TEST_F(MovieTest, InitDefaultsAndHandles) {
    Instance_Movie* m = Movie(root->CreateEmptyInstance(u"m"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetRenderFlags(), 1u);
    EXPECT_EQ(m->GetOpacity(), 1.0f);
    EXPECT_EQ(m->GetScaleX(), 1.0f);
    EXPECT_TRUE(m->GetVisible());
    EXPECT_TRUE(m->GetInputEnabled());
    EXPECT_EQ(m->GetTrackIndex(), -1);
    EXPECT_EQ(m->GetDropShadowColor(), 0xFF000000u);
    EXPECT_EQ(m->GetParent(), root.get());
    EXPECT_EQ(m->GetPath(), u"root.m");
    // The As functions act as checked casts: they return the same handle when the kind fits and an
    // invalid one when it does not, so callers must test the result.
    EXPECT_EQ(m->GetHandle().AsMovie(), m->GetHandle());
    EXPECT_FALSE(m->GetHandle().AsImage().IsValid());
    TestLeaf* leaf = AddLeaf(m, u"leaf", 4, 4);
    ASSERT_NE(leaf, nullptr);
    EXPECT_FALSE(leaf->GetHandle().AsMovie().IsValid());
    EXPECT_EQ(leaf->GetHandle().AsImage(), leaf->GetHandle());
    // The movie behind a handle: none for another kind, an empty or a stale handle.
    EXPECT_EQ(m->GetHandle().GetMovie(), m);
    EXPECT_EQ(leaf->GetHandle().GetMovie(), nullptr);
    EXPECT_EQ(Handle_IMovie().GetMovie(), nullptr);
    {
        // A handle does not keep its movie alive. After the removal it resolves to null, whereas a
        // raw pointer taken earlier would give no such sign.
        const Handle_IMovie gone = root->CreateEmptyInstance(u"gone");
        ASSERT_NE(gone.GetMovie(), nullptr);
        gone.GetMovie()->RemoveFromParent(true);
        EXPECT_EQ(gone.GetMovie(), nullptr);
    }
    // Paths are relative to the node that is asked, so the root's own name is left out here
    // although GetPath() begins with it. Asking a leaf, or passing a null name, gives an invalid
    // handle.
    EXPECT_EQ(root->GetHandle().FindChildByPath(u"m.leaf"), leaf->GetHandle());
    EXPECT_FALSE(leaf->GetHandle().FindChildByPath(u"x").IsValid());
    EXPECT_EQ(root->GetHandle().FindChild(u"m"), m->GetHandle());
    EXPECT_FALSE(root->GetHandle().FindChild(nullptr).IsValid());
    // A script-made instance that never ran Init is still sound.
    Instance_Base bare;
    EXPECT_EQ(bare.GetWidth(), 0.0f);
    EXPECT_EQ(bare.GetRenderFlags(), 1u);
}

// Creation fails without leaving anything behind.
TEST_F(MovieTest, CreationFailures) {
    // One good child is made first, so that the failures below run against a known tree: one
    // child, and a live count taken after it was created.
    ASSERT_TRUE(root->CreateInstance(u"dot", u"a").IsValid());
    Instance_Base* first = root->FindChild(u"a");
    const int32_t live = host.GetLiveInstanceCount();
    struct Case {
        const char* what;
        // Wrapped in a function so that each creation runs inside the loop, just before its own
        // checks, and not while the table is built.
        std::function<Handle_IMovie()> make;
    };
    const Case cases[] = {
        {"duplicate name", [&] { return root->CreateInstance(u"dot", u"a"); }},
        {"unknown definition", [&] { return root->CreateInstance(u"nothing", u"b"); }},
        {"class that cannot be made",
         [&] { return root->CreateEmptyInstance(u"b", Instance_Base::StaticClass()); }},
        {"class that is no instance",
         [&] { return root->CreateEmptyInstance(u"b", RMaterialNugget::StaticClass()); }},
        // The definition's movie class is an image-like leaf: not a movie.
        {"definition class of the wrong kind", [&] { return root->CreateInstance(u"leafy", u"b"); }},
        {"script class of the wrong kind",
         [&] { return root->CreateInstanceCustom(u"dot", u"b", "TestLeaf"); }},
        {"unknown effect", [&] { return root->CreateEffect(u"sparks", u"b", 0, 0); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.make().IsValid()) << c.what;
        // An instance that was made and then rejected must be gone again; a count above the
        // snapshot would mean that the failed call had kept it.
        EXPECT_EQ(host.GetLiveInstanceCount(), live) << c.what;
        EXPECT_EQ(root->GetChildren().size(), 1u) << c.what;
    }
    EXPECT_EQ(root->FindChild(u"a"), first);
    // A name that is not an instance class falls back to the default class.
    EXPECT_TRUE(root->CreateEmptyInstanceOfClass(u"c", "RMaterialNugget").AsMovie().IsValid());
    EXPECT_TRUE(root->CreateEmptyInstanceOfClass(u"d", "TestLeaf").AsImage().IsValid());
}

TEST_F(MovieTest, OneStartWithEarlyOrLateHandler) {
    RecordingHandler early;
    RecordingHandler late;
    // This movie has its handler before its first frame, and the start event is then queued once
    // more by hand. The other movie gets its handler only after creation. Two updates must still
    // deliver one start to each.
    Instance_Movie* a = Movie(root->CreateChild(u"dot", u"a", false, nullptr));
    a->SetEventHandler(&early);
    a->EnterFrame();
    a->QueueEvent(Instance_Movie::kEventStart);
    Instance_Movie* b = Movie(root->CreateInstance(u"dot", u"b"));
    b->SetEventHandler(&late);
    root->Update();
    root->Update();
    EXPECT_EQ(std::count(early.events.begin(), early.events.end(), "start"), 1);
    EXPECT_EQ(std::count(late.events.begin(), late.events.end(), "start"), 1);
    // A null handler drops what is queued.
    a->QueueEvent(Instance_Movie::kEventLabel, nullptr);
    const WString label = u"label text";
    a->QueueEvent(Instance_Movie::kEventLabel, &label);
    a->SetEventHandler(nullptr);
    EXPECT_EQ(a->GetQueuedEventCount(), 0u);
    // The movies live on under the fixture's root after the local handlers are gone, so neither
    // may keep its pointer.
    b->SetEventHandler(nullptr);
}

TEST_F(MovieTest, FindChildByPath) {
    Instance_Movie* ab = Movie(root->CreateEmptyInstance(u"ab"));
    Instance_Movie* inner = Movie(ab->CreateEmptyInstance(u"in"));
    AddLeaf(inner, u"leaf", 1, 1);
    AddLeaf(root.get(), u"img", 1, 1);
    struct Case {
        const char16_t* path;
        Instance_Base* expected;
    };
    // Names match as a whole and with regard to case. An empty path and a trailing dot find
    // nothing, and the search does not go below an image.
    const Case cases[] = {
        {u"ab", ab},
        {u"ab.in", inner},
        {u"ab.in.leaf", inner->FindChild(u"leaf")},
        {u"img.x", nullptr},  // through an image
        {u"ab.", nullptr},
        {u"", nullptr},
        {u"AB", nullptr},
        {u"ab.in.none", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root->FindChildByPath(c.path).Get(), c.expected) << WideToNarrow(c.path);
    }
    // An image sibling whose name has the same length as the path's first name, ahead of the
    // movie of that name.
    Instance_Movie* holder = Movie(root->CreateEmptyInstance(u"holder"));
    AddLeaf(holder, u"xy", 1, 1);
    Instance_Movie* zw = Movie(holder->CreateEmptyInstance(u"zw"));
    AddLeaf(zw, u"q", 1, 1);
    EXPECT_EQ(holder->FindChildByPath(u"zw.q"), zw->FindChild(u"q")->GetHandle());
    std::vector<Handle_IMovie> handles;
    holder->GetChildHandles(handles, true);
    // Only the direct children xy and zw are gathered; q, one level further down, is not.
    EXPECT_EQ(handles.size(), 2u);
}

// Removal detaches at once and deletes at the end of the parent's next step, once.
TEST_F(MovieTest, RemovalIsDeferredAndHappensOnce) {
    RecordingHandler handler;
    Instance_Movie* m = Movie(root->CreateInstance(u"dot", u"m"));
    const Handle_IMovie h = m->GetHandle();
    bool aliveInHandler = false;
    // Runs in the middle of RemoveFromParent, while the handle still resolves. The three calls
    // made from inside must neither send a second event nor queue the movie for deletion again.
    handler.onRemoved = [&](const Handle_IMovie& self) {
        aliveInHandler = self.IsValid();
        // Removing again from inside the removal changes nothing.
        m->RemoveFromParent(false);
        m->DeleteSelf();
        root->DetachChild(m);
    };
    m->SetEventHandler(&handler);
    const int32_t live = host.GetLiveInstanceCount();
    m->RemoveFromParent(false);
    EXPECT_TRUE(aliveInHandler);
    // Once the call returns, the handle is dead and the live count has dropped, though the object
    // itself stays allocated until the parent's step. That is why m may still be read here.
    EXPECT_FALSE(h.IsValid());
    EXPECT_TRUE(m->IsRemoved());
    EXPECT_EQ(host.GetLiveInstanceCount(), live - 1);
    EXPECT_EQ(root->GetPendingDeletionCount(), 1u);
    EXPECT_FALSE(root->DetachChild(m));
    // A new child under the old name is not touched by the old one's removal.
    Instance_Movie* again = Movie(root->CreateInstance(u"dot", u"m"));
    m->RemoveFromParent(false);
    m->DeleteSelf();
    EXPECT_TRUE(again->GetHandle().IsValid());
    EXPECT_EQ(root->GetPendingDeletionCount(), 1u);
    // Last use of m: the update below deletes it, and the pointer dangles from then on.
    m->SetEventHandler(nullptr);
    root->Update();
    EXPECT_EQ(root->GetPendingDeletionCount(), 0u);
    EXPECT_EQ(std::count(handler.events.begin(), handler.events.end(), "removed"), 1);
    // Back at the earlier count, since one movie went and its namesake came.
    EXPECT_EQ(host.GetLiveInstanceCount(), live);
}

TEST_F(MovieTest, TimelineChildrenAreRemovedOnlyWhenFrozen) {
    // At frame 0 only x exists. It was placed by the timeline, so neither its parent nor the child
    // itself can remove it while the timeline is in charge; both calls return without doing
    // anything.
    Instance_Movie* pair = Movie(root->CreateInstance(u"pair", u"p"));
    RecordingHandler handler;
    Movie(pair->FindChildByPath(u"x"))->SetEventHandler(&handler);
    pair->RemoveChild(u"x");
    pair->FindChild(u"x")->RemoveFromParent(true);
    ASSERT_TRUE(pair->HasChild(u"x"));
    // The refused removal kept the handler.
    EXPECT_EQ(Movie(pair->FindChildByPath(u"x"))->GetEventHandler(), &handler);
    // Freezing hands the children over to the code, and the same call that was refused above now
    // works.
    pair->SetFrozen(true);
    pair->RemoveChild(u"x");
    EXPECT_FALSE(pair->HasChild(u"x"));
}

TEST_F(MovieTest, CloneCopiesFrameChildrenAndDrawOrder) {
    Instance_Movie* pair = Movie(root->CreateInstance(u"pair", u"p"));
    // Must come before the lookups below: y does not exist until frame 3, and FindChild(u"y")
    // would find nothing to move.
    pair->SetFrame(4);
    pair->SetPosition(50, 60);
    pair->SetOpacity(0.25f);
    // A child that is not in the definition, and a changed position for one that is. Both have to
    // reach the clone, so building it afresh from the definition and frame would not be enough: y
    // would be back at 7, not 99.
    AddLeaf(pair, u"own", 3, 3)->SetX(2);
    pair->FindChild(u"own")->MoveToBack();
    pair->FindChild(u"y")->SetX(99);
    Instance_Movie* clone = Movie(root->CreateCloneInstance(pair->GetHandle(), u"copy"));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetFrame(), 4u);
    EXPECT_FLOAT_EQ(clone->GetX(), 50.0f);
    EXPECT_FLOAT_EQ(clone->GetOpacity(), 0.25f);
    ASSERT_EQ(clone->GetChildren().size(), 3u);
    EXPECT_FLOAT_EQ(clone->FindChild(u"y")->GetX(), 99.0f);
    EXPECT_FLOAT_EQ(clone->FindChild(u"own")->GetX(), 2.0f);
    std::vector<WString> order;
    for (Instance_Base* c : clone->GetDrawList()) order.push_back(c->GetName());
    // "own" was added last but sent to the back, so it comes first. The order copied is the
    // current one, not the order of creation.
    EXPECT_EQ(order, (std::vector<WString>{u"own", u"x", u"y"}));
}

// A clone placed inside its own source would copy itself without end.
TEST_F(MovieTest, CloneIntoOwnSubtreeIsRefused) {
    Instance_Movie* outer = Movie(root->CreateEmptyInstance(u"outer"));
    Instance_Movie* inner = Movie(outer->CreateEmptyInstance(u"inner"));
    const int32_t live = host.GetLiveInstanceCount();
    // Refused are a clone inside a child of its source, inside the source itself, and inside a
    // grandchild of its source. The last call goes the other way, from inner up to the root, and
    // is allowed because the root is not part of inner.
    EXPECT_FALSE(inner->CreateCloneInstance(outer->GetHandle(), u"c").IsValid());
    EXPECT_FALSE(outer->CreateCloneInstance(outer->GetHandle(), u"c").IsValid());
    EXPECT_FALSE(inner->CreateCloneInstance(root->GetHandle(), u"c").IsValid());
    EXPECT_EQ(host.GetLiveInstanceCount(), live);
    EXPECT_TRUE(root->CreateCloneInstance(inner->GetHandle(), u"c").IsValid());
}

TEST_F(MovieTest, RenderFlagsAndMasks) {
    Instance_Movie* m = Movie(root->CreateEmptyInstance(u"m"));
    Instance_Movie* sub = Movie(m->CreateEmptyInstance(u"sub"));
    TestLeaf* leaf = AddLeaf(sub, u"leaf", 1, 1);
    m->ToggleMaskIn(true);
    // The flags reach a leaf two levels down, as 1 with the masked-in bit 0x10000 added.
    EXPECT_EQ(leaf->GetRenderFlags(), 0x10001u);
    m->ToggleMaskBase(true);
    // Being a mask base replaces the flags, masked-in bit included. Switching it off gives plain 1
    // and does not bring the earlier 0x10001 back, so callers must set masking again themselves.
    EXPECT_EQ(leaf->GetRenderFlags(), 4u);
    m->ToggleMaskBase(false);
    EXPECT_EQ(leaf->GetRenderFlags(), 1u);
    // A new child takes its parent's flags unless it has flags of its own.
    m->SetRenderFlags(0x40002);
    EXPECT_EQ(AddLeaf(m, u"late", 1, 1)->GetRenderFlags(), 0x40002u);
    // Console commands of the base and the movie.
    m->OnConsoleCommand({u"setcolor", u"0xFF00FF00"});
    // An image command sent to a movie answers with a line of text and leaves the movie alone.
    EXPECT_EQ(host.GetLines().back(), u"Only works on images.");
    m->OnConsoleCommand({u"setmaterial", u"maskedalpha"});
    EXPECT_EQ(leaf->GetRenderFlags(), 0x10001u);
    m->OnConsoleCommand({u"setp", u"3", u"4"});
    EXPECT_FLOAT_EQ(m->GetY(), 4.0f);
    m->OnConsoleCommand({u"list"});
    const std::vector<WString>& lines = host.GetLines();
    // The list prints one line per direct child and a closing count, so the lines wanted are the
    // last three. Children made without a definition show <empty>, and a name is given as parent
    // and child, without the root.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], u"m.sub instance of <empty> (Movie)");
    EXPECT_EQ(lines[lines.size() - 2], u"m.late instance of <empty> (TestLeaf)");
    EXPECT_EQ(lines.back(), u"Printed 2 instances");
}

TEST_F(MovieTest, DrawOrderMoves) {
    TestLeaf* a = AddLeaf(root.get(), u"a", 1, 1);
    TestLeaf* b = AddLeaf(root.get(), u"b", 1, 1);
    TestLeaf* c = AddLeaf(root.get(), u"c", 1, 1);
    Instance_Movie* other = Movie(root->CreateEmptyInstance(u"other"));
    TestLeaf* stranger = AddLeaf(other, u"s", 1, 1);
    // The string reads from back to front, one letter per child, with "o" standing for the movie
    // "other".
    auto order = [&] {
        std::string s;
        for (Instance_Base* i : root->GetDrawList()) s += WideToNarrow(i->GetName()).substr(0, 1);
        return s;
    };
    EXPECT_EQ(order(), "abco");
    // Each move puts the child directly next to the other one: c goes just before a, then just
    // after b, and that restores the first order.
    c->MoveBehind(a->GetHandle());
    EXPECT_EQ(order(), "cabo");
    c->MoveInFrontOf(b->GetHandle());
    EXPECT_EQ(order(), "abco");
    a->MoveBehind(stranger->GetHandle());  // another parent: nothing
    EXPECT_EQ(order(), "abco");
    c->KeepInFrontOf(a->GetHandle());  // already in front: nothing
    EXPECT_EQ(order(), "abco");
    // The first KeepInFrontOf changed nothing because c already stood in front of a. This one has
    // to move a, and puts it just after c.
    a->KeepInFrontOf(c->GetHandle());
    EXPECT_EQ(order(), "bcao");
    a->MoveToBack();
    other->MoveToBack();
    EXPECT_EQ(order(), "oabc");
    b->MoveToFront();
    EXPECT_EQ(order(), "oacb");

    // A child kept in front stays last while it lives, whatever comes or moves after it.
    root->KeepChildInFront(a->GetHandle());
    EXPECT_EQ(order(), "ocba");
    c->MoveToFront();
    AddLeaf(root.get(), u"d", 1, 1);
    EXPECT_EQ(order(), "obcda");
    a->MoveToBack();
    EXPECT_EQ(order(), "obcda");
    // A handle the movie cannot hold also releases the child held before, so c can now pass a and
    // become last.
    root->KeepChildInFront(stranger->GetHandle());  // another parent's: nothing held
    c->MoveToFront();
    EXPECT_EQ(order(), "obdac");
    // The hold ends with the child. Once b is removed, the new child e takes the end as usual.
    root->KeepChildInFront(b->GetHandle());
    root->RemoveChild(u"b");
    AddLeaf(root.get(), u"e", 1, 1);
    EXPECT_EQ(order(), "odace");
}

// Effects that finish are detached by their parent's step; a movie holding only effects has
// nothing to bound.
TEST_F(MovieTest, EffectChildren) {
    Instance_Movie* holder = Movie(root->CreateEmptyInstance(u"holder"));
    Instance_Base* made = nullptr;
    // Goes through CreateChild with an empty definition name, because the class is given directly;
    // the last argument returns the new instance for the test to set up.
    holder->CreateChild(WString(), u"fx", true, TestEffect::StaticClass(), &made);
    auto* fx = static_cast<TestEffect*>(made);
    ASSERT_NE(fx, nullptr);
    // The effect outlives one step and is gone after the second, without any removal call here.
    fx->lifeSteps = 2;
    EXPECT_FALSE(holder->IsCullable());
    root->Update();
    EXPECT_TRUE(holder->HasChild(u"fx"));
    root->Update();
    EXPECT_FALSE(holder->HasChild(u"fx"));
    holder->CreateChild(WString(), u"fx2", true, TestEffect::StaticClass(), &made);
    holder->RemoveEffectsRecursive();
    // Checked before the next step, which shows that the effects leave the list at once. The
    // update that follows gives the deferred deletion its turn.
    EXPECT_TRUE(holder->GetChildren().empty());
    root->Update();
}

// Effects come from the host's effect library; unnamed ones are numbered by one counter shared
// by every movie and effect name.
TEST_F(MovieTest, EffectsAreNamedAndOwnTheirObject) {
    // Stands in for a host with an effect library. An effect object is just a heap int, which
    // AttachEffectObject frees as soon as it has noted the play flag, so nothing may use or
    // destroy that pointer afterwards.
    struct EffectHost : BasicSceneHost {
        using BasicSceneHost::BasicSceneHost;
        bool HasEffect(const WString& name) override { return name == u"spark"; }
        void* CreateEffectObject(const WString&) override { return new int(7); }
        void DestroyEffectObject(void* effect) override { delete static_cast<int*>(effect); }
        RClass* GetEffectInstanceClass() override { return TestEffect::StaticClass(); }
        void AttachEffectObject(Instance_Base*, void* effect, bool play) override {
            plays.push_back(play);
            DestroyEffectObject(effect);
        }
        std::vector<bool> plays;
    };
    // The root goes before the temporary host is made, and the new root goes before that host
    // does, so that no tree outlives the host it was built with. The fixture gets a fresh root at
    // the end.
    root.reset();
    {
        EffectHost effects(&library);
        MakeRoot();
        const Handle_IMovie a = root->CreateEffect(u"spark", WString(), 3, 4);
        const Handle_IMovie b = root->CreateEffect(u"spark", WString(), 0, 0, false);
        ASSERT_TRUE(a.AsEffect().IsValid());
        ASSERT_TRUE(b.IsValid());
        const WString na = a.Get()->GetName(), nb = b.Get()->GetName();
        ASSERT_EQ(na.substr(0, 5), u"spark");
        // Only the difference is compared. The counter is shared and may have moved on in earlier
        // tests, so the numbers themselves are not fixed.
        EXPECT_EQ(std::stoi(WideToNarrow(nb.substr(5))), std::stoi(WideToNarrow(na.substr(5))) + 1);
        EXPECT_FLOAT_EQ(a.Get()->GetX(), 3.0f);
        EXPECT_EQ(effects.plays, (std::vector<bool>{true, false}));
        EXPECT_EQ(root->CreateEffect(u"spark", u"named", 0, 0).Get()->GetName(), u"named");
        EXPECT_FALSE(root->CreateEffect(u"spark", u"named", 0, 0).IsValid());  // name taken
        root->DeleteAllParticles();
        EXPECT_TRUE(root->GetChildren().empty());
        root.reset();
    }
    MakeRoot();
}

TEST_F(MovieTest, DebugDumpAndConsoleCommands) {
    Instance_Movie* pair = Movie(root->CreateInstance(u"pair", u"p"));
    pair->SetPosition(1.5f, 2);
    pair->SetFrame(3);
    const size_t before = host.GetLines().size();
    pair->OnConsoleCommand({u"inspect"});
    const std::vector<WString> lines(host.GetLines().begin() + static_cast<std::ptrdiff_t>(before),
                                     host.GetLines().end());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], u"-={root.p}=- (Movie)");
    // The last part is the bounds. Children x at (5, 6) and y at (7, 8), moved by the movie's own
    // (1.5, 2), give (6.5, 8) and (8.5, 10). Frame 3 was set first so that y exists and counts.
    EXPECT_EQ(lines[1], u"A: 1.00 P: 1.5 2.0 S: 1.00 1.00 R: 0.000 @ 6.5,8.0 x 8.5,10.0");
    EXPECT_EQ(lines[2], u"Frame: 3 / 10, Child Count: 2, Handler: 0x00000000");
    EXPECT_EQ(lines[3], u"{x, y}");
    EXPECT_EQ(lines[4], u"Labels:");
    // A handler's whole address, in hex after "0x".
    RecordingHandler handler;
    pair->SetEventHandler(&handler);
    pair->OnConsoleCommand({u"inspect"});
    // Each inspection prints five lines, so the second starts at before + 5 and its third line,
    // the one with the handler, is before + 7.
    const std::string line = WideToNarrow(host.GetLines()[before + 7]);
    const std::string prefix = "Frame: 3 / 10, Child Count: 2, Handler: 0x";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_EQ(std::stoull(line.substr(prefix.size()), nullptr, 16), reinterpret_cast<uintptr_t>(&handler));
    pair->SetEventHandler(nullptr);
    // Numbers in console commands may be written in hex.
    pair->OnConsoleCommand({u"setframe", u"0x5"});
    EXPECT_EQ(pair->GetFrame(), 5u);
    pair->OnConsoleCommand({u"start"});
    EXPECT_TRUE(pair->GetPlaying());
    pair->OnConsoleCommand({u"reverse"});
    EXPECT_TRUE(pair->GetReverse());
    pair->OnConsoleCommand({u"createempty", u"e"});
    EXPECT_TRUE(pair->HasChild(u"e"));
    pair->OnConsoleCommand({u"ltog", u"-", u"1", u"1"});
    // The local point (1, 1) plus the movie's position (1.5, 2) gives (2.5, 3); the scale is 1 and
    // the root adds nothing.
    EXPECT_EQ(host.GetLines().back(), u"Global: 2.500000 3.000000");
    // Works without freezing the root, since "p" was created by code and not by a timeline.
    pair->OnConsoleCommand({u"delete"});
    EXPECT_FALSE(root->HasChild(u"p"));
}
