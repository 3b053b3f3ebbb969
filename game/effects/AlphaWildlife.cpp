/*
 * Runs the background scenes: it shows bought upgrades, plays the reveal of new ones, keeps the
 * animals walking and animates water and light. The base OnStart sets up mask, upgrades and
 * animals, and the scenes with an OnStart of their own call it before they add their water. Timed
 * work goes through m_worker, which the base OnUpdate advances by one fixed step, so an overriding
 * OnUpdate must call it or reveals and walks stand still. Child instances are kept as handles and
 * resolved again at each use, because they may be gone by then.
 */
#include "game/effects/AlphaWildlife.h"

#include "engine/core/ResourceManager.h"
#include "engine/core/StringUtil.h"
#include "engine/files/FileManager.h"
#include "engine/render/TextureLoader.h"
#include "engine/scene/InstanceImage.h"
#include "framework/Placeholder.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/Settings.h"
#include "game/core/StandardActions.h"
#include "game/effects/FGParticle.h"
#include "game/effects/SplineStrategy.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CAlphaWildlife, Instance_Movie)
GAME_DEFINE_CLASS(CBack1, CAlphaWildlife)
GAME_DEFINE_CLASS(CBack2, CAlphaWildlife)
GAME_DEFINE_CLASS(CBack3, CAlphaWildlife)
GAME_DEFINE_CLASS(CBack4, CAlphaWildlife)
GAME_DEFINE_CLASS(CBack5, CAlphaWildlife)
GAME_DEFINE_CLASS(CBack6, CAlphaWildlife)

namespace {

constexpr uint32_t kMaskLayerFlags = 4;
constexpr uint32_t kMaskedAlpha = 0x10001;
constexpr uint32_t kMaskedAdditive = 0x10002;
// Part of both kMaskedAlpha and kMaskedAdditive, so LayerFlags can take the masking out of either
// and leave the rest of the value.
constexpr uint32_t kMaskedInBit = 0x10000;
constexpr float kWalkSeconds = 30.0f;

// Returns the current profile's set of decoration indices still to be revealed. Without create a
// missing group gives null and the profile stays unchanged, so callers must test the result.
std::set<uint32_t>* NewDecorations(bool create) {
    auto& groups = GetCurrentProfile().progressGroups;
    if (create) return &groups[CAlphaWildlife::kNewDecorationsGroup];
    auto it = groups.find(CAlphaWildlife::kNewDecorationsGroup);
    return it == groups.end() ? nullptr : &it->second;
}

// Texture, flags, scroll u and v, tile, alpha, render flags, ripple phase, speed, amplitudes.
WaterfallLayer Layer(const char16_t* texture, int32_t flags, float su, float sv, float tile, float alpha,
                     uint32_t renderFlags, float phase, float speed, float au, float av) {
    return WaterfallLayer(texture, flags, su, sv, tile, 0.0f, alpha, renderFlags, phase, speed, au, av, 0.0f);
}

// Works on its own copy of the list and passes every layer's render flags through the given
// function. The scenes call it in OnStart, so the flags follow the state at that moment and do not
// change later.
std::vector<WaterfallLayer> Masked(std::vector<WaterfallLayer> layers, uint32_t (*flags)(uint32_t)) {
    for (WaterfallLayer& l : layers) l.renderFlags = flags(l.renderFlags);
    return layers;
}

}  // namespace

// ---- CAlphaWildlife ----

CAlphaWildlife::~CAlphaWildlife() { m_worker.StopAll(); }

// The scene becomes its own event handler, which is why the handlers compare the movie with this.
// Stopping the worker and clearing the mask lets a repeated Init begin without actions or a handle
// from the earlier run.
void CAlphaWildlife::Init(const WString& name) {
    Instance_Movie::Init(name);
    SetEventHandler(this);
    m_worker.StopAll();
    m_mask = Handle_IMovie();
}

// Keeps the flags while scenery updates are enabled, otherwise clears the mask bit: 0x10001
// becomes 1 and 0x10002 becomes 2. The layers then match a scene whose OnStart has set up no mask.
uint32_t CAlphaWildlife::LayerFlags(uint32_t flags) {
    return SceneryUpdatesEnabled ? flags : flags & ~kMaskedInBit;
}

void CAlphaWildlife::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    // While a level is open the scene is drawn without its mask.
    if (SceneryUpdatesEnabled) {
        m_mask = FindChildByPath(u"Mask").AsMovie();
        if (Instance_Base* mask = m_mask.Get()) {
            mask->SetRenderFlags(kMaskLayerFlags);
            // Reaches only the children that exist now. An instance added later, such as the grid
            // in CBack2, has to set its own flags. Without a "Mask" child all flags stay as they
            // were.
            for (Instance_Base* child : GetChildren())
                if (child != mask) child->SetRenderFlags(kMaskedAlpha);
        }
    }
    // Scenes from kArtefactScene on get neither upgrade layers nor animals.
    if (m_location < kArtefactScene) {
        ShowBoughtUpgrades();
        ShowWildlife();
    }
}

void CAlphaWildlife::OnUpdate(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    m_worker.Update(kStep);
}

// Treats the decoration indices below the bought count as owned and puts their layers in the final
// state without playing them.
void CAlphaWildlife::ShowBoughtUpgrades() {
    const uint32_t bought = GetUpgradeCount(0);
    const std::set<uint32_t>* pending = NewDecorations(false);
    for (uint32_t i = 0; i < bought; ++i) {
        // A decoration still marked as new keeps its current frame, since RevealUpgradeLayer is to
        // play its layer later.
        if (pending && pending->count(i)) continue;
        if (Instance_Movie* layer = GetUpgradeLayer(static_cast<int32_t>(i)).GetMovie()) {
            const uint32_t frames = layer->GetNumFrames();
            // Frames count from 0, so a layer of 20 frames goes to frame 19. The test keeps the
            // unsigned subtraction from wrapping when there are no frames.
            layer->SetFrame(frames > 0 ? frames - 1 : 0);
        }
    }
}

// Finds the layer from a decoration text of two parts joined by an underscore: the layer number
// and the scene number counted from 1. With "3_2" and m_location 1, the 2 equals m_location + 1
// and the child "Upgrade3" is returned. An unknown index, another form of text or another scene
// gives an invalid handle, which callers use to skip the entry.
Handle_IMovie CAlphaWildlife::GetUpgradeLayer(int32_t index) const {
    const LocationDecorDef* decoration = GetGameData().GetDecoration(index);
    if (!decoration || decoration->decoration.empty()) return Handle_IMovie();
    std::vector<WString> parts;
    StringUtil::Split(decoration->decoration, parts, u'_', true);
    if (parts.size() != 2 || StringUtil::ToInt(parts[1]) != m_location + 1) return Handle_IMovie();
    return FindChildByPath(u"Upgrade" + parts[0]).AsMovie();
}

// Adds a short wait, then for each new decoration of this scene a reveal followed by a one second
// wait. Returns how many reveals were added, not how many have played; the marks are already
// removed when it returns.
int32_t CAlphaWildlife::RevealNewUpgrades() {
    m_worker.AddAction(CWaitAction::Create(0.3f));
    std::vector<uint32_t> revealed;
    if (std::set<uint32_t>* pending = NewDecorations(false)) {
        for (uint32_t mark : *pending) {
            const Handle_IMovie layer = GetUpgradeLayer(static_cast<int32_t>(mark));
            if (!layer.IsValid()) continue;
            m_worker.AddAction(Hold(CExecuteAction1<Handle_IMovie>::Create(
                layer, QZ::MakeMethodDelegate1(this, &CAlphaWildlife::RevealUpgradeLayer))));
            m_worker.AddAction(CWaitAction::Create(1.0f));
            // Collected here and erased after the loop, because erasing from the set while
            // iterating over it would invalidate the loop's iterator.
            revealed.push_back(mark);
        }
        // Marks of the other scenes wait for their own.
        for (uint32_t mark : revealed) pending->erase(mark);
    }
    return static_cast<int32_t>(revealed.size());
}

// Runs later from the worker, so the layer may have gone since the reveal was added; then nothing
// happens.
void CAlphaWildlife::RevealUpgradeLayer(Handle_IMovie layerHandle) {
    Instance_Movie* layer = layerHandle.GetMovie();
    if (!layer) return;
    // Looks for "place1", "place2" and so on and stops at the first missing number. With place1,
    // place2 and place4 only the first two get the effect, so the numbering must have no gaps.
    for (int32_t n = 1;; ++n) {
        Instance_Movie* place = layer->FindChildByPath(u"place" + NarrowToWide(std::to_string(n))).GetMovie();
        if (!place) break;
        place->CreateEffect(u"alfa_upgr", u"alfa_upgr", 0.0f, 0.0f);
    }
    layer->SetPlaying(true);
    PlaySoundEffect(u"Art Layer", false);
}

// Each habitat owns a run of kAnimalsPerHabitat entries in the animal table, starting at
// m_location times that number. The loop also stops at the table's end, so a short table is no
// problem.
void CAlphaWildlife::ShowWildlife() {
    const std::vector<AnimalEntry>& animals = GetGameData().animals;
    PlayerProfile& profile = GetCurrentProfile();
    const size_t first = static_cast<size_t>(m_location) * kAnimalsPerHabitat;
    for (size_t i = first; i < first + kAnimalsPerHabitat && i < animals.size(); ++i) {
        const WString& name = animals[i].name;
        Instance_Movie* animal = FindChildByPath(name).GetMovie();
        if (!animal) continue;
        // Creates the photo entry when the profile has none, so every animal found in the scene
        // ends up with a named record.
        AnimalPhoto& photo = profile.photos[name];
        photo.animalName = name;
        if (!photo.available)
            animal->SetVisible(false);
        else if (GetGameData().FindPath(WideToNarrow(name)))
            StartAnimalWalk(animal->GetHandle());
    }
}

// Starts one walk along the path that bears the animal's own name, and is called again by the
// follow-up when that walk ends. The chain breaks once the instance or its path can no longer be
// found.
void CAlphaWildlife::StartAnimalWalk(Handle_IMovie animal) {
    Instance_Base* movie = animal.Get();
    if (!movie) return;
    const PathDef* path = GetGameData().FindPath(WideToNarrow(movie->GetName()));
    if (!path) return;
    QZ::THolder<CActionBase> walk =
        Hold(CAnimalFlyAction::Create(animal, kWalkSeconds, *path, {0.0f, 0.0f}, {1.0f, 0.0f}));
    // The follow-up has to be attached before the walk is handed to the worker; it closes the loop
    // that keeps the animal moving.
    walk->AddNextAction(Hold(CExecuteAction1<Handle_IMovie>::Create(
        animal, QZ::MakeMethodDelegate1(this, &CAlphaWildlife::StartAnimalWalk))));
    m_worker.StartAction(walk);
}

// ---- CBack1 ----

void CBack1::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    const Handle_IMovie place = FindChildByPath(u"WaterPlace").AsMovie();
    CAlphaWildlife::OnStart(movie);
    auto* placeMovie = place.GetMovie();
    // Without its holder the scene has no water: nothing to lay the layers and needles over.
    if (!placeMovie) return;
    CreateWaterLayers(m_water,
                      Masked({Layer(u"images\\waterfall2.png", 1, 0.04f, 0.01f, 1.2f, 0.4f, kMaskedAlpha,
                                    0.1f, 0.85f, 0.021f, 0.0025f),
                              Layer(u"images\\waterfall2.png", 2, 0.0f, 0.0f, 1.3f, 0.5f, kMaskedAdditive,
                                    0.3f, 1.33f, 0.021f, 0.02f)},
                             &LayerFlags),
                      place, GetGameData().FindLayerSet("water_back1"));
    CreateWaterLayers(m_waterfall,
                      Masked({Layer(u"images\\waterfall.png", 1, 0.0f, -1.0f, 2.0f, 0.5f, kMaskedAlpha, 0.0f,
                                    1.0f, 0.1f, 0.1f),
                              Layer(u"images\\waterfall.png", 1, 0.02f, -0.4f, 2.0f, 0.5f, kMaskedAlpha, 0.0f,
                                    1.0f, 0.1f, 0.1f),
                              Layer(u"images\\waterfall.png", 1, 0.0f, -0.6f, 1.0f, 0.2f, kMaskedAdditive,
                                    0.0f, 1.0f, 0.1f, 0.1f)},
                             &LayerFlags),
                      place, GetGameData().FindLayerSet("waterfall_back1"));
    // The needles are a child of the water holder, so their position counts from it and not from
    // the scene. The handle is kept for OnLeave.
    m_pine = placeMovie->CreateEmptyInstanceOfClass(u"PineParticle", "CFGParticle");
    if (auto* pine = instance_cast<CFGParticle>(m_pine.Get())) {
        pine->Load(u"effects\\pina2.fgp");
        pine->SetTexture(u"images\\particles_013.png");
        pine->localSpace = true;
        pine->SetEmitTime(-1.0f);
        pine->GetSystem().SetPosition(0.0f, 0.0f);
        pine->SetPosition(850.0f, 487.0f);
    }
}

void CBack1::OnUpdate(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CAlphaWildlife::OnUpdate(movie);
    m_water.Advance(kStep);
    m_waterfall.Advance(kStep);
}

void CBack1::OnLeave() {
    if (Instance_Base* pine = m_pine.Get()) pine->RemoveFromParent(false);
}

// ---- CBack2 ----

CBack2::~CBack2() { ReleaseCaustics(); }

// Gives back every texture id LoadCaustics collected and empties the list, so no id is released
// twice when the destructor follows an earlier call.
void CBack2::ReleaseCaustics() {
    if (ResourceManager* resources = ResourceManager::Get())
        for (int32_t id : m_caustics) resources->Release(id);
    m_caustics.clear();
}

CDeformGrid* CBack2::GetCausticGrid() const { return instance_cast<CDeformGrid>(m_causticGrid.Get()); }

void CBack2::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CAlphaWildlife::OnStart(movie);

    // Created after the base OnStart, whose mask loop would otherwise give it kMaskedAlpha in
    // place of the additive flags set below. Without a "grid" set holding a mesh it is placed but
    // never built.
    m_causticGrid = CreateEmptyInstanceOfClass(u"hello", "CDeformGrid");
    if (CDeformGrid* grid = GetCausticGrid()) {
        if (const LayerSetDef* set = GetGameData().FindLayerSet("grid"); set && !set->meshes.empty())
            grid->Build(set->meshes.front(), u"images\\caust01.png", 0.0f, 0.0f, 5.0f, 5.0f);
        grid->MoveToFront();
        grid->SetPosition(0.0f, 0.0f);
        grid->SetOpacity(0.3f);
        grid->SetRenderFlags(LayerFlags(kMaskedAdditive));
    }

    // The surface: a scene without "water", or whose first child is no image, has none.
    if (Instance_Movie* water = FindChildByPath(u"water").GetMovie()) {
        water->SetPlaying(false);
        Instance_Image* image =
            water->GetChildren().empty() ? nullptr : AsImage(water->GetChildren().front());
        if (image) {
            m_waterImage = image->GetHandle();
            float uv[4] = {};
            image->GetTextureInfo(uv, nullptr, nullptr);
            // The mesh covers the image's own texture region and has two rows, of which OnUpdate
            // moves only the second. The image takes ownership, so OnUpdate fetches the mesh from
            // it each time.
            auto mesh = std::make_unique<Distortion_Mesh>();
            mesh->Init(uv[0], uv[1], uv[2], uv[3], kSurfaceColumns, 2);
            image->SetDistortionMesh(std::move(mesh));
            image->SetAllowFiltering(true);
            image->SetScaleX(1.001f);
            image->SetOpacity(0.7f);
        }
    }

    LoadCaustics();

    const Handle_IMovie bubbles = CreateEmptyInstanceOfClass(u"NukeBubles", "CFGParticle");
    if (auto* particle = instance_cast<CFGParticle>(bubbles.Get())) {
        particle->Load(u"effects\\bubles.fgp");
        particle->SetTexture(u"images\\clearBubble_16.png");
        particle->SetPosition(512.0f, 384.0f);
        particle->localSpace = true;
        particle->SetAllowFiltering(true);
    }
}

// Releases the earlier textures first, so a repeated start does not hold them twice. If either
// manager is missing, the list stays empty and OnUpdate leaves the grid's texture alone.
void CBack2::LoadCaustics() {
    ReleaseCaustics();
    FileManager* files = FileManager::Get();
    ResourceManager* resources = ResourceManager::Get();
    if (!files || !resources) return;
    for (int32_t i = 0; i < kCausticFrames; ++i) {
        // Numbers up to 9 get a leading zero: 7 gives caust07.png and 12 gives caust12.png.
        const WString name =
            QZ::FormatPlaceholder<int>(i <= 9 ? u"images\\caust0{0}.png" : u"images\\caust{0}.png", i);
        if (!files->Exists(name)) continue;
        // Missing files and ids of 0 are left out, so positions in m_caustics may differ from the
        // numbers in the file names.
        if (const int32_t id = TextureLoader::LoadTexture(name, resources, true)) m_caustics.push_back(id);
    }
}

void CBack2::OnUpdate(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CAlphaWildlife::OnUpdate(movie);

    m_waveTime += kStep;
    if (Instance_Image* image = AsImage(m_waterImage.Get())) {
        if (Distortion_Mesh* mesh = image->GetDistortionMesh(); mesh && mesh->rows > 1) {
            for (int32_t i = 0; i < kSurfaceColumns && i < mesh->columns; ++i) {
                GridVertex& v = mesh->At(1, i);
                // Mesh coordinates are centred on the image: the first column lies at -0.5 and the
                // last at 0.5.
                v.x = static_cast<float>(i) / static_cast<float>(mesh->columns - 1) - 0.5f;
                // The sine is shifted to 0..2 and scaled to 0..0.12, so with two rows the edge
                // moves between 0.5 and 0.62; column 0 at time 0 gives 1 + 0.06 - 0.5 = 0.56.
                // Neighbouring columns are half a radian apart, which makes the wave travel.
                v.y = 1.0f / static_cast<float>(mesh->rows - 1) +
                      (std::sin(0.5f * static_cast<float>(i) + 2.0f * m_waveTime) + 1.0f) * 0.06f - 0.5f;
            }
        }
    }

    m_sinceFrame += kStep;
    if (m_sinceFrame > m_frameInterval) {
        ++m_frameIndex;
        // Wraps after the last loaded texture: with three, index 2 goes to 3 and back to 0. An
        // empty list also resets the index to 0, and the test below then skips the lookup.
        if (m_frameIndex >= static_cast<int32_t>(m_caustics.size())) m_frameIndex = 0;
        if (!m_caustics.empty())
            if (CDeformGrid* grid = GetCausticGrid())
                grid->SetTextureId(m_caustics[static_cast<size_t>(m_frameIndex)]);
        m_sinceFrame = 0.0f;
    }
}

void CBack2::OnLeave() {
    if (Instance_Base* bubbles = FindChild(u"NukeBubles")) bubbles->RemoveFromParent(false);
}

// ---- CBack5 ----

void CBack5::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CAlphaWildlife::OnStart(movie);
    const Handle_IMovie place = FindChildByPath(u"WaterPlace").AsMovie();
    if (!place.IsValid()) return;
    CreateWaterLayers(m_waterfall,
                      Masked({Layer(u"images\\waterfall.png", 1, 0.0f, -0.3f, 1.0f, 0.3f, kMaskedAlpha, 0.0f,
                                    1.0f, 0.1f, 0.1f),
                              Layer(u"images\\waterfall.png", 1, 0.0f, -0.2f, 1.0f, 0.5f, kMaskedAdditive,
                                    0.0f, 1.0f, 0.1f, 0.1f)},
                             &LayerFlags),
                      place, GetGameData().FindLayerSet("waterfall_back5"));
    CreateWaterLayers(m_water,
                      Masked({Layer(u"images\\waterfall2.png", 1, 0.04f, 0.01f, 1.2f, 0.2f, kMaskedAlpha,
                                    0.1f, 0.85f, 0.021f, 0.0025f),
                              Layer(u"images\\waterfall2.png", 2, 0.0f, 0.0f, 0.7f, 0.4f, kMaskedAdditive,
                                    0.3f, 1.23f, 0.017f, 0.016f)},
                             &LayerFlags),
                      place, GetGameData().FindLayerSet("water_back2"));
}

void CBack5::OnUpdate(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CAlphaWildlife::OnUpdate(movie);
    m_waterfall.Advance(kStep);
    m_water.Advance(kStep);
}

// Smoke is added while fewer than kSmokeUntil upgrades are bought, whether or not there is
// anything new to reveal. The result is still the base's count of reveals.
int32_t CBack5::RevealNewUpgrades() {
    if (GetUpgradeCount(0) < kSmokeUntil)
        if (Instance_Movie* smoke = FindChildByPath(u"smoke").GetMovie())
            smoke->CreateEffect(u"smoke", u"smoke", 0.0f, 0.0f);
    return CAlphaWildlife::RevealNewUpgrades();
}

// Takes away the effects under "smoke", including the one RevealNewUpgrades may have added, and
// leaves the child itself in place.
void CBack5::OnLeave() {
    if (Instance_Movie* smoke = FindChildByPath(u"smoke").GetMovie()) smoke->RemoveEffectsRecursive();
}
