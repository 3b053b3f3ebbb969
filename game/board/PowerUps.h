#pragma once
// Power-ups: timed actions on a board's worker that take chips off it or change its state for a
// while. One factory builds them from the item id the panel, the match rules or the debug keys
// ask for; it refuses a kind that cannot start (nothing to act on, or the board busy), so a
// caller only ever starts something that will do what it shows.
//
// Cells a power-up takes are marked busy from its Start until the final collect (or refill)
// empties them: nothing else may match, swap or drop into them meanwhile.

#include "engine/core/HandleTable.h"
#include "framework/Point.h"
#include "game/board/MatchBoard.h"
#include "game/core/Action.h"
#include "game/core/FlyAction.h"

#include <cstdint>
#include <vector>

enum PowerUpType : int32_t {
    kPowerUpTornado = 1,
    kPowerUpFreeze = 4,
    kPowerUpEarthquake = 5,
    kPowerUpFertileSoil = 6,
    kPowerUpVantagePoint = 7,
    kPowerUpTidalWave = 8,
    kPowerUpHurricane = 9,
    kPowerUpLightning = 10,
    kPowerUpWindStorm = 11,
    kItemExtraResources = 12,
    kPowerUpKey = 13,
    kItemSpecialBonus = 14,
};

class CPowerUpsBase : public CActionBase {
public:
    // The power-up of the type aimed at (column, row), or an empty holder: unknown type, nothing
    // to act on, or the board paused (every kind but the tidal wave waits for a free board).
    static QZ::THolder<CPowerUpsBase> Create(int32_t type, float column, float row,
                                             const QZ::THolder<CMatchBoard>& board, int32_t extra);
    // The cells the kind would take if it started at (column, row) now; the same selection its
    // Start makes.
    static CellList GetTargetCells(int32_t type, CMatchBoard& board, float column, float row);
    static bool IsCellAffectable(const CMatchBoard& board, const CellHolder& cell);

    ~CPowerUpsBase() override;
    virtual bool CanStart() { return true; }
    virtual bool KeepInActiveList() const = 0;

    int32_t GetType() const { return m_type; }
    int32_t GetExtra() const { return m_extra; }
    float GetTargetColumn() const { return m_column; }
    float GetTargetRow() const { return m_row; }

protected:
    CPowerUpsBase() = default;
    CellHolder TargetCell() const;
    ZelvEngine::Instance_Movie* BoardMovie() const;
    ZelvEngine::Instance_Movie* HostMovie() const;
    // Breaks the top tile of the cell when the power-ups may break it (kind above 1).
    void HitTile(const CellHolder& cell);
    // Marks the cells busy; the collect or refill clears them.
    static void Claim(const CellList& cells);
    // Holds the board (its resolve passes and strategies) while the power-up works, and gives
    // back only this power-up's hold.
    void HoldPause();
    void ReleasePause();

    int32_t m_extra = -1;
    int32_t m_type = 0;
    float m_column = 0.0f;
    float m_row = 0.0f;
    QZ::THolder<CMatchBoard> m_board;
};

// Running power-ups that the end of a level finishes (not owned: each leaves at its destruction).
extern std::vector<CPowerUpsBase*> ActivePowerUps;
// Counters of the instance names the lightning and tornado make.
extern int32_t LightningBoltCounter;
extern int32_t RotatorSpriteCounter;
// Drops the single-instance records and the running list; a level screen calls it when its
// board goes, so nothing of one level reaches the next.
void ResetPowerUpLevelState();

// Fisher-Yates over the game's 15-bit generator.
void ShuffleCells(CellList& cells);

// start + amplitude x sin((1 - t) first + t last).
class DoSinStrategy : public PointStrategy {
public:
    static QZ::THolder<DoSinStrategy> Create(QZ::TPoint<float> start, QZ::TPoint<float> amplitude,
                                             float firstPhase, float lastPhase) {
        return QZ::THolder<DoSinStrategy>(new DoSinStrategy(start, amplitude, firstPhase, lastPhase));
    }
    bool Compute(QZ::TPoint<float>& value, float& t) override;

private:
    DoSinStrategy(QZ::TPoint<float> start, QZ::TPoint<float> amplitude, float firstPhase, float lastPhase)
        : m_start(start), m_amplitude(amplitude), m_first(firstPhase), m_last(lastPhase) {}
    QZ::TPoint<float> m_start, m_amplitude;
    float m_first, m_last;
};

// ---- cell-clearing kinds ----

class CEarthquake : public CPowerUpsBase {
public:
    static CellList GetTargetCells(CMatchBoard& board, float column, float row);
    bool CanStart() override;
    bool KeepInActiveList() const override { return false; }
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    void DropCell(const CellHolder& cell);
    float m_elapsed = 0.0f;
    float m_duration = 3.0f;
    float m_stepTimer = 0.0f;
    CellList m_marked;
    size_t m_next = 0;
    float m_savedX = 0.0f, m_savedY = 0.0f, m_savedScale = 1.0f;
};

class CLightningStrike : public CPowerUpsBase {
public:
    static CellList GetTargetCells(CMatchBoard& board, float column, float row);
    bool CanStart() override;
    bool KeepInActiveList() const override { return true; }
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    void CreateBolt(const CCellBase& cell);
    CellList m_cells;
    float m_elapsed = 0.0f;
    float m_duration = 0.2f;
};

class CRotator : public CPowerUpsBase {
public:
    static constexpr int32_t kSprites = 20;
    static CellList GetTargetCells(CMatchBoard& board, float column, float row);
    bool CanStart() override;
    bool KeepInActiveList() const override { return false; }
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    CellList m_cells;
    std::vector<uint8_t> m_picked;
    std::vector<float> m_heights;
    float m_elapsed = 0.0f;
    float m_duration = 5.0f;
    float m_centreX = 0.0f, m_centreY = 0.0f;
    float m_radius = 0.0f;
    std::vector<ZelvEngine::Handle_IMovie> m_sprites;
    float m_reach = 0.0f;
};

class CVind : public CPowerUpsBase {
public:
    bool KeepInActiveList() const override { return false; }
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;
    const CellList& GetChosenCells() const { return m_chosen; }

private:
    void BlowCell(const CellHolder& cell);
    float m_fraction = 0.5f;
    float m_elapsed = 0.0f;
    float m_duration = 4.0f;
    CellList m_chosen;
    size_t m_next = 0;
    ZelvEngine::Handle_IMovie m_wind;
    float m_stepTimer = 0.0f;
};

class CTidalWave : public CPowerUpsBase {
public:
    bool KeepInActiveList() const override { return true; }
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    float m_elapsed = 0.0f;
    float m_duration = 2.0f;
    CellList m_cells;
};

// ---- board-effect kinds ----

class CFreeze : public CPowerUpsBase {
public:
    static constexpr char16_t kLowTimeSound[] = u"Low on time 2";
    ~CFreeze() override;
    bool KeepInActiveList() const override { return true; }
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;
    float GetDuration() const { return m_duration; }
    const ZelvEngine::Handle_IMovie& GetMovie() const { return m_movie; }

private:
    float m_elapsed = 0.0f;
    float m_duration = 30.0f;
    ZelvEngine::Handle_IMovie m_movie;
    ZelvEngine::Handle_IMovie m_clock;
    bool m_lowTimeStopped = false;
    bool m_current = false;  // this one stopped the clock; a second one only lengthens it
};
extern CFreeze* CurrentFreeze;

class CFertileSoil : public CPowerUpsBase {
public:
    bool CanStart() override;
    bool KeepInActiveList() const override { return true; }
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    float m_elapsed = 0.0f;
    float m_duration = 0.3f;
    QZ::THolder<FloatStrategy> m_fill;
    float m_value = 0.0f;
    bool m_running = false;
};
extern bool FertileSoilRunning;

class CVantagePoint : public CPowerUpsBase {
public:
    ~CVantagePoint() override;
    bool KeepInActiveList() const override { return true; }
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;
    float GetDuration() const { return m_duration; }

private:
    float m_elapsed = 0.0f;
    float m_duration = 40.0f;
    float m_zoomedScale = 0.7f;
    float m_savedScale = 1.0f;
    float m_ease = 0.02f;
    // Zooming out, held out (the view's change reported once), zooming back.
    enum class Zoom { Out, Held, Back };
    Zoom m_zoom = Zoom::Out;
    bool m_current = false;
};
extern CVantagePoint* CurrentVantagePoint;

class CWindStorm : public CPowerUpsBase {
public:
    bool KeepInActiveList() const override { return true; }
    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

private:
    void FadeWind(float seconds);
    float m_elapsed = 0.0f;
    float m_duration = 30.0f;
    float m_lastX = 0.0f, m_lastY = 0.0f;
    ZelvEngine::Handle_IMovie m_wind;
    bool m_running = false;
};
// Wind storms running: the speed-up ends with the last of them.
extern int32_t RunningWindStorms;

class CKeyPowerUp : public CPowerUpsBase {
public:
    bool CanStart() override;
    bool KeepInActiveList() const override { return true; }
    void Start() override;

private:
    QZ::THolder<CGameObjectBase> m_lock;
};
