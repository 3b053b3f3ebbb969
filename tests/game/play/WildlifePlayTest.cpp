// The photo screen on the shipped pack: an animal of the first habitat photographed through the
// real viewfinder, its photo kept by the popup and still in the profile after a restart.
#include "PlayRun.h"

#include "engine/scene/Definition.h"
#include "game/core/GameData.h"
#include "game/core/Settings.h"
#include "game/screens/AnimalDescriptionScreen.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/WildlifeScreen.h"

#include <gtest/gtest.h>

#include <set>

using namespace PlayTest;

namespace {

using WildlifePlay = PlayFixture;

TEST_F(WildlifePlay, PhotoOfAnAnimalIsKeptAcrossARestart) {
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"NewPlayerScreen"); }));
    for (uint16_t key : {'A', 'N', 'N'}) run->Key(key);
    run->Step(2);
    run->Click(run->Find(u"NewPlayerScreen")->FindChild(u"OkButton"));
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MainMenuScreen"); }));

    if (!UserInterface::Instance()->GetDefinitionLibrary()->FindDefinition(u"back_1"))
        GTEST_SKIP() << "the pack has no habitat scene yet";
    ASSERT_GE(GetGameData().animals.size(), 15u);
    const WString animal = GetGameData().animals[0].name;
    PlayerProfile& profile = GetCurrentProfile();
    profile.hintsEnabled = false;
    profile.photos[animal].animalName = animal;
    profile.photos[animal].available = true;
    WildlifeHabitat = 0;
    WildlifeZoomOrigin = Vector2{};
    const Handle_IMovie handle = _ScreenMgr::Instance()->CreateScreen(u"WildLifeScreen", u"WildLifeScreen", false, false);
    auto* screen = instance_cast<WildlifeScreen>(handle.Get());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return screen->GetCameraCursor() && !screen->IsPaused(); }));
    ASSERT_NE(screen->GetScene(), nullptr);
    Instance_Base* subject = screen->GetScene()->FindChild(animal);
    ASSERT_NE(subject, nullptr);

    // The animal walks: the camera follows it for a moment before the press.
    int x = 0, y = 0;
    for (int i = 0; i < 5; ++i) {
        float l = 0, t = 0, r = 0, b = 0;
        subject->GetBounds(l, t, r, b);
        x = static_cast<int>((l + r) / 2);
        y = static_cast<int>((t + b) / 2);
        run->MoveTo(x, y);
        run->Step();
    }
    run->Press(x, y);
    ASSERT_TRUE(run->StepUntil([&] { return screen->GetPopup().IsValid(); }, 120));
    auto* popup = instance_cast<AnimalDescriptionScreen>(screen->GetPopup().Get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetName(), u"AnimalDescriptionScreen");
    ASSERT_TRUE(run->StepUntil([&] { return profile.photos[animal].HasPhoto(); }, 60));
    const AnimalPhoto taken = profile.photos[animal];
    EXPECT_EQ(taken.photo.size(), static_cast<size_t>(taken.width) * taken.height * 4);
    // The viewfinder's own picture is one flat colour; the scene drawn into it is not.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 4 <= taken.photo.size(); i += 4 * 97)
        colours.insert(*reinterpret_cast<const uint32_t*>(taken.photo.data() + i));
    EXPECT_GT(colours.size(), 3u);

    run->Click(popup->FindChild(u"OkButton"));
    ASSERT_TRUE(run->StepUntil([&] { return !screen->GetPopup().IsValid() && !screen->IsPaused(); }, 120));

    const WString playerName = GetCurrentProfile().name;
    run.reset();
    GetSettings() = CSettings();
    run = std::make_unique<PlayRun>(pack);
    ASSERT_TRUE(run->started);
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"MainMenuScreen"); }));
    EXPECT_EQ(GetCurrentProfile().name, playerName);
    EXPECT_EQ(GetCurrentProfile().photos[animal], taken);
}

}  // namespace
