/*
 * Hides pieces beneath tiles and gives each one out when its surroundings are clear. The start
 * takes the cells of every piece out of play, fixes the list of pictures to give and gathers the
 * panel's slots. After that, each broken tile tests the pieces still hidden. A found piece leaves
 * the list, gives its cells back, takes the next picture name and is sent to a slot by actions on
 * the board's worker. The number of names already given is the index of the next one, so the two
 * name lists must stay in step.
 */
#include "game/board/MapPiecesStrategy.h"

#include "engine/core/Random.h"
#include "framework/Placeholder.h"
#include "game/board/MapPieceMesh.h"
#include "game/core/FlyAction.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/SceneActions.h"

#include <algorithm>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

constexpr int32_t kMaxSlots = 6;
constexpr int32_t kFloorMarkerMapPiece = 5;
constexpr float kPieceSize = 50.0f;

// The cells of a piece's rectangle that exist.
template <class F>
void ForEachCell(CMatchBoard& board, const CGameObjectBase& piece, F&& f) {
    // The rectangle runs right and down from the piece's own cell: a 2 by 2 piece at (3, 4) covers
    // columns 3 and 4 and rows 4 and 5.
    const int32_t width = piece.SpanWidth(), height = piece.SpanHeight();
    for (int32_t r = piece.row; r < piece.row + height; ++r) {
        for (int32_t c = piece.column; c < piece.column + width; ++c) {
            if (const CellHolder cell = board.GetCell(c, r)) f(*cell);
        }
    }
}

}  // namespace

THolder<CMapPiecesStrategy> CMapPiecesStrategy::Create() {
    return THolder<CMapPiecesStrategy>(new CMapPiecesStrategy());
}

void CMapPiecesStrategy::Start(CMatchBoard& board) {
    const auto pieces = board.GetObjectsWithAttribute(kAttrMapPiece);
    // The strategy's own list shrinks as pieces are found, while the board keeps all its objects.
    m_pieces.assign(pieces.begin(), pieces.end());
    for (const auto& piece : m_pieces) OccupyMapPiece(board, *piece);
    BuildPictureNames();
    CollectMapPlaces(board, m_display, static_cast<int32_t>(m_pieces.size()));
}

void CMapPiecesStrategy::OccupyMapPiece(CMatchBoard& board, const CGameObjectBase& piece) {
    // Only the origin cell carries the marker. RevealMapPiece clears it on the whole rectangle.
    if (const CellHolder origin = board.GetCell(piece.column, piece.row))
        origin->floorMarker = kFloorMarkerMapPiece;
    ForEachCell(board, piece, [&](CCellBase& cell) {
        // Read before the cell leaves play, so the piece's visibility follows the state the cell
        // had on arrival.
        const bool active = cell.IsActive();
        cell.SetInPlay(false);
        cell.busy = true;
        cell.SetChip(THolder<CChipBase>());
        if (const CTileBase* floor = cell.FloorTile()) {
            if (Instance_Base* movie = LiveInstance(floor->movie)) movie->MoveToBack();
        }
        if (Instance_Base* movie = LiveInstance(piece.movie)) {
            cell.AddOverlay(piece.movie);
            movie->SetVisible(active);
        }
    });
}

void CMapPiecesStrategy::BuildPictureNames() {
    m_pictureNames.clear();
    m_givenNames.clear();
    // At most one artefact tile is listed, however many are pending. It stands first, so the first
    // find of the level gets it.
    if (GetCurrentProfile().pendingArtefactTiles > 0) m_pictureNames.push_back(u"tile_art");
    const size_t puzzles = GetLevelData().puzzles.size();
    ZelvEngine::Rand15& random = ZelvEngine::Rand15::ThreadInstance();
    for (size_t n = 0; n < puzzles; ++n) {
        const HabitatPuzzleDef* puzzle = GetHabitatPuzzle(static_cast<int32_t>(n));
        if (!puzzle) continue;
        // Marks where this puzzle's names begin, which keeps the shuffle off the artefact tile and
        // the earlier puzzles.
        const size_t first = m_pictureNames.size();
        for (const PuzzlePieceDef& piece : puzzle->pieces) {
            if (!piece.found) m_pictureNames.push_back(piece.name);
        }
        // Shuffled within the puzzle only: each puzzle's pieces still come before the next's.
        for (size_t i = first + 1; i < m_pictureNames.size(); ++i) {
            // Picks a place from first up to and including i, so a name may also stay where it is.
            // With first = 2 and i = 4 the remainder is 0 to 2 and j is 2 to 4.
            const size_t j = first + static_cast<size_t>(random.Next()) % (i - first + 1);
            std::swap(m_pictureNames[i], m_pictureNames[j]);
        }
    }
}

bool CMapPiecesStrategy::IsUncovered(CMatchBoard& board, const CGameObjectBase& piece) {
    const int32_t width = piece.SpanWidth(), height = piece.SpanHeight();
    // The rectangle is grown by one cell on each side: a 2 by 2 piece has 16 cells to look at, 15
    // without its origin. Cells off the board have no top tile and count as clear, so a piece at
    // the edge can still be found.
    for (int32_t r = piece.row - 1; r <= piece.row + height; ++r) {
        for (int32_t c = piece.column - 1; c <= piece.column + width; ++c) {
            if (c == piece.column && r == piece.row) continue;
            const CellHolder cell = board.GetCell(c, r);
            const CTileBase* top = cell ? cell->TopTile() : nullptr;
            if (top && top->kind > 1) return false;
        }
    }
    return true;
}

void CMapPiecesStrategy::OnValueChanged(CMatchBoard& board, int32_t id, int32_t /*arg*/, float /*value*/,
                                        const CellPair& /*extra*/) {
    if (id != TileBroken && id != DebugRevealMapPiece) return;
    // Once the last piece is gone, later broken tiles end here and AllMapPiecesFound is not raised
    // again.
    if (m_pieces.empty()) return;
    // Taken out of the list before they are shown: showing raises values that come back here.
    std::vector<THolder<CGameObjectBase>> found;
    // The debug value takes the first hidden piece whether or not it is uncovered.
    if (id == DebugRevealMapPiece) {
        found.push_back(m_pieces.front());
        m_pieces.pop_front();
    } else {
        for (auto it = m_pieces.begin(); it != m_pieces.end();) {
            if (IsUncovered(board, **it)) {
                found.push_back(*it);
                it = m_pieces.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (found.empty()) return;
    // Read before the reveals, which can come back here and empty the list. If such an inner call
    // takes the last piece, it raises the final value itself, and this call, having seen a piece
    // left, does not raise it a second time.
    const bool last = m_pieces.empty();
    for (const auto& piece : found) RevealMapPiece(board, piece);
    // Raised after the reveals, so the flights they start are already on the worker when the
    // strategies hear of it.
    if (last) board.SetValue(AllMapPiecesFound, 0, 0.0f);
}

void CMapPiecesStrategy::RevealMapPiece(CMatchBoard& board, const THolder<CGameObjectBase>& piece) {
    ForEachCell(board, *piece, [&](CCellBase& cell) {
        // Undoes OccupyMapPiece except for the chips: the cells come back empty.
        cell.SetInPlay(true);
        cell.busy = false;
        cell.floorMarker = 0;
        if (LiveInstance(piece->movie)) cell.RemoveOverlay(piece->movie);
    });
    // Listeners are told when the cells are already back in play but the piece still has its board
    // movie.
    board.SetValue(MapPieceFound, 0, 0.0f, CellPair(piece->column, piece->row));
    if (Instance_Movie* movie = LiveMovie(piece->movie)) movie->RemoveChild(u"center");
    // With three names in the list, the fourth find and those after it get the fallback picture.
    const WString name = m_givenNames.size() < m_pictureNames.size() ? m_pictureNames[m_givenNames.size()]
                                                                     : WString(u"tile_zoloto");
    m_givenNames.push_back(name);
    ShowMapPieceFound(m_display, board, piece, name);
    // Marks the board as changed, so its next resolving pass takes the reopened cells into
    // account.
    board.SetBoardState(kStateCellAction);
}

void CMapPiecesStrategy::OnLevelComplete(CMatchBoard& /*board*/, LevelStatistics& statistics) {
    statistics.collectedNames = m_givenNames;
}

void CMapPiecesStrategy::CollectMapPlaces(CMatchBoard& board, MapPlaceDisplay& display, int32_t total) {
    display.pieceTotal = total;
    Instance_Movie* host = LiveMovie(board.GetHostMovie());
    display.bottomPanel = host ? host->FindChildByPath(u"BottomPanel") : Handle_IMovie();
    Instance_Movie* panel = LiveMovie(display.bottomPanel);
    if (!panel) return;
    for (int32_t i = 1; i <= kMaxSlots; ++i) {
        const Handle_IMovie slot = panel->FindChildByPath(QZ::FormatPlaceholder<int32_t>(u"MapPlace{0}", i));
        Instance_Base* movie = LiveInstance(slot);
        // The slots are expected to be numbered without gaps, as the first missing one ends the
        // search. With a total of 4, slots 1 to 4 are kept and 5 and 6 are hidden.
        if (!movie) break;
        if (i <= total) {
            display.slots.push_back(slot);
        } else {
            movie->SetVisible(false);
        }
    }
}

void CMapPiecesStrategy::ShowMapPieceFound(MapPlaceDisplay& display, CMatchBoard& board,
                                           const THolder<CGameObjectBase>& piece, const WString& name) {
    PlaySoundEffect(u"Habitat get", false);
    // The piece's own coordinates serve only when its movie is gone. Otherwise the movie's place
    // is turned into global coordinates, since the panel has a coordinate system of its own.
    ZelvEngine::Vector2 p{piece->x, piece->y};
    if (Instance_Base* movie = LiveInstance(piece->movie)) {
        p = {movie->GetX(), movie->GetY()};
        if (Instance_Movie* parent = movie->GetParent()) parent->LocalToGlobal(p);
    }

    Instance_Movie* panel = LiveMovie(display.bottomPanel);
    if (!panel) {
        ++display.shownCount;
        display.shownPieces.push_back(piece);
        // Nowhere to show it: the piece just goes.
        RemoveMovie(piece->movie);
        piece->movie = Handle_IMovie();
        return;
    }
    // The spinning piece where it was uncovered (none when the mesh is missing).
    const WString index = IntToWString(display.shownCount);
    ZelvEngine::Vector2 local = p;
    panel->GlobalToLocal(local);
    const THolder<CMapPieceMesh> spin =
        CMapPieceMesh::Create(panel, index + u"bottom_pice3d", u"wer1.md5mesh", local.x, local.y);
    if (spin) {
        // The spin is started beside the flight below and lasts as long. The artefact tile makes a
        // half turn, the other pictures a full one.
        board.StartAction(
            THolder<CActionBase>(CFlyMapPiceAction::Create(spin, false, display.revealDuration, 0.0f, 0.0f,
                                                           name == u"tile_art" ? 1.0f : 2.0f, 20.0f, 1.0f)));
    }
    ++display.shownCount;
    const WString prefix = IntToWString(display.shownCount);
    Handle_IMovie flat = panel->CreateInstance(name, prefix + u"bottom_pice");
    // The artefact tile is the piece this find adds to the journal.
    if (name == u"tile_art") ShowArtefactPiece(LiveMovie(flat), GetCurrentProfile().artefactsFound);
    // The picture must be taken before the flat instance can be removed below. For names other
    // than the artefact tile, that instance only dresses the mesh, and "tile_1" is what stays in
    // the slot.
    if (spin) spin->TakePicture(LiveMovie(flat));
    if (name != u"tile_art") {
        RemoveMovie(flat);
        flat = panel->CreateInstance(u"tile_1", prefix + u"bottom_pice2");
    }
    display.shownPieces.push_back(piece);
    RemoveMovie(piece->movie);
    piece->movie = flat;
    Instance_Movie* flatMovie = LiveMovie(flat);

    // More pieces than slots: the extra ones share the last slot.
    QZ::TPoint<float> target(local.x, local.y);
    if (!display.slots.empty()) {
        // This piece is already in shownPieces, so the subtraction cannot go below zero. The fifth
        // find with three slots gives min(5, 3) - 1 = 2, the last slot.
        const size_t slot = std::min(display.shownPieces.size(), display.slots.size()) - 1;
        if (Instance_Base* place = LiveInstance(display.slots[slot]))
            target = {place->GetX() + 1.0f, place->GetY() + 5.0f};
    }
    if (flatMovie) {
        const float w = flatMovie->GetWidth(), h = flatMovie->GetHeight();
        // Stretches the picture to the fixed size on both axes: 100 by 80 gets the scales 0.5 and
        // 0.625. A side of zero keeps the scale 1.
        flatMovie->SetScale(w > 0.0f ? kPieceSize / w : 1.0f, h > 0.0f ? kPieceSize / h : 1.0f);
    }
    if (!spin) {
        // Without the 3-D piece the picture itself travels into its slot.
        if (!flatMovie) return;
        flatMovie->SetPosition(local.x, local.y);
        board.StartAction(THolder<CActionBase>(CFlyAction::Create(
            flat, display.revealDuration,
            DoLineStrategy<QZ::TPoint<float>>::Create({local.x, local.y}, target), {}, {}, {})));
        return;
    }
    if (flatMovie) {
        flatMovie->SetPosition(target.x, target.y);
        // Hidden in its slot until the flight ends, or the piece would be seen twice.
        flatMovie->SetVisible(false);
    }
    // The 3-D piece flies into the slot, the flat one appears under it and it shrinks away.
    THolder<CActionBase> fly(CFlyAction::Create(
        spin->GetImage(), display.revealDuration,
        DoLineStrategy<QZ::TPoint<float>>::Create({local.x, local.y}, target), {}, {}, {}));
    THolder<CActionBase> show(CSetVisibleAction::Create(flat, true));
    // Starts at a Y scale of -1 because the mesh image is flipped. Starting at 1 would turn it
    // over at the first step.
    THolder<CActionBase> shrink(
        CFlyAction::Create(spin->GetImage(), 0.5f, {},
                           DoLineStrategy<QZ::TPoint<float>>::Create({1.0f, -1.0f}, {0.0f, 0.0f}), {}, {}));
    fly->AddNextAction(show);
    show->AddNextAction(shrink);
    // The last action carries a holder of the 3-D piece, which keeps the mesh alive after the spin
    // has ended, and its stop removes the piece.
    shrink->AddNextAction(
        THolder<CActionBase>(CFlyMapPiceAction::Create(spin, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)));
    board.StartAction(fly);
}
