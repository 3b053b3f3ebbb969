#pragma once
// Map pieces: game objects (attribute 1) hidden under breakable tiles, found once no breakable
// tile is left on or around them (their own origin cell excepted). Each found piece becomes a
// special tile the player collects: the artefact tile while the profile owes one, then the
// missing pieces of the habitat puzzles, then gold. The last piece found wins the level
// (value 23); a won level's statistics get the names collected.

#include "game/board/MatchBoard.h"

#include <cstdint>
#include <list>
#include <vector>

// The pieces found during a level, shown in the bottom panel's slots "MapPlace1".."MapPlace6".
struct MapPlaceDisplay {
    int32_t shownCount = 0;
    std::list<QZ::THolder<CGameObjectBase>> shownPieces;
    ZelvEngine::Handle_IMovie bottomPanel;
    std::vector<ZelvEngine::Handle_IMovie> slots;
    int32_t pieceTotal = 0;
    float revealDuration = 2.0f;
};

class CMapPiecesStrategy : public IBoardStrategy {
public:
    static QZ::THolder<CMapPiecesStrategy> Create();

    void Start(CMatchBoard& board) override;
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                        const CellPair& extra) override;
    void OnLevelComplete(CMatchBoard& board, LevelStatistics& statistics) override;

    // The slots of the host's bottom panel: the first `total` are used, the rest hidden.
    static void CollectMapPlaces(CMatchBoard& board, MapPlaceDisplay& display, int32_t total);
    // A found piece's picture flies from where it was uncovered into its slot, on the board's
    // worker (so the level's end waits for it); the picture becomes the piece's movie.
    static void ShowMapPieceFound(MapPlaceDisplay& display, CMatchBoard& board,
                                  const QZ::THolder<CGameObjectBase>& piece, const ZelvEngine::WString& name);

    // No breakable tile (kind above 1) on the piece's rectangle grown by one cell, the origin
    // cell excepted.
    static bool IsUncovered(CMatchBoard& board, const CGameObjectBase& piece);

    const std::vector<ZelvEngine::WString>& GetPictureNames() const { return m_pictureNames; }
    const std::vector<ZelvEngine::WString>& GetGivenNames() const { return m_givenNames; }
    const MapPlaceDisplay& GetDisplay() const { return m_display; }
    size_t GetHiddenCount() const { return m_pieces.size(); }

private:
    CMapPiecesStrategy() = default;
    void OccupyMapPiece(CMatchBoard& board, const CGameObjectBase& piece);
    void BuildPictureNames();
    void RevealMapPiece(CMatchBoard& board, const QZ::THolder<CGameObjectBase>& piece);

    std::vector<ZelvEngine::WString> m_pictureNames;
    std::vector<ZelvEngine::WString> m_givenNames;
    MapPlaceDisplay m_display;
    std::list<QZ::THolder<CGameObjectBase>> m_pieces;
};
