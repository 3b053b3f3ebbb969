#pragma once
// The view over a board larger than the screen. The registration point of the board movie is
// the board position drawn at the board rectangle's centre: the strategy picks the starting
// view, plays the level's opening, lets the view drift towards the player's matches, swings it
// to a cell chosen on the overview map with a zoom-out midway, keeps it inside the limits the
// locks have opened, narrows the board's active window to the cells around the view and hides
// the rest, and outlines the board's holes. It also keeps the zoom meter's fill.

#include "game/board/MatchBoard.h"

#include <array>

class CBoardMoveStrategy : public IBoardStrategy {
public:
    static QZ::THolder<CBoardMoveStrategy> Create();
    // Takes the opening's sand effects out of the scene when they are still there.
    ~CBoardMoveStrategy() override;

    void Start(CMatchBoard& board) override;
    void Update(CMatchBoard& board, float& step) override;
    void OnCellsEvent(CMatchBoard& board, int32_t state, int32_t column, int32_t row,
                      const CellList& cells) override;
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                        const CellPair& extra) override;

    // The numbers (1..17) of the edge patterns that the neighbourhood of a cell matches; a
    // neighbour is real when it exists, has tiles and stands on a floor.
    static std::vector<int32_t> MatchingEdgePatterns(const CMatchBoard& board, int32_t column, int32_t row);

    // False when there is no cell to swing to.
    bool Swing(CMatchBoard& board, float zoom, int32_t column, int32_t row);
    void Recentre(CMatchBoard& board);
    void UpdateWindow(CMatchBoard& board);
    void RefreshVisibility(CMatchBoard& board);
    void PlaySands(QZ::THolder<CMatchBoard> board);

    float GetMeter() const { return m_meter; }
    bool IsMeterEnabled() const { return m_meterEnabled; }
    float GetSpeedFactor() const { return m_speedFactor; }
    bool IsSwinging() const { return m_swinging; }
    QZ::TPoint<float> GetVelocity() const { return m_velocity; }
    CellPair GetCentreCell() const { return m_centre; }
    const std::array<int32_t, 4>& GetLimits() const { return m_limits; }
    const std::array<ZelvEngine::Handle_IMovie, 6>& GetSands() const { return m_sands; }

    static constexpr float kSwingDuration = 1.5f;
    static constexpr float kMapZoom = 0.6f;

private:
    CBoardMoveStrategy() = default;
    bool HasLimits() const { return m_limits != std::array<int32_t, 4>{}; }
    // The point kept inside the limit rectangle less what the board rectangle leaves of it.
    QZ::TPoint<float> ClampToLimits(const CMatchBoard& board, QZ::TPoint<float> p) const;
    // The point kept over the board's cells, so that the view's centre never leaves the board.
    static QZ::TPoint<float> ClampToBoard(const CMatchBoard& board, QZ::TPoint<float> p);
    void SwingStep(CMatchBoard& board, float t);
    // Which axes the cells with a floor fit the board rectangle in, and their middle.
    void MeasureFit(const CMatchBoard& board);
    // On an axis the board fits, the view stays on its middle: the build's middle cell counts
    // the hole column and row, a drift or a swing has nothing to bring into view there, and a
    // lock's limits with their open sides (-10000) would pin the view to their far corner and
    // push the rest of the board out of view.
    QZ::TPoint<float> KeepFit(QZ::TPoint<float> p) const;
    void SetLimitRectangle(CMatchBoard& board);
    void AddEdges(CMatchBoard& board);
    void PlayIntro(CMatchBoard& board);
    void PopChips();
    // The opening's and a swing's end: the board is given back unless its level has ended.
    void Unlock();
    ZelvEngine::Handle_IMovie CreateLevelNumber();

    CMatchBoard* m_board = nullptr;  // the board that owns this strategy, from Start
    QZ::TPoint<float> m_velocity;
    float m_meter = 0.0f;
    bool m_refreshVisibility = true;
    float m_speedFactor = 1.0f;
    float m_swingTime = 0.0f;
    float m_swingScale = kMapZoom;
    bool m_swinging = false;
    QZ::TPoint<float> m_swingTarget;
    QZ::TPoint<float> m_swingStart;
    float m_baseScale = 1.0f;
    bool m_meterEnabled = false;
    QZ::TPoint<float> m_viewReference;
    CellPair m_centre;
    std::array<int32_t, 4> m_limits{};   // left column, top row, right column, bottom row
    std::array<float, 4> m_limitRect{};  // left, top, right, bottom
    std::array<bool, 2> m_fits{};        // x, y
    QZ::TPoint<float> m_fitCentre;
    std::array<ZelvEngine::Handle_IMovie, 6> m_sands;
};
