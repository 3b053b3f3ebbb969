/*
 * Runs the island map between levels: buying upgrades, opening habitats, lessons, and the ways to
 * the level, the journal and the menus. OnStart finds the children and builds m_strategy, OnShow
 * decides whether the island may be entered now, and Enter lifts the pause and offers the hints.
 * Nearly everything that takes time is a step on m_worker, which Update advances. Pause flags
 * decide what can be pressed, and whoever pauses the island has to see that it is released again,
 * also when a popup fails to open. Popups report back through OnPopupClosed, while hints hold the
 * island through PauseForHint. The map menu saves the current hold in m_underMenu and gives it
 * back when it closes.
 */
#include "game/screens/IslandScreen.h"

#include "engine/core/Random.h"
#include "engine/scene/TextInstance.h"
#include "engine/ui/UserInterface.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/effects/DeformMesh.h"
#include "game/effects/FGParticle.h"
#include "game/effects/HightLightAnim.h"
#include "game/effects/SplineStrategy.h"
#include "game/screens/JournalSheets.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/ScreenSupport.h"
#include "game/screens/UpgradeButton.h"
#include "game/screens/UpgradeHint.h"

#include <algorithm>
#include <cstdio>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(IslandScreen, Screen)

int32_t WildlifeHabitat = 0;
// Written together with WildlifeHabitat by OpenWildlife before the photo screen is created. It
// holds the cursor position in root coordinates.
Vector2 WildlifeZoomOrigin{};

namespace {

constexpr uint32_t kDebugResourceKey = '1';
// The whole island's picture, the last of the wallpapers.
constexpr int32_t kIslandWallpaper = 5;

WString Numbered(const char16_t* base, int32_t n) { return base + NarrowToWide(std::to_string(n)); }

// A group the profile does not have counts as empty. The lookup uses find, so asking does not add
// the group to the profile.
bool GroupEmpty(uint32_t group) {
    const auto& groups = GetCurrentProfile().progressGroups;
    const auto it = groups.find(group);
    return it == groups.end() || it->second.empty();
}

// The first habitat's picture is whole and none of its animals has a photo yet.
bool FirstHabitatAwaitsPhotos() {
    return IsHabitatPuzzleComplete(0) &&
           CountPhotographedAnimals(0) + CountPhotographedAnimals(1) + CountPhotographedAnimals(2) == 0;
}

}  // namespace

IslandScreen::IslandScreen() { SaveSettingsFile(); }

IslandScreen::~IslandScreen() {
    m_pendingPurchase = {};
    m_strategy = {};
    // The hint worker was given pointers to these two members in PrepareHints. They have to be
    // taken back before the members are destroyed with the screen.
    if (CGameHelpWorker* hints = CGameHelpWorker::Get()) hints->ReleaseScreen(&m_hintHold, &m_worker);
}

// Puts the screen back to "not set up". Two values serve as marks for that: an empty m_strategy
// makes OnShow postpone itself and Pause merely store its flags, and m_player at 0 makes
// ShowsCurrentPlayer accept any player.
void IslandScreen::Init(const WString& name) {
    Screen::Init(name);
    m_worker.StopAll();
    m_play = m_menu = m_journal = m_tutorialOk = nullptr;
    m_offer = nullptr;
    m_mapMenu = nullptr;
    m_upgradePlace = m_refusal = Handle_IMovie();
    m_upgradeButtons.clear();
    m_strategy = {};
    m_pauseFlags = 0;
    m_tutorialLocation = 0;
    m_pendingPurchase = {};
    m_showPending = false;
    m_player = 0;
    m_playerName.clear();
}

// Looks the button up by name at each call, so the result can be null and callers have to check
// it. The cast is there because the lookup is handed a non-const screen.
CUpgradeButton* IslandScreen::GetUpgradeButton(int32_t location) const {
    return FindChildAs<CUpgradeButton>(*const_cast<IslandScreen*>(this),
                                       Numbered(u"UpgradeButton", location));
}

void IslandScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(false);
    PlayerProfile& p = GetCurrentProfile();
    // Remembers whose island this is, so that ShowsCurrentPlayer can later tell whether the
    // profile has changed under it.
    m_player = p.runId.value;
    m_playerName = GetSettings().currentProfileName;
    // A shorter list is filled up with zeros and a longer one is cut to four entries.
    p.resources.resize(4, 0.0f);
    AddAsGlobalHandler();
    SetRegistrationPoint(512.0f, 384.0f);
    SetScreenPosition(512, 384);
    m_strategy = CLocationStrategy::Create(GetHandle());

    m_play = FindChildAs<CButtonControl>(*this, u"PlayButton");
    m_menu = FindChildAs<CButtonControl>(*this, u"TopPanel.MenuButton");
    m_journal = FindChildAs<CButtonControl>(*this, u"JournalButton");
    for (const char16_t* hidden : {u"pise_number", u"animal_number"})
        if (Instance_Base* child = FindChild(hidden)) child->SetVisible(false);
    for (int32_t n = 1; n <= 4; ++n) InitUpgradeButton(Numbered(u"UpgradeButton", n), n);
    UpdateResourceCounters();
    // A pause asked for before m_strategy existed only stored its flags. Now that the strategy and
    // the buttons are there, it is applied for real.
    if (m_pauseFlags != 0) Pause(m_pauseFlags);
    PrepareHints();
    if (p.levelNumber > 2 || !p.hintsEnabled) ShowAttentionMarks();
    if (p.artefactsFound == kArtefactCount) {
        if (auto* castle = FindChildAs<Instance_Movie>(*this, u"castle")) {
            const uint32_t frames = castle->GetNumFrames();
            // Shows the castle in its final state: with 40 frames this is frame 39. The count is
            // unsigned, so without the test an empty movie would wrap round to a huge frame
            // number.
            castle->SetFrame(frames > 0 ? frames - 1 : 0);
        }
    }
    // An entry in group 6 means that a new set still waits to be announced. Its glows and sparkles
    // are held back here and come with the announcement in Enter.
    if (GroupEmpty(6)) {
        UpdateGlows(false);
        UpdateSparkles(false);
    }
    if (m_showPending) OnShow();
}

void IslandScreen::InitUpgradeButton(const WString& name, int32_t location) {
    auto* button = FindChildAs<CUpgradeButton>(*this, name);
    if (!button) return;
    button->location = location;
    button->InitPlaces();
    button->SetListener(nullptr);
    // Purchases start at the press, through this event, and not through OnButtonClick, for which
    // the listener has just been removed.
    button->MouseDownEvent().Add(QZ::MakeMethodDelegate2(this, &IslandScreen::OnUpgradeButtonPress));
    // Only names and location numbers are kept, not pointers. A button missing from the content is
    // not entered, so the loops over this map pass it by.
    m_upgradeButtons[name] = location;
}

void IslandScreen::OnShow() {
    // The fade-in can begin before the set-up: the showing then follows the set-up.
    if (!m_strategy) {
        m_showPending = true;
        return;
    }
    m_showPending = false;
    if (m_menu) m_menu->SetListener(this);
    if (Instance_Base* place = FindChild(u"UpgradePlace")) m_upgradePlace = place->GetHandle();
    PlaySoundIfIdle(u"Menu", true, true, 1.0f);
    MoveToBack();
    _ScreenMgr* screens = _ScreenMgr::Instance();
    // Under the main menu the island is shown but not entered; StartFromMainMenu queues the
    // entering for when that menu is gone.
    if (screens && screens->FindScreen(u"MainMenuScreen")) return;
    // Made behind a photo screen that is zooming out: that screen still covers the island, which
    // stays paused and enters once it is gone.
    if (Screen* photo = screens ? screens->FindScreen(u"WildLifeScreen") : nullptr) {
        Pause(kFadePause);
        m_worker.AddAction(CInstanceExistsWaitAction::Create(photo->GetHandle()));
        m_worker.AddAction(Call(this, &IslandScreen::EnterAfterPhoto));
        return;
    }
    Enter();
}

void IslandScreen::EnterAfterPhoto() {
    // The photo screen's close resumed the island a step before: a popup of the island's own
    // opened since keeps it paused until that popup resumes it.
    if (m_pauseFlags == 0) Enter();
}

void IslandScreen::Update() {
    Screen::Update();
    m_worker.Update(kScreenStep);
    // The next hint of a chain waits for the map menu: it would come up under it, unheld.
    if (CGameHelpWorker* hints = CGameHelpWorker::Get(); hints && hints->HasPendingHint() && !m_mapMenu)
        hints->ShowPendingHint();
    // Stepped during a pause as well, since the strategy has its own paused flag and a purchase
    // waits for the strategy's worker to finish.
    if (m_strategy) m_strategy->Update(kScreenStep);
    // A hint that came up while a fade still ran: its Menu comes once the fade has gone.
    if (m_heldByHint && !m_mapMenu && m_menu && !m_menu->GetEnabled() && !FadeChanger::IsFading())
        m_menu->SetEnabled(true);
}

// Replaces the current flags and does not add to them: Pause(0) releases everything, whoever asked
// for the hold. It also ends a hint's claim on the island, which is why PauseForHint sets
// m_heldByHint after calling it.
void IslandScreen::Pause(uint32_t flags) {
    m_pauseFlags = flags;
    m_heldByHint = false;
    if (!m_strategy) return;
    m_strategy->paused = (flags & kMapOff) != 0;
    EnableUpgradeButtons((flags & kUpgradesOff) == 0);
    for (CButtonControl* b : {m_journal, m_play, m_menu})
        if (b) b->SetEnabled((flags & kButtonsOff) == 0);
}

void IslandScreen::PauseForHint(uint32_t flags) {
    if (m_mapMenu) {
        // Under the map menu the island stays held; the hint's word is what it gives back.
        m_underMenu.held = flags != 0;
        m_underMenu.byHint = flags != 0;
        m_underMenu.flags = flags;
        // The empty list is a signal: GiveBackAfterMapMenu then applies the new flags afresh
        // instead of restoring button states saved before the hint changed its hold.
        m_underMenu.buttons.clear();
        m_underMenu.mapPaused = (flags & kMapOff) != 0;
        return;
    }
    Pause(flags);
    // A hint may hold the island's buttons, never the way to Options and Quit.
    m_heldByHint = flags != 0;
    if (m_heldByHint && m_menu && !FadeChanger::IsFading()) m_menu->SetEnabled(true);
}

// Saves the hold and then pauses. The order matters, because Pause overwrites the flags, the
// hint's claim and the enabled states that are being saved.
void IslandScreen::HoldForMapMenu() {
    m_underMenu = MenuHold{};
    m_underMenu.held = m_pauseFlags != 0;
    m_underMenu.flags = m_pauseFlags;
    m_underMenu.mapPaused = m_strategy && m_strategy->paused;
    m_underMenu.byHint = m_heldByHint;
    // The states are saved one by one because flags alone cannot describe them: a hint may have
    // switched on Play or a single upgrade button on top of its pause. The Menu button is left
    // out, as its state is worked out again on return.
    std::vector<Instance_Base*> buttons{m_journal, m_play};
    for (const auto& [name, location] : m_upgradeButtons)
        buttons.push_back(FindChildAs<CUpgradeButton>(*this, name));
    for (Instance_Base* b : buttons) {
        if (auto* control = instance_cast<Component>(b))
            m_underMenu.buttons.emplace_back(control->GetHandle(), control->GetEnabled());
    }
    Pause(kFadePause);
    SetHintInput(false);
}

void IslandScreen::GiveBackAfterMapMenu() {
    SetHintInput(true);
    if (!m_underMenu.held) {
        Pause(0);
        return;
    }
    if (m_underMenu.buttons.empty()) {
        // The hold changed while the menu was up: it is given back as it is now.
        PauseForHint(m_underMenu.flags);
        return;
    }
    m_pauseFlags = m_underMenu.flags;
    m_heldByHint = m_underMenu.byHint;
    if (m_strategy) m_strategy->paused = m_underMenu.mapPaused;
    // The buttons were saved as handles, so one that has gone in the meantime fails the cast and
    // is skipped.
    for (const auto& [handle, enabled] : m_underMenu.buttons) {
        if (auto* control = instance_cast<Component>(handle.Get())) control->SetEnabled(enabled);
    }
    // Menu comes back on under a hint's hold even if the flags switch the other buttons off, so
    // that the way to Options and Quit stays open.
    if (m_menu) m_menu->SetEnabled(m_heldByHint || m_pauseFlags == 0 || (m_pauseFlags & kButtonsOff) == 0);
}

void IslandScreen::PutLessonAside() {
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    const WString name = hints ? hints->GetCurrentHintName() : WString();
    if (name.empty()) return;
    // Left for the main menu before its end, the lesson would stay on the island for good with
    // no one waiting for its OK: it goes, and comes again on the next visit.
    if (Instance_Base* movie = FindChild(name)) movie->RemoveFromParent(true);
    // The profile lists shown hints by their index in this table, so the name has to be turned
    // into an index first. A hint at index 7 is forgotten by erasing the value 7.
    const auto& table = GetGameData().hints;
    std::vector<uint32_t>& shown = GetCurrentProfile().shownHints;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name != name) continue;
        if (auto it = std::find(shown.begin(), shown.end(), static_cast<uint32_t>(i)); it != shown.end())
            shown.erase(it);
    }
    // Steps queued for the removed hint would otherwise hold up everything added later. This
    // empties the whole queue, so whatever must still run has to be added after this call.
    m_worker.StopAll();
    m_tutorialOk = nullptr;
    PrepareHints();
}

void IslandScreen::SetHintInput(bool on) {
    // The hint's Ok under the menu must not end the hold the menu will give back.
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    const WString name = hints ? hints->GetCurrentHintName() : WString();
    if (auto* hint = name.empty() ? nullptr : FindChildAs<Instance_Movie>(*this, name))
        hint->EnableInputWithChildren(on);
}

// Enabling is only a permission: a location that already has kUpgradesPerLocation upgrades stays
// off even when the island is released.
void IslandScreen::EnableUpgradeButtons(bool enable) {
    for (const auto& [name, location] : m_upgradeButtons) {
        if (auto* button = FindChildAs<CUpgradeButton>(*this, name))
            button->SetEnabled(enable &&
                               GetUpgradeCount(static_cast<uint32_t>(location)) < kUpgradesPerLocation);
    }
}

void IslandScreen::UpdateSparkles(bool off) {
    for (const auto& [name, location] : m_upgradeButtons)
        if (auto* button = FindChildAs<CUpgradeButton>(*this, name)) button->UpdateSparkles(off);
}

void IslandScreen::UpdateGlows(bool off) {
    for (const auto& [name, location] : m_upgradeButtons)
        if (auto* button = FindChildAs<CUpgradeButton>(*this, name)) button->UpdateGlow(off);
}

void IslandScreen::UpdateResourceCounters() {
    const std::vector<float>& amounts = GetCurrentProfile().resources;
    for (size_t i = 0; i < 3 && i < amounts.size(); ++i) {
        // The fraction is cut off, not rounded: 12.9 is shown as 12.
        const WString text = NarrowToWide(std::to_string(static_cast<int64_t>(amounts[i])));
        const WString counter = u"TopPanel.tile_" + NarrowToWide(std::to_string(i + 1));
        for (const WString& path : {counter, counter + u"_2"})
            if (auto* t = FindChildAs<Instance_Text>(*this, path)) t->SetText(text);
    }
}

void IslandScreen::OnKeyDown(const Handle_IMovie& movie, uint32_t key) {
    Screen::OnKeyDown(movie, key);
    // Esc answers an open offer as its Cancel (a tutorial offer's is off: it cannot be declined);
    // otherwise it is the Menu button's key, while it can be pressed and no popup stands over
    // the island.
    if (m_offer)
        PressOnEscape(*this, m_offer->GetCancelButton(), key);
    else
        PressOnEscape(*this, m_menu, key);
    if (!DebugModeEnabled || key != kDebugResourceKey) return;
    PlayerProfile& p = GetCurrentProfile();
    if (p.resources.size() < 3) p.resources.resize(3, 0.0f);
    for (size_t i = 0; i < 3; ++i) p.resources[i] += 500.0f;
    UpdateResourceCounters();
    // The amounts decide what can be bought, so the glows, the sparkles and an open offer's Buy
    // button are refreshed along with the counters.
    UpdateGlows(false);
    UpdateSparkles(false);
    if (m_offer) m_offer->UpdateBuyButton();
}

void IslandScreen::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    Screen::OnMouseDown(movie, button);
    if (m_offer) {
        const Vector2 p = CursorInRoot(*this);
        // A press on an enabled upgrade button is left to that button's own event, which turns the
        // open offer to the other location. Treated as a press outside, it would cancel the offer
        // instead.
        for (const auto& [name, location] : m_upgradeButtons) {
            auto* b = FindChildAs<CUpgradeButton>(*this, name);
            if (b && b->GetEnabled() && IsPointInInstance(b, p.x, p.y)) return;
        }
        if (button != kMouseLeft) return;
        CButtonControl* cancel = m_offer->GetCancelButton();
        CButtonControl* buy = m_offer->GetBuyButton();
        const bool onBuy = buy && buy->GetEnabled() &&
                           IsPointInInstance(buy, static_cast<float>(static_cast<int32_t>(p.x)),
                                             static_cast<float>(static_cast<int32_t>(p.y)));
        // A left press anywhere except on an enabled Buy counts as Cancel. While Cancel is off,
        // such a press does nothing and the offer stays.
        if (cancel && cancel->GetEnabled() && !onBuy) m_offer->OnButtonClick(cancel);
        return;
    }
    if (button != kMouseLeft || !m_strategy) return;
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    const bool habitatLesson = hints && hints->GetCurrentHintName() == u"tutorial20";
    // A paused island takes no press on the map, except during "tutorial20", the lesson shown when
    // the first habitat awaits its photos.
    if (m_pauseFlags != 0 && !habitatLesson) return;
    const int32_t a = m_strategy->currentLocation;
    if (a >= 0 && a <= 4) {
        if (!IsHabitatPuzzleComplete(a)) return;
        if (hints) hints->OnHintDone();
        auto& groups = GetCurrentProfile().progressGroups;
        // Opening the habitat takes it off group 2. ShowAttentionMarks wants that group empty
        // before it points the player to Play.
        if (auto it = groups.find(2); it != groups.end()) it->second.erase(static_cast<uint32_t>(a));
        OpenWildlife(a);
    } else if (a == CLocationStrategy::kCastle && GetCurrentProfile().artefactsFound == kArtefactCount) {
        OpenWildlife(a);
    }
}

void IslandScreen::OpenWildlife(int32_t location) {
    _ScreenMgr* screens = _ScreenMgr::Instance();
    // Keeps a second press from opening another photo screen while the first one still exists.
    if (!screens || screens->FindScreen(u"WildLifeScreen")) return;
    Pause(kFadePause);
    WildlifeZoomOrigin = CursorInRoot(*this);
    WildlifeHabitat = location;
    // Without the photo screen nothing would ever resume the island.
    if (!screens->CreateScreen(u"WildLifeScreen", u"WildLifeScreen", false, false).IsValid()) Pause(0);
}

void IslandScreen::OnButtonClick(Button* button) {
    if (!button) return;
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    if (button == static_cast<Button*>(m_play)) {
        if (hints) hints->OnHintDone();
        // Leaving goes through the queue, so it comes after the steps that are already waiting
        // there, including those of the hint just ended.
        m_worker.AddAction(Call(this, &IslandScreen::GoToLevel));
    } else if (button == static_cast<Button*>(m_menu)) {
        OpenMapMenu();
    } else if (button == static_cast<Button*>(m_journal)) {
        // In the first two levels the journal button brings up its lesson first. Once ShowHint
        // refuses that lesson, the same click opens the journal.
        if (GetCurrentProfile().levelNumber <= 2 && ShowHint(u"tutorial4")) return;
        if (hints) hints->OnHintDone();
        m_worker.AddAction(Call(this, &IslandScreen::GoToJournal));
    } else if (m_tutorialOk && button == static_cast<Button*>(m_tutorialOk)) {
        if (hints) hints->OnHintDone();
        if (!ShowHint(u"tutorial2")) ShowHint(u"tutorial3");
    }
}

bool IslandScreen::ShowHint(const char16_t* name) {
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    return hints && hints->ShowHint(name, 0.0f, u"Tutorial_show").IsValid();
}

void IslandScreen::GoToLevel() { FadeChanger::StartScreenChange(GetName(), u"GameScreen", this); }

void IslandScreen::GoToJournal() {
    // Counts the completed habitats from the first one on and stops at 4: with 0 and 1 complete
    // and 2 not, the result is 2. If 0 to 3 are all complete it is 4, without testing that last
    // one.
    int32_t n = 0;
    while (n < 4 && IsHabitatPuzzleComplete(n)) ++n;
    PlaySoundEffect(u"Entering Journal", false);
    // The journal opens on the puzzle page of the first habitat still to be assembled.
    if (FadeChanger* fade = FadeChanger::StartScreenChange(GetName(), u"JournalScreen", this)) {
        // The page request travels with the fade object. If the fade is refused there is no
        // object, and nothing is left behind for a later one.
        fade->journalPageRequest = true;
        fade->journalPageType = kJournalPuzzlePage;
        fade->journalPageId = n;
    }
}

void IslandScreen::GoToThirdComic() { FadeChanger::StartScreenChange(GetName(), u"ComicsScreen3", this); }

void IslandScreen::OpenMapMenu() {
    HoldForMapMenu();
    auto* menu = dynamic_cast<MapMenuScreen*>(OpenPopup(u"MapMenuScreen"));
    if (!menu) {
        // No popup would ever resume the island.
        GiveBackAfterMapMenu();
        return;
    }
    // Set only once the popup exists. From here on PauseForHint writes to m_underMenu instead of
    // changing the island itself.
    m_mapMenu = menu;
    menu->GetClosedEvent().Add(QZ::MakeInstanceDelegate(this, &IslandScreen::OnPopupClosed));
}

void IslandScreen::OpenMainMenu() {
    if (auto* menu = dynamic_cast<MainMenuScreen*>(OpenPopup(u"MainMenuScreen"))) menu->EnterFromIsland();
    CloseAfterDelay();
}

// Keeps the island, paused, for five seconds before closing it. If the player comes back sooner,
// StartFromMainMenu empties the queue and thereby cancels the close.
void IslandScreen::CloseAfterDelay() {
    Pause(kFadePause);
    m_worker.AddAction(CWaitAction::Create(5.0f));
    m_worker.AddAction(Call(this, &IslandScreen::CloseScreen));
}

// Both the run id and the profile name have to match; a change in either means that the island on
// show was set up for someone else's progress.
bool IslandScreen::ShowsCurrentPlayer() const {
    // Not set up yet: its start will take whoever is current then.
    return m_player == 0 ||
           (m_player == GetCurrentProfile().runId.value && m_playerName == GetSettings().currentProfileName);
}

void IslandScreen::StartFromMainMenu() {
    // Must come first: the delayed close may still be queued, and it would take the island away
    // after the player has returned.
    m_worker.StopAll();
    Pause(kFadePause);
    _ScreenMgr* screens = _ScreenMgr::Instance();
    Screen* menu = screens ? screens->FindScreen(u"MainMenuScreen") : nullptr;
    m_worker.AddAction(CInstanceExistsWaitAction::Create(menu ? menu->GetHandle() : Handle_IMovie()));
    m_worker.AddAction(Call(this, &IslandScreen::Enter));
}

// ---- purchases ----

void IslandScreen::OnUpgradeButtonPress(Handle_IMovie buttonHandle, MouseButtons /*mouseButton*/) {
    auto* button = instance_cast<CUpgradeButton>(buttonHandle.Get());
    if (!button) return;
    const WString& name = button->GetName();
    // "UpgradeButton" has 13 characters, so a longer name is needed for a number to follow. For
    // "UpgradeButton3" the last character gives location 3. Only one digit is read.
    if (name.rfind(u"UpgradeButton", 0) != 0 || name.size() <= 13) return;
    const char16_t digit = name.back();
    if (digit < u'0' || digit > u'9') return;
    const auto location = static_cast<uint32_t>(digit - u'0');

    if (!IsUpgradeAllowed(location)) {
        auto* place = m_upgradePlace.GetMovie();
        if (!m_refusal.Get() && GetUpgradeCount(location) < 9 && place) {
            Pause(kFadePause);
            m_refusal = place->CreateInstance(u"NotUpdateHint", u"NotUpdateHint");
            if (m_offer) {
                m_worker.AddAction(CAnimationWaitAction::Create(m_offer->GetHandle(), u"hide", true));
                // Cleared at once, while the offer still plays "hide", so the next press does not
                // turn a leaving window to another location.
                m_offer = nullptr;
            }
            auto* refusal = m_refusal.GetMovie();
            if (refusal) ShowUpgradeRefusal(refusal->FindChild(u"message"), GetUpgradeRefusal(location));
            Instance_Base* ok = refusal ? refusal->FindChildByPath(u"OkButton").Get() : nullptr;
            m_worker.AddAction(CAnimationWaitAction::Create(m_refusal, u"show"));
            // Without an OK button the window could never be closed: it leaves after its show.
            if (ok) m_worker.AddAction(CWaitMouseAction::Create(ok->GetHandle()));
            m_worker.AddAction(CAnimationWaitAction::Create(m_refusal, u"hide", true));
            // Queued behind the refusal's "hide", so the island stays held until the window has
            // been answered and has played out.
            m_worker.AddAction(Call(this, &IslandScreen::Resume));
            // A window the content lacks must not leave the island paused.
            if (!refusal) Pause(0);
        }
    } else if (!m_pendingPurchase) {
        // Reached only while no purchase is pending. m_pendingPurchase covers the gap between this
        // press and OpenUpgradeHint, in which a second press would otherwise open a second offer.
        Pause(kUpgradePressed);
        button->SetEnabled(false);
        // The number already bought serves as the index of the upgrade on offer: with two bought,
        // the offer shows index 2.
        const uint32_t n = BoughtAt(location);
        if (m_offer) {
            // An open offer is reused. Its fields are set first, because ChangeUpgrade takes no
            // arguments and has to find the new choice in them.
            m_offer->location = static_cast<int32_t>(location);
            m_offer->upgradeIndex = static_cast<int32_t>(n);
            m_offer->tutorial = false;
            m_offer->ChangeUpgrade();
        } else {
            CGameHelpWorker* hints = CGameHelpWorker::Get();
            // A finished hint may still have steps in the queue. The hold, or the switching off of
            // this one button, is therefore queued behind them, so that they do not have the last
            // word.
            if (hints && hints->OnHintDone()) {
                if (m_tutorialLocation != 0)
                    m_worker.AddAction(Call(this, &IslandScreen::PauseForPopup));
                else
                    m_worker.AddAction(Hold(CExecuteAction1<bool>::Create(
                        false, QZ::MakeMethodDelegate1(static_cast<CButtonControl*>(button),
                                                       &CButtonControl::SetEnabled))));
            }
            QZ::THolder<CActionBase> wait = Hold(CWaitAction::Create(0.0f));
            wait->AddNextAction(Hold(CExecuteAction1<uint32_t>::Create(
                location, QZ::MakeMethodDelegate1(this, &IslandScreen::OpenUpgradeHint))));
            m_worker.AddAction(wait);
            m_pendingPurchase = wait;
        }
    }
    BlinkUpgradeButtons(0);
}

void IslandScreen::OpenUpgradeHint(uint32_t location) {
    // Cleared before anything can fail, so that the player can press again even if no offer could
    // be made.
    m_pendingPurchase = {};
    auto* place = m_upgradePlace.GetMovie();
    auto* offer =
        place ? instance_cast<CUpgradeHint>(place->CreateInstance(u"HintUpgrade", u"HintUpgrade").Get())
              : nullptr;
    if (!offer) {
        // Nothing to answer: the island must not stay paused.
        Pause(0);
        return;
    }
    m_offer = offer;
    offer->GetClosedEvent().Add(QZ::MakeInstanceDelegate(this, &IslandScreen::OnPopupClosed));
    offer->location = static_cast<int32_t>(location);
    offer->upgradeIndex = static_cast<int32_t>(BoughtAt(location));
    offer->tutorial = false;
    if (m_tutorialLocation != 0) {
        offer->tutorial = true;
        // Used up by the first offer, so only that one is a tutorial offer; later offers can be
        // declined.
        m_tutorialLocation = 0;
    }
}

// Creates the announcement now but plays it after the given step. The handle is returned so that
// the caller can queue a wait until the text is gone; it is empty if the text could not be made.
Handle_IMovie IslandScreen::AnnounceNewSet(QZ::THolder<CActionBase> after) {
    Handle_IMovie text = CreateInstance(u"NewUpgradesScreen", u"NewUpgradesText");
    if (Instance_Base* made = text.Get()) {
        made->SetPosition(512.0f, 384.0f);
        after->AddNextAction(Hold(CAnimationWaitAction::Create(text, u"", true)));
    }
    return text;
}

void IslandScreen::OnPopupClosed(Handle_IMovie sender, bool accepted) {
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    if (m_offer && sender.Get() == m_offer) {
        const int32_t L = m_offer->location;
        if (accepted) {
            if (CUpgradeButton* button = GetUpgradeButton(L)) {
                button->UpdateSparkles(true);
                button->UpdateGlow(true);
            }
            // The purchase has to come before the count below, which is compared with the limits
            // as the new total. The four values are used as left, top, right and bottom of the
            // built upgrade.
            const auto rect =
                m_strategy ? m_strategy->BuyUpgrade(static_cast<uint32_t>(L)) : std::array<float, 4>{};
            PlayerProfile& p = GetCurrentProfile();
            const uint32_t total = GetUpgradeCount(0);
            if (total == kUpgradesBeforeArtefacts && p.artefactsFound < kArtefactCount)
                p.progressGroups[6].insert(0);

            // This step heads the chain: what is attached to it starts when the strategy's worker
            // has finished. Without a strategy a zero wait takes its place, so there is still
            // something to attach to.
            QZ::THolder<CActionBase> w;
            if (m_strategy)
                w = m_worker.AddAction(Hold(CActionsWaitAction::Create(&m_strategy->GetWorker())));
            else
                w = m_worker.AddAction(Hold(CWaitAction::Create(0.0f)));
            // The bought button's glow was switched off above. If no other button glows either,
            // the set is complete and the next one is announced, unless the total has reached the
            // point where the artefacts are needed first.
            bool anyGlow = false;
            for (int32_t n = 1; n <= 4; ++n)
                if (CUpgradeButton* b = GetUpgradeButton(n); b && b->IsGlowShown()) anyGlow = true;
            Handle_IMovie announcement;
            if (!anyGlow && total < kUpgradesBeforeArtefacts) {
                UpdateSparkles(true);
                w->AddNextAction(Call(this, &IslandScreen::FlashUpgradeButtons));
                announcement = AnnounceNewSet(w);
                m_worker.AddAction(CWaitAction::Create(1.0f));
            }
            m_worker.AddAction(Call(this, &IslandScreen::UpdateGlowsOn));
            m_worker.AddAction(Call(this, &IslandScreen::UpdateSparklesOn));
            m_worker.AddAction(CInstanceExistsWaitAction::Create(announcement));
            // After the last upgrade no Resume is queued: the island stays held until the comic
            // takes over.
            if (total == kTotalUpgrades) {
                m_worker.AddAction(CWaitAction::Create(1.0f));
                m_worker.AddAction(Call(this, &IslandScreen::GoToThirdComic));
            } else {
                m_worker.AddAction(Call(this, &IslandScreen::Resume));
            }
            // The total includes the purchase just made, so its decoration is at total minus one:
            // after the 12th upgrade, index 11.
            if (const LocationDecorDef* step = GetGameData().GetDecoration(static_cast<int32_t>(total) - 1)) {
                if (step->upgradeSet == 2 || step->upgradeSet == 3) {
                    UnlockItemsForUpgradeSet(step->upgradeSet);
                    if (hints)
                        hints->ShowHint(step->upgradeSet == 2 ? u"tutorial39" : u"tutorial40", 0.0f,
                                        u"New Set");
                }
            }
            UpdateResourceCounters();
            if (p.levelNumber == 2) ShowHint(u"tutorial11");
            if (CUpgradeButton* button = GetUpgradeButton(L)) {
                float l = 0, t = 0, r = 0, b = 0;
                button->GetBounds(l, t, r, b);
                // The ribbons fly from the middle of the button to the middle of the upgrade. With
                // left 100 and right 160, the start is at x 130.
                PlayUpgradeEffect(rect[2] - rect[0], rect[3] - rect[1], (l + r) / 2, (t + b) / 2,
                                  (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2);
            }
        } else {
            Pause(0);
        }
        m_offer = nullptr;
        if (!ShowHint(u"tutorial2")) ShowHint(u"tutorial3");
        return;
    }
    if (m_mapMenu && sender.Get() == m_mapMenu) {
        // Must be cleared before the hold is given back: with it still set, PauseForHint would
        // only write to m_underMenu again and the island would stay paused.
        m_mapMenu = nullptr;
        if (accepted) {
            // Comes before OpenMainMenu because it may empty the queue, and the delayed close of
            // the island is queued there.
            PutLessonAside();
            OpenMainMenu();
        } else {
            GiveBackAfterMapMenu();
        }
    }
}

void IslandScreen::PlayUpgradeEffect(float w, float h, float x0, float y0, float x1, float y1) {
    PlaySoundEffect(u"Upgrade", false);
    UserInterface* ui = UserInterface::Instance();
    Instance_Movie* root = ui ? ui->GetRoot() : nullptr;
    if (!root) return;
    // Ten ribbons from the button to points spread over the built upgrade.
    static constexpr uint32_t kRibbonColours[] = {0xffaaaaffu, 0xff44ff44u, 0xffff9933u, 0xff22ff66u,
                                                  0xffff5555u};
    Rand15& random = Rand15::ThreadInstance();
    for (int i = 0; i < 10; ++i) {
        // Spreads the targets evenly over the width around the centre: a draw of 750 with w at 200
        // gives (0.75 - 0.5) * 200, 50 to the right. The offset stays within half the width either
        // way, and py does the same with the height.
        const float px = x1 + (static_cast<float>(random.Next() % 1000) / 1000.0f - 0.5f) * w;
        const float py = y1 + (static_cast<float>(random.Next() % 1000) / 1000.0f - 0.5f) * h;
        const WString ribbonName = u"particle_" + NarrowToWide(std::to_string(NextParticleNameNumber()));
        auto* loft =
            instance_cast<CDeformLoft>(root->CreateEmptyInstanceOfClass(ribbonName, "CDeformLoft").Get());
        if (!loft) continue;
        loft->Build(1.0f, u"images\\particles_11.png", kRibbonColours[random.Next() % 5], 0.0f, 0.0f, 1.0f,
                    1.0f, 20);
        loft->removeAtEnd = true;
        const PathDef* path = GetGameData().FindPath("chip_get_" + std::to_string(random.Next() % 4 + 1));
        // A missing or one-point path flies straight.
        std::vector<QZ::TPoint<float>> points = {{0.0f, 0.0f}, {1.0f, 0.0f}};
        if (path && path->points.size() >= 2) points = path->points;
        loft->SetPathStrategy(DoLineSplineStrategy::Create({x0, y0}, {px, py}, std::move(points)));
        loft->trail = 0.8f;
        loft->width = 30.0f;
        loft->SetRenderFlags(2);
    }
    const WString name = u"particle_" + NarrowToWide(std::to_string(NextParticleNameNumber()));
    auto* burst =
        instance_cast<CFGParticle>(root->CreateEmptyInstance(name, CFGParticle::StaticClass()).Get());
    if (!burst) return;
    burst->Load(u"effects\\apgrade.fgp");
    burst->SetTexture(u"images\\particles_001.png");
    burst->localSpace = false;
    burst->SetEmitTime(1.0f);
    burst->GetSystem().SetPosition(0.0f, 0.0f);
    // Created silent and switched on by StartBurst, so that its place and size are set before the
    // first particle.
    burst->GetSystem().emitting = false;
    burst->GetSystem().params.extentX = w * 0.6f;
    burst->GetSystem().params.extentY = h * 0.6f;
    burst->SetPosition(x1, y1);
    // The burst starts when the ribbons arrive.
    QZ::THolder<CActionBase> wait = Hold(CWaitAction::Create(0.5f));
    wait->AddNextAction(Hold(CExecuteAction1<Handle_IMovie>::Create(
        burst->GetHandle(), QZ::MakeMethodDelegate1(this, &IslandScreen::StartBurst))));
    // Started on its own and not added to the queue, where the burst would have to wait for the
    // whole purchase sequence and miss the ribbons.
    m_worker.StartAction(wait);
}

void IslandScreen::StartBurst(Handle_IMovie burst) {
    // Half a second has passed since the burst was made. If it has been removed by then, the cast
    // gives null and nothing happens.
    if (auto* particle = instance_cast<CFGParticle>(burst.Get())) particle->GetSystem().emitting = true;
}

void IslandScreen::FlashUpgradeButtons() {
    PlaySoundEffect(u"Upgrade_buttons", false);
    Instance_Movie* parent = GetParent();
    if (!parent) return;
    for (const auto& [name, location] : m_upgradeButtons) {
        if (Instance_Base* b = FindChild(name))
            parent->CreateEffect(u"alfa", name + u"alfa", b->GetX(), b->GetY());
    }
}

// A number from 1 to 4 blinks that one button, 0 stops all four, and any other value, such as -1,
// blinks them all in turn. Their delays are (i - 1) / 6: 0, about 0.17, about 0.33 and 0.5.
void IslandScreen::BlinkUpgradeButtons(int32_t location) {
    if (location >= 1 && location <= 4) {
        if (CUpgradeButton* b = GetUpgradeButton(location)) b->Blink(true, 0.0f, 0.0f);
        return;
    }
    for (int32_t i = 1; i <= 4; ++i)
        if (CUpgradeButton* b = GetUpgradeButton(i))
            b->Blink(location != 0, static_cast<float>(i - 1) / 6.0f, 0.5f);
}

// ---- entering and hints ----

void IslandScreen::Enter() {
    // Lifts whatever hold led up to the entering. The announcement below and the hints then set
    // their own, so this has to come first.
    Pause(0);
    PlayerProfile& p = GetCurrentProfile();
    if (p.artefactsFound == kArtefactCount && !GroupEmpty(6)) {
        // Cleared as soon as the announcement is due, so the next visit does not repeat it.
        p.progressGroups[6].clear();
        Pause(kFadePause);
        // Waits for a running fade to finish before the new set is announced. The text is attached
        // to this step, while the remaining steps queue behind it.
        QZ::THolder<CActionBase> f =
            m_worker.AddAction(Hold(CInstanceExistsWaitAction::Create(FadeChanger::ActiveFadeHandle())));
        m_worker.AddAction(Call(this, &IslandScreen::FlashUpgradeButtons));
        const Handle_IMovie text = AnnounceNewSet(f);
        m_worker.AddAction(CWaitAction::Create(1.0f));
        m_worker.AddAction(Call(this, &IslandScreen::UpdateGlowsOn));
        m_worker.AddAction(Call(this, &IslandScreen::UpdateSparklesOn));
        m_worker.AddAction(CInstanceExistsWaitAction::Create(text));
        m_worker.AddAction(Call(this, &IslandScreen::Resume));
    }
    ShowIslandHints();
}

void IslandScreen::PrepareHints() {
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    if (!hints) return;
    hints->PrepareHints(GetHandle());
    hints->SetActionWorker(&m_worker);
    hints->SetPausable(&m_hintHold);
    // This runs at the start and again after a lesson is put aside. Without the clearing, the
    // handler would be added twice and each hint handled twice.
    hints->HintShownEvent().Clear();
    hints->HintShownEvent().Add(QZ::MakeMethodDelegate1(this, &IslandScreen::OnHintShown));
}

void IslandScreen::ShowIslandHints() {
    const PlayerProfile& p = GetCurrentProfile();
    // The branches go by priority: a refused hint gives false and lets the next branch try, while
    // one that is shown ends the search.
    if (ShowHint(u"tutorial1")) {
        BlinkUpgradeButtons(-1);
        // Queued after the hint has been asked for, so the buttons blink while the hint's own
        // steps run and stop after them.
        m_worker.AddAction(Hold(CExecuteAction1<int32_t>::Create(
            0, QZ::MakeMethodDelegate1(this, &IslandScreen::BlinkUpgradeButtons))));
    } else if (p.levelNumber <= 1 && (ShowHint(u"tutorial2") || ShowHint(u"tutorial3"))) {
        // The first island's lessons go on where a visit left them.
    } else if (FirstHabitatAwaitsPhotos() && ShowHint(u"tutorial20")) {
        // The restored habitat goes before the level's pointers: refused now, its hint would
        // come only after the player had found the habitat by himself.
    } else if (p.levelNumber == 2) {
        // Its offer cannot be declined: pointed at an upgrade that cannot be bought now (hints
        // switched on again after buying elsewhere), it would hold the island for good.
        if (IsUpgradeAllowed(4) && CanAffordUpgrade(4)) ShowHint(u"tutorial10");
    } else if (p.levelNumber == 3) {
        ShowHint(u"tutorial16");
    } else if (p.levelNumber > 3) {
        // Points at a location only if nothing has been bought there and the player can pay.
        // OnHintShown ties "tutorial33" to location 1 and "tutorial34" to location 3, so these
        // numbers have to agree.
        if (BoughtAt(1) == 0 && CanAffordUpgrade(1))
            ShowHint(u"tutorial33");
        else if (BoughtAt(3) == 0 && CanAffordUpgrade(3))
            ShowHint(u"tutorial34");
    }
    // The four locations hold every upgrade; the automatic one only follows them.
    if (GetUpgradeCount(0) >= kTotalUpgrades) ShowHint(u"tutorial49");
    if (p.artefactsFound == kArtefactCount) {
        CGameHelpWorker* hints = CGameHelpWorker::Get();
        const Handle_IMovie told =
            hints ? hints->ShowHint(u"tutorial56", 0.0f, u"Tutorial_show") : Handle_IMovie();
        // The wallpaper is exported only if the hint has come up, because the outcome is shown
        // inside that hint.
        if (told.IsValid()) ShowWallpaperOutcome(told, ExportWallpaper(kIslandWallpaper), kIslandWallpaper);
    }
}

void IslandScreen::OnHintShown(Handle_IMovie hint) {
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    const WString name = hints ? hints->GetCurrentHintName() : WString();
    // The old pointer belonged to the previous hint's movie, so it is dropped before the new hint
    // is examined.
    m_tutorialOk = nullptr;
    if (name == u"tutorial1" || name == u"tutorial2") {
        EnableUpgradeButtons(true);
        if (auto* movie = hint.GetMovie()) {
            m_tutorialOk = FindChildAs<CButtonControl>(*movie, u"Ok");
            if (m_tutorialOk) m_tutorialOk->SetListener(this);
        }
    } else if (name == u"tutorial3" || name == u"tutorial12") {
        if (m_play) m_play->SetEnabled(true);
        HighlightPlayButton();
    } else if (name == u"tutorial10") {
        m_tutorialLocation = 4;
    } else if (name == u"tutorial16") {
        if (m_journal) m_journal->SetEnabled(true);
    } else if (name == u"tutorial33") {
        m_tutorialLocation = 1;
    } else if (name == u"tutorial34") {
        m_tutorialLocation = 3;
    }
    if (m_tutorialLocation != 0) {
        BlinkUpgradeButtons(m_tutorialLocation);
        // Switches on the one button the lesson is about. The location stays set until
        // OpenUpgradeHint turns it into a tutorial offer.
        if (CUpgradeButton* b = GetUpgradeButton(m_tutorialLocation)) b->SetEnabled(true);
        // The hint is still queueing its own steps: added now, the pause would run before
        // them and switch off the very button the hint waits for. It goes behind them.
        QZ::THolder<CActionBase> later = Hold(CWaitAction::Create(0.0f));
        later->AddNextAction(Call(this, &IslandScreen::QueuePauseBehindHint));
        m_worker.StartAction(later);
    }
    if (m_mapMenu) {
        // Come up under the map menu: what it opened is given back with the rest.
        const uint32_t flags = m_underMenu.flags;
        // Saves the buttons again, now with those this hint has just switched on. It would also
        // save the map menu's own pause as the island's, so the flags kept from before are written
        // back over it.
        HoldForMapMenu();
        m_underMenu.held = true;
        m_underMenu.flags = flags;
        m_underMenu.byHint = true;
    }
}

void IslandScreen::QueuePauseBehindHint() { m_worker.AddAction(Call(this, &IslandScreen::PauseForPopup)); }

// Shows the player where to go next. Puzzle pieces found but not yet placed come first and point
// to the journal; Play is lit up only when there are none, no animal lacks a photo and group 2 is
// empty.
void IslandScreen::ShowAttentionMarks() {
    int32_t waiting = 0;
    for (int32_t n = 0; n < 5; ++n) {
        // Each piece adds 1 if it is found and not placed, otherwise 0: of three found pieces with
        // one placed, two are waiting.
        if (const HabitatPuzzleDef* puzzle = GetHabitatPuzzle(n))
            for (const PuzzlePieceDef& piece : puzzle->pieces) waiting += piece.found && !piece.placed;
    }
    if (waiting > 0) {
        if (auto* blink = FindChildAs<Instance_Movie>(*this, u"Blink")) blink->SetPlaying(true);
        if (m_journal) m_journal->SetLabelsEnabled(false);
    } else if (CountAnimalsWithoutPhoto(-1) == 0 && GroupEmpty(2)) {
        HighlightPlayButton();
    }
}

void IslandScreen::HighlightPlayButton() {
    if (!m_play) return;
    m_worker.StartAction(Hold(
        CHightLightAnim::CreateForOne(m_play->GetHandle(), -1.0f, GetHandle(), u"effects\\rect_star.fgp")));
}
