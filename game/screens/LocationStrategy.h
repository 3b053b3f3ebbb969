#pragma once
// The island map's logic: which location lies under the pointer (from the byte-per-pixel hit
// map "map.dat"), the lit borders, the upgrades already built, a purchase with its animation,
// the automatic castle upgrades and the letters on habitats with something new.

#include "engine/scene/InstanceMovie.h"
#include "framework/RefCount.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"
#include "game/core/GameData.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// "map.dat": no header, column after column, one byte per pixel of the 1024 x 768 screen
// holding location + 1 (0: no location).
class LocationHitMap {
public:
    static constexpr int32_t kWidth = 1024;
    static constexpr int32_t kHeight = 768;

    // Keeps a copy of the bytes; any size is taken (a short map answers only where it has bytes).
    void Assign(const uint8_t* bytes, size_t size);
    // Reads the file through the file manager; false (and an empty map) when it is missing.
    bool Load(const ZelvEngine::WString& name);
    // The location under the pixel (-1 where none lies), or nothing when the point lies off the
    // screen or past the map's bytes.
    std::optional<int32_t> LocationAt(float x, float y) const;
    size_t Size() const { return m_bytes.size(); }

    // The bytes of a map of the full screen from a function of the pixel.
    template <class F>
    static std::vector<uint8_t> Build(F&& valueAt) {
        std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * kHeight);
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t y = 0; y < kHeight; ++y)
                bytes[static_cast<size_t>(x) * kHeight + y] = static_cast<uint8_t>(valueAt(x, y));
        return bytes;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// Pre-roll of an effect in whole fixed steps: ceil(seconds * 60), none for NaN or a negative
// time, and never more than kMaxPreRollSteps (a minute), so a wild value cannot hang a step.
constexpr int32_t kMaxPreRollSteps = 3600;
int32_t PreRollSteps(float seconds);

// A location's border on the map: fades in on hover and out after; a persistent one pulses.
class CLocationBorder : public ZelvEngine::Instance_Movie,
                        public ZelvEngine::IInstanceEventHandler,
                        public CActionWorker {
    GAME_DECLARE_CLASS(CLocationBorder)

    CLocationBorder() = default;

    void Init(const ZelvEngine::WString& name) override;
    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;

    // Opacity to 1 over (1 - opacity) seconds, then FadeOut while persistent.
    void FadeIn();
    // Opacity to 0 over opacity seconds, then FadeIn while persistent.
    void FadeOut();

    bool persistent = false;
};

class CLocationStrategy : public QZ::CRefCount {
public:
    static constexpr int32_t kBorderCount = 6;
    static constexpr int32_t kHabitatCount = 5;
    static constexpr int32_t kCastle = 5;
    static constexpr uint32_t kAutoLocation = 5;    // one record per four purchases
    static constexpr uint32_t kAlwaysLocation = 6;  // every record shown
    static constexpr float kStep = 1.0f / 60.0f;

    // Borders reset, built upgrades shown, letters placed, "map.dat" read.
    static QZ::THolder<CLocationStrategy> Create(ZelvEngine::Handle_IMovie map);
    // The same over a hit map of the caller's (tests, tools).
    static QZ::THolder<CLocationStrategy> Create(ZelvEngine::Handle_IMovie map, LocationHitMap hitMap);

    // The worker's step, then the hit test under the pointer and the hover highlight.
    void Update(float dt);
    // Pays and counts the location's next upgrade and queues its build; the rectangle of its
    // art (left, top, right, bottom), all 0 when the location has nothing more to buy.
    std::array<float, 4> BuyUpgrade(uint32_t location);

    void SetHoveredLocation(int32_t location);
    void UpdateLetters();

    CActionWorker& GetWorker() { return m_worker; }
    // Border of map location n (0 to 5); null when the map lacks it.
    CLocationBorder* GetBorder(int32_t n) const;
    ZelvEngine::Handle_IMovie GetLetter(int32_t slot) const;
    int32_t GetHighlightedLocation() const { return m_highlighted; }

    int32_t currentLocation = -1;
    bool paused = false;

private:
    CLocationStrategy(ZelvEngine::Handle_IMovie map, LocationHitMap hitMap);

    void InitBorders();
    void ShowBuiltUpgrades();
    void ShowUpgradeRecord(const UpgradeDef& record, bool animate, bool remember);
    void ShowUpgradeElement(const UpgradeElementDef& element, bool animate);
    void ShowConditionalElement(const UpgradeDef& record, bool instant);
    void OnUpgradeBuilt(uint32_t location);
    void UnlockAnimals(const UpgradeDef& record);
    ZelvEngine::Instance_Movie* MapChild(const ZelvEngine::WString& name) const;

    CActionWorker m_worker;
    // By map location: an empty handle where the map lacks "border<n + 1>".
    std::array<ZelvEngine::Handle_IMovie, kBorderCount> m_borders;
    // 0-4: new-wildlife letters of habitats 0-4; 5-9: their new-habitat letters.
    std::array<ZelvEngine::Handle_IMovie, 2 * kHabitatCount> m_letters;
    ZelvEngine::Handle_IMovie m_map;
    int32_t m_highlighted = -1;
    LocationHitMap m_hitMap;
};

// Runs an effect instance ahead by whole fixed steps.
void PreRollEffect(const ZelvEngine::Handle_IMovie& effect, float seconds);
