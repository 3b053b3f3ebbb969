#include "ScreensTestSupport.h"

#include "engine/effects/EffectLibrary.h"
#include "engine/effects/InstanceEffect.h"
#include "engine/effects/RPfxEffect.h"
#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/screens/UpgradeButton.h"
#include "support/MemorySource.h"

using namespace ZelvEngine;
using namespace screentest;

namespace {

UpgradeDef Upgrade(const char16_t* main, uint32_t cost) {
    UpgradeDef u;
    u.mainElement.name = main;
    u.cost0 = cost;
    return u;
}

// An island with the button of location 1 at (100, 100), its glow, its sparkle places and the
// art of the location's two upgrades.
class UpgradeButtonTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        GetSettings().currentProfileName = u"P";
        PlayerProfile& p = GetCurrentProfile();
        for (uint32_t l = 1; l <= 4; ++l) p.upgrades[l] = 0;
        p.resources = {50.0f, 0.0f, 0.0f};
        GetGameData().Clear();
        GetGameData().upgrades[1].upgrades = {Upgrade(u"up1", 10), Upgrade(u"up2", 100)};
        Load(Movie("upbtn", {"over", "down", "leave", "disabled", "blink"},
                   {{"face", "hit", 0, 0}, {"picture", "label", 0, -1}, {"ColorObject", "glow", 0, 0}}) +
                 Movie("up1", {}, {}) + Movie("up2", {}, {}) + Movie("glow", {"show", "hide"}, {}) +
                 Movie("efect", {}, {{"place1", "label", 0, 0}, {"place2", "label", 0, 0}}) +
                 Movie("art", {"show", "hide"}, {}) +
                 Movie("Island", {},
                       {{"UpgradeButton1", "upbtn", 100, 100},
                        {"UpgradeButton1efect", "efect", 0, 0},
                        {"up1", "art", 300, 300},
                        {"up2", "art", 400, 300}}),
             MetaClass("upbtn", "CUpgradeButton") + MetaClass("Island", "Screen"));
        island = Open<Screen>(u"Island");
        ASSERT_NE(island, nullptr);
        Step(2);
        button = Find<CUpgradeButton>(*island, u"UpgradeButton1");
        ASSERT_NE(button, nullptr);
        button->location = 1;
        button->SetEnabled(true);
        button->InitPlaces();
    }
    void TearDown() override {
        GetGameData().Clear();
        ScreenTest::TearDown();
    }
    void Enter() {
        MoveTo(110, 110);
        Step();
    }
    void Leave() {
        MoveTo(1000, 760);
        Step();
    }
    Instance_Movie* Art(const char16_t* name) { return Find<Instance_Movie>(*island, name); }

    Screen* island = nullptr;
    CUpgradeButton* button = nullptr;
};

TEST_F(UpgradeButtonTest, GlowFollowsTheBalanceRuleAndPreviewFadesTheNextUpgrade) {
    auto* glow = Find<Instance_Movie>(*button, u"ColorObject");
    // Location 1 ahead of location 2: refused, no glow and no preview.
    GetCurrentProfile().upgrades[1] = 1;
    button->UpdateGlow(false);
    EXPECT_FALSE(button->IsGlowShown());
    Enter();
    EXPECT_FALSE(button->GetPreview().IsValid());
    Leave();

    GetCurrentProfile().upgrades[1] = 0;
    button->UpdateGlow(true);  // off wins
    EXPECT_FALSE(button->IsGlowShown());
    button->UpdateGlow(false);
    EXPECT_TRUE(button->IsGlowShown());
    EXPECT_EQ(glow->GetFrame(), 1u);  // "show"

    sound.Take();
    Enter();
    EXPECT_EQ(sound.Take(), (std::vector<std::string>{"button_enter_island"}));
    EXPECT_EQ(button->GetPreview().Get(), Art(u"up1"));
    EXPECT_EQ(Art(u"up1")->GetFrame(), 4u);  // built look
    Step(30);
    EXPECT_NEAR(Art(u"up1")->GetOpacity(), 0.5f, 0.05f);
    Leave();  // fades back out from where it got to
    Step(40);
    EXPECT_FLOAT_EQ(Art(u"up1")->GetOpacity(), 0.0f);

    // Everything bought: the last preview stays.
    GetCurrentProfile().upgrades[1] = 2;
    Enter();
    EXPECT_EQ(button->GetPreview().Get(), Art(u"up1"));
    button->UpdateGlow(true);
    EXPECT_FALSE(button->IsGlowShown());
    EXPECT_EQ(glow->GetFrame(), 3u);  // "hide"
}

// The medallion shows the upgrade it offers, in place of the content's picture: the next one,
// then the one after a purchase, and the last once all are bought.
TEST_F(UpgradeButtonTest, TheMedallionShowsTheUpgradeItOffers) {
    auto offered = [&] {
        const Instance_Base* shown = button->GetOffered().Get();
        return shown ? shown->GetDefinitionName() : WString(u"<none>");
    };
    button->UpdateGlow(false);
    EXPECT_EQ(offered(), u"up1");
    EXPECT_FALSE(button->FindChild(u"picture")->GetVisible());
    EXPECT_FLOAT_EQ(button->GetOffered().Get()->GetY(), -1.0f) << "where the picture stood";
    for (uint32_t bought : {1u, 2u}) {
        GetCurrentProfile().upgrades[1] = bought;
        button->UpdateGlow(false);
        Step();
        EXPECT_EQ(offered(), u"up2") << bought << " bought";
    }
    size_t shown = 0;
    for (Instance_Base* child : button->GetChildren()) shown += child && child->GetName() == u"offered";
    EXPECT_EQ(shown, 1u) << "one picture at a time";
}

TEST_F(UpgradeButtonTest, BlinkRepeatsUntilSwitchedOff) {
    int blinks = 0;
    uint32_t last = 0;
    auto count = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            Step();
            if (button->GetFrame() == 9 && last != 9) ++blinks;
            last = button->GetFrame();
        }
    };
    button->Blink(true, 0.0f, 0.0f);
    EXPECT_FALSE(button->GetLabelsEnabled());
    count(30);
    EXPECT_GE(blinks, 5);  // back to back
    button->Blink(false, 0.0f, 0.0f);
    EXPECT_TRUE(button->GetLabelsEnabled());
    count(10);
    const int after = blinks;
    count(30);
    EXPECT_EQ(blinks, after);
    EXPECT_TRUE(button->IsIdle());

    blinks = 0;
    button->Blink(true, 1.0f, 0.5f);  // first after a second, then every half second
    count(50);
    EXPECT_EQ(blinks, 0);
    count(100);  // at about 1 s, 1.5 s and 2 s
    EXPECT_EQ(blinks, 3);
}

// Sparkles need the glow and an affordable next upgrade; they die out (their "main" root goes)
// when either goes or the island switches them off.
TEST_F(UpgradeButtonTest, SparklesShowWhileTheGlowingUpgradeIsAffordable) {
    std::map<WString, std::string> files;
    files[EffectLibrary::EffectFileName(u"map_upgr")] =
        "<Root><ParticleEffect><Template name=\"main\" lifetime=\"100\" autoemit=\"true\"/></ParticleEffect></Root>";
    XmlCache cache;
    FileManager fileManager;
    ASSERT_TRUE(fileManager.AddSource(new ZelvTest::MemorySource(&files)));
    EffectLibrary effects;
    auto rootLeft = [](const Handle_IMovie& sparkle) {
        auto* effect = instance_cast<Instance_Effect>(sparkle.Get());
        RPfxFamily* main = effect && effect->GetEffect() ? effect->GetEffect()->FindFamily(u"main") : nullptr;
        return main ? main->CountParticles() : 0u;
    };

    // Refused by the balance rule: no glow, so no sparkles however rich the player.
    GetCurrentProfile().upgrades[1] = 1;
    button->UpdateGlow(false);
    button->UpdateSparkles(false);
    EXPECT_FALSE(button->GetSparkle(0).IsValid());

    GetCurrentProfile().upgrades[1] = 0;
    button->UpdateGlow(false);
    button->UpdateSparkles(false);
    const Handle_IMovie first = button->GetSparkle(0), second = button->GetSparkle(1);
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(first.Get()->GetParent(), Find<Instance_Base>(*island, u"UpgradeButton1efect.place1"));
    EXPECT_EQ(second.Get()->GetParent(), Find<Instance_Base>(*island, u"UpgradeButton1efect.place2"));
    Step(2);
    EXPECT_EQ(rootLeft(first), 1u);
    button->UpdateSparkles(false);  // already sparkling: the same effects
    EXPECT_EQ(button->GetSparkle(0).Get(), first.Get());

    button->UpdateSparkles(true);  // bought: switched off at once
    EXPECT_FALSE(button->GetSparkle(0).IsValid());
    EXPECT_EQ(rootLeft(first), 0u);
    EXPECT_EQ(rootLeft(second), 0u);

    GetCurrentProfile().resources = {5.0f, 0.0f, 0.0f};  // glowing but too dear
    button->UpdateSparkles(false);
    EXPECT_FALSE(button->GetSparkle(0).IsValid());
    GetCurrentProfile().resources = {50.0f, 0.0f, 0.0f};
    button->UpdateSparkles(false);
    EXPECT_TRUE(button->GetSparkle(0).IsValid());
    GetCurrentProfile().resources = {5.0f, 0.0f, 0.0f};
    const Handle_IMovie again = button->GetSparkle(0);
    button->UpdateSparkles(false);
    EXPECT_FALSE(button->GetSparkle(0).IsValid());
    EXPECT_EQ(rootLeft(again), 0u);
    Step(2);
}

}  // namespace
