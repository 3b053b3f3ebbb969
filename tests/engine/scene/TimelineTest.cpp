#include "SceneTestSupport.h"

#include <cmath>
#include <limits>

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

const char* const kLibrary = R"(<Definitions>
  <Definition type="movie" name="dot" length="1" fps="30"/>
  <Definition type="movie" name="walk" length="8" fps="60">
    <Label name="start" frame="0"/>
    <Label name="mid" frame="4"/>
    <Event frame="0" type="play"/>
    <Event frame="7" type="stop"/>
    <Instance type="library" instancename="a" definition="dot" depth="2" create="1" death="5" regx="0" regy="0">
      <Frame length="2" alpha="50" transform="1,0,0,1,10,20"/>
      <Frame alpha="100" transform="2,0,0,2,30,40"/>
    </Instance>
    <Instance type="library" instancename="b" definition="dot" depth="1" create="2" death="8" regx="3" regy="4"
              userdata="role=left">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
    <Instance type="library" instancename="never" definition="dot" depth="1" create="3" death="3" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="r15" length="100" fps="15"><Event frame="0" type="play"/></Definition>
  <Definition type="movie" name="r30" length="100" fps="30"><Event frame="0" type="play"/></Definition>
  <Definition type="movie" name="r45" length="100" fps="45"><Event frame="0" type="play"/></Definition>
  <Definition type="movie" name="r120" length="100" fps="120"><Event frame="0" type="play"/></Definition>
  <Definition type="movie" name="loop3" length="3" fps="60"><Event frame="0" type="play"/></Definition>
  <Definition type="movie" name="stopper" length="10" fps="180">
    <Event frame="0" type="play"/>
    <Event frame="2" type="stop"/>
  </Definition>
  <Definition type="movie" name="once" length="4" fps="60">
    <Event frame="0" type="play"/>
    <Event frame="1" type="deleteSelf"/>
  </Definition>
  <Definition type="movie" name="jumps" length="12" fps="60">
    <Label name="target" frame="8"/>
    <Event frame="2" type="gotoAndStop" targetframe="8"/>
    <Event frame="5" type="gotoAndPlay" targetframe="10"/>
    <Event frame="10" type="gotoAndPlay" targetframe="5"/>
  </Definition>
  <Definition type="movie" name="short" length="4" fps="60">
    <Event frame="1" type="gotoAndPlay" targetframe="9"/>
    <Instance type="library" instancename="t" definition="dot" depth="1" create="0" death="100" regx="0" regy="0">
      <Frame length="3" transform="1,0,0,1,1,1"/>
      <Frame transform="1,0,0,1,7,7"/>
    </Instance>
  </Definition>
</Definitions>)";

class TimelineTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Load(kLibrary);
    }
    Instance_Movie* Make(const char16_t* definition, const char16_t* name) {
        return Movie(root->CreateInstance(definition, name));
    }
};

}  // namespace

// A movie plays its timeline frame by frame: children appear and go at their frames, keys are
// applied, labels and events reach the handler in order.
TEST_F(TimelineTest, PlaysFramesWithTracksLabelsAndEvents) {
    RecordingHandler handler;
    Instance_Movie* walk = Make(u"walk", u"w");
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->GetPlaying());  // frame 0's "play"
    EXPECT_EQ(walk->GetLastEnteredFrame(), 0);
    walk->SetEventHandler(&handler);  // attached after the start: the start is delivered late

    struct Step {
        uint32_t frame;
        bool hasA, hasB;
        std::vector<std::string> events;
    };
    // clang-format off
    const Step steps[] = {
        {1, true, false, {"frame", "update", "start"}},
        {2, true, true, {"frame", "update"}},
        {3, true, true, {"frame", "update"}},
        {4, true, true, {"frame", "label:mid", "update"}},
        {5, false, true, {"frame", "update"}},
        {6, false, true, {"frame", "update"}},
        {7, false, true, {"stop", "frame", "update"}},
        {7, false, true, {"update"}},
    };
    // clang-format on
    Handle_IMovie aHandle;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        root->Update();
        EXPECT_EQ(walk->GetFrame(), steps[i].frame);
        EXPECT_EQ(walk->HasChild(u"a"), steps[i].hasA);
        EXPECT_EQ(walk->HasChild(u"b"), steps[i].hasB);
        EXPECT_FALSE(walk->HasChild(u"never"));  // create == death: never made
        EXPECT_EQ(handler.Take(), steps[i].events);
        if (i == 0) {
            aHandle = walk->FindChildByPath(u"a");
            Instance_Base* a = aHandle.Get();
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->GetTrackIndex(), 0);
            EXPECT_FLOAT_EQ(a->GetX(), 10.0f);
            EXPECT_FLOAT_EQ(a->GetY(), 20.0f);
            EXPECT_FLOAT_EQ(a->GetOpacity(), 0.5f);
            ASSERT_NE(instance_cast<Instance_Movie>(a), nullptr);
            EXPECT_EQ(instance_cast<Instance_Movie>(a)->GetUserData(), u"");
        }
        if (i == 1) {
            // b's track is shallower: drawn below a although created later.
            ASSERT_EQ(walk->GetDrawList().size(), 2u);
            EXPECT_EQ(walk->GetDrawList()[0]->GetName(), u"b");
            Instance_Base* b = walk->FindChild(u"b");
            EXPECT_FLOAT_EQ(b->GetRegistrationX(), 3.0f);
            EXPECT_FLOAT_EQ(b->GetRegistrationY(), 4.0f);
            ASSERT_NE(instance_cast<Instance_Movie>(b), nullptr);
            EXPECT_EQ(instance_cast<Instance_Movie>(b)->GetUserData(), u"role=left");
        }
        if (i == 2) {
            Instance_Base* a = aHandle.Get();
            ASSERT_NE(a, nullptr);
            EXPECT_FLOAT_EQ(a->GetX(), 30.0f);
            EXPECT_FLOAT_EQ(a->GetScaleX(), 2.0f);
            EXPECT_FLOAT_EQ(a->GetOpacity(), 1.0f);
        }
        if (i == 4) {
            EXPECT_FALSE(aHandle.IsValid());  // detached at its death frame, deleted by now
            EXPECT_EQ(walk->GetPendingDeletionCount(), 0u);
        }
    }
    EXPECT_FALSE(walk->GetPlaying());
    EXPECT_EQ(walk->GetCurrentLabel(), u"");
    EXPECT_EQ(walk->GetFrameLabel(4), u"mid");
    EXPECT_EQ(walk->FindFrameFromLabel(u"mid"), 4);
    EXPECT_EQ(walk->FindFrameFromLabel(u"MID"), -1);
    EXPECT_FALSE(walk->SetFrameFromLabel(u"nowhere"));
    EXPECT_EQ(walk->GetFrame(), 7u);
    EXPECT_TRUE(walk->SetFrameFromLabel(u"start"));
    EXPECT_EQ(walk->GetFrame(), 0u);
    walk->SetEventHandler(nullptr);
}

// Frames advance by whole frames at fps / 60 per step times the multiplier, carrying the
// fraction between steps.
TEST_F(TimelineTest, FrameRateAndMultiplier) {
    struct Case {
        const char16_t* definition;
        float multiplier;
        int steps;
        uint32_t frame;
    };
    const Case cases[] = {
        {u"r30", 1.0f, 6, 3},  {u"r30", 1.0f, 7, 3}, {u"r15", 1.0f, 8, 2}, {u"r30", 2.0f, 6, 6},
        {u"r120", 1.0f, 3, 6}, {u"r45", 1.0f, 4, 3}, {u"r45", 1.0f, 3, 2}, {u"r30", 0.5f, 8, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const WString name = u"m" + NarrowToWide(std::to_string(n++));
        Instance_Movie* m = Make(c.definition, name.c_str());
        ASSERT_NE(m, nullptr);
        m->SetFrameMultiplier(c.multiplier);
        for (int i = 0; i < c.steps; ++i) m->Update();
        EXPECT_EQ(m->GetFrame(), c.frame);
    }
}

// A movie whose update is suspended does nothing in its step, its children included.
TEST_F(TimelineTest, ASuspendedUpdateDoesNothing) {
    Instance_Movie* m = Make(u"r30", u"m");
    ASSERT_NE(m, nullptr);
    m->SetUpdateSuspended(true);
    for (int i = 0; i < 6; ++i) root->Update();
    EXPECT_EQ(m->GetFrame(), 0u);
    m->SetUpdateSuspended(false);
    for (int i = 0; i < 6; ++i) root->Update();
    EXPECT_EQ(m->GetFrame(), 3u);
}

TEST_F(TimelineTest, LoopingReverseAndStop) {
    Instance_Movie* loop = Make(u"loop3", u"loop");
    std::vector<uint32_t> frames;
    for (int i = 0; i < 4; ++i) {
        loop->Update();
        frames.push_back(loop->GetFrame());
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{1, 2, 0, 1}));

    // Reversed at frame 0: every advance re-targets frame 0, which raises nothing more.
    RecordingHandler handler;
    Instance_Movie* back = Make(u"loop3", u"back");
    back->SetEventHandler(&handler);
    back->SetReverse(true);
    handler.Take();
    back->Update();
    back->Update();
    EXPECT_EQ(back->GetFrame(), 0u);
    EXPECT_EQ(handler.Take(), (std::vector<std::string>{"update", "start", "update"}));

    // Three frames due in one step; the stop at frame 2 drops the rest.
    Instance_Movie* stopper = Make(u"stopper", u"stopper");
    stopper->Update();
    EXPECT_EQ(stopper->GetFrame(), 2u);
    EXPECT_FALSE(stopper->GetPlaying());
    EXPECT_EQ(stopper->GetAccumulator(), 0.0f);
    back->SetEventHandler(nullptr);
}

TEST_F(TimelineTest, JumpsEnterTheTargetAtOnce) {
    RecordingHandler handler;
    Instance_Movie* m = Make(u"jumps", u"j");
    m->SetEventHandler(&handler);
    m->DeliverEvents();
    handler.Take();
    m->SetFrame(2);  // gotoAndStop 8: the target is entered inside the jump
    EXPECT_EQ(m->GetFrame(), 8u);
    EXPECT_EQ(m->GetLastEnteredFrame(), 8);
    EXPECT_FALSE(m->GetPlaying());
    m->DeliverEvents();
    // The outer frame goes on with the target as entered frame: both report the target's label.
    EXPECT_EQ(handler.Take(),
              (std::vector<std::string>{"stop", "frame", "label:target", "frame", "label:target"}));
    // Entering the current frame again raises nothing.
    m->SetFrame(8);
    m->DeliverEvents();
    EXPECT_TRUE(handler.Take().empty());
    m->SetEventHandler(nullptr);
}

// Frames 5 and 10 jump to each other: the nesting is cut off and the movie stops.
TEST_F(TimelineTest, FramesThatJumpToEachOtherStop) {
    RecordingHandler handler;
    Instance_Movie* m = Make(u"jumps", u"j");
    m->SetEventHandler(&handler);
    m->SetPlaying(true);
    m->SetFrame(5);
    EXPECT_FALSE(m->GetPlaying());
    EXPECT_TRUE(m->GetFrame() == 5u || m->GetFrame() == 10u);
    m->DeliverEvents();
    const std::vector<std::string> events = handler.Take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "stop"), 1);
    m->SetEventHandler(nullptr);
}

TEST_F(TimelineTest, NonFiniteAndHugeMultipliersDoNotHang) {
    Instance_Movie* m = Make(u"r30", u"m");
    m->SetFrameMultiplier(std::numeric_limits<float>::infinity());
    EXPECT_EQ(m->GetFrameMultiplier(), 1.0f);
    m->SetFrameMultiplier(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m->GetFrameMultiplier(), 1.0f);
    m->SetFrameMultiplier(1e30f);
    m->Update();  // capped: returns after a bounded number of frames
    EXPECT_TRUE(m->GetPlaying());
    EXPECT_LT(m->GetFrame(), 100u);
    EXPECT_EQ(m->GetAccumulator(), 0.0f);
}

// Frames at or past the length (a script's SetFrame, a jump target beyond the end) apply no
// key: the track child keeps its last values.
TEST_F(TimelineTest, FramesPastTheLengthApplyNoKey) {
    Instance_Movie* m = Make(u"short", u"s");
    Instance_Base* t = m->FindChild(u"t");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->GetX(), 1.0f);
    m->SetFrame(3);
    EXPECT_FLOAT_EQ(t->GetX(), 7.0f);
    for (uint32_t frame : {4u, 50u, 99u}) {
        m->SetFrame(frame);
        EXPECT_FLOAT_EQ(t->GetX(), 7.0f) << frame;
        EXPECT_TRUE(m->HasChild(u"t"));
    }
    m->SetFrame(0xFFFFFFFFu);  // outside the track: its child goes
    EXPECT_FALSE(m->HasChild(u"t"));
    // Frame 1 jumps to 9, past the end; the next advance loops to 0.
    m->SetFrame(0);
    m->SetFrame(1);
    EXPECT_EQ(m->GetFrame(), 9u);
    m->Update();
    EXPECT_EQ(m->GetFrame(), 0u);
}

TEST_F(TimelineTest, DeleteSelfRemovesTheMovieAtTheEndOfTheFrame) {
    RecordingHandler handler;
    Instance_Movie* m = Make(u"once", u"once");
    const Handle_IMovie h = m->GetHandle();
    m->SetEventHandler(&handler);
    const int32_t live = host.GetLiveInstanceCount();
    root->Update();
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(root->HasChild(u"once"));
    EXPECT_EQ(root->GetPendingDeletionCount(), 0u);  // deleted at the end of the parent's step
    EXPECT_EQ(host.GetLiveInstanceCount(), live - 1);
    // Removed before its events went out: OnRemoved is the last call.
    EXPECT_EQ(handler.Take(), (std::vector<std::string>{"removed"}));
}

// A paused movie freezes its whole subtree, children that are not paused included.
TEST_F(TimelineTest, PausedMovieFreezesItsSubtree) {
    RecordingHandler handler;
    Instance_Movie* outer = Movie(root->CreateEmptyInstance(u"outer"));
    Instance_Movie* inner = Movie(outer->CreateInstance(u"r30", u"inner"));
    ASSERT_NE(inner, nullptr);
    inner->SetEventHandler(&handler);
    outer->SetPaused(true);
    for (int i = 0; i < 4; ++i) root->Update();
    EXPECT_EQ(inner->GetFrame(), 0u);
    EXPECT_TRUE(handler.Take().empty());
    outer->SetPaused(false);
    root->Update();
    root->Update();
    EXPECT_EQ(inner->GetFrame(), 1u);
    inner->SetEventHandler(nullptr);
}
