/*
 * Drives the window that offers one island upgrade, from filling in its content to reporting the
 * answer. OnStart, or ChangeUpgrade for a window already on screen, fills the texts, costs and
 * animals from the game data and the player's profile. Animations and deferred calls run in order
 * in the inherited action queue, which OnUpdate advances, so an answer is a hide animation
 * followed by Close. Init clears `location`, `tutorial` and `upgradeIndex`, so they have to be
 * written after it.
 */
#include "game/screens/UpgradeHint.h"

#include "engine/files/XmlNode.h"
#include "engine/scene/TextInstance.h"
#include "game/controls/ButtonControl.h"
#include "game/core/GameServices.h"
#include "game/core/IPausable.h"
#include "game/core/Settings.h"
#include "game/screens/Descriptions.h"
#include "game/screens/ScreenSupport.h"

#include <algorithm>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CUpgradeHint, Instance_Movie)

namespace {

Instance_Movie* MovieAt(Instance_Movie& in, WStringView path) {
    return FindChildAs<Instance_Movie>(in, path);
}

void SetTextAt(Instance_Movie& in, WStringView path, const WString& text) {
    if (auto* t = FindChildAs<Instance_Text>(in, path)) t->SetText(text);
}

void RemoveFirstResourceChild(Instance_Movie& slot) {
    // The content's placeholder is a timeline child, which leaves only a frozen timeline.
    slot.SetFrozen(true);
    // Returns straight after the removal, since the child list may have changed under the loop.
    // ShowCost names its icons with the same prefix, so a later offer finds and clears the earlier
    // icon here.
    for (Instance_Base* child : slot.GetChildren()) {
        if (child && child->GetName().rfind(u"Resource", 0) == 0) {
            child->RemoveFromParent(true);
            return;
        }
    }
}

}  // namespace

void ShowUpgradeRefusal(Instance_Base* reasons, UpgradeRefusal refusal) {
    auto* movie = instance_cast<Instance_Movie>(reasons);
    if (!movie) return;
    const WStringView name = UpgradeRefusalName(refusal);
    // Each child has its visibility set by an exact name match, so a child of `reasons` that is
    // not a refusal text is hidden as well.
    for (Instance_Base* child : movie->GetChildren())
        if (child) child->SetVisible(child->GetName() == name);
}

void CUpgradeHint::Init(const WString& name) {
    Instance_Movie::Init(name);
    StopAll();
    m_buy = m_cancel = nullptr;
    m_shortfall = Handle_IMovie();
    location = 0;
    tutorial = false;
    upgradeIndex = m_pendingIndex = -1;
    m_closing = false;
    SetEventHandler(this);
}

void CUpgradeHint::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    m_buy = FindChildAs<CButtonControl>(*this, u"BuyButton");
    m_cancel = FindChildAs<CButtonControl>(*this, u"CancelButton");
    for (CButtonControl* b : {m_buy, m_cancel}) {
        if (!b) continue;
        b->SetListener(this);
        b->SetInputEnabled(true);
    }
    if (Instance_Base* text = FindChild(u"Text")) m_shortfall = text->GetHandle();
    // Read before ShowUpgradeInfo writes to the same text; afterwards the content's own name would
    // be lost as a fallback.
    if (auto* name = FindChildAs<Instance_Text>(*this, u"TextData.Name")) m_defaultName = name->GetText();
    ShowUpgradeInfo(upgradeIndex);
    if (SetFrameFromLabel(u"show")) SetPlaying(true);
    UpdateBuyButton();
}

void CUpgradeHint::OnUpdate(const Handle_IMovie& movie) {
    if (movie.Get() == this) CActionWorker::Update(kScreenStep);
}

void CUpgradeHint::UpdateBuyButton() {
    if (location <= 0 || !m_buy) return;
    const auto l = static_cast<uint32_t>(location);
    const bool affordable = CanAffordUpgrade(l);
    const bool allowed = IsUpgradeAllowed(l);
    Instance_Base* shortfall = m_shortfall.Get();
    bool offered = affordable && allowed;
    if (tutorial) {
        // The tutorial ignores IsUpgradeAllowed: with the cost covered and the balance rule
        // against it, Buy is still enabled.
        offered = affordable;
        if (m_cancel) m_cancel->SetEnabled(false);
    }
    m_buy->SetEnabled(offered);
    if (shortfall) {
        shortfall->SetVisible(!offered);
        // A tutorial offer is refused for its cost alone.
        ShowUpgradeRefusal(shortfall, !tutorial    ? GetUpgradeRefusal(l)
                                      : affordable ? UpgradeRefusal::kNone
                                                   : UpgradeRefusal::kResources);
    }
    if (tutorial && offered) {
        // Label changes go off first, so that a hover or a press cannot pull the button out of its
        // blink.
        m_buy->SetLabelsEnabled(false);
        if (m_buy->SetFrameFromLabel(u"blink")) m_buy->SetPlaying(true);
    }
}

void CUpgradeHint::ShowUpgradeInfo(int32_t index) {
    PlaySoundEffect(u"Description shows up", false);
    UpdateBuyButton();
    const LocationUpgrades* list =
        location > 0 ? GetGameData().FindUpgrades(static_cast<uint32_t>(location)) : nullptr;
    // An index of -1, one past the end, or a location without upgrades leaves the shown content as
    // it is; the sound and the Buy button have been dealt with by then.
    if (!list || index < 0 || static_cast<size_t>(index) >= list->upgrades.size()) return;
    const UpgradeDef& record = list->upgrades[static_cast<size_t>(index)];

    // A retargeted offer must not keep the previous upgrade's name, icons or artefact mark.
    const XmlNode* entry = FindUpgradeDescription(record.name);
    SetTextAt(*this, u"TextData.Name", entry ? DescriptionText(*entry, u"name") : m_defaultName);
    if (Instance_Movie* place = MovieAt(*this, u"TextData.ImagePlace")) {
        if (Instance_Base* old = place->FindChild(u"UpgradeHintImage")) old->RemoveFromParent(true);
        // The old picture leaves at the next update: the new one takes the name meanwhile.
        place->CreateInstance(record.mainElement.name, u"UpgradeHintImage");
    }

    // `s` is the next free cost slot, and 3 means both are taken. Costs of 100, 0 and 40 put the
    // first resource in slot 1 and the third in slot 2. With three costs the last is left out,
    // since `s` is already 3.
    int32_t s = 1;
    if (record.cost0 >= 1) {
        ShowCost(1, 0, record.cost0);
        s = 2;
    }
    if (record.cost1 >= 1) {
        ShowCost(std::min(s, 2), 1, record.cost1);
        ++s;
    }
    if (record.cost2 >= 1 && s < 3) {
        ShowCost(std::min(s, 2), 2, record.cost2);
        ++s;
    }
    if (s == 1) {
        if (Instance_Movie* first = MovieAt(*this, u"TextData.Resource1")) RemoveFirstResourceChild(*first);
    }
    // An offer that costs nothing says so where its costs would stand.
    if (Instance_Base* free = FindChildAs<Instance_Base>(*this, u"TextData.Free")) free->SetVisible(s == 1);
    // At most one cost was shown, so the second slot is emptied. If that cost is the third
    // resource, its icon sits in slot 1 at x 0 and is moved to 100.
    if (s < 3) {
        if (Instance_Base* third = FindChildAs<Instance_Base>(*this, u"TextData.Resource1.Resource3"))
            third->SetX(100.0f);
        if (Instance_Movie* second = MovieAt(*this, u"TextData.Resource2")) RemoveFirstResourceChild(*second);
    }
    ShowAnimals(record);
}

void CUpgradeHint::ShowCost(int32_t slot, int32_t resource, uint32_t amount) {
    Instance_Movie* place = MovieAt(*this, u"TextData.Resource" + NarrowToWide(std::to_string(slot)));
    if (!place) return;
    RemoveFirstResourceChild(*place);
    // The icon follows the resource, not the slot: resource 2 is "Resource3" even when it stands
    // in slot 1.
    const WString icon = u"Resource" + NarrowToWide(std::to_string(resource + 1));
    auto* made = place->CreateInstance(icon, icon).GetMovie();
    if (!made) return;
    made->SetX(0.0f);
    SetTextAt(*made, u"Text.Text", NarrowToWide(std::to_string(amount)));
    // Stock is fractional, and a resource missing from the profile counts as 0. A cost of 10
    // against 9.5 plays the icon's timeline as the shortfall mark; against 10 it stays still.
    const std::vector<float>& owned = GetCurrentProfile().resources;
    const float have =
        static_cast<size_t>(resource) < owned.size() ? owned[static_cast<size_t>(resource)] : 0.0f;
    if (static_cast<float>(amount) > have) made->SetPlaying(true);
}

void CUpgradeHint::ShowAnimals(const UpgradeDef& record) {
    WString text;
    for (const UpgradeAnimalDef& entry : record.animals) {
        // An animal without an upgrade name is listed unconditionally; the others depend on what
        // has been bought at their own location, which may differ from this window's.
        bool counts = entry.upgrade.empty();
        if (!counts) {
            if (const LocationUpgrades* list = GetGameData().FindUpgrades(entry.location)) {
                const auto& r = list->upgrades;
                const auto it = std::find_if(r.begin(), r.end(),
                                             [&](const UpgradeDef& u) { return u.name == entry.upgrade; });
                // The upgrade's place in the list is compared with the number bought: the third
                // one, index 2, counts once BoughtAt gives 3. A name that is not in the list does
                // not count.
                counts = it != r.end() && static_cast<uint32_t>(it - r.begin()) < BoughtAt(entry.location);
            }
        }
        if (!counts) continue;
        if (const XmlNode* description = FindAnimalDescription(entry.animal))
            text += DescriptionText(*description, u"name") + u"\n";
    }
    SetTextAt(*this, u"TextData.Text", text);
    if (Instance_Base* artefact = FindChild(u"artefact")) artefact->SetVisible(text.empty());
}

void CUpgradeHint::OnButtonClick(Button* button) {
    // One answer only: a second press while the window hides is dropped.
    if (!IsIdle() || m_closing || !button) return;
    const bool buy = button == static_cast<Button*>(m_buy);
    if (!buy && button != static_cast<Button*>(m_cancel)) return;
    m_closing = true;
    AddAction(PlayLabelAndWait(*this, u"hide"));
    // The answer is bound into the call now and reaches Close once the hide animation ahead of it
    // in the queue has ended.
    AddAction(QZ::THolder<CActionBase>(
        CExecuteAction1<bool>::Create(buy, QZ::MakeMethodDelegate1(this, &CUpgradeHint::Close))));
    // Buying pauses the island at once, while the window is still hiding; cancelling leaves it
    // running.
    if (!buy) return;
    _ScreenMgr* screens = _ScreenMgr::Instance();
    if (auto* island = dynamic_cast<IPausable*>(screens ? screens->FindScreen(u"IslandScreen") : nullptr))
        island->Pause(IPausable::kFadePause);
}

void CUpgradeHint::ChangeUpgrade() {
    // A retarget drops an answer still hiding the window: the offer shows again and answers again.
    StopAll();
    m_closing = false;
    // The index is copied here for the queued ShowCurrentUpgrade, so a later write to
    // `upgradeIndex` needs another ChangeUpgrade. `location` is read only when that call runs.
    m_pendingIndex = upgradeIndex;
    AddAction(PlayLabelAndWait(*this, u"hide"));
    AddAction(Call(this, &CUpgradeHint::ShowCurrentUpgrade));
    AddAction(PlayLabelAndWait(*this, u"show"));
}

void CUpgradeHint::Close(bool bought) {
    // A listener may take the window away while the event fires, so the handle is kept on the
    // stack and asked again instead of relying on `this`.
    const Handle_IMovie self = GetHandle();
    m_closed.Fire(self, bought);
    if (Instance_Base* hint = self.Get()) hint->RemoveFromParent(true);
}
