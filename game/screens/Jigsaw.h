#pragma once
// The jigsaw of one habitat on the journal's puzzle page. The pieces found in the levels wait
// in a scrolling strip below the sketch of the picture; the player picks one up and drops it
// onto the sketch, by two clicks or by one drag, where it snaps when it lies less than 50 units off its place in both
// directions. The last piece announces the picture with letters, a flash turns the sketch
// into its photograph with a stamp, and the page presses the journal's Done button.

#include "engine/scene/InstanceMovie.h"
#include "framework/Point.h"
#include "framework/RefCount.h"
#include "game/controls/ListBox.h"
#include "game/core/Action.h"
#include "game/core/LevelData.h"

#include <vector>

class CPuzzle : public QZ::CRefCount {
public:
    // What the puzzle needs of the page it lies on.
    class IOwner {
    public:
        virtual ~IOwner() = default;
        // The journal's pause (IPausable): 0x40 while a piece is held, 0xEF while solving.
        virtual void PauseJournal(uint32_t flags) = 0;
        // The journal movie, which receives the letters and the flash.
        virtual ZelvEngine::Instance_Movie* GetJournalMovie() = 0;
        // The page's stamp, played once the photograph is there.
        virtual ZelvEngine::Instance_Movie* GetStamp() = 0;
        // The habitat the page shows (its index in the puzzles).
        virtual int32_t GetHabitatIndex() = 0;
        // Leads back as the journal's Done button would.
        virtual void PressDoneButton() = 0;
    };

    static constexpr float kSnap = 50.0f;
    // How far the pointer must move between press and release to count as a drag.
    static constexpr float kDragDistance = 8.0f;
    static constexpr float kStripPieceWidth = 64.0f;
    static constexpr uint32_t kHeldPause = 0x40;
    static constexpr uint32_t kSolvePause = 0xEF;

    static QZ::THolder<CPuzzle> Create(IOwner* owner);
    // Takes away the picture and every piece it made; the game keeps its cursor in front again.
    ~CPuzzle() override;

    // strip: the strip panel (its "pieces_place" is made when missing, at its "PrevButton"'s x +
    // 35); board: the page's board place, whose origin is the picture's centre. The record's
    // empty piece table is built first.
    void Setup(const ZelvEngine::Handle_IMovie& strip, const ZelvEngine::Handle_IMovie& board,
               HabitatPuzzleDef* record);
    // One step of the strip's layout and of the puzzle's own actions.
    void Update(float seconds);
    // Points are in the interface root's space.
    void OnMouseDown(float x, float y);
    void FollowMouse(float x, float y);
    // Each step with the pointer and the left button's state: a piece picked up by a press and
    // carried away before the release is dropped where the release happens, as a second click
    // there would drop it; one released where it was pressed stays held for that click.
    void TrackRelease(float x, float y, bool buttonDown);
    void ScrollStrip(int32_t first);
    // Every piece of the strip flies to its place, one every 0.12 s.
    void Solve();

    ZelvEngine::Handle_IMovie CreatePieceInstance(const ZelvEngine::WString& name,
                                                  ZelvEngine::Instance_Movie& parent);
    void TakePiece(const ZelvEngine::Handle_IMovie& hit);
    bool DropPiece(const ZelvEngine::Handle_IMovie& dragged);
    void PlaceNextPiece();
    void OnComplete();
    void TakePhoto();
    void ShowPhoto();

    bool IsComplete() const { return m_complete; }
    bool IsSolving() const { return m_solving; }
    const std::vector<ZelvEngine::Handle_IMovie>& GetStripPieces() const { return m_stripPieces; }
    const ZelvEngine::Handle_IMovie& GetDragged() const { return m_dragged; }
    const ZelvEngine::Handle_IMovie& GetPicture() const { return m_picture; }
    int32_t GetFirstShown() const { return m_firstShown; }
    HabitatPuzzleDef* GetRecord() const { return m_record; }
    CListBoxControl::ScrollAnimator& GetStripAnimator() { return m_animator; }
    CActionWorker& GetWorker() { return m_worker; }
    // The largest first shown index that still fills the strip's four places (never below 0).
    int32_t LastFirstShown() const;

private:
    explicit CPuzzle(IOwner* owner);
    ZelvEngine::Instance_Movie* Board() const;
    ZelvEngine::Instance_Movie* StripPlace() const;
    // A point of the strip place's space in the board's space.
    QZ::TPoint<float> StripToBoard(float x, float y) const;
    bool AllPlaced() const;
    void SetCursorOverride(bool on);
    void RemoveFromStrip(const ZelvEngine::Handle_IMovie& piece);
    // A click on no strip piece: the held piece is dropped there or goes back.
    void DropOrReturn();
    void PlaceCursor();

    CActionWorker m_worker;
    ZelvEngine::Handle_IMovie m_strip, m_board, m_dragged, m_stripPlace, m_picture, m_cursor;
    HabitatPuzzleDef* m_record = nullptr;
    std::vector<ZelvEngine::Handle_IMovie> m_pieces;
    std::vector<ZelvEngine::Handle_IMovie> m_stripPieces;
    CListBoxControl::ScrollAnimator m_animator;
    IOwner* m_owner;
    float m_halfWidth = 0, m_halfHeight = 0;
    int32_t m_firstShown = 0;
    bool m_complete = false;
    bool m_solving = false;
    // The press that picked up the held piece, while its button is down.
    bool m_pressHeld = false;
    bool m_carried = false;
    QZ::TPoint<float> m_pressAt;
};
