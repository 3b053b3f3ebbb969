// Key-framed movies (poses of each child interpolated along key tracks timed by the frame
// labels, looping) and movie particles (an engine effect named after the movie).

#include "game/effects/FGMovie.h"

#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "support/SceneEffectsRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ZelvEngine;

namespace {

// A movie "name" with one child "dot" and one frame element per pose: x, y, scale, alpha
// (percent), and a label per frame ("" for none).
struct Pose {
    int x, y;
    float scale;
    int alpha;
};
std::string KeyedMovie(const std::string& name, const std::vector<Pose>& poses,
                       const std::vector<std::string>& labels) {
    // Each pose is one frame long, so the movie's length is the number of poses.
    std::string s = "<Definition type=\"movie\" name=\"" + name + "\" length=\"" +
                    std::to_string(poses.size()) + "\" fps=\"60\">";
    // The position in the list is the frame number; an empty string leaves its frame without a
    // label but still counts.
    for (size_t k = 0; k < labels.size(); ++k)
        if (!labels[k].empty())
            s += "<Label name=\"" + labels[k] + "\" frame=\"" + std::to_string(k) + "\"/>";
    // The child lives from frame 0 to the movie's length, so it is present in every pose.
    s +=
        "<Instance type=\"library\" instancename=\"dot\" definition=\"dot\" depth=\"1\" create=\"0\" death=\"" +
        std::to_string(poses.size()) + "\" regx=\"0\" regy=\"0\">";
    for (const Pose& p : poses) {
        const std::string sc = std::to_string(p.scale);
        // The transform is a 2 x 2 matrix followed by the translation. The scale fills both
        // diagonal entries and the others are 0, so there is no rotation or skew.
        s += "<Frame length=\"1\" alpha=\"" + std::to_string(p.alpha) + "\" transform=\"" + sc + ",0,0," +
             sc + "," + std::to_string(p.x) + "," + std::to_string(p.y) + "\"/>";
    }
    return s + "</Instance></Definition>";
}

class FGMovieTest : public ::testing::Test {
protected:
    ScopedSceneEffects sceneEffects;
    void SetUp() override {
        // "dot" is an empty movie that the others place as their child. The labels of "walk" add
        // up to 2 seconds and those of "three" (1 + 2 + 0) and "even" (1 + 1 + 1) to 3; "still"
        // has no number at all.
        const std::string defs =
            "<Definitions><Definition type=\"movie\" name=\"dot\" length=\"1\" fps=\"60\"/>" +
            KeyedMovie("walk", {{0, 0, 1.0f, 100}, {100, 50, 2.0f, 50}}, {"walk_2", ""}) +
            KeyedMovie("still", {{0, 0, 1.0f, 100}, {100, 50, 2.0f, 50}}, {"show", ""}) +
            KeyedMovie("three", {{0, 0, 1, 100}, {30, 0, 1, 100}, {90, 0, 1, 100}}, {"a_1", "b_2", "c_0"}) +
            KeyedMovie("even", {{0, 0, 1, 100}, {30, 0, 1, 100}, {90, 0, 1, 100}}, {"a_1", "b_1", "c_1"}) +
            "</Definitions>";
        auto doc = ParseXmlText(defs);
        ASSERT_NE(doc, nullptr);
        // The definitions have to be loaded before a test creates a movie, because CreateInstance
        // looks its definition up by name.
        ASSERT_TRUE(library.LoadDefinitionsFile(*doc));
        root = std::make_unique<Instance_Movie>();
        root->Init(u"root");
        host.RegisterInstance(root.get());
    }
    void TearDown() override { root.reset(); }

    CFGMovie* Make(const WString& definition) {
        // The definition's name also serves as the instance name, and the class argument makes the
        // instance a CFGMovie although the definition is a plain movie.
        auto* movie = dynamic_cast<CFGMovie*>(
            root->CreateInstance(definition, definition, CFGMovie::StaticClass()).Get());
        EXPECT_NE(movie, nullptr);
        if (movie) movie->SetPlaying(false);  // the tracks move the children, not the timeline
        return movie;
    }
    static Instance_Base* Dot(CFGMovie* movie) { return movie->FindChild(u"dot"); }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) root->Update();
    }

    // The host keeps the library's address and the tree is registered with the host, so they are
    // declared in this order and destroyed in reverse.
    DefinitionLibrary library;
    BasicSceneHost host{&library};
    std::unique_ptr<Instance_Movie> root;
};

TEST_F(FGMovieTest, LabelTimesAreTheNumberAfterTheFirstUnderscore) {
    // Without an underscore the whole label is read, so "1.5" counts. In "a_b_3" the text after
    // the first underscore is "b_3", which does not start with a number and gives 0. In "x_3s"
    // reading stops at the letter and gives 3.
    const struct {
        const char16_t* label;
        float seconds;
    } cases[] = {{u"walk_2", 2.0f}, {u"1.5", 1.5f},    {u"show", 0.0f}, {u"", 0.0f},
                 {u"a_b_3", 0.0f},  {u"_0.25", 0.25f}, {u"x_3s", 3.0f}, {u"n_abc", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToNarrow(c.label));
        EXPECT_FLOAT_EQ(CFGMovie::ParseLabelTime(c.label), c.seconds);
    }
}

TEST_F(FGMovieTest, ATwoFrameMovieMovesFromPoseToPoseInItsLabelTimeAndLoops) {
    CFGMovie* movie = Make(u"walk");
    ASSERT_NE(movie, nullptr);
    // The tracks do not exist before the first update. That update also moves the movie on, so it
    // counts towards the times below: 1 + 59 steps make one second.
    Step();  // start: tracks built, first step taken
    ASSERT_EQ(movie->GetTracks().size(), 1u);
    EXPECT_FLOAT_EQ(movie->GetTracks()[0].total, 2.0f);
    Step(59);  // 1 s: half way
    Instance_Base* dot = Dot(movie);
    ASSERT_NE(dot, nullptr);
    // Half of the 2 seconds lies midway between the poses: x from 0 to 100 gives 50, scale from 1
    // to 2 gives 1.5 and alpha from 100 to 50 percent gives 0.75.
    EXPECT_NEAR(dot->GetX(), 50.0f, 0.1f);
    EXPECT_NEAR(dot->GetY(), 25.0f, 0.1f);
    EXPECT_NEAR(dot->GetScaleX(), 1.5f, 0.01f);
    EXPECT_NEAR(dot->GetOpacity(), 0.75f, 0.01f);
    // 121 steps are just past 2 seconds. The step that crosses the end shows the last pose
    // exactly, and the restart is seen on the steps after it.
    Step(61);  // the end of the loop: the last pose
    EXPECT_FLOAT_EQ(dot->GetX(), 100.0f);
    EXPECT_FLOAT_EQ(dot->GetScaleY(), 2.0f);
    Step(2);
    // The dot moves 50 a second, less than 1 a step, so two steps into the new loop it is still
    // near 0.
    EXPECT_LT(dot->GetX(), 5.0f) << "jumps back and plays again";
}

TEST_F(FGMovieTest, WithoutNumberedLabelsEveryStepShowsTheLastPose) {
    CFGMovie* movie = Make(u"still");
    ASSERT_NE(movie, nullptr);
    // With no numbers the loop lasts 0 seconds, so each step reaches its end. Repeating the step
    // shows that the pose stays put and does not flicker back to the first.
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_FLOAT_EQ(Dot(movie)->GetX(), 100.0f);
        EXPECT_FLOAT_EQ(Dot(movie)->GetOpacity(), 0.5f);
    }
}

// Labels are the frames' durations: key times are their running sums over the loop, always
// ascending, closed by a key at the loop's end.
TEST_F(FGMovieTest, LongerMoviesTimeTheirKeysByTheRunningSumOfTheLabels) {
    // For "three" the sums 0, 1 and 3 over 3 already end at 1, so no closing key is added. For
    // "even" the last pose starts at 2/3 and a fourth key closes the loop. At half time "three" is
    // (1/2 - 1/3) / (2/3) = 0.25 of the way from 30 to 90, "even" 0.5.
    const struct {
        const char16_t* movie;
        std::vector<float> times;
        float xAtHalf;
    } cases[] = {
        {u"three", {0.0f, 1.0f / 3, 1.0f}, 30.0f + 60.0f * 0.25f},
        {u"even", {0.0f, 1.0f / 3, 2.0f / 3, 1.0f}, 30.0f + 60.0f * 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToNarrow(c.movie));
        CFGMovie* movie = Make(c.movie);
        ASSERT_NE(movie, nullptr);
        Step();
        ASSERT_EQ(movie->GetTracks().size(), 1u);
        const auto& keys = movie->GetTracks()[0].positionKeys.keys;
        ASSERT_EQ(keys.size(), c.times.size());
        for (size_t k = 0; k < keys.size(); ++k) EXPECT_NEAR(keys[k].time, c.times[k], 1e-6);
        // The step that built the tracks counts too, so this makes 90 steps.
        Step(89);  // 1.5 s of 3
        EXPECT_NEAR(Dot(movie)->GetX(), c.xAtHalf, 0.2f);
    }
}

TEST_F(FGMovieTest, AMovieWithoutADefinitionBuildsNoTrack) {
    auto* movie = dynamic_cast<CFGMovie*>(root->CreateEmptyInstanceOfClass(u"bare", "CFGMovie").Get());
    ASSERT_NE(movie, nullptr);
    // There are no frames to take keys from, and updating must cope with an empty track list on
    // each step, not just the first.
    Step(3);
    EXPECT_TRUE(movie->GetTracks().empty());
}

TEST_F(FGMovieTest, AMovieParticleAttachesTheEffectNamedAfterItAndPassesItsFlagsOn) {
    struct EffectHost : BasicSceneHost {
        using BasicSceneHost::BasicSceneHost;
        bool HasEffect(const WString& name) override {
            asked.push_back(name);
            return name == u"effect_glow";
        }
        void* CreateEffectObject(const WString&) override { return new int(1); }
        void DestroyEffectObject(void* effect) override { delete static_cast<int*>(effect); }
        // Attaching hands the object over to the host, which deletes it at once; each object made
        // above is freed either here or by DestroyEffectObject.
        void AttachEffectObject(Instance_Base*, void* effect, bool) override { DestroyEffectObject(effect); }
        std::vector<WString> asked;
    };
    // The fixture's tree belongs to a host without effects, so it is replaced by one registered
    // with the local host.
    root.reset();
    EffectHost effects(&library);
    root = std::make_unique<Instance_Movie>();
    root->Init(u"root");
    effects.RegisterInstance(root.get());

    auto* glow =
        dynamic_cast<CMovieParticle*>(root->CreateEmptyInstanceOfClass(u"glow", "CMovieParticle").Get());
    auto* dull =
        dynamic_cast<CMovieParticle*>(root->CreateEmptyInstanceOfClass(u"dull", "CMovieParticle").Get());
    ASSERT_TRUE(glow && dull);
    glow->SetPosition(40, 30);
    Step();
    // The effect is looked up on the first update, once for each movie and in child order. The
    // name is "effect_" followed by the instance's own name.
    EXPECT_EQ(effects.asked, (std::vector<WString>{u"effect_glow", u"effect_dull"}));
    Instance_Base* effect = glow->GetEffect().Get();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetParent(), glow);
    // The effect is a child and takes its place from the movie, so its own x stays 0 although the
    // movie stands at 40.
    EXPECT_EQ(effect->GetX(), 0.0f);
    EXPECT_FALSE(dull->GetEffect().IsValid()) << "a missing effect leaves the movie without one";
    // Flags changed after the effect was attached must reach it as well.
    glow->SetRenderFlags(RenderFlags::kAdditive);
    EXPECT_EQ(effect->GetRenderFlags(), RenderFlags::kAdditive);
    // The local host is destroyed at the end of this test, before the fixture's member, so the
    // tree has to go first.
    root.reset();
}

}  // namespace
