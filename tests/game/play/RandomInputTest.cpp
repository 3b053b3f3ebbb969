// Random presses, drags and keys posted to the shipped game's queue for minutes of game time:
// nothing may crash or trip a sanitizer, and afterwards a scripted route of Esc and the screens'
// own buttons still reaches a usable main menu. Now and then a settled menu jumps, as the island's
// buttons would, to a level or a journal page, with puzzle pieces, assembled jigsaws (the island
// then opens their photo screens) and photos the player could have earned by then. Seeded: ZELV_PLAY_SEED repeats a run,
// ZELV_PLAY_MINUTES plays longer, ZELV_PLAY_TRACE prints the open screens as they change.

#include "PlayRun.h"

#include "engine/core/RClass.h"
#include "game/board/BoardObjects.h"
#include "game/board/GameScreen.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/IPausable.h"
#include "game/core/Settings.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/JournalSheets.h"
#include "game/screens/UpgradeButton.h"
#include "game/screens/UpgradeHint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace PlayTest;

namespace {

constexpr long kStepsPerMinute = 60 * 60;
constexpr uint16_t kKeys[] = {0x1B, 0x0D, 0x20, 0x08, 0x09, 0x25, 0x26, 0x27, 0x28, 0x70,
                              0x71, 'A',  'B',  'M',  'Q',  'Z',  '1',  '5',  '9'};

// The screens open now, bottom first, by name.
std::vector<std::u16string> OpenScreens() {
    std::vector<std::u16string> names;
    Instance_Base* layer = LiveInstance(_ScreenMgr::Instance()->GetLayer());
    if (!layer) return names;
    for (Instance_Base* child : static_cast<Instance_Movie*>(layer)->GetChildren()) {
        if (child && !child->IsRemoved()) names.emplace_back(child->GetName());
    }
    return names;
}

std::string ScreenList() {
    std::string text;
    for (const auto& name : OpenScreens()) text += WideToNarrow(WString(name)) + " ";
    return text;
}

// A shown and pressable instance of that name anywhere under the movie (a window the screen
// opened inside itself holds its own buttons).
Instance_Base* ShownDescendant(Instance_Movie* movie, const char16_t* name) {
    for (Instance_Base* child : movie->GetChildren()) {
        if (!child || child->IsRemoved() || !child->GetVisible()) continue;
        if (child->GetName() == name && child->GetInputEnabled()) return child;
        if (auto* inner = dynamic_cast<Instance_Movie*>(child))
            if (Instance_Base* found = ShownDescendant(inner, name)) return found;
    }
    return nullptr;
}

// A visible button of the screen, by the first name of the list it has: its own first, then one
// of a window inside it.
Instance_Base* VisibleButton(Screen* screen, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
        Instance_Base* button = LiveInstance(screen->FindChildByPath(name));
        if (button && button->GetVisible() && button->GetInputEnabled()) return button;
    }
    for (const char16_t* name : names)
        if (Instance_Base* button = ShownDescendant(screen, name)) return button;
    return nullptr;
}

class RandomPlay {
public:
    RandomPlay(PlayRun& run, uint32_t seed) : m_run(run), m_random(seed) {}

    void Event() {
        std::uniform_int_distribution<int> kind(0, 99), x(0, 1023), y(0, 767);
        const int k = kind(m_random);
        if (k < 40) {
            m_run.MoveTo(x(m_random), y(m_random));
        } else if (k < 75) {
            m_run.Press(x(m_random), y(m_random));
        } else if (k < 85) {
            // A drag of a few moves with the button held.
            int px = x(m_random), py = y(m_random);
            m_run.MoveTo(px, py);
            m_run.Post(os::WM_LBUTTONDOWN, os::MK_LBUTTON, os::MakeMouseLParam(px, py));
            std::uniform_int_distribution<int> delta(-60, 60);
            for (int i = 0; i < 4; ++i) {
                px += delta(m_random);
                py += delta(m_random);
                m_run.Post(os::WM_MOUSEMOVE, os::MK_LBUTTON, os::MakeMouseLParam(px, py));
                m_run.Step();
            }
            m_run.Post(os::WM_LBUTTONUP, 0, os::MakeMouseLParam(px, py));
        } else if (k < 88) {
            const int px = x(m_random), py = y(m_random);
            m_run.Post(os::WM_RBUTTONDOWN, 0, os::MakeMouseLParam(px, py));
            m_run.Post(os::WM_RBUTTONUP, 0, os::MakeMouseLParam(px, py));
        } else {
            std::uniform_int_distribution<size_t> key(0, std::size(kKeys) - 1);
            m_run.Key(kKeys[key(m_random)]);
        }
    }
    // Steps with an event now and then: most steps none, as a player's hand rests.
    bool Steps(int n) {
        std::uniform_int_distribution<int> chance(0, 9);
        for (int i = 0; i < n; ++i) {
            if (chance(m_random) == 0) Event();
            if (!m_run.Step()) return false;
        }
        return true;
    }

private:
    PlayRun& m_run;
    std::mt19937 m_random;
};

uint32_t Seed() {
    const char* text = std::getenv("ZELV_PLAY_SEED");
    return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 20261219u;
}

long Steps() {
    const char* text = std::getenv("ZELV_PLAY_MINUTES");
    const long minutes = text ? std::max(1L, std::strtol(text, nullptr, 10)) : 10L;
    return minutes * kStepsPerMinute;
}

// What a player could have earned by the time the island's buttons lead on: some puzzle pieces
// of each habitat, now and then all of them, and now and then the whole jigsaw assembled, so
// that the island opens that habitat's photo screen; animals to photograph.
void EarnSomeProgress(std::mt19937& random) {
    if (GetSettings().currentProfileName.empty()) return;
    std::uniform_int_distribution<int> percent(0, 99);
    for (int32_t n = 0; n < 5; ++n) {
        HabitatPuzzleDef* puzzle = GetHabitatPuzzle(n);
        if (!puzzle) continue;
        const int share = percent(random) < 25 ? 100 : percent(random);
        const bool assembled = share == 100 && percent(random) < 50;
        for (PuzzlePieceDef& piece : puzzle->pieces) {
            if (percent(random) >= share) continue;
            piece.found = true;
            piece.placed = piece.placed || assembled;
        }
    }
    PlayerProfile& profile = GetCurrentProfile();
    for (const auto& animal : GetGameData().animals) {
        if (percent(random) >= 50) continue;
        profile.photos[animal.name].animalName = animal.name;
        profile.photos[animal.name].available = true;
    }
}

// From a settled main menu alone, a fade to the screen the island's buttons would open next: a
// level or a journal page. The menu is paused behind the fade, as the island is behind its own.
void Jump(int which, std::mt19937& random, PlayRun& run) {
    EarnSomeProgress(random);
    auto* menu = dynamic_cast<IPausable*>(run.Find(u"MainMenuScreen"));
    if (!menu) return;
    const bool level = which % 2 == 0;
    FadeChanger* fade =
        FadeChanger::StartScreenChange(u"MainMenuScreen", level ? u"GameScreen" : u"JournalScreen", menu);
    if (!fade) {
        menu->Pause(0);
        return;
    }
    if (!level) {
        fade->journalPageRequest = true;
        fade->journalPageType = static_cast<int32_t>(std::uniform_int_distribution<int>(1, 3)(random));
        fade->journalPageId = std::uniform_int_distribution<int>(0, 4)(random);
    }
}

// Removes the bare movies left of screens whose classes are still being built (the island, the
// comics); true when there was one.
bool RemoveBareScreens() {
    Instance_Base* layer = LiveInstance(_ScreenMgr::Instance()->GetLayer());
    if (!layer) return false;
    for (Instance_Base* child : static_cast<Instance_Movie*>(layer)->GetChildren()) {
        if (!child || child->IsRemoved()) continue;
        const std::u16string name(child->GetName());
        const bool comic = name.rfind(u"ComicsScreen", 0) == 0;
        if (!comic && name != u"IslandScreen") continue;
        if (RClassRegistry::Find(std::string_view(comic ? "ComicsScreen" : "IslandScreen"))) continue;
        child->RemoveFromParent(true);
        return true;
    }
    return false;
}

// From wherever the game stands: Esc and the screens' own ways back until the main menu is open
// and alone. False when it is not reached in the given rounds.
bool RouteToMainMenu(PlayRun& run, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        if (!run.StepUntil([] { return !FadeChanger::IsFading(); }, 600)) return false;
        run.Step(30);
        const std::vector<std::u16string> open = OpenScreens();
        if (open.size() == 1 && open[0] == u"MainMenuScreen" && run.Settled(u"MainMenuScreen")) return true;
        if (open.empty()) {
            if (RClassRegistry::Find(std::string_view("IslandScreen"))) return false;  // a black screen
            // Until the island stands, its menu button's fade stands in for it.
            FadeChanger::StartScreenChange(u"", u"MainMenuScreen", nullptr);
            continue;
        }
        // A screen whose class is still being built is a bare movie the screen manager does not
        // know, with no way back of its own yet.
        if (RemoveBareScreens()) continue;
        Screen* top = run.Find(open.back().c_str());
        if (!top) continue;
        Instance_Base* button =
            VisibleButton(top, {u"NoButton", u"CancelButton", u"BackToIslandButton", u"ResumeButton",
                                u"CloseButton", u"OkButton", u"Ok", u"DoneButton", u"BackButton",
                                u"ContinueButton", u"TopPanel.MenuButton"});
        // The first visit's last lesson on the island waits for Play, the only way on.
        if (open.back() == u"IslandScreen" && !VisibleButton(top, {u"TopPanel.MenuButton"}) &&
            (!button || round % 3 == 2))
            if (Instance_Base* play = VisibleButton(top, {u"PlayButton"})) button = play;
        // A lesson that points at an upgrade is answered by its blinking button, and the offer it
        // opens, which cannot be declined, by Buy.
        if (auto* island = instance_cast<IslandScreen>(top)) {
            if (CUpgradeHint* offer = island->GetUpgradeOffer();
                offer && offer->tutorial && offer->GetBuyButton())
                button = offer->GetBuyButton();
            const WString lesson =
                CGameHelpWorker::Get() ? CGameHelpWorker::Get()->GetCurrentHintName() : WString();
            const bool pointer =
                lesson == u"tutorial10" || lesson == u"tutorial33" || lesson == u"tutorial34";
            for (int32_t n = 1; n <= 4 && pointer && !island->GetUpgradeOffer(); ++n)
                if (CUpgradeButton* b = island->GetUpgradeButton(n); b && b->IsBlinking() && b->GetEnabled())
                    button = b;
        }
        if (open.back() == u"GameScreen") {
            run.Key(0x1B);  // the level's own menu
        } else if (open.back() == u"MapMenuScreen" && VisibleButton(top, {u"MenuButton"})) {
            run.Click(VisibleButton(top, {u"MenuButton"}));  // the island's menu leads to the main menu
        } else if (button) {
            run.Click(button);
        } else if (round % 2 == 0) {
            run.Key(0x1B);
        } else {
            run.Press(512, 384);  // a comic's next picture
        }
    }
    return false;
}

TEST(RandomInput, MinutesOfRandomInputThenTheMenusStillLeadToTheMainMenu) {
    const std::filesystem::path pack = ShippedPack();
    if (pack.empty()) GTEST_SKIP() << "no content pack built";
    if (!os::StartWindowSystem()) GTEST_SKIP() << "no window system";
    const uint32_t seed = Seed();
    SCOPED_TRACE("ZELV_PLAY_SEED=" + std::to_string(seed));
    ZelvTest::TempUserHome home;
    std::unique_ptr<PlayRun> run;
    std::unique_ptr<RandomPlay> input;
    const long steps = Steps();
    std::mt19937 jumps(seed);
    long played = 0;
    int starts = 0;
    int chunks = 0;
    std::string lastTrace;
    while (played < steps) {
        // The quit question answered yes ends the program: a player starts it again.
        run.reset();
        GetSettings() = CSettings();
        run = std::make_unique<PlayRun>(pack);
        ASSERT_TRUE(run->started);
        ++starts;
        input = std::make_unique<RandomPlay>(*run, seed + static_cast<uint32_t>(starts));
        bool alive = true;
        while (alive && played < steps) {
            if (++chunks % 40 == 10 && run->Settled(u"MainMenuScreen") && OpenScreens().size() == 1)
                Jump(chunks / 40, jumps, *run);
            const long before = run->steps;
            alive = input->Steps(60);
            if (std::getenv("ZELV_PLAY_TRACE") && ScreenList() != lastTrace) {
                lastTrace = ScreenList();
                std::fprintf(stderr, "%ld: %s\n", played, lastTrace.c_str());
            }
            played += std::max(1L, run->steps - before);
        }
        if (alive) break;
    }
    ASSERT_TRUE(RouteToMainMenu(*run, 60)) << "last screens: " << ScreenList();
    // The menu answers: Options opens and closes.
    Screen* menu = run->Find(u"MainMenuScreen");
    run->Click(LiveInstance(menu->FindChildByPath(u"PanelBottom.OptionsButton")));
    ASSERT_TRUE(run->StepUntil([&] { return run->Settled(u"OptionsScreen"); }));
    run->Click(run->Find(u"OptionsScreen")->FindChild(u"OkButton"));
    EXPECT_TRUE(run->StepUntil([&] { return !run->Find(u"OptionsScreen"); }));
}

}  // namespace
