#pragma once
// The overview map of the board in the bottom panel's "Map": a 128 x 128 texture in which every
// texel stands for a board cell. Cells become explored the first time the view passes over
// them and are painted in a translucent brown, outlined along the holes; a frame shows where
// the view is and markers show fire places and hidden map pieces. Once the zoom meter is full
// the map can be used: hovering raises and enlarges it, a click jumps the view there.

#include "engine/scene/InstanceMovie.h"
#include "framework/Point.h"
#include "game/board/MatchBoard.h"

#include <array>
#include <unordered_map>
#include <vector>

class CBoardMapStrategy : public IBoardStrategy, public ZelvEngine::IInstanceEventHandler {
public:
    static constexpr int32_t kTexels = 128;
    static constexpr uint32_t kLand = 0xAA442200u;
    static constexpr uint32_t kOutline = 0xFF000000u;
    static constexpr uint32_t kHoleMark = 0x01000000u;
    static constexpr float kHoverDelay = 0.2f;

    // host: the level screen's movie, holding "BottomPanel".
    static QZ::THolder<CBoardMapStrategy> Create(const ZelvEngine::Handle_IMovie& host);
    // Detaches itself from the map picture.
    ~CBoardMapStrategy() override;

    void Start(CMatchBoard& board) override;
    void Update(CMatchBoard& board, float& step) override;
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                        const CellPair& extra) override;

    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;
    // The click of OnMouseDown at a point of the interface root.
    void ClickAt(float x, float y);

    // The region the map shows (right and bottom exclusive); the whole board when none is set.
    QZ::TRect<int32_t> ShownRegion() const;
    CellPair TexelToCell(int32_t tx, int32_t ty) const;
    CellPair CellToTexel(int32_t column, int32_t row) const;
    // A point of the board movie as a fraction of the map's width and height.
    QZ::TPoint<float> MapFraction(float px, float py) const;
    float MapScale() const;

    void Repaint(bool full);

    // The painted texels, row by row (what the map picture shows).
    const std::vector<uint32_t>& GetTexels() const { return m_texels; }
    uint32_t TexelAt(int32_t tx, int32_t ty) const {
        return m_texels[static_cast<size_t>(ty * kTexels + tx)];
    }
    bool IsUsable() const { return m_usable; }
    bool IsRaised() const { return m_raised; }
    bool IsPinned() const { return m_pinned; }
    float GetHoverTimer() const { return m_hoverTimer; }
    const ZelvEngine::Handle_IMovie& GetBack() const { return m_back; }
    const ZelvEngine::Handle_IMovie& GetFrame() const { return m_frame; }
    // The marker movies by cell (row x 256 + column).
    const std::unordered_map<int32_t, ZelvEngine::Handle_IMovie>& GetMarkers() const { return m_markers; }

private:
    explicit CBoardMapStrategy(const ZelvEngine::Handle_IMovie& host);
    ZelvEngine::Instance_Movie* MapMovie() const;
    void PaintTexels(QZ::TRect<int32_t> rect, bool full);
    void PlaceMarker(int32_t column, int32_t row, int32_t tx, int32_t ty, int32_t kind);
    void Upload();
    void Raise();
    void Lower();
    void DropPendingMove();
    void PlaceFrame();

    float m_clock = 0.0f;
    QZ::TPoint<float> m_backSize;
    QZ::TPoint<float> m_frameSize;
    ZelvEngine::Handle_IMovie m_bottomPanel;
    ZelvEngine::Handle_IMovie m_frame;
    ZelvEngine::Handle_IMovie m_back;
    bool m_usable = false;
    CMatchBoard* m_board = nullptr;  // the board that owns this strategy, from Start
    bool m_followView = true;
    bool m_raised = false;
    QZ::THolder<CActionBase> m_pendingMove;
    float m_hoverTimer = -1.0f;
    QZ::TPoint<float> m_home;
    QZ::TPoint<float> m_raisedPosition;
    bool m_pinned = false;
    int32_t m_stage = 0;
    QZ::TRect<int32_t> m_region;
    bool m_swinging = false;
    std::unordered_map<int32_t, ZelvEngine::Handle_IMovie> m_markers;
    bool m_night = false;
    std::vector<uint32_t> m_texels = std::vector<uint32_t>(kTexels * kTexels, 0u);
};
