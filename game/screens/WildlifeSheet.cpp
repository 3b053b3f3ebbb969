/*
 * Fills the journal's wildlife page and plays in the photos that have not been shown on it yet.
 * The number page * 5 + slot ties a slot to an entry of the animal list; the same number marks a
 * new photo in the profile's group 0, while the photos themselves are kept by animal name.
 * ShowPage fills the slots, pauses the journal and queues ShowNewPhotos, which in turn queues
 * ResumeJournal. A click on a photo opens the description popup and pauses the journal until
 * OnDescriptionClosed resumes it.
 */
#include "game/screens/WildlifeSheet.h"

#include "engine/files/XmlNode.h"
#include "engine/scene/TextInstance.h"
#include "game/board/BoardObjects.h"
#include "game/controls/ButtonControl.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/screens/AnimalDescriptionScreen.h"
#include "game/screens/Descriptions.h"
#include "game/screens/JournalScreen.h"
#include "game/screens/PhotoSupport.h"
#include "game/screens/ScreenSupport.h"

#include <algorithm>
#include <string>

using namespace ZelvEngine;

namespace {

// Starts the name of each Latin title created in a slot, so that ShowPage can find the title left
// by the page shown before.
constexpr char16_t kLatinPrefix[] = u"latin_";

// Group 0 of the profile: the animals photographed and not shown on these pages yet.
std::set<uint32_t>& NewPhotos() { return GetCurrentProfile().progressGroups[0]; }

// Sets the frame without starting playback. A label the movie lacks leaves it on its present
// frame.
void GoToLabel(Instance_Movie& movie, WStringView label) {
    uint32_t frame = 0;
    if (movie.FindLabelFrame(label, frame)) movie.SetFrame(frame);
}

bool StartsWith(const WString& text, WStringView prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

QZ::THolder<CWildlifeSheet> CWildlifeSheet::Create(const Handle_IMovie& journal) {
    return QZ::THolder<CWildlifeSheet>(new CWildlifeSheet(journal));
}

// The popup and the slots hold references to this sheet and may outlive it, so both are detached
// here. A slot's handler is cleared only while it is still this sheet.
CWildlifeSheet::~CWildlifeSheet() {
    m_worker.StopAll();
    if (auto* popup = instance_cast<AnimalDescriptionScreen>(m_popup.Get())) popup->GetClosedEvent().Clear();
    for (int32_t i = 0; i < kSlots; ++i) {
        Instance_Movie* slot = Slot(i);
        if (slot && slot->GetEventHandler() == this) slot->SetEventHandler(nullptr);
    }
}

// The worker advances by one fixed step per call, so the timing of its actions follows the number
// of updates, not the elapsed time passed in.
void CWildlifeSheet::Update(float /*elapsed*/) { m_worker.Update(CActionBase::kStep); }

// Looks the slot up by name on each call, so no pointer is kept that could go stale with the page.
// Slot 0 is the child "Photo1"; without a live page the result is null.
Instance_Movie* CWildlifeSheet::Slot(int32_t i) const {
    Instance_Movie* page = LiveMovie(m_page);
    return page ? instance_cast<Instance_Movie>(
                      page->FindChild(u"Photo" + NarrowToWide(std::to_string(i + 1))))
                : nullptr;
}

int32_t CWildlifeSheet::SlotIndex(const Instance_Base* movie) const {
    if (!movie) return -1;
    for (int32_t i = 0; i < kSlots; ++i)
        if (Slot(i) == movie) return i;
    return -1;
}

// Only stores the page number; OnStart fills the page. With 4 pages the index is held to 0 to 3,
// and with none it becomes 0, not -1.
void CWildlifeSheet::CreatePage(int32_t index) {
    m_kind = kJournalWildlifePage;
    MakePage(kPageDefinition, kPageDefinition);
    FindNavigationButtons();
    m_index = std::clamp(index, 0, std::max(0, PageCount(kJournalWildlifePage) - 1));
}

// Start events of other movies are ignored, so the slots are filled only when the page itself
// starts.
void CWildlifeSheet::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() == nullptr || movie.Get() != m_page.Get()) return;
    CBaseSheet::OnStart(movie);
    ShowPage(m_index);
}

void CWildlifeSheet::ResumeJournal() {
    if (JournalScreen* journal = GetJournal()) journal->Pause(0);
}

void CWildlifeSheet::ShowPage(int32_t index) {
    m_index = index;
    // Drops the actions still queued for the page shown before. ShowNewPhotos reads m_index when
    // it runs, so a leftover call would act on the new page too early.
    m_worker.StopAll();
    const auto& animals = GetGameData().animals;
    PlayerProfile& profile = GetCurrentProfile();
    for (int32_t i = 0; i < kSlots; ++i) {
        Instance_Movie* slot = Slot(i);
        // Page 2, slot 3 is entry 2 * 5 + 3 = 13. The last page may be short: with 12 animals,
        // page 2 fills slots 0 and 1 and skips the rest.
        const size_t n = static_cast<size_t>(index) * kSlots + static_cast<size_t>(i);
        if (!slot || n >= animals.size()) continue;
        slot->DeleteAllParticles();
        const WString& name = animals[n].name;
        if (const XmlNode* entry = FindAnimalDescription(name)) {
            if (auto* text = FindChildAs<Instance_Text>(*slot, u"text.text")) {
                text->SetText(DescriptionText(*entry, u"name"));
                text->SetAllowFiltering(false);
            }
        }
        AnimalPhoto& photo = profile.photos[name];
        photo.animalName = name;
        // A picture whose pixels do not fill its size counts as no photo at all.
        if (!IsUsablePhoto(photo)) {
            // Without a handler the slot gets no hover or click events, so a place with no photo
            // does not react to the mouse.
            slot->SetEventHandler(nullptr);
            GoToLabel(*slot, u"show");
            continue;
        }
        slot->SetEventHandler(this);
        // A new photo waits at the start of its "show" animation, which ShowNewPhotos plays later;
        // one seen before goes straight to the last frame.
        if (NewPhotos().count(static_cast<uint32_t>(n))) {
            GoToLabel(*slot, u"show");
        } else {
            const uint32_t frames = slot->GetNumFrames();
            // The frame count is unsigned, so 0 - 1 would wrap to a huge frame number.
            slot->SetFrame(frames > 0 ? frames - 1 : 0);
        }
        if (auto* place = FindChildAs<Instance_Movie>(*slot, u"ImagePlace")) ShowPhotoIn(*place, photo);
        if (auto* latin = FindChildAs<Instance_Movie>(*slot, u"LatinPlace")) {
            for (Instance_Base* child : latin->GetChildren()) {
                if (child && !child->IsRemoved() && StartsWith(child->GetName(), kLatinPrefix)) {
                    child->RemoveFromParent(true);
                    // Leave the loop at once, since the removal may change the list being walked.
                    // One removal is enough, as each fill adds a single title.
                    break;
                }
            }
            latin->CreateInstance(name, kLatinPrefix + name);
        }
    }
    JournalScreen* journal = GetJournal();
    // The journal stays paused until ResumeJournal runs at the end of the chain queued here. The
    // wait lets the page turn finish before new photos appear; without a journal it uses 1.0.
    if (journal) journal->Pause(IPausable::kFadePause);
    m_worker.AddAction(
        QZ::THolder<CActionBase>(CWaitAction::Create(journal ? journal->GetTurnDuration() : 1.0f)));
    m_worker.AddAction(Call(this, &CWildlifeSheet::ShowNewPhotos));
}

// Plays in the new photos of the current page and takes them out of the profile's set, so each
// appears this way once.
void CWildlifeSheet::ShowNewPhotos() {
    const auto& animals = GetGameData().animals;
    JournalScreen* journal = GetJournal();
    const float turn = journal ? journal->GetTurnDuration() : 1.0f;
    Handle_IMovie lastSparkle;
    bool animated = false;
    for (int32_t i = 0; i < kSlots; ++i) {
        Instance_Movie* slot = Slot(i);
        const uint32_t n = static_cast<uint32_t>(m_index * kSlots + i);
        if (!slot || n >= animals.size()) continue;
        slot->DeleteAllParticles();
        if (!NewPhotos().count(n)) continue;
        // Erased before the picture is checked, so an entry with an unusable picture is dropped
        // too and does not come up again.
        NewPhotos().erase(n);
        if (!IsUsablePhoto(GetCurrentProfile().photos[animals[n].name])) continue;
        GoToLabel(*slot, u"show");
        const Handle_IMovie sparkle = slot->CreateEffect(u"alfa_photo", u"alfa_photo",
                                                         slot->GetWidth() / 2 - 80, slot->GetHeight() / 2);
        if (sparkle.IsValid()) lastSparkle = sparkle;
        QZ::THolder<CActionBase> appear = QZ::THolder<CActionBase>(CWaitAction::Create(turn));
        appear->AddNextAction(PlayLabelAndWait(*slot, u"show"));
        m_worker.StartAction(appear);
        animated = true;
    }
    // One sound serves the whole page, however many photos appear.
    if (animated) PlaySoundEffect(u"Photo_appear", false);
    m_worker.AddAction(QZ::THolder<CActionBase>(CInstanceExistsWaitAction::Create(lastSparkle)));
    // Queued even when nothing was new, because ShowPage paused the journal in that case as well.
    m_worker.AddAction(Call(this, &CWildlifeSheet::ResumeJournal));
}

void CWildlifeSheet::OnMouseEnter(const Handle_IMovie& movie) {
    auto* slot = movie.GetMovie();
    if (m_locked || !slot || !StartsWith(slot->GetName(), u"Photo")) return;
    if (slot->SetFrameFromLabel(u"over")) slot->SetPlaying(true);
}

void CWildlifeSheet::OnMouseLeave(const Handle_IMovie& movie) {
    auto* slot = movie.GetMovie();
    if (m_locked || !slot || !StartsWith(slot->GetName(), u"Photo")) return;
    if (slot->SetFrameFromLabel(u"leave")) slot->SetPlaying(true);
}

// Acts on button 0 over one of the five slots, and only if the animal has a usable photo. The
// journal is paused last, once the popup exists, so a failed creation leaves it running.
void CWildlifeSheet::OnMouseUp(const Handle_IMovie& movie, int32_t button) {
    auto* slot = movie.GetMovie();
    const int32_t i = SlotIndex(slot);
    if (m_locked || button != 0 || i < 0) return;
    // The animal comes from the slot's place in the list, not from its title, which may be
    // missing from the content.
    const auto& animals = GetGameData().animals;
    const size_t n = static_cast<size_t>(m_index) * kSlots + static_cast<size_t>(i);
    if (n >= animals.size()) return;
    AnimalPhoto& photo = GetCurrentProfile().photos[animals[n].name];
    if (!IsUsablePhoto(photo)) return;
    PlaySoundEffect(u"Clicking on animal photo", false);
    _ScreenMgr* screens = _ScreenMgr::Instance();
    const Handle_IMovie handle =
        screens ? screens->CreateScreen(u"AnimalDescriptionScreen", u"AnimalDescriptionScreen", false, false)
                : Handle_IMovie();
    auto* popup = instance_cast<AnimalDescriptionScreen>(handle.Get());
    if (!popup) return;
    // OnDescriptionClosed compares the closing popup with this handle and ignores others, so it
    // has to be set for the journal to resume.
    m_popup = handle;
    popup->SetPhoto(&photo);
    popup->GetClosedEvent().Add(QZ::MakeMethodDelegate2(this, &CWildlifeSheet::OnDescriptionClosed));
    if (slot->SetFrameFromLabel(u"over")) slot->SetPlaying(true);
    if (JournalScreen* journal = GetJournal()) journal->Pause(IPausable::kFadePause);
}

void CWildlifeSheet::OnDescriptionClosed(Handle_IMovie popup, bool /*answer*/) {
    if (!m_popup.IsValid() || popup.Get() != m_popup.Get()) return;
    ResumeJournal();
    m_popup = Handle_IMovie();
}

// Both directions refill the same page movie, so the journal is called before ShowPage replaces
// the old content: going forward it starts the turn, going back it keeps a copy and turns
// afterwards. At the first and last page the click does nothing.
void CWildlifeSheet::OnButtonClick(ZelvEngine::Button* button) {
    JournalScreen* journal = GetJournal();
    if (!button || !journal) return;
    if (button == static_cast<ZelvEngine::Button*>(GetNextButton())) {
        if (m_index < PageCount(kJournalWildlifePage) - 1) {
            journal->StartPageTurn(false);
            ShowPage(m_index + 1);
        }
    } else if (button == static_cast<ZelvEngine::Button*>(GetPrevButton())) {
        if (m_index > 0) {
            journal->KeepPageCopy();
            ShowPage(m_index - 1);
            journal->StartPageTurn(true);
        }
    }
}
