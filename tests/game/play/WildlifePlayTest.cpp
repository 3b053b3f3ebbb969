// The photo screen and the journal's pages on the shipped pack: an animal of the first habitat
// photographed through the real viewfinder, its photo kept by the popup, still in the profile
// after a restart and shown on the wildlife page, whose slots hold every animal's names; the
// first habitat's jigsaw assembled piece by piece with the pointer.
#include "PlayRun.h"

#include "engine/scene/Definition.h"
#include "engine/scene/TextInstance.h"
#include "game/board/BoardObjects.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/screens/AnimalDescriptionScreen.h"
#include "game/screens/Descriptions.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/JournalScreen.h"
#include "game/screens/PuzzleSheet.h"
#include "game/screens/ScreenSupport.h"
#include "game/screens/WildlifeScreen.h"
#include "game/screens/WildlifeSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

using namespace PlayTest;

namespace {

class WildlifePlay : public PlayFixture {
protected:
    // The journal as the island's button opens it: through a fade that names the page.
    JournalScreen* OpenJournal(JournalPageType type, int32_t id) {
        FadeChanger* fade = FadeChanger::StartScreenChange(u"MainMenuScreen", u"JournalScreen", nullptr);
        if (!fade) return nullptr;
        fade->journalPageRequest = true;
        fade->journalPageType = type;
        fade->journalPageId = id;
        JournalScreen* journal = nullptr;
        run->StepUntil([&] {
            journal = instance_cast<JournalScreen>(run->Find(u"JournalScreen"));
            return journal && journal->GetSheet() && !FadeChanger::IsFading() &&
                   journal->GetPauseFlags() == 0;
        });
        return journal;
    }
    // Waits for the lesson of that name in the journal to take its OK, and presses it.
    void PressTheLessonsOk(JournalScreen* journal, const char16_t* lesson) {
        Instance_Movie* ok = nullptr;
        ASSERT_TRUE(run->StepUntil([&] {
            auto* hint = instance_cast<Instance_Movie>(journal->FindChild(lesson));
            ok = hint ? instance_cast<Instance_Movie>(hint->FindChild(u"Ok")) : nullptr;
            return ok && ok->GetEventHandler();
        }));
        run->Click(ok);
    }
    static void GivePhoto(const WString& animal) {
        AnimalPhoto& photo = GetCurrentProfile().photos[animal];
        photo.available = true;
        photo.animalName = animal;
        photo.width = photo.height = 2;
        photo.photo.assign(16, '\x7f');
    }
    // The photo screen of a habitat opened as the island opens it, its camera ready.
    WildlifeScreen* OpenHabitat(int32_t habitat) {
        WildlifeHabitat = habitat;
        WildlifeZoomOrigin = Vector2{};
        auto* screen = instance_cast<WildlifeScreen>(
            _ScreenMgr::Instance()->CreateScreen(u"WildLifeScreen", u"WildLifeScreen", false, false).Get());
        if (screen) run->StepUntil([&] { return screen->GetCameraCursor() != nullptr; });
        return screen;
    }
    // The viewfinder held over the animal for a few steps (it walks), then a press there.
    void PhotographAnimal(WildlifeScreen* screen, const WString& animal) {
        Instance_Base* subject = screen->GetScene()->FindChild(animal);
        ASSERT_NE(subject, nullptr);
        int x = 0, y = 0;
        for (int i = 0; i < 5; ++i) {
            const Vector2 c = Centre(subject);
            x = static_cast<int>(c.x);
            y = static_cast<int>(c.y);
            run->MoveTo(x, y);
            run->Step();
        }
        run->Press(x, y);
    }
    static Vector2 Centre(Instance_Base* instance) {
        float l = 0, t = 0, r = 0, b = 0;
        instance->GetBounds(l, t, r, b);
        return Vector2{(l + r) / 2, (t + b) / 2};
    }
};

// Every animal's name fits a name line, wrapped within its box.
void ExpectEveryNameFits(Instance_Text* line) {
    ASSERT_NE(line, nullptr) << "no name line";
    const WString shown = line->GetText();
    for (const auto& a : GetGameData().animals) {
        const XmlNode* entry = FindAnimalDescription(a.name);
        if (!entry) continue;
        line->SetText(DescriptionText(*entry, u"name"));
        const TextSize size = line->MeasureOwnText();
        EXPECT_LE(size.width, int32_t(line->GetBoxWidth())) << WideToNarrow(a.name);
        EXPECT_LE(size.height, int32_t(line->GetBoxHeight())) << WideToNarrow(a.name);
    }
    line->SetText(shown);
}

// Every animal's Latin label, made in a photo slot as the page makes it, fits there: its text
// within its box and its box within the slot.
void ExpectEveryLatinLabelFits(Instance_Movie& slot) {
    auto* place = FindChildAs<Instance_Movie>(slot, u"LatinPlace");
    ASSERT_NE(place, nullptr);
    float l = 0, t = 0, r = 0, b = 0;
    slot.GetBounds(l, t, r, b);
    for (const auto& a : GetGameData().animals) {
        auto* label = instance_cast<Instance_Movie>(place->CreateInstance(a.name, u"latin_probe").Get());
        ASSERT_NE(label, nullptr) << WideToNarrow(a.name);
        label->Update();
        Instance_Text* text = nullptr;
        for (Instance_Base* child : label->GetChildren())
            if (!text) text = instance_cast<Instance_Text>(child);
        ASSERT_NE(text, nullptr) << WideToNarrow(a.name);
        EXPECT_LE(text->MeasureOwnText().width, int32_t(text->GetBoxWidth())) << WideToNarrow(a.name);
        float tl = 0, tt = 0, tr = 0, tb = 0;
        text->GetBounds(tl, tt, tr, tb);
        EXPECT_TRUE(tl >= l && tr <= r)
            << WideToNarrow(a.name) << ": " << tl << ".." << tr << " out of the slot's " << l << ".." << r;
        label->RemoveFromParent(true);
    }
}

TEST_F(WildlifePlay, PhotoOfAnAnimalIsKeptAcrossARestartAndShownOnTheWildlifePage) {
    NewPlayer();

    ASSERT_TRUE(UserInterface::Instance()->GetDefinitionLibrary()->FindDefinition(u"back_1"));
    ASSERT_GE(GetGameData().animals.size(), 15u);
    const WString animal = GetGameData().animals[0].name;
    PlayerProfile& profile = GetCurrentProfile();
    profile.hintsEnabled = false;
    profile.photos[animal].animalName = animal;
    profile.photos[animal].available = true;
    WildlifeHabitat = 0;
    WildlifeZoomOrigin = Vector2{};
    const Handle_IMovie handle =
        _ScreenMgr::Instance()->CreateScreen(u"WildLifeScreen", u"WildLifeScreen", false, false);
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
    run->Draw().SaveIfAsked("wildlife_camera");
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

    run->Step(30);
    run->Draw().SaveIfAsked("wildlife_popup");
    ExpectEveryNameFits(FindChildAs<Instance_Text>(*popup, u"PhotoPlace.text.text"));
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

    // The journal's first wildlife page shows it in the first slot, arriving once.
    EXPECT_TRUE(GetCurrentProfile().progressGroups[0].count(0));
    JournalScreen* journal = OpenJournal(kJournalWildlifePage, 0);
    ASSERT_NE(journal, nullptr);
    auto* sheet = dynamic_cast<CWildlifeSheet*>(journal->GetSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->Slot(0), nullptr);
    EXPECT_NE(sheet->Slot(0)->FindChildByPath(u"ImagePlace.photo").Get(), nullptr);
    EXPECT_FALSE(GetCurrentProfile().progressGroups[0].count(0));
    ASSERT_TRUE(run->StepUntil([&] { return journal->GetPauseFlags() == 0; }, 600));
    ExpectEveryNameFits(FindChildAs<Instance_Text>(*sheet->Slot(0), u"text.text"));
    ExpectEveryLatinLabelFits(*sheet->Slot(0));
    const Picture page = run->Draw();
    page.SaveIfAsked("wildlife_page");
    // The photo stays inside its frame: each corner of the frame shows the frame, as its top edge does.
    float l = 0, t = 0, r = 0, b = 0;
    sheet->Slot(0)->FindChildByPath(u"ImagePlace.photo").Get()->GetBounds(l, t, r, b);
    const uint32_t edge = page.At(int((l + r) / 2), int(t) + 1);
    for (const auto& [cx, cy] : {std::pair{l + 1, t + 1}, {r - 2, t + 1}, {l + 1, b - 2}, {r - 2, b - 2}})
        EXPECT_LT(Picture::Distance(page.At(int(cx), int(cy)), edge), 24)
            << "the photo shows at " << cx << "," << cy;
}

TEST_F(WildlifePlay, APuzzleAssembledPieceByPieceCompletesWithItsLetters) {
    NewPlayer();
    HabitatPuzzleDef* puzzle = GetHabitatPuzzle(0);
    ASSERT_NE(puzzle, nullptr);
    ASSERT_EQ(puzzle->pieces.size(), 24u);
    for (PuzzlePieceDef& p : puzzle->pieces) p.found = true;  // the rest as if won in levels
    JournalScreen* journal = OpenJournal(kJournalPuzzlePage, 0);
    ASSERT_NE(journal, nullptr);
    auto* sheet = dynamic_cast<CPuzzleSheet*>(journal->GetSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->GetPuzzle(), nullptr);
    EXPECT_EQ(sheet->GetPuzzle()->GetStripPieces().size(), 21u);
    // The page's lesson comes first and holds the journal until its OK.
    ASSERT_NO_FATAL_FAILURE(PressTheLessonsOk(journal, u"tutorial17"));
    Instance_Movie* board =
        instance_cast<Instance_Movie>(LiveMovie(sheet->GetPage())->FindChild(u"PazlBoardPlace"));
    ASSERT_NE(board, nullptr);
    Instance_Movie* strip = sheet->GetStripPanel();
    ASSERT_NE(strip, nullptr);

    int placed = 0;
    for (int guard = 0; guard < 40 && !sheet->GetPuzzle()->IsComplete(); ++guard) {
        ASSERT_TRUE(run->StepUntil([&] {
            return journal->GetPauseFlags() == 0 && !sheet->GetPuzzle()->GetStripAnimator().animating;
        }));
        // A piece shown in the strip, inside the panel.
        float l = 0, t = 0, r = 0, b = 0;
        strip->GetBounds(l, t, r, b);
        Instance_Base* piece = nullptr;
        for (const Handle_IMovie& h : sheet->GetPuzzle()->GetStripPieces()) {
            Instance_Base* live = h.Get();
            if (!live || !live->GetVisible() || live->GetOpacity() < 0.9f) continue;
            const Vector2 c = Centre(live);
            if (c.x > l && c.x < r && c.y > t && c.y < b) {
                piece = live;
                break;
            }
        }
        ASSERT_NE(piece, nullptr) << placed << " placed";
        if (placed == 8) run->Draw().SaveIfAsked("puzzle_page");
        const PuzzlePieceDef* record = puzzle->FindPiece(piece->GetName());
        ASSERT_NE(record, nullptr);
        const WString name = piece->GetName();
        const Vector2 from = Centre(piece);
        run->Press(static_cast<int>(from.x), static_cast<int>(from.y));
        run->Step(20);
        ASSERT_NE(sheet->GetPuzzle()->GetDragged().Get(), nullptr);
        // Its place on the board, whose origin is the picture's centre.
        Instance_Base* picture = sheet->GetPuzzle()->GetPicture().Get();
        ASSERT_NE(picture, nullptr);
        Vector2 to{record->targetX - picture->GetWidth() / 2, record->targetY - picture->GetHeight() / 2};
        board->LocalToGlobal(to);
        run->MoveTo(static_cast<int>(std::lround(to.x)), static_cast<int>(std::lround(to.y)));
        run->Step(5);
        run->Press(static_cast<int>(std::lround(to.x)), static_cast<int>(std::lround(to.y)));
        run->Step(2);
        ASSERT_TRUE(puzzle->FindPiece(name)->placed) << WideToNarrow(name);
        ++placed;
    }
    EXPECT_EQ(placed, 21);
    ASSERT_TRUE(sheet->GetPuzzle()->IsComplete());
    ASSERT_TRUE(run->StepUntil([&] { return journal->FindChild(u"letters") != nullptr; }, 120));
    EXPECT_TRUE(IsHabitatPuzzleComplete(0));
    EXPECT_TRUE(GetCurrentProfile().progressGroups[2].count(0));
    ASSERT_TRUE(run->StepUntil([&] { return run->Find(u"IslandScreen") != nullptr; }, 60 * 15))
        << "the completed picture leads back to the island";
}

// A new player's first won level brings one piece: the first habitat still lacks some, so the
// puzzle page lets the player leave and Solve sets only the pieces found.
TEST_F(WildlifePlay, OneWonLevelLeavesTheFirstPictureUnfinished) {
    NewPlayer();
    const HabitatPuzzleDef* puzzle = GetHabitatPuzzle(0);
    ASSERT_NE(puzzle, nullptr);
    LevelStatistics won;
    for (const PuzzlePieceDef& p : puzzle->pieces)
        if (!p.found) {
            won.collectedNames.push_back(p.name);
            break;
        }
    ASSERT_EQ(won.collectedNames.size(), 1u);
    ApplyLevelRewards(won);
    auto count = [&](bool PuzzlePieceDef::*flag) {
        return std::count_if(puzzle->pieces.begin(), puzzle->pieces.end(),
                             [&](const PuzzlePieceDef& p) { return p.*flag; });
    };
    const auto found = count(&PuzzlePieceDef::found);
    EXPECT_EQ(found, 20);
    ASSERT_LT(size_t(found), puzzle->pieces.size());

    JournalScreen* journal = OpenJournal(kJournalPuzzlePage, 0);
    ASSERT_NE(journal, nullptr);
    auto* sheet = dynamic_cast<CPuzzleSheet*>(journal->GetSheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->GetPuzzle(), nullptr);
    // The page's lesson holds the journal until its OK.
    ASSERT_NO_FATAL_FAILURE(PressTheLessonsOk(journal, u"tutorial17"));
    ASSERT_TRUE(run->StepUntil([&] { return journal->GetPauseFlags() == 0; }));
    EXPECT_TRUE(sheet->CanLeave());
    EXPECT_NE(CGameHelpWorker::Get()->GetCurrentHintName(), u"tutorial19");

    sheet->GetPuzzle()->Solve();
    ASSERT_TRUE(run->StepUntil([&] { return journal->GetPauseFlags() == 0; }, 60 * 10));
    run->Step(120);
    EXPECT_EQ(count(&PuzzlePieceDef::placed), found);
    EXPECT_FALSE(sheet->GetPuzzle()->IsComplete());
    EXPECT_FALSE(IsHabitatPuzzleComplete(0));
    EXPECT_TRUE(GetCurrentProfile().progressGroups[2].empty());
    EXPECT_EQ(journal->FindChild(u"letters"), nullptr);
}

TEST_F(WildlifePlay, FromTheIslandTheFirstPhotoLeadsToTheJournalsWildlifePage) {
    NewPlayer();
    for (PuzzlePieceDef& p : GetHabitatPuzzle(0)->pieces) p.found = p.placed = true;
    const WString animal = GetGameData().animals[0].name;
    GetCurrentProfile().photos[animal].animalName = animal;
    GetCurrentProfile().photos[animal].available = true;
    // The island's own lessons stay away; the first photo's way to the journal needs hints on.
    GetCurrentProfile().hintsEnabled = false;
    ASSERT_NE(FadeChanger::StartScreenChange(u"MainMenuScreen", u"IslandScreen", nullptr), nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"IslandScreen"); }));
    auto* island = instance_cast<IslandScreen>(run->Find(u"IslandScreen"));
    ASSERT_NE(island, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return island->GetPauseFlags() == 0; }));
    // A point of the first habitat on the map.
    bool over = false;
    int x = 0, y = 0;
    for (int dy = 0; dy <= 60 && !over; dy += 20)
        for (int dx = -60; dx <= 60 && !over; dx += 20) {
            x = 210 + dx;
            y = 260 + dy;
            run->MoveTo(x, y);
            run->Step(2);
            over = island->GetLocationStrategy() && island->GetLocationStrategy()->currentLocation == 0;
        }
    ASSERT_TRUE(over);
    run->Press(x, y);
    WildlifeScreen* screen = nullptr;
    ASSERT_TRUE(run->StepUntil([&] {
        screen = instance_cast<WildlifeScreen>(run->Find(u"WildLifeScreen"));
        return screen && screen->GetCameraCursor() && !screen->IsPaused();
    }));
    EXPECT_EQ(run->Find(u"IslandScreen"), nullptr) << "the island closes beneath the zoomed-in habitat";
    // Zoomed in, the habitat fills the view out to its corners, not a patch round its middle
    // with the dark backing round it.
    {
        const Picture view = run->Draw();
        for (const auto& [px, py] : {std::pair{120, 130}, {880, 130}, {120, 640}, {880, 560}})
            EXPECT_GT(Picture::Luma(view.At(px, py)), 80) << "no scene at " << px << ", " << py;
    }
    GetCurrentProfile().hintsEnabled = true;
    ASSERT_NO_FATAL_FAILURE(PhotographAnimal(screen, animal));
    ASSERT_TRUE(run->StepUntil([&] { return screen->GetPopup().IsValid(); }, 120));
    auto* popup = instance_cast<AnimalDescriptionScreen>(screen->GetPopup().Get());
    ASSERT_NE(popup, nullptr);
    run->Step(30);
    run->Click(popup->FindChild(u"OkButton"));
    JournalScreen* journal = nullptr;
    ASSERT_TRUE(run->StepUntil(
        [&] {
            journal = instance_cast<JournalScreen>(run->Find(u"JournalScreen"));
            return journal && journal->GetSheet() && !FadeChanger::IsFading();
        },
        600));
    auto* sheet = dynamic_cast<CWildlifeSheet*>(journal->GetSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetPageIndex(), 0);
    EXPECT_NE(sheet->Slot(0)->FindChildByPath(u"ImagePlace.photo").Get(), nullptr);
    EXPECT_EQ(run->Find(u"WildLifeScreen"), nullptr);
}

// A piece can be dragged as well as clicked: pressed on it in the strip, carried with the
// button held and released on its place, it snaps there; released far from it, it goes back
// to the strip and the journal answers again. Neither stays stuck to the pointer.
TEST_F(WildlifePlay, APieceDraggedToItsPlaceSnapsAndOneDraggedElsewhereGoesBack) {
    NewPlayer();
    GetCurrentProfile().hintsEnabled = false;  // the page's lesson would lie over the board
    HabitatPuzzleDef* puzzle = GetHabitatPuzzle(0);
    ASSERT_NE(puzzle, nullptr);
    JournalScreen* journal = OpenJournal(kJournalPuzzlePage, 0);
    ASSERT_NE(journal, nullptr);
    auto* sheet = dynamic_cast<CPuzzleSheet*>(journal->GetSheet());
    ASSERT_NE(sheet, nullptr);
    Instance_Movie* board =
        instance_cast<Instance_Movie>(LiveMovie(sheet->GetPage())->FindChild(u"PazlBoardPlace"));
    ASSERT_NE(board, nullptr);
    for (const bool onItsPlace : {false, true}) {
        SCOPED_TRACE(onItsPlace ? "on its place" : "elsewhere");
        ASSERT_TRUE(run->StepUntil([&] {
            return journal->GetPauseFlags() == 0 && !sheet->GetPuzzle()->GetStripAnimator().animating;
        }));
        Instance_Base* piece = nullptr;
        for (const Handle_IMovie& h : sheet->GetPuzzle()->GetStripPieces()) {
            Instance_Base* live = h.Get();
            if (live && live->GetVisible() && live->GetOpacity() > 0.9f) {
                piece = live;
                break;
            }
        }
        ASSERT_NE(piece, nullptr);
        const WString name = piece->GetName();
        const PuzzlePieceDef* record = puzzle->FindPiece(name);
        ASSERT_NE(record, nullptr);
        Instance_Base* picture = sheet->GetPuzzle()->GetPicture().Get();
        Vector2 to{record->targetX - picture->GetWidth() / 2, record->targetY - picture->GetHeight() / 2};
        board->LocalToGlobal(to);
        if (!onItsPlace) to = Vector2{to.x + 150.0f, to.y - 120.0f};
        const Vector2 from = Centre(piece);
        run->MoveTo(int(from.x), int(from.y));
        run->Step();
        run->Post(os::WM_LBUTTONDOWN, os::MK_LBUTTON, os::MakeMouseLParam(int(from.x), int(from.y)));
        run->Step(2);
        ASSERT_NE(sheet->GetPuzzle()->GetDragged().Get(), nullptr) << "the press picks the piece up";
        for (int i = 1; i <= 10; ++i) {
            const int x = int(std::lround(from.x + (to.x - from.x) * float(i) / 10.0f));
            const int y = int(std::lround(from.y + (to.y - from.y) * float(i) / 10.0f));
            run->Post(os::WM_MOUSEMOVE, os::MK_LBUTTON, os::MakeMouseLParam(x, y));
            run->Step();
        }
        run->Post(os::WM_LBUTTONUP, 0, os::MakeMouseLParam(int(std::lround(to.x)), int(std::lround(to.y))));
        run->Step(2);
        EXPECT_EQ(sheet->GetPuzzle()->GetDragged().Get(), nullptr) << "still held after the release";
        EXPECT_EQ(puzzle->FindPiece(name)->placed, onItsPlace);
        EXPECT_TRUE(run->StepUntil([&] { return journal->GetPauseFlags() == 0; }, 120))
            << "the journal's buttons stay off";
        run->Step(30);
        if (!onItsPlace) run->Draw().SaveIfAsked("puzzle_drag_back");
    }
}

// The photo screen's word after the game's first photo comes on the visit after it, wherever
// that photo was taken, and not after a later one.
TEST_F(WildlifePlay, TheFirstPhotosWordFollowsTheGamesFirstPhotoOnly) {
    if (!UserInterface::Instance()->GetDefinitionLibrary()->FindDefinition(u"back_1"))
        GTEST_SKIP() << "the pack has no habitat scene yet";
    const auto& animals = GetGameData().animals;
    ASSERT_GE(animals.size(), 15u);
    const struct {
        const char* name;
        std::vector<size_t> photographed;
        bool hint;
    } cases[] = {
        {"the first photo, of the second group", {5}, true},
        {"a second photo, the first of the first group", {5, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        GetCurrentProfile().shownHints.push_back(uint32_t(HintIndex("tutorial21")));
        for (size_t i : c.photographed) GivePhoto(animals[i].name);
        WildlifeScreen* screen = OpenHabitat(0);
        ASSERT_NE(screen, nullptr);
        const bool shown = run->StepUntil(
            [&] { return CGameHelpWorker::Get()->GetCurrentHintName() == u"tutorial24"; }, 180);
        EXPECT_EQ(shown, c.hint);
        TearDown();
        SetUp();
    }
}

// The photo that completes a habitat copies its wallpaper to the pictures folder, with the
// hints on or off; the hint that tells of it says what came of the copy: with the pictures
// folder a plain file, that the picture could not be saved and where it was to go.
TEST_F(WildlifePlay, TheFifteenthPhotoOfAHabitatCopiesItsWallpaper) {
    if (!UserInterface::Instance()->GetDefinitionLibrary()->FindDefinition(u"back_1"))
        GTEST_SKIP() << "the pack has no habitat scene yet";
    const auto& animals = GetGameData().animals;
    ASSERT_GE(animals.size(), 15u);
    const struct {
        const char* what;
        bool hints, blocked;
    } cases[] = {
        {"hints off", false, false},
        {"hints on", true, false},
        {"hints on, the pictures folder a plain file", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path pictures = std::filesystem::path(home->path) / "pictures";
        std::filesystem::create_directories(std::filesystem::path(home->path) / "config");
        {
            std::ofstream dirs(std::filesystem::path(home->path) / "config" / "user-dirs.dirs");
            dirs << "XDG_PICTURES_DIR=\"" << pictures.string() << "\"\n";
        }
        if (c.blocked) std::ofstream(pictures) << "not a folder";
        NewPlayer();
        PlayerProfile& p = GetCurrentProfile();
        p.hintsEnabled = c.hints;
        // The word that every animal is in the journal has been read: the set's own comes now.
        for (const char* seen : {"tutorial21", "tutorial25"})
            p.shownHints.push_back(uint32_t(HintIndex(seen)));
        for (size_t i = 1; i < 15; ++i) GivePhoto(animals[i].name);
        p.photos[animals[0].name].animalName = animals[0].name;
        p.photos[animals[0].name].available = true;
        WildlifeScreen* screen = OpenHabitat(0);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(run->StepUntil([&] { return !screen->IsPaused(); }, 300));
        ASSERT_NO_FATAL_FAILURE(PhotographAnimal(screen, animals[0].name));
        ASSERT_TRUE(run->StepUntil([&] { return screen->GetPopup().IsValid(); }, 120));
        auto* popup = instance_cast<AnimalDescriptionScreen>(screen->GetPopup().Get());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetName(), u"AnimalDescriptionScreen");
        run->Step(30);
        run->Click(popup->FindChild(u"OkButton"));
        ASSERT_TRUE(run->StepUntil([&] { return !screen->GetPopup().IsValid(); }, 120));
        EXPECT_EQ(CountPhotographedAnimals(0) + CountPhotographedAnimals(1) + CountPhotographedAnimals(2),
                  15);
        const std::filesystem::path wallpaper = pictures / "SolvennaWallpaper1.jpg";
        EXPECT_EQ(std::filesystem::exists(wallpaper), !c.blocked);
        if (!c.blocked && std::filesystem::exists(wallpaper)) {
            EXPECT_GT(std::filesystem::file_size(wallpaper), 1000u);
        }
        auto* hint = instance_cast<Instance_Movie>(screen->FindChild(u"tutorial51"));
        EXPECT_EQ(hint != nullptr, c.hints);
        if (hint) {
            run->Step(20);  // its "show"
            auto* saved = FindChildAs<Instance_Text>(*hint, u"caption");
            auto* failed = FindChildAs<Instance_Text>(*hint, u"failed");
            auto* where = FindChildAs<Instance_Text>(*hint, u"where");
            ASSERT_TRUE(saved && failed && where);
            if (c.blocked) run->Draw().SaveIfAsked("habitat_wallpaper_not_saved");
            EXPECT_EQ(saved->GetVisible(), !c.blocked) << "the word that it waits in the pictures folder";
            EXPECT_EQ(failed->GetVisible(), c.blocked) << "the word that it could not be saved";
            EXPECT_EQ(where->GetVisible(), c.blocked);
            if (c.blocked) {
                EXPECT_EQ(WideToNarrow(where->GetText()), wallpaper.string());
            }
            for (Instance_Text* t : {saved, failed, where})
                ExpectTextFitsOnPanel(*t, *hint->FindChild(u"panel"));
        }
        TearDown();
        SetUp();
    }
}

}  // namespace

// The popup that asks which picture of an animal photographed before to keep: Esc answers as
// its Cancel, and the old picture stays.
TEST_F(WildlifePlay, EscKeepsTheOldPictureOfAnAnimalPhotographedBefore) {
    NewPlayer();
    GetCurrentProfile().hintsEnabled = false;
    const WString animal = GetGameData().animals.at(0).name;
    GivePhoto(animal);
    const std::string before = GetCurrentProfile().photos[animal].photo;
    WildlifeScreen* screen = OpenHabitat(0);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return !screen->IsPaused(); }, 300));
    ASSERT_NO_FATAL_FAILURE(PhotographAnimal(screen, animal));
    ASSERT_TRUE(run->StepUntil([&] { return screen->GetPopup().IsValid(); }, 120));
    ASSERT_EQ(screen->GetPopup().Get()->GetName(), u"AlreadyPhotographed");
    run->Step(30);
    run->Draw().SaveIfAsked("esc_already_photographed");
    run->Key(0x1B);
    ASSERT_TRUE(run->StepUntil([&] { return !screen->GetPopup().IsValid(); }, 120)) << "Esc answers nothing";
    EXPECT_EQ(GetCurrentProfile().photos[animal].photo, before) << "the new picture replaced the old";
    EXPECT_TRUE(run->StepUntil([&] { return !screen->IsPaused(); }, 60));
}

// A press that comes with the pointer's first move from the scene onto Back goes back: the
// camera cursor still showed at the last update, yet no photo is taken.
TEST_F(WildlifePlay, APressThatComesWithTheMoveOntoBackGoesBack) {
    NewPlayer();
    GetCurrentProfile().hintsEnabled = false;
    WildlifeScreen* screen = OpenHabitat(0);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(run->StepUntil([&] { return !screen->IsPaused(); }));
    Instance_Base* back = screen->FindChild(u"BackButton");
    ASSERT_NE(back, nullptr);
    const Vector2 onBack = Centre(back);
    const Vector2 inScene = Centre(screen->GetScene());
    run->MoveTo(int(inScene.x), int(inScene.y));
    run->Step(3);
    ASSERT_TRUE(screen->GetCameraCursor()->GetVisible());
    run->Draw().SaveIfAsked("wildlife_before_back");
    bool photo = false;
    run->afterStep = [&] {
        auto* open = instance_cast<WildlifeScreen>(run->Find(u"WildLifeScreen"));
        photo = photo || (open && open->GetPopup().IsValid());
    };
    run->Press(int(onBack.x), int(onBack.y));  // the move and the press in one batch
    run->Step(8);
    run->Draw().SaveIfAsked("wildlife_after_back");
    EXPECT_TRUE(run->StepUntil([&] { return !run->Find(u"WildLifeScreen"); }, 300)) << "Back did not go back";
    run->afterStep = nullptr;
    EXPECT_FALSE(photo) << "a photo was taken";
}
