/*
 * Builds the game data, texts and library that the photo tests run on, and gives them short calls
 * to aim, press and fill records. SetUp replaces the global data and installs the fake viewfinder,
 * LoadHabitat then loads the library, and Enter opens the screen and waits for its camera; they
 * have to come in that order. TestPhotoFrame supplies the picture and FakeViewfinder the pixels
 * read back from it. TearDown puts the game data back and removes the viewfinder before the base
 * class cleans up.
 */
#pragma once
// The photo screen over a fixture habitat: fifteen animals "A0".."A14" (A3 and A4 may hide
// behind cover zones), 40 x 20 each, a cover zone "rect1", a camera frame of 40 x 20 at the top,
// a Back button, the three popups and a viewfinder that draws nothing and reads back a
// 158 x 118 picture of transparent red.

#include "PopupLibrary.h"
#include "SceneTestSupport.h"
#include "engine/scene/InstanceImage.h"
#include "game/core/GameData.h"
#include "game/screens/AnimalDescriptionScreen.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/WildlifeScreen.h"

namespace wildlifetest {

using namespace ZelvEngine;
using namespace screentest;

constexpr uint32_t kShotWidth = 158, kShotHeight = 118;

// "camera_cursor_2": the photo frame, whose first child is a picture of the viewfinder's size.
class TestPhotoFrame : public Instance_Movie, public IInstanceEventHandler {
    ZELV_DECLARE_RINSTANCECLASS(TestPhotoFrame)
    void Init(const WString& name) override {
        Instance_Movie::Init(name);
        // The frame listens to its own events; without this OnCreate would not be called and the
        // frame would have no picture.
        SetEventHandler(this);
    }
    void OnCreate(const Handle_IMovie&) override {
        if (auto* image =
                instance_cast<Instance_Image>(CreateEmptyInstanceOfClass(u"picture", "Instance_Image").Get()))
            image->SetSize(kShotWidth, kShotHeight);
    }
};

class FakeViewfinder : public IViewfinder {
public:
    // Notes the scene's scale at the moment of drawing. The screen magnifies the scene only for
    // the draw, so a test looking afterwards finds 1 again.
    bool Draw(Instance_Movie& scene, Instance_Image&) override {
        ++draws;
        drawnScale = scene.GetScaleX();
        return true;
    }
    bool Read(Instance_Image& /*image*/, std::vector<uint32_t>& pixels, uint32_t& w, uint32_t& h) override {
        if (!readable) return false;
        w = kShotWidth;
        h = kShotHeight;
        // Red with an alpha of zero. Photos are stored opaque, so a test can tell whether the
        // screen filled in the alpha.
        pixels.assign(static_cast<size_t>(w) * h, 0x00FF0000u);
        return true;
    }
    int draws = 0;
    float drawnScale = 0;
    bool readable = true;
};

inline std::string AnimalName(int i) { return "A" + std::to_string(i); }

class WildlifeTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Built here and not with the fixture, because it needs the folder of the base class;
        // TearDown drops it before that class cleans up.
        texts.emplace(folder);
        // Every animal but A14 has a description.
        std::string descriptions = "<Descriptions><Animals>";
        for (int i = 0; i < 14; ++i)
            descriptions += "<Animal id=\"id" + AnimalName(i) + "\" name=\"Name " + AnimalName(i) +
                            "\" description=\"About " + AnimalName(i) + "\"/>";
        descriptions += "</Animals></Descriptions>";
        texts->Write(u"texts\\Descriptions.xml", descriptions);

        saved = GetGameData();
        GetGameData().animals.clear();
        // The order of this list matters: the index is the animal's number in the progress sets,
        // and every five animals share a journal page.
        for (int i = 0; i < 15; ++i)
            GetGameData().animals.push_back({NarrowToWide(AnimalName(i)), i == 3 || i == 4});
        GetGameData().items.clear();
        ItemDef reward;
        reward.number = 1;
        reward.itemId = 70;
        // The reward for a full group of five; the test for the fifth photo looks for item 70.
        GetGameData().items[7] = reward;
        // The name comes first, as GetCurrentProfile on the next line goes by it.
        GetSettings().currentProfileName = u"P";
        PlayerProfile& p = GetCurrentProfile();
        p.name = u"P";
        for (int i = 0; i < 15; ++i) {
            AnimalPhoto& photo = p.photos[NarrowToWide(AnimalName(i))];
            photo.animalName = NarrowToWide(AnimalName(i));
            // An animal that is not available is never photographed, so all fifteen start out
            // available.
            photo.available = true;
        }
        SetViewfinder(&viewfinder);
        // Both are globals that single tests change before opening the screen; resetting them here
        // keeps one test's choice out of the next.
        WildlifeHabitat = 0;
        WildlifeZoomOrigin = Vector2{};
    }
    void TearDown() override {
        // The viewfinder is a member of the fixture, so the global pointer to it must not outlive
        // the test.
        SetViewfinder(nullptr);
        GetGameData() = saved;
        texts.reset();
        ScreenTest::TearDown();
    }

    // The library, with the popups or without, and further definitions and meta of the test's.
    void LoadHabitat(bool popups = true, const std::string& more = std::string(),
                     const std::string& moreMeta = std::string()) {
        std::string d = Library();
        d += Movie("camera", {"show", "hide"}, {{"face", "hit", 500, 60}});
        d += Movie("flash", {"play"}, {});
        d += Movie("rest", {}, {}, TextTrack("Text", 1, 5));
        d += Movie("camera_cursor", {}, {});
        d += "<Definition type=\"movie\" name=\"camera_cursor_2\" length=\"1\" fps=\"60\"/>\n";
        std::vector<Child> scene = {{"Mask", "label", 512, 384}, {"rect1", "hit", 300, 500}};
        // A0 stands at x = 20 and A14 at x = 860, all at y = 700, well below the frame for the
        // aims used in the tests. An animal is in the picture only when a test moves it there.
        for (int i = 0; i < 15; ++i) scene.push_back({AnimalName(i), "hit", 20 + 60 * i, 700});
        // The ground: a hit box stretched over the whole screen, as the real scenes' pictures are.
        const std::string ground =
            "<Instance type=\"library\" instancename=\"ground\" definition=\"hit\" depth=\"0\" create=\"0\" "
            "death=\"1\" regx=\"0\" regy=\"0\"><Frame length=\"0\" alpha=\"100\" transform=\"26,0,0,39,0,0\"/></Instance>";
        // The hit box is 40 x 20, so the scales 26 and 39 make the ground 1040 x 780, a little
        // more than the screen.
        d += Movie("back_1", {}, scene, ground);
        d += Movie("back_6", {}, {{"Mask", "label", 512, 384}});
        d += Movie("WildLifeScreen", {},
                   {{"BackButton", "btn", 880, 650},
                    {"Camera", "camera", 0, 0},
                    {"Flash", "flash", 0, 0},
                    {"AnimalsRest", "rest", 0, 0},
                    {"CursorPlace", "label", 0, 0}});
        for (int i = 0; i < 15; ++i) d += Movie(AnimalName(i), {}, {});
        d += Movie("textbox", {}, {}, TextTrack("text", 1, 5));
        d += Movie("photoplace", {"shown"},
                   {{"ImagePlace", "label", 0, 0}, {"LatinPlace", "label", 0, 0}, {"text", "textbox", 0, 0}});
        d += Movie("JournalScreen", {}, {});
        // Without popups only the definitions are left out; their class entries below stay, so
        // opening a popup fails for want of its movie.
        if (popups) {
            d += Movie("AnimalDescriptionScreen", {"show", "hide"},
                       {{"OkButton", "btn", 100, 100},
                        {"PhotoPlace", "photoplace", 0, 0},
                        {"Description", "textbox", 0, 50}});
            d += Movie("AnimalDescriptionScreen_2", {"show", "hide"},
                       {{"OkButton", "btn", 100, 100}, {"PhotoPlace", "photoplace", 0, 0}});
            d += Movie("AlreadyPhotographed", {"show", "hide"},
                       {{"CancelButton", "btn", 100, 100},
                        {"UseNewButton", "btn", 200, 100},
                        {"PhotoPlace", "photoplace", 0, 0}});
        }
        // Two library names share AnimalDescriptionScreen; tests tell them apart by the popup's
        // name.
        Load(d + more, moreMeta + Meta() + MetaClass("WildLifeScreen", "WildlifeScreen") +
                           MetaClass("camera_cursor_2", "TestPhotoFrame") +
                           MetaClass("AnimalDescriptionScreen", "AnimalDescriptionScreen") +
                           MetaClass("AnimalDescriptionScreen_2", "AnimalDescriptionScreen") +
                           MetaClass("AlreadyPhotographed", "AnimalAlreadyScreen"));
    }

    // Opens the screen and waits for the camera.
    WildlifeScreen* Enter() {
        auto* screen = Open<WildlifeScreen>(u"WildLifeScreen");
        if (!screen) return nullptr;
        // Gives up after 60 steps and returns the screen even without a camera, so tests that need
        // the cursor check it themselves.
        for (int i = 0; i < 60 && !screen->GetCameraCursor(); ++i) Step();
        return screen;
    }
    Instance_Base* Animal(WildlifeScreen& screen, int i) {
        return screen.GetScene() ? screen.GetScene()->FindChild(NarrowToWide(AnimalName(i))) : nullptr;
    }
    // The pointer at (x, y) and the camera moved there; the viewfinder frame is the 158 x 118
    // box centred on it.
    void Aim(float x, float y) {
        MoveTo(x, y);
        // The screen moves its camera in a step; moving the pointer alone leaves the frame where
        // it was.
        Step();
    }
    // Acts at the place of the last MoveTo and runs no step, so a test can look at what the press
    // did at once.
    void Press() {
        ui.OnMouseDown(0, 0);
        ui.OnMouseUp(0, 0);
    }
    AnimalPhoto& Record(int i) { return GetCurrentProfile().photos[NarrowToWide(AnimalName(i))]; }
    // 158 x 118 x 4 = 74576 bytes of 0x11, the right length for a usable photo but unlike the red
    // picture, so a replaced photo can be told from a kept one.
    static std::string Photographed() { return std::string(kShotWidth * kShotHeight * 4, '\x11'); }
    // Photo, width and height go together, since a record with a size that does not fit its bytes
    // is not usable. The progress sets stay as they are, so the photo does not count as new.
    void GivePhoto(int i) {
        Record(i).photo = Photographed();
        Record(i).width = kShotWidth;
        Record(i).height = kShotHeight;
    }

    FakeViewfinder viewfinder;
    std::optional<FolderTexts> texts;
    GameDataTables saved;
};

}  // namespace wildlifetest
