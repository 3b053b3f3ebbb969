/*
 * Tests the photo screen from aiming to closing: which animal a shot counts for, what is stored,
 * which popup follows and how the screen is left. Most tests put an animal at (380, 290), aim at
 * (400, 300) so that it sits in the middle of the frame, press, and step until the popup is up.
 * Results are read from the profile, the popup and the running fade. The screen stays paused from
 * the press until the popup has closed, so that flag shows whether the round was completed.
 */
#include "WildlifeFixture.h"

#include "engine/scene/TextInstance.h"
#include "game/core/GameHelpWorker.h"
#include "game/screens/PhotoSupport.h"

#include <tuple>

namespace wildlifetest {
// The class is declared in the shared header, but its registration may be defined only once in the
// program, so it stands in this one source file.
ZELV_DEFINE_RINSTANCECLASS(TestPhotoFrame, Instance_Movie, ZELV_FACTORY(TestPhotoFrame), u"TestPhotoFrame",
                           nullptr)
}

using namespace wildlifetest;

namespace {

std::string RedShot() {
    std::string bytes;
    // Blue, green, red, alpha: the viewfinder's 0x00FF0000 with its alpha raised to FF, in
    // little-endian order. The length of 4 is needed because the text starts with zero bytes and
    // would otherwise end up empty.
    for (uint32_t i = 0; i < kShotWidth * kShotHeight; ++i) bytes += std::string("\x00\x00\xFF\xFF", 4);
    return bytes;
}

TEST(PhotoRecord, UsableOnlyWithExactlyWidthTimesHeightPixelsOfSaneSize) {
    struct Row {
        uint32_t w, h;
        size_t bytes;
        bool usable;
    };
    // A size of 2 x 3 needs 2 * 3 * 4 = 24 bytes, and one byte less or more is refused. Zero sides
    // are refused although zero bytes would match them, and so is a side of 4096 with the right
    // length, while 2048 still passes.
    for (const Row& row :
         {Row{2, 3, 24, true}, Row{2, 3, 23, false}, Row{2, 3, 25, false}, Row{0, 3, 0, false},
          Row{2, 0, 0, false}, Row{4096, 1, 4096 * 4, false}, Row{2048, 1, 2048 * 4, true}}) {
        AnimalPhoto photo;
        photo.width = row.w;
        photo.height = row.h;
        photo.photo.assign(row.bytes, 'x');
        EXPECT_EQ(IsUsablePhoto(photo), row.usable)
            << row.w << " x " << row.h << ", " << row.bytes << " bytes";
    }
}

TEST_F(WildlifeTest, ClassifiesWhatTheViewfinderFrames) {
    LoadHabitat();
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetCameraCursor(), nullptr);
    ASSERT_EQ(screen->GetCoverZones().size(), 1u);
    // Animals are given as index and top left corner. Those not named in a row stay outside the
    // frame.
    struct Row {
        const char* what;
        std::vector<std::tuple<int, float, float>> animals;
        std::vector<int> photographed, unavailable;
        float aimX, aimY;
        WildlifeScreen::PHOTO_TYPE kind;
        const char* name;
    };
    // The frame is 158 x 118 around the aim: (321, 241)-(479, 359) for an aim at (400, 300).
    // clang-format off
    const std::vector<Row> rows = {
        {"81 % inside counts", {{0, 446.6f, 290}}, {}, {}, 400, 300, WildlifeScreen::kNewAnimal, "A0"},
        {"80 % inside does not", {{0, 447, 290}}, {}, {}, 400, 300, WildlifeScreen::kNoAnimal, ""},
        {"an animal not on the island is never taken", {{0, 380, 290}}, {}, {0}, 400, 300, WildlifeScreen::kNoAnimal, ""},
        {"a coverable animal over half in a cover zone is skipped", {{3, 281, 500}}, {}, {}, 300, 510,
         WildlifeScreen::kNoAnimal, ""},
        {"the same place counts for an animal that cannot hide", {{5, 281, 500}}, {}, {}, 300, 510,
         WildlifeScreen::kNewAnimal, "A5"},
        {"a new animal wins over a photographed one", {{0, 340, 290}, {1, 390, 290}}, {0}, {}, 400, 300,
         WildlifeScreen::kNewAnimal, "A1"},
        {"the first new one in list order wins", {{1, 340, 290}, {2, 390, 290}}, {}, {}, 400, 300,
         WildlifeScreen::kNewAnimal, "A1"},
        {"only photographed ones: the last found", {{0, 340, 290}, {1, 390, 290}}, {0, 1}, {}, 400, 300,
         WildlifeScreen::kOldAnimals, "A1"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // All rows share one screen and one profile, so each starts by taking the animals out of
        // the frame and emptying the records. A blank record has neither name nor availability, so
        // both are set again.
        for (int i = 0; i < 15; ++i) {
            Animal(*screen, i)->SetPosition(20.0f + 60 * i, 700);
            Record(i) = AnimalPhoto{};
            Record(i).animalName = NarrowToWide(AnimalName(i));
            Record(i).available = true;
        }
        // For the first two rows only the right edge matters. At x = 446.6 the part inside is 479
        // - 446.6 = 32.4 of 40, or 81 %; at 447 it is 32 of 40, exactly 80 %, which is not enough.
        // In the cover rows the animal spans 281 to 321 and the zone starts at 300, so 21 of 40 is
        // hidden, just over half.
        for (const auto& [i, x, y] : row.animals) Animal(*screen, i)->SetPosition(x, y);
        for (int i : row.photographed) GivePhoto(i);
        for (int i : row.unavailable) Record(i).available = false;
        Aim(row.aimX, row.aimY);
        // ClassifyPhoto also leaves the chosen animal in GetPhoto, so it has to run before the
        // name is read; with no animal the name is empty.
        EXPECT_EQ(screen->ClassifyPhoto(), row.kind);
        EXPECT_EQ(WideToNarrow(screen->GetPhoto().animalName), row.name);
    }
}

TEST_F(WildlifeTest, CameraStaysInItsAreaHidesOverTheCameraAndDrawsTheSceneMagnified) {
    LoadHabitat();
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    Instance_Movie* cursor = screen->GetCameraCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(Find<CButtonControl>(*screen, u"BackButton")->GetEnabled());

    Aim(0, 0);
    // Half of 158 x 118: the nearest the centre can come to the corner with the whole frame still
    // on the screen.
    EXPECT_EQ(screen->GetCameraPoint(), (QZ::TPoint<float>(79, 59)));
    EXPECT_EQ(cursor->GetX(), 79);
    EXPECT_EQ(cursor->GetY(), 59);
    EXPECT_GT(viewfinder.draws, 0);
    EXPECT_FLOAT_EQ(viewfinder.drawnScale, 1.4f);
    Instance_Movie* scene = screen->GetScene();
    // The scene is enlarged around the aim only while the viewfinder draws. Scale and registration
    // point must both be back afterwards, or the visible scene would stay enlarged or shifted.
    EXPECT_EQ(scene->GetScaleX(), 1.0f);
    EXPECT_EQ(scene->GetScaleY(), 1.0f);
    EXPECT_EQ(scene->GetRegistrationX(), 512.0f);
    EXPECT_EQ(scene->GetRegistrationY(), 384.0f);

    // The camera's face covers (500, 60) to (540, 80), so this point is inside it. There the frame
    // is hidden and a press takes no photo: no flash sound and no popup.
    Aim(510, 70);  // over the camera's frame
    EXPECT_FALSE(cursor->GetVisible());
    sound.Take();
    Press();
    Step(5);
    EXPECT_FALSE(screen->GetPopup().IsValid());
    EXPECT_TRUE(sound.Take().empty());
    Aim(400, 300);
    EXPECT_TRUE(cursor->GetVisible());
}

TEST_F(WildlifeTest, NewAnimalIsKeptInTheProfileAndSurvivesARestart) {
    LoadHabitat();
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    Animal(*screen, 0)->SetPosition(380, 290);
    Aim(400, 300);
    sound.Take();
    Press();
    // Checked before any step: the pause starts with the press itself, so a second press cannot
    // take another photo meanwhile.
    EXPECT_TRUE(screen->IsPaused());
    EXPECT_EQ(sound.Take(), (std::vector<std::string>{"Camera flash"}));
    Step(10);
    auto* popup = instance_cast<AnimalDescriptionScreen>(screen->GetPopup().Get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetName(), u"AnimalDescriptionScreen");
    EXPECT_EQ(screen->GetPhoto().photo, RedShot()) << "opaque pixels of the viewfinder";
    // The record is written as soon as the photo is taken, not when the popup is closed.
    EXPECT_EQ(Record(0), screen->GetPhoto());
    // Animal 0 is now waiting to be shown as new in the journal.
    EXPECT_EQ(GetCurrentProfile().progressGroups[0], (std::set<uint32_t>{0}));
    EXPECT_EQ(Find<Instance_Text>(*popup, u"PhotoPlace.text.text")->GetText(), u"Name A0");
    EXPECT_EQ(Find<Instance_Text>(*popup, u"Description.text")->GetText(), u"About A0");
    EXPECT_NE(Find<Instance_Movie>(*popup, u"PhotoPlace.LatinPlace.latin"), nullptr);
    EXPECT_NE(Find<Instance_Movie>(*popup, u"PhotoPlace.ImagePlace.photo"), nullptr);

    Click(Find<Instance_Base>(*popup, u"OkButton"));
    Step(10);
    EXPECT_FALSE(IsOpen(u"AnimalDescriptionScreen"));
    EXPECT_FALSE(screen->GetPopup().IsValid());
    EXPECT_FALSE(screen->IsPaused());

    // A copy, since the settings are wiped next. With blank settings between saving and loading,
    // the record can only come from the file, and Record finds it only if the current profile's
    // name was read back too.
    const AnimalPhoto taken = screen->GetPhoto();
    ASSERT_TRUE(SaveSettingsFile());
    GetSettings() = CSettings{};
    ASSERT_TRUE(LoadSettingsFile());
    EXPECT_EQ(Record(0), taken);
}

TEST_F(WildlifeTest, AlreadyPhotographedKeepsTheOldPictureUnlessTheNewOneIsChosen) {
    // The same shot is taken twice, each time on a newly opened screen, and only the answer to the
    // question differs.
    for (const auto& [button, replaced] :
         {std::pair{u"CancelButton", false}, std::pair{u"UseNewButton", true}}) {
        SCOPED_TRACE(WideToNarrow(button));
        LoadHabitat();
        WildlifeScreen* screen = Enter();
        ASSERT_NE(screen, nullptr);
        GivePhoto(0);
        // The old picture is all 0x11 and the new one red, so the comparison below shows which of
        // them is in the record.
        const std::string old = Record(0).photo;
        Animal(*screen, 0)->SetPosition(380, 290);
        Aim(400, 300);
        Press();
        Step(3);
        auto* popup = instance_cast<AnimalAlreadyScreen>(screen->GetPopup().Get());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Record(0).photo, old) << "nothing is replaced while the question stands";
        Click(Find<Instance_Base>(*popup, button));
        Step(10);
        EXPECT_EQ(Record(0).photo, replaced ? RedShot() : old);
        EXPECT_FALSE(screen->IsPaused());
        // Replacing a photo does not make the animal new again, so the journal has nothing to
        // announce after either answer.
        EXPECT_TRUE(GetCurrentProfile().progressGroups[0].empty());
        // The screen has to be gone before the next round loads and opens it again.
        screens->CloseScreen(u"WildLifeScreen", true);
        Step(2);
    }
}

TEST_F(WildlifeTest, PhotosOfNoAnimalOrOfAnAnimalWithoutTextsStoreNothing) {
    LoadHabitat();
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    // All animals still stand at y = 700, so the frame is empty.
    Aim(400, 300);
    Press();
    Step(3);
    auto* nothing = instance_cast<AnimalDescriptionScreen>(screen->GetPopup().Get());
    ASSERT_NE(nothing, nullptr);
    // The variant without a description; it also hides the name under the photo.
    EXPECT_EQ(nothing->GetName(), u"AnimalDescriptionScreen_2");
    EXPECT_FALSE(Find<Instance_Base>(*nothing, u"PhotoPlace.text")->GetVisible());
    Click(Find<Instance_Base>(*nothing, u"OkButton"));
    Step(10);

    // A14 is the one animal without a description. It gets the ordinary popup with an empty name,
    // but its photo must not be stored.
    Animal(*screen, 14)->SetPosition(380, 290);
    Aim(400, 300);
    Press();
    Step(10);
    auto* unnamed = instance_cast<AnimalDescriptionScreen>(screen->GetPopup().Get());
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetName(), u"AnimalDescriptionScreen");
    EXPECT_EQ(Find<Instance_Text>(*unnamed, u"PhotoPlace.text.text")->GetText(), u"");
    Click(Find<Instance_Base>(*unnamed, u"OkButton"));
    Step(10);
    for (int i = 0; i < 15; ++i) EXPECT_FALSE(Record(i).HasPhoto()) << i;
    EXPECT_TRUE(GetCurrentProfile().progressGroups[0].empty()) << "no empty slot for the journal to show";
}

TEST_F(WildlifeTest, FirstPhotoOfTheGameWithHintsOnLeadsToTheJournalPageOfItsGroup) {
    LoadHabitat();
    // Set before the screen opens. Together with a profile that has no photos yet, it turns the
    // closing of the popup into a trip to the journal.
    GetCurrentProfile().hintsEnabled = true;
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    // Animal 6 is in the second group of five: 6 / 5 = 1, the page expected below. A page of 0
    // would pass unnoticed with one of the first five animals.
    Animal(*screen, 6)->SetPosition(380, 290);
    Aim(400, 300);
    Press();
    Step(10);
    auto* popup = instance_cast<AnimalDescriptionScreen>(screen->GetPopup().Get());
    ASSERT_NE(popup, nullptr);
    Click(Find<Instance_Base>(*popup, u"OkButton"));
    // Few steps, so that the fade is still running and its request can be read.
    Step(3);
    auto* fade = instance_cast<FadeChanger>(FadeChanger::ActiveFadeHandle().Get());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->screenToLeave, u"WildLifeScreen");
    EXPECT_EQ(fade->screenToShow, u"JournalScreen");
    EXPECT_TRUE(fade->journalPageRequest);
    EXPECT_EQ(fade->journalPageType, 1);
    EXPECT_EQ(fade->journalPageId, 1);
    EXPECT_TRUE(screen->IsPaused()) << "the closed notice is not sent: the fade takes the screen away";
}

TEST_F(WildlifeTest, MissingPopupLeavesTheScreenUsable) {
    // Loads the library without the popup movies, so the photo is taken but nothing can open after
    // the flash.
    LoadHabitat(false);
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    Animal(*screen, 0)->SetPosition(380, 290);
    Aim(400, 300);
    Press();
    Step(10);
    EXPECT_FALSE(screen->GetPopup().IsValid());
    // Normally the popup's closing ends the pause. When none opens, the screen has to end it
    // itself, or it would stay locked.
    EXPECT_FALSE(screen->IsPaused());
    EXPECT_TRUE(screen->GetCameraCursor()->GetVisible());
}

TEST_F(WildlifeTest, FifthPhotoOfAGroupEarnsItsItemOnce) {
    LoadHabitat();
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    // A1 to A4 already have photos, so A0 completes the first group. They are written straight
    // into the records and earn nothing by themselves.
    for (int i = 1; i < 5; ++i) GivePhoto(i);
    Animal(*screen, 0)->SetPosition(380, 290);
    Aim(400, 300);
    Press();
    Step(10);
    ASSERT_NE(screen->GetPopup().Get(), nullptr);
    // The item is not given with the photo but only once the popup has been closed.
    EXPECT_FALSE(GetCurrentProfile().unlockedItems.count(70));
    Click(Find<Instance_Base>(*instance_cast<Instance_Movie>(screen->GetPopup().Get()), u"OkButton"));
    Step(10);
    EXPECT_TRUE(GetCurrentProfile().unlockedItems.count(70));
    EXPECT_EQ(GetCurrentProfile().progressGroups[3], (std::set<uint32_t>{1}));
}

TEST_F(WildlifeTest, BackZoomsOutAndResumesTheIslandBehind) {
    LoadHabitat();
    // Has to be set before Enter, as the zoom starts when the screen opens.
    WildlifeZoomOrigin = Vector2{100, 100};
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    Instance_Base* mask = screen->GetScene()->FindChild(u"Mask");
    EXPECT_FLOAT_EQ(mask->GetScaleX(), 1.1f) << "zoomed in from the island";
    Click(Find<Instance_Base>(*screen, u"BackButton"));
    Step(5);
    // The island is already open behind while this screen is still zooming out, and the camera is
    // gone from the start of the zoom.
    auto* island = dynamic_cast<TestMenuScreen*>(screens->FindScreen(u"IslandScreen"));
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(screen->GetCameraCursor(), nullptr);
    Step(40);
    EXPECT_FALSE(IsOpen(u"WildLifeScreen"));
    ASSERT_FALSE(island->pauses.empty());
    // The last pause value the island received is 0: it was set running again once the photo
    // screen had left.
    EXPECT_EQ(island->pauses.back(), 0u);
}

// A hint that pauses nothing still waits for its Ok when Back is pressed: the zoom-out must not
// wait behind it.
TEST_F(WildlifeTest, BackOverAHintThatPausesNothingClosesTheHintAndLeaves) {
    TutorialHintDef hint;
    hint.name = u"tutorial21";
    hint.enabled = true;
    hint.group = CGameHelpWorker::kMenuGroup;
    // With no pause flags of its own the hint leaves the Back button enabled, which is what makes
    // this case possible.
    hint.pause = 0;
    hint.next = -1;
    GetGameData().hints = {hint};
    GetCurrentProfile().hintsEnabled = true;
    // Local to the test, so it is gone before TearDown puts the old hints back.
    CGameHelpWorker hints;
    LoadHabitat(true, Movie("tutorial21", {"show", "hide"}, {{"Ok", "btn", 100, 100}}));
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    Step(10);
    // Makes sure the hint is really up; otherwise the test would only repeat the plain way back.
    ASSERT_EQ(hints.GetCurrentHintName(), u"tutorial21");
    auto* back = Find<CButtonControl>(*screen, u"BackButton");
    ASSERT_TRUE(back->GetEnabled());
    Click(back);
    Step(5);
    auto* island = dynamic_cast<TestMenuScreen*>(screens->FindScreen(u"IslandScreen"));
    ASSERT_NE(island, nullptr);
    // Back must both end the hint in the worker and take its movie off the screen; the rest is the
    // same zoom-out as without a hint.
    EXPECT_EQ(hints.GetCurrentHintName(), u"");
    EXPECT_EQ(screen->FindChild(u"tutorial21"), nullptr);
    Step(40);
    EXPECT_FALSE(IsOpen(u"WildLifeScreen"));
    ASSERT_FALSE(island->pauses.empty());
    EXPECT_EQ(island->pauses.back(), 0u);
}

TEST_F(WildlifeTest, ArtefactSceneHasNoCameraAndLetsBackAtOnce) {
    LoadHabitat();
    WildlifeHabitat = WildlifeScreen::kArtefactScene;
    // Opened directly, because Enter would spend its 60 steps waiting for a camera that this scene
    // does not have.
    auto* screen = Open<WildlifeScreen>(u"WildLifeScreen");
    ASSERT_NE(screen, nullptr);
    Step(10);
    EXPECT_EQ(screen->GetCameraCursor(), nullptr);
    EXPECT_TRUE(Find<CButtonControl>(*screen, u"BackButton")->GetEnabled());
}

TEST_F(WildlifeTest, APhotoRightAfterAPopupOfItsKindClosedGetsAPopupOfItsOwn) {
    LoadHabitat();
    WildlifeScreen* screen = Enter();
    ASSERT_NE(screen, nullptr);
    GivePhoto(0);
    Animal(*screen, 0)->SetPosition(380, 290);
    Aim(400, 300);
    Press();
    Step(3);
    auto* first = instance_cast<AnimalAlreadyScreen>(screen->GetPopup().Get());
    ASSERT_NE(first, nullptr);
    // The handler is called directly and the loop stops at the first step without a pause, to
    // catch the short time in which the screen is free but the old popup is not yet removed.
    first->OnButtonClick(Find<CButtonControl>(*first, u"CancelButton"));
    for (int i = 0; i < 30 && screen->IsPaused(); ++i) Step();
    ASSERT_FALSE(screen->IsPaused());
    // The closed popup is still in the layer until the screens' next step: the press comes now.
    Press();
    Step(5);
    auto* second = instance_cast<AnimalAlreadyScreen>(screen->GetPopup().Get());
    ASSERT_NE(second, nullptr);
    // Cancel kept the old photo and the aim has not moved, so the second press asks the same
    // question. The new popup has the same name as the one being removed and must not vanish along
    // with it.
    EXPECT_TRUE(IsOpen(u"AlreadyPhotographed"));
    second->OnButtonClick(Find<CButtonControl>(*second, u"CancelButton"));
    Step(10);
    EXPECT_FALSE(screen->IsPaused()) << "the second popup reports its closing too";
}

}  // namespace
