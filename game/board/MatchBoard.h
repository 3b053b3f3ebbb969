#pragma once
// The level's board: the grid of cells built from a level definition, the movies chips and tiles
// are drawn in, the match rules (one IMatchStrategy) and the ordered board strategies that add
// everything else a level has. The board runs their updates, hands every resolved batch of cells
// to all of them and keeps the board values through which they talk: setting a value notifies
// every strategy in attachment order. Its own action worker runs every cell animation.
//
// Strategies and actions hold the board and the board holds them: Clear breaks that cycle and
// must run on every path that ends a level.

#include "engine/core/HandleTable.h"
#include "framework/Delegate.h"
#include "framework/Point.h"
#include "framework/RefCount.h"
#include "game/board/BoardObjects.h"
#include "game/core/Action.h"
#include "game/core/Settings.h"
#include "game/core/StandardActions.h"

#include <array>
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

class CMatchBoard;

using CellHolder = QZ::THolder<CCellBase>;
using CellList = std::vector<CellHolder>;

// What may run while the board is paused: 1 stops the worker, 2 the resolve passes and the
// strategies' updates; any non-zero value refuses input. Several owners may hold the board at
// once: it is paused by the bits of all their holds together.
enum BoardPauseType : int32_t {
    kPauseNone = 0,
    kPauseWorker = 1,
    kPauseResolve = 2,
    kPauseCamera = 4,
    kPauseLevelEnding = 8,
    kPauseResultsOpening = 10,
    kPauseNoMoreMoves = 238,
    kPauseMenu = 239,
};

// What a hold keeps from the player besides the board and the clock: the level's Menu too, or
// not (a hint to be read holds the board, never the way to the menu).
enum class HoldScope { BoardAndMenu, BoardOnly };

// What caused the pending changes: 1 a cell action finished, 2 a swap finished.
enum BoardState : int32_t { kStateNone = 0, kStateCellAction = 1, kStateSwap = 2 };

enum BoardValueId : int32_t {
    ExtraResourcesDone = 1,
    BonusAtCell = 3,
    ElapsedTime = 5,
    TileBroken = 6,
    MeterFill = 7,
    ResourceCollected = 8,
    MapPieceFound = 9,
    MapJump = 10,
    SwingDone = 11,
    MoveSpeedFactor = 12,
    RaiseMap = 13,
    MeterStage = 14,
    CellClicked = 15,
    DebugRevealMapPiece = 16,
    ClockRate = 17,
    MoveLimits = 18,
    ViewMoved = 19,
    ChipsFalling = 20,
    KeyUsed = 21,
    SpecialBonusCollected = 22,
    AllMapPiecesFound = 23,
    ResourceGoalsReached = 24,
    BoardMissed = 26,
    MeterFull = 27,
    KeyItemCollected = 28,
    MeterEnabled = 29,
    PowerUpCollected = 31,
    SwingRedirected = 32,
    FireLit = 33,
    VantageZoom = 34,
    BonusShown = 35,
    GamePaused = 36,
    LevelOver = 37,
    LevelLost = 39,
    MapClickRefused = 40,
    NoMoreMoves = 41,
    kBoardValueCount = 42,
};

using CellPair = QZ::TPoint<int32_t>;  // column, row (or a point)

class IBoardStrategy : public QZ::CRefCount {
public:
    // After a resolve pass that found cells; column and row are the last swap position. The
    // cells still hold their chips.
    virtual void OnCellsEvent(CMatchBoard& /*board*/, int32_t /*state*/, int32_t /*column*/, int32_t /*row*/,
                              const CellList& /*cells*/) {}
    virtual void Update(CMatchBoard& /*board*/, float& /*step*/) {}
    // Once, at the end of the build.
    virtual void Start(CMatchBoard& /*board*/) {}
    // After every SetValue.
    virtual void OnValueChanged(CMatchBoard& /*board*/, int32_t /*id*/, int32_t /*arg*/, float /*value*/,
                                const CellPair& /*extra*/) {}
    // A won level ends, before its results open.
    virtual void OnLevelComplete(CMatchBoard& /*board*/, LevelStatistics& /*statistics*/) {}
};

class IMatchStrategy : public QZ::CRefCount {
public:
    // Appends every cell of a run of three or more.
    virtual void FindMatches(CMatchBoard& board, CellList& cells) = 0;
    // One resolve pass; the list ends holding the collected cells.
    virtual void ResolveMatches(CMatchBoard& board, CellList& cells) = 0;
    virtual QZ::THolder<CChipBase> CreateChip(CMatchBoard& board) = 0;
    virtual bool IsCellSelectable(CMatchBoard& board, const CellHolder& cell) = 0;
    virtual bool CanSwap(CMatchBoard& board, const CellHolder& a, const CellHolder& b) = 0;
    // Column and row -1: no position given.
    virtual int32_t RandomChipKind(CMatchBoard& board, int32_t column, int32_t row) = 0;
    virtual void Update(CMatchBoard& board, float& step) = 0;
    // Appends the two cells of every swap that would make a run, pair after pair.
    virtual void FindPossibleMoves(CMatchBoard& board, CellList& cells) = 0;
    virtual void SetEnabled(bool on) = 0;
    // The idle hint alone; the reshuffle of a board without moves stays on.
    virtual void SetIdleHintEnabled(bool /*on*/) {}
};

struct AllowedArea {
    int32_t column = 0, row = 0, radius = 0;
};

class CMatchBoard : public QZ::CRefCount, public CActionWorker {
public:
    // The board rectangle on screen (inclusive) and the point the board movie sits on.
    static constexpr int32_t kBoardLeft = 134, kBoardTop = 65, kBoardRight = 1014, kBoardBottom = 689;

    // host: the level screen's movie; the board's movies are made under it.
    static QZ::THolder<CMatchBoard> Create(const ZelvEngine::Handle_IMovie& host);
    ~CMatchBoard() override;

    void SetMatchStrategy(QZ::THolder<IMatchStrategy> strategy) { m_matchStrategy = std::move(strategy); }
    IMatchStrategy* GetMatchStrategy() const { return m_matchStrategy.Get(); }
    void AddStrategy(QZ::THolder<IBoardStrategy> strategy);
    const std::vector<QZ::THolder<IBoardStrategy>>& GetStrategies() const { return m_strategies; }

    // The level must outlive the board (it lives in the level-data tables or the test).
    void Build(const LevelDef& level);
    void Update(float& step);

    CellHolder GetCell(int32_t column, int32_t row) const;
    int32_t GetChipKind(int32_t column, int32_t row) const;
    // The cell under a point in the interface root's coordinates.
    CellHolder CellAtPoint(float x, float y) const;
    CellHolder GetHoveredCell() const { return m_hovered; }

    // Stores the value (ids 0..41) and tells every strategy; other ids are only told.
    void SetValue(int32_t id, int32_t arg, float value, const CellPair& extra = CellPair());
    float GetValue(int32_t id) const;
    void NotifyCells(int32_t state, const CellList& cells, int32_t column, int32_t row);
    void ResolveChanges();
    void SetBoardState(int32_t state);
    int32_t GetBoardState() const { return m_boardState; }
    bool IsChanged() const { return m_changed; }

    bool SelectCell(const CellHolder& cell);
    // a: the cell moved to; b: the cell that was selected.
    bool TrySwap(const CellHolder& a, const CellHolder& b);
    CellHolder GetSelectedCell() const { return m_selected; }

    // 0 running, 1 lost, 2 won. Once over, a level stays lost or won until set back to 0.
    void SetLevelOver(int32_t state);
    int32_t GetLevelOver() const { return m_levelOver; }

    // The hold of an owner (a power-up, a hint, the camera, the level screen): type replaces
    // what that owner held, kPauseNone gives it back; the others' holds stay. Owners who ask
    // the board to pause each give back only what they took, whatever the others do meanwhile.
    // The level's Menu is derived again at every change: it can be pressed exactly while the
    // level runs and every hold on the board is one of HoldScope::BoardOnly.
    void HoldBoard(const void* owner, BoardPauseType type, HoldScope scope = HoldScope::BoardAndMenu);
    BoardPauseType GetHold(const void* owner) const;
    // The hold of no named owner (a chain's action, a test).
    void SetMenuLock(BoardPauseType type) { HoldBoard(nullptr, type); }
    // Every hold together.
    BoardPauseType GetPauseType() const { return m_pauseType; }
    // The level runs and nothing holds the Menu (the rule the "TopPanel.MenuButton" follows).
    bool IsMenuFree() const;

    // The level runs, no pause holds the board and the window has not lost the game: the clock
    // counts.
    bool IsFree() const;
    // The board takes moves: it is free, and was so through its strategies' last pass. A board
    // given back (by the opening, a hint, the menu) takes none before its strategies have seen
    // it free: a hint that this brings due holds it first. Selections, swaps and the power-up
    // panel's presses are taken exactly then.
    bool IsPlayable() const;
    // Swaps taken since the build, each once (a swap that makes no run goes there and back).
    int32_t GetSwapCount() const { return m_swaps; }

    // Movies of the host kept in front of everything else the host holds, in this order, at
    // every update: what the board's effects create later stays beneath them.
    void SetFrontMovies(std::vector<ZelvEngine::Handle_IMovie> movies) { m_frontMovies = std::move(movies); }
    bool HasFrontMovies() const { return !m_frontMovies.empty(); }
    // Places a movie of the host (drawn around its own origin) in the middle of the board's view.
    void PlaceInView(const ZelvEngine::Handle_IMovie& movie) const;

    // The number of the level played, as its labels show it.
    void SetLevelNumber(int32_t number) { m_levelNumber = number; }
    int32_t GetLevelNumber() const { return m_levelNumber; }

    std::vector<QZ::THolder<CGameObjectBase>> GetObjectsWithAttribute(int32_t attribute) const;
    const std::vector<QZ::THolder<CGameObjectBase>>& GetGameObjects() const { return m_objects; }
    void FillEmptyCells(const CellList& cells);
    void ArrangeDepth();
    // Stops every action (each gets its Stop once, also those started by other Stops) and drops
    // the cells, the selection and every strategy. Safe to call more than once.
    void Clear();

    // A held delegate bound to SetMenuLock, for CExecuteAction1 in action chains.
    QZ::THolder<QZ::IDelegate1<BoardPauseType>> MakeMenuLockDelegate();
    QZ::THolder<CExecuteAction1<BoardPauseType>> CreateMenuLockAction(BoardPauseType type);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const std::vector<CellHolder>& GetCells() const { return m_cells; }
    const LevelDef* GetLevel() const { return m_level; }
    LevelStatistics& GetLevelStatistics() { return m_statistics; }
    const ZelvEngine::Handle_IMovie& GetBoardMovie() const { return m_boardMovie; }
    const ZelvEngine::Handle_IMovie& GetEffectLayer() const { return m_effectLayer; }
    const ZelvEngine::Handle_IMovie& GetHostMovie() const { return m_host; }
    QZ::TPoint<float> GetBoardExtent() const { return m_extent; }
    CellPair GetLastSwap() const { return m_lastSwap; }

    // Inclusive columns and rows the match rules scan.
    std::array<int32_t, 4> ActiveWindow{0, 0, 16, 10};
    std::vector<AllowedArea> AllowedAreas;
    std::vector<std::array<int32_t, 4>> AllowedCells;  // left, top, right, bottom

private:
    explicit CMatchBoard(const ZelvEngine::Handle_IMovie& host) : m_host(host) {}
    void DropSelection();
    // This board while it is held, for calls that may drop the last outside holder; null while
    // it is being destroyed (holding it then would delete it twice).
    CMatchBoard* Alive() { return GetRefCount() > 0 ? this : nullptr; }

    // Sets the host's "TopPanel.MenuButton" by IsMenuFree.
    void DeriveMenuButton();

    struct Hold {
        const void* owner;
        BoardPauseType type;
        HoldScope scope;
    };
    CellHolder m_hovered;
    std::vector<Hold> m_holds;
    BoardPauseType m_pauseType = kPauseNone;
    bool m_seenFree = false;  // the strategies' last pass found the board free
    int32_t m_swaps = 0;
    std::vector<ZelvEngine::Handle_IMovie> m_frontMovies;
    int32_t m_levelNumber = 0;
    std::array<float, kBoardValueCount> m_values{};
    LevelStatistics m_statistics;
    QZ::TPoint<float> m_extent;
    std::vector<QZ::THolder<CGameObjectBase>> m_objects;
    const LevelDef* m_level = nullptr;  // not owned
    int32_t m_levelOver = 0;
    std::vector<QZ::THolder<IBoardStrategy>> m_strategies;
    int32_t m_boardState = kStateNone;
    bool m_changed = true;
    QZ::THolder<CActionBase> m_selectAction;  // the pulse of the selected chip
    ZelvEngine::Handle_IMovie m_effectLayer;
    ZelvEngine::Handle_IMovie m_boardMovie;
    ZelvEngine::Handle_IMovie m_host;
    QZ::THolder<IMatchStrategy> m_matchStrategy;
    int32_t m_width = 0, m_height = 0;
    std::vector<CellHolder> m_cells;
    CellHolder m_selected;
    CellPair m_lastSwap;
};
