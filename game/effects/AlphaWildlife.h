#pragma once
// The habitat scenes of the wildlife photo screen: a movie of one location (0 to 4 the five
// habitats, 5 the scene behind the castle) drawn inside its child "Mask", showing the island
// decorations the player has bought as art layers ("Upgrade<base>"; new ones revealed one after
// another with a burst), the animals that live on the island walking their paths, and, per
// location, its water, caustic light, pine needles, bubbles and smoke (CBack1 to CBack6).
//
// A decoration of the game data named "<base>_<n>" belongs to the scene of location n - 1.
// Progress group 4 of the profile holds the decorations earned and not yet revealed.

#include "engine/scene/InstanceMovie.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"
#include "game/effects/DeformMesh.h"

#include <cstdint>
#include <vector>

class CAlphaWildlife : public ZelvEngine::Instance_Movie, public ZelvEngine::IInstanceEventHandler {
    GAME_DECLARE_CLASS(CAlphaWildlife)

    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr int32_t kArtefactScene = 5;
    static constexpr int32_t kAnimalsPerHabitat = 15;
    static constexpr uint32_t kNewDecorationsGroup = 4;

    CAlphaWildlife() = default;
    ~CAlphaWildlife() override;

    void Init(const ZelvEngine::WString& name) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;

    // The photo screen's zoom-out begins: the scene stops what would outlive the view.
    virtual void OnLeave() {}
    // Queues the bursts of this scene's decorations earned since it was last opened (0.3 s,
    // then one a second), takes their marks out of progress group 4 and answers their count.
    virtual int32_t RevealNewUpgrades();
    // Every decoration bought and already revealed stands at its last frame.
    virtual void ShowBoughtUpgrades();

    // This scene's layer of decoration `index`, or empty (another scene's, unnamed, missing).
    ZelvEngine::Handle_IMovie GetUpgradeLayer(int32_t index) const;
    void RevealUpgradeLayer(ZelvEngine::Handle_IMovie layer);
    // Animals on the island walk their paths (or stand without one); the others are hidden.
    void ShowWildlife();
    // One walk of 30 s along the path named as the animal, then the next.
    void StartAnimalWalk(ZelvEngine::Handle_IMovie animal);

    int32_t GetLocationIndex() const { return m_location; }
    const ZelvEngine::Handle_IMovie& GetMask() const { return m_mask; }
    CActionWorker& GetWorker() { return m_worker; }

protected:
    explicit CAlphaWildlife(int32_t location) : m_location(location) {}
    // The flags a water layer of the table gets: without the mask the masked-in bit goes.
    static uint32_t LayerFlags(uint32_t flags);

    CActionWorker m_worker;
    int32_t m_location = 0;
    ZelvEngine::Handle_IMovie m_mask;
};

// The first habitat: water and a waterfall over "WaterPlace", pine needles drifting down.
class CBack1 : public CAlphaWildlife {
    GAME_DECLARE_CLASS(CBack1)

    CBack1() : CAlphaWildlife(0) {}
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;
    void OnLeave() override;

    const WaterfallLayers& GetWater() const { return m_water; }
    const WaterfallLayers& GetWaterfall() const { return m_waterfall; }
    const ZelvEngine::Handle_IMovie& GetPineParticle() const { return m_pine; }

private:
    WaterfallLayers m_waterfall;
    WaterfallLayers m_water;
    ZelvEngine::Handle_IMovie m_pine;
};

// The second habitat, under water: caustic light cycling over the scene, the surface of
// "water" rippling along its lower edge, bubbles rising.
class CBack2 : public CAlphaWildlife {
    GAME_DECLARE_CLASS(CBack2)

    static constexpr int32_t kCausticFrames = 32;
    static constexpr int32_t kSurfaceColumns = 20;

    CBack2() : CAlphaWildlife(1) {}
    ~CBack2() override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;
    void OnLeave() override;

    // Texture ids of the caustic frames found, in order (one reference each).
    void LoadCaustics();
    const std::vector<int32_t>& GetCaustics() const { return m_caustics; }
    int32_t GetFrameIndex() const { return m_frameIndex; }
    CDeformGrid* GetCausticGrid() const;
    const ZelvEngine::Handle_IMovie& GetWaterImage() const { return m_waterImage; }

private:
    void ReleaseCaustics();

    float m_frameInterval = 0.03f;
    float m_sinceFrame = 0.0f;
    int32_t m_frameIndex = 0;
    std::vector<int32_t> m_caustics;
    ZelvEngine::Handle_IMovie m_waterImage;
    float m_waveTime = 0.0f;
    ZelvEngine::Handle_IMovie m_causticGrid;  // a child of the scene
};

class CBack3 : public CAlphaWildlife {
    GAME_DECLARE_CLASS(CBack3)
    CBack3() : CAlphaWildlife(2) {}
};

class CBack4 : public CAlphaWildlife {
    GAME_DECLARE_CLASS(CBack4)
    CBack4() : CAlphaWildlife(3) {}
};

// The fifth habitat: a waterfall with water over it, and smoke at each reveal until the island
// is nearly done.
class CBack5 : public CAlphaWildlife {
    GAME_DECLARE_CLASS(CBack5)

    static constexpr uint32_t kSmokeUntil = 27;

    CBack5() : CAlphaWildlife(4) {}
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;
    void OnLeave() override;
    int32_t RevealNewUpgrades() override;

    const WaterfallLayers& GetWater() const { return m_water; }
    const WaterfallLayers& GetWaterfall() const { return m_waterfall; }

private:
    WaterfallLayers m_waterfall;
    WaterfallLayers m_water;
};

// The scene behind the castle: masked, without decorations or animals.
class CBack6 : public CAlphaWildlife {
    GAME_DECLARE_CLASS(CBack6)
    CBack6() : CAlphaWildlife(kArtefactScene) {}
};
