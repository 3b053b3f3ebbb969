/*
 * Turns the pointer's position into a lit border on the island map and turns a purchase into
 * profile changes followed by delayed animation. Creation resets the borders first, then restores
 * the built art and places the letters, since placing letters may light borders again. Each update
 * advances the action queue before the hit test. A purchase changes the profile at once, while the
 * art and letters follow through the queue, so the delayed steps read counts that already include
 * it. The profile and the game data are shared state, read afresh by each step.
 */
#include "game/screens/LocationStrategy.h"

#include "engine/effects/InstanceEffect.h"
#include "engine/files/FileManager.h"
#include "framework/Delegate.h"
#include "game/core/FlyAction.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"
#include "game/core/SceneRoots.h"
#include "game/core/Settings.h"
#include "game/core/StandardActions.h"

#include <algorithm>
#include <cmath>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CLocationBorder, Instance_Movie)

namespace {

// Must agree with the factor 60 in PreRollSteps: that function counts steps and PreRollEffect
// plays each one with this length.
constexpr float kStep = 1.0f / 60.0f;

// Effect upgrades whose art has no useful bounds.
bool FixedRectangle(const WString& element, std::array<float, 4>& rect) {
    // The rectangle is left, top, right, bottom. On a false return it is left untouched, so the
    // caller can go on to measure the art.
    if (element == u"upgrade31") {
        rect = {100.0f, 450.0f, 200.0f, 550.0f};
        return true;
    }
    if (element == u"upgrade32") {
        rect = {180.0f, 475.0f, 420.0f, 525.0f};
        return true;
    }
    return false;
}

// The duration equals the distance, so fades run at one rate: from 0.25 to 1 takes 0.75 seconds.
// The starting opacity is read when the action is built, not when it begins to play.
QZ::THolder<CFlyAction> OpacityTo(Instance_Movie& movie, float to) {
    const float from = movie.GetOpacity();
    return CFlyAction::Create(movie.GetHandle(), std::fabs(to - from), {}, {}, {},
                              DoLineStrategy<float>::Create(from, to));
}

}  // namespace

// ---- hit map ----

void LocationHitMap::Assign(const uint8_t* bytes, size_t size) {
    // A null pointer gives an empty map whatever the size says, and no offset is added to it.
    m_bytes.assign(bytes, bytes + (bytes ? size : 0));
}

bool LocationHitMap::Load(const WString& name) {
    // Cleared before anything can fail, so a failed reload does not leave the previous map
    // answering.
    m_bytes.clear();
    FileManager* files = FileManager::Get();
    if (!files) return false;
    const FileSource file = files->Open(name);
    if (file.IsEmpty()) return false;
    Assign(file.Data(), file.Size());
    return true;
}

// Written as a negated range test so that NaN, which fails every comparison, is refused too and
// never reaches the integer casts.
std::optional<int32_t> LocationHitMap::LocationAt(float x, float y) const {
    // Each coordinate on its own: a row past the bottom would otherwise read the next column.
    if (!(x >= 0.0f && x < kWidth && y >= 0.0f && y < kHeight)) return std::nullopt;
    // Columns lie one after another, so x is scaled by the height: pixel (2, 10) is byte 2 * 768 +
    // 10 = 1546.
    const size_t index = static_cast<size_t>(x) * kHeight + static_cast<size_t>(y);
    if (index >= m_bytes.size()) return std::nullopt;
    // A byte of 3 means location 2, and 0 becomes -1. That -1 is a real answer, unlike the empty
    // result for a point the map does not cover.
    return static_cast<int32_t>(m_bytes[index]) - 1;
}

int32_t PreRollSteps(float seconds) {
    if (!(seconds > 0.0f)) return 0;
    // The small subtraction absorbs float rounding: 1/60 as a float times 60 comes out slightly
    // above 1, and ceil would otherwise make it two steps. Half a second gives 30.
    const double steps = std::ceil(static_cast<double>(seconds) * 60.0 - 1e-6);
    // The limit is compared while the value is still a double, because casting an infinite or huge
    // one to int32_t would be undefined.
    return steps >= kMaxPreRollSteps ? kMaxPreRollSteps : static_cast<int32_t>(steps);
}

void PreRollEffect(const Handle_IMovie& effect, float seconds) {
    const int32_t steps = PreRollSteps(seconds);
    for (int32_t i = 0; i < steps; ++i) {
        // The handle is resolved again for each step, so the loop ends quietly if it holds no
        // effect or the effect goes away during its own update.
        auto* e = instance_cast<Instance_Effect>(effect.AsEffect().Get());
        if (!e) return;
        e->Update(kStep);
    }
}

// ---- borders ----

void CLocationBorder::Init(const WString& name) {
    Instance_Movie::Init(name);
    persistent = false;
    // The border listens to its own events; OnStart and OnUpdate compare the movie with this so
    // that events of other movies do not drive it.
    SetEventHandler(this);
}

void CLocationBorder::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() == this && persistent) FadeIn();
}

void CLocationBorder::OnUpdate(const Handle_IMovie& movie) {
    // The border runs its own queue, apart from the strategy's worker, so stopping its fades
    // leaves the purchase animations alone.
    if (movie.Get() == this) CActionWorker::Update(kStep);
}

// The opposite fade is queued as a call, not built here, because OpacityTo would read the opacity
// before this fade has changed it. Each call queues the next, which makes the pulse for as long as
// the flag holds.
void CLocationBorder::FadeIn() {
    AddAction(OpacityTo(*this, 1.0f));
    if (persistent)
        AddAction(CExecuteAction::Create(QZ::MakeMethodDelegate0(this, &CLocationBorder::FadeOut)));
}

void CLocationBorder::FadeOut() {
    AddAction(OpacityTo(*this, 0.0f));
    if (persistent)
        AddAction(CExecuteAction::Create(QZ::MakeMethodDelegate0(this, &CLocationBorder::FadeIn)));
}

// ---- the strategy ----

CLocationStrategy::CLocationStrategy(Handle_IMovie map, LocationHitMap hitMap)
    : m_map(map), m_hitMap(std::move(hitMap)) {}

QZ::THolder<CLocationStrategy> CLocationStrategy::Create(Handle_IMovie map) {
    LocationHitMap hitMap;
    // The result is not needed: without the file the map is empty, every hit test returns nothing,
    // and the rest of the island still works.
    hitMap.Load(u"map.dat");
    return Create(map, std::move(hitMap));
}

QZ::THolder<CLocationStrategy> CLocationStrategy::Create(Handle_IMovie map, LocationHitMap hitMap) {
    QZ::THolder<CLocationStrategy> s(new CLocationStrategy(map, std::move(hitMap)));
    s->InitBorders();
    s->ShowBuiltUpgrades();
    s->UpdateLetters();
    return s;
}

// Null covers a map that is gone, an empty name and a child that is not there; callers treat all
// three as nothing to show.
Instance_Movie* CLocationStrategy::MapChild(const WString& name) const {
    Instance_Movie* map = m_map.GetMovie();
    if (!map || name.empty()) return nullptr;
    return AsMovie(map->FindChild(name));
}

// Out-of-range numbers are accepted on purpose: callers pass -1 when nothing is highlighted and
// get null back.
CLocationBorder* CLocationStrategy::GetBorder(int32_t n) const {
    if (n < 0 || n >= kBorderCount) return nullptr;
    return instance_cast<CLocationBorder>(m_borders[static_cast<size_t>(n)].Get());
}

Handle_IMovie CLocationStrategy::GetLetter(int32_t slot) const {
    if (slot < 0 || slot >= static_cast<int32_t>(m_letters.size())) return Handle_IMovie();
    return m_letters[static_cast<size_t>(slot)];
}

void CLocationStrategy::InitBorders() {
    // Slots stay by number: a missing border leaves its location without a highlight instead
    // of moving the later borders onto the wrong locations.
    for (int32_t n = 0; n < kBorderCount; ++n) {
        Instance_Movie* border = MapChild(u"border" + NarrowToWide(std::to_string(n + 1)));
        if (!border) continue;
        border->SetFrameFromLabel(u"hide");
        border->SetOpacity(0.0f);
        m_borders[static_cast<size_t>(n)] = border->GetHandle();
    }
}

// Restores the finished look without animation and without adding to the seen names. The automatic
// location's share comes from the total, so 9 purchases show 2 of its records. The minimum keeps a
// saved count larger than the data from reading past the list.
void CLocationStrategy::ShowBuiltUpgrades() {
    const uint32_t total = GetUpgradeCount(0);
    for (const auto& [id, list] : GetGameData().upgrades) {
        const size_t records = list.upgrades.size();
        size_t shown = 0;
        if (id == kAutoLocation)
            shown = std::min<size_t>(total / 4, records);
        else if (id == kAlwaysLocation)
            shown = records;
        else
            shown = std::min<size_t>(BoughtAt(id), records);
        for (size_t i = 0; i < shown; ++i) {
            ShowUpgradeRecord(list.upgrades[i], false, false);
            ShowConditionalElement(list.upgrades[i], true);
        }
    }
}

// Remembering an element's name is what later satisfies the condition keys in
// ShowConditionalElement. The name is stored even if the map has no such child.
void CLocationStrategy::ShowUpgradeRecord(const UpgradeDef& record, bool animate, bool remember) {
    auto show = [&](const UpgradeElementDef& element) {
        ShowUpgradeElement(element, animate);
        if (remember) GetCurrentProfile().seenNames.insert(element.name);
    };
    show(record.mainElement);
    for (const UpgradeElementDef& element : record.extraElements) show(element);
}

void CLocationStrategy::ShowUpgradeElement(const UpgradeElementDef& element, bool animate) {
    Instance_Movie* child = MapChild(element.name);
    if (!child) return;
    const bool hidden = element.hidden != 0;
    if (element.kind == 0) {
        if (animate) {
            child->SetOpacity(1.0f);
            m_worker.StartAction(
                CAnimationWaitAction::Create(child->GetHandle(), hidden ? u"hide" : u"show"));
        } else {
            const uint32_t frames = child->GetNumFrames();
            // A shown element rests on its last frame and a hidden one on its first. The test for
            // zero frames matters because the count is unsigned and subtracting one would wrap.
            child->SetFrame(hidden || frames == 0 ? 0 : frames - 1);
            child->SetPlaying(false);
        }
        return;
    }
    if (element.kind != 1) return;
    // This name links the two branches: the effect created below as "<name>effect" is the one a
    // later hidden record looks up and shuts down.
    const WString effectName = element.name + u"effect";
    if (hidden) {
        auto* effect = instance_cast<Instance_Effect>(child->FindChild(effectName));
        if (!effect) return;
        // The emitter goes before the effect is advanced five seconds, so that time is played
        // without it.
        effect->DestroyRootParticle(u"emiter");
        effect->Update(5.0f);
        return;
    }
    PreRollEffect(child->CreateEffect(element.name, effectName, 0.0f, 0.0f), element.preRoll);
}

void CLocationStrategy::ShowConditionalElement(const UpgradeDef& record, bool instant) {
    if (record.conditionalElement.empty()) return;
    const bool found = GetCurrentProfile().seenNames.count(record.conditionKey) != 0;
    // Mode 0 shows the element once its key has been seen, mode 1 only while it has not; any other
    // mode shows nothing.
    if (!((record.conditionMode == 0 && found) || (record.conditionMode == 1 && !found))) return;
    Instance_Movie* child = MapChild(record.conditionalElement);
    if (!child) return;
    if (record.conditionalKind == 0) {
        if (instant) {
            const uint32_t frames = child->GetNumFrames();
            child->SetFrame(frames == 0 ? 0 : frames - 1);
            child->SetPlaying(false);
        } else {
            m_worker.AddAction(CAnimationWaitAction::Create(child->GetHandle(), u"show"));
        }
    } else if (record.conditionalKind == 1) {
        // Effects ignore the instant flag, and the pre-roll time is borrowed from the record's
        // main element.
        PreRollEffect(
            child->CreateEffect(record.conditionalElement, record.conditionalElement + u"effect", 0.0f, 0.0f),
            record.mainElement.preRoll);
    }
}

void CLocationStrategy::Update(float dt) {
    // The queue advances even when the map is gone or the pointer is off it.
    m_worker.Update(dt);
    Instance_Base* map = m_map.Get();
    if (!map) return;
    const Vector2 cursor = CursorInRoot(*map);
    const std::optional<int32_t> location = m_hitMap.LocationAt(cursor.x, cursor.y);
    // Off the map both the current location and the highlight stay as they were; only a pixel that
    // belongs to no location clears them.
    if (!location) return;
    currentLocation = *location;
    SetHoveredLocation(currentLocation);
}

void CLocationStrategy::SetHoveredLocation(int32_t location) {
    // A location that may not light up is stored as -1, so it is tested again on each call and
    // lights as soon as it qualifies, without the pointer leaving it.
    if (paused || location == m_highlighted) return;
    if (CLocationBorder* old = GetBorder(m_highlighted); old && !old->persistent) {
        // Pending fades are dropped first, otherwise the old and new ones would both work on the
        // opacity. Persistent borders are skipped because they pulse on their own.
        old->StopAll();
        old->FadeOut();
    }
    if (location == kCastle) {
        m_highlighted = GetCurrentProfile().artefactsFound >= kArtefactCount ? kCastle : -1;
    } else if (location < 0) {
        m_highlighted = -1;
    } else {
        m_highlighted = IsHabitatPuzzleComplete(location) ? location : -1;
    }
    if (CLocationBorder* border = GetBorder(m_highlighted); border && !border->persistent) {
        border->StopAll();
        border->FadeIn();
    }
}

void CLocationStrategy::UpdateLetters() {
    PlayerProfile& p = GetCurrentProfile();
    for (int32_t v = 0; v < kHabitatCount; ++v) {
        Instance_Movie* place = MapChild(u"TextPlace" + NarrowToWide(std::to_string(v + 1)));
        auto addLetter = [&](size_t slot, const char16_t* definition, const char16_t* name, float sign) {
            // A slot that already holds a letter is kept, so this can be called after every
            // purchase without stacking copies.
            if (!place || m_letters[slot].IsValid()) return;
            auto* letter = place->CreateInstance(definition, name).GetMovie();
            if (!letter) return;
            m_letters[slot] = letter->GetHandle();
            float l = 0, t = 0, r = 0, b = 0;
            letter->GetBounds(l, t, r, b);
            // The two kinds of letter move by their own height in opposite directions: 40 high,
            // one goes to y - 40 and the other to y + 40, so they do not cover each other.
            letter->SetY(letter->GetY() + sign * (b - t));
            letter->SetFrameFromLabel(u"show");
            letter->SetPlaying(true);
        };
        if (CountAnimalsWithoutPhoto(v) > 0 && IsHabitatPuzzleComplete(v)) {
            if (CLocationBorder* border = GetBorder(v)) {
                border->persistent = true;
                border->StopAll();
                border->FadeIn();
            }
            addLetter(static_cast<size_t>(v), u"NewWildlife_letter", u"letter", -1.0f);
        }
        // Looked up with find, since indexing would add an empty group to the profile. Habitat 2
        // uses slot 2 for wildlife and slot 7 for this letter.
        const auto group = p.progressGroups.find(2);
        if (group != p.progressGroups.end() && group->second.count(static_cast<uint32_t>(v)) != 0)
            addLetter(static_cast<size_t>(v + kHabitatCount), u"NewHabitat_letter", u"letter2", 1.0f);
    }
}

std::array<float, 4> CLocationStrategy::BuyUpgrade(uint32_t location) {
    std::array<float, 4> rect{0.0f, 0.0f, 0.0f, 0.0f};
    const LocationUpgrades* list = GetGameData().FindUpgrades(location);
    // The number bought is also the index of the next record: with 2 bought, record 2 is sold and
    // the count becomes 3.
    const uint32_t count = BoughtAt(location);
    if (!list || count >= list->upgrades.size()) return rect;
    const UpgradeDef& record = list->upgrades[count];

    PlayerProfile& p = GetCurrentProfile();
    if (p.resources.size() < 3) p.resources.resize(3, 0.0f);
    const uint32_t costs[3] = {record.cost0, record.cost1, record.cost2};
    // Going through signed 64-bit integers keeps the unsigned cost from wrapping the subtraction.
    // It also drops the fraction of the balance: 12.7 less 5 leaves 7.
    for (size_t i = 0; i < 3; ++i)
        p.resources[i] =
            static_cast<float>(static_cast<int64_t>(p.resources[i]) - static_cast<int64_t>(costs[i]));

    // Raised before the total is read and before UnlockAnimals, which compares record positions
    // with this count; an animal tied to the record just bought would otherwise stay locked.
    p.upgrades[location] = count + 1;
    const uint32_t total = GetUpgradeCount(0);
    UnlockAnimals(record);

    // Decoration steps count from 0, so the first purchase overall takes step 0. Artefact tiles
    // are only marked pending here.
    if (const LocationDecorDef* step = GetGameData().GetDecoration(static_cast<int32_t>(total) - 1)) {
        if (!step->decoration.empty()) p.progressGroups[4].insert(total - 1);
        if (step->artefact && p.artefactsFound < kArtefactCount) ++p.pendingArtefactTiles;
    }

    m_worker.AddAction(CWaitAction::Create(1.0f));
    m_worker.AddAction(CExecuteAction1<uint32_t>::Create(
        location, QZ::MakeMethodDelegate1(this, &CLocationStrategy::OnUpgradeBuilt)));
    m_worker.AddAction(CWaitAction::Create(0.5f));
    m_worker.AddAction(
        CExecuteAction::Create(QZ::MakeMethodDelegate0(this, &CLocationStrategy::UpdateLetters)));

    // Fixed rectangles take precedence over measured bounds. If the map lacks the art, the
    // purchase still stands and the zeros are returned.
    if (FixedRectangle(record.mainElement.name, rect)) return rect;
    if (Instance_Movie* art = MapChild(record.mainElement.name))
        art->GetBounds(rect[0], rect[1], rect[2], rect[3]);
    return rect;
}

void CLocationStrategy::OnUpgradeBuilt(uint32_t location) {
    const LocationUpgrades* list = GetGameData().FindUpgrades(location);
    const uint32_t count = BoughtAt(location);
    if (list && count > 0 && count <= list->upgrades.size()) {
        // The count already includes this purchase, so its record is at count - 1. The names are
        // remembered before the conditional element is tested, so a key naming this record's own
        // art is already found.
        ShowUpgradeRecord(list->upgrades[count - 1], true, true);
        ShowConditionalElement(list->upgrades[count - 1], false);
    }
    const uint32_t total = GetUpgradeCount(0);
    const LocationUpgrades* automatic = GetGameData().FindUpgrades(kAutoLocation);
    const uint32_t built = BoughtAt(kAutoLocation);
    // Every fourth purchase adds one automatic record: at a total of 8 with 1 built, record 1 is
    // shown and the count becomes 2. Once the list is used up, nothing more is added.
    if (total % 4 == 0 && automatic && built < automatic->upgrades.size()) {
        ShowUpgradeRecord(automatic->upgrades[built], true, false);
        GetCurrentProfile().upgrades[kAutoLocation] = built + 1;
    }
}

void CLocationStrategy::UnlockAnimals(const UpgradeDef& record) {
    PlayerProfile& p = GetCurrentProfile();
    for (const UpgradeAnimalDef& entry : record.animals) {
        // An entry that names no upgrade applies at once; otherwise the named record must already
        // be bought at its own location, which need not be the one being upgraded.
        bool applies = entry.upgrade.empty();
        if (!applies) {
            if (const LocationUpgrades* list = GetGameData().FindUpgrades(entry.location)) {
                const auto& records = list->upgrades;
                const auto it = std::find_if(records.begin(), records.end(),
                                             [&](const UpgradeDef& u) { return u.name == entry.upgrade; });
                // Records are bought in list order, so one at index 2 is owned once the count
                // reaches 3. An unknown name never applies.
                applies = it != records.end() &&
                          static_cast<uint32_t>(it - records.begin()) < BoughtAt(entry.location);
            }
        }
        if (!applies) continue;
        // Indexing creates the photo entry when the animal is new; for a known one only the name
        // and the flag are written, so repeating it does no harm.
        AnimalPhoto& photo = p.photos[entry.animal];
        photo.animalName = entry.animal;
        photo.available = true;
    }
}
