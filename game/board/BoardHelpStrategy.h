#pragma once
// The tutorial hints of a level. The hints are the tutorial hint table's records: each waits for
// a board value (its trigger) to be raised often enough, then comes up over the level screen
// after its delay with its decorations and highlights, restricts the selectable cells, raises
// its markers and waits for its "Ok" (or its close value); a closed hint may lead to the next
// of its chain. Power-up hints (group "DefaultHelp") come up when their power-up is collected.
// A hint shown once is recorded in the profile and never comes again.

#include "engine/ui/Component.h"
#include "game/board/MatchBoard.h"
#include "game/core/GameData.h"
#include "game/core/SceneActions.h"

#include <map>
#include <set>
#include <vector>

struct TutorialHintDef;

class CBoardHelpStrategy : public IBoardStrategy, public ZelvEngine::CheckBoxListener {
public:
    static constexpr char kDefaultGroup[] = "DefaultHelp";

    // host: the level screen's movie; the hint movies are made in it.
    static QZ::THolder<CBoardHelpStrategy> Create(const ZelvEngine::Handle_IMovie& host);
    // Lets go of the check box of a hint still on screen.
    ~CBoardHelpStrategy() override;

    void Start(CMatchBoard& board) override;
    void Update(CMatchBoard& board, float& step) override;
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                        const CellPair& extra) override;
    void OnCheckBoxChanged(ZelvEngine::CheckBox* checkBox) override;

    // The table index of the hint on the board, -1 none.
    int32_t GetCurrentHint() const { return m_current; }
    int32_t GetPendingHint() const { return m_pending; }
    const ZelvEngine::Handle_IMovie& GetHintMovie() const { return m_hintMovie; }
    bool AreHintsEnabled() const { return m_hintsEnabled; }
    const std::vector<std::vector<int32_t>>& GetTriggerLists() const { return m_triggers; }
    const std::set<int32_t>& GetSeenArgs() const { return m_seenArgs; }

private:
    explicit CBoardHelpStrategy(const ZelvEngine::Handle_IMovie& host) : m_host(host) {}
    const TutorialHintDef* Hint(int32_t index) const;
    void ShowHint(CMatchBoard& board, int32_t index, CellPair point);
    // The steps of ShowHint, in their order.
    void PlaceHint(CMatchBoard& board, ZelvEngine::Instance_Movie& movie, const TutorialHintDef& hint,
                   CellPair point);
    // Finds the hint's "Ok" (or makes an empty one that only its close id answers).
    void PrepareOk(ZelvEngine::Instance_Movie& movie);
    // show, then the hint's own pause, then the wait for the "Ok"; with the sound beside it.
    QZ::THolder<CActionBase> MakeShowChain(const ZelvEngine::Handle_IMovie& movie,
                                           const TutorialHintDef& hint, uint32_t serial);
    // The hint's steps, the movies kept in front and the allowed cells.
    void AddDecorations(CMatchBoard& board, const TutorialHintDef& hint,
                        const ZelvEngine::Handle_IMovie& movie);
    // After the "Ok": hide, the wait for the close id of the hint given, the board back, the close.
    void AddCloseChain(const ZelvEngine::Handle_IMovie& movie, const TutorialHintDef& given, uint32_t serial);
    // At once, or after the hint's delay with the board held.
    void StartShowing(CMatchBoard& board, const TutorialHintDef& hint, const QZ::THolder<CActionBase>& start);
    // False when a marker brought another hint in this one's place.
    bool RaiseMarkers(CMatchBoard& board, const TutorialHintDef& hint, uint32_t serial);
    // scheduleNext: the closed hint may lead on to its next (not when another hint takes its
    // place).
    void CloseHint(bool scheduleNext);
    // The hint has left the screen: nothing is kept in front of the board's effects.
    void ReleaseScreen();
    int32_t PrepareSpecialHint(CMatchBoard& board, int32_t index, CellPair point);
    void AddHintStep(CMatchBoard& board, const HintStepDef& step);
    void HighlightFloorTiles(CMatchBoard& board);
    void StopHighlights();
    // The hint's hold of the board, unless its level has ended (its ending keeps the lock it
    // set).
    void Lock(BoardPauseType type);
    void SetUpCheckBox();
    void RecordShown(int32_t index);

    bool m_switchedOff = false;
    bool m_hintsEnabled = true;
    std::set<int32_t> m_seenArgs;
    std::map<int32_t, int32_t> m_counts;
    std::vector<std::vector<int32_t>> m_triggers;
    ZelvEngine::Handle_IMovie m_host;
    ZelvEngine::Handle_IMovie m_hintMovie;
    QZ::THolder<CWaitMouseAction> m_closeWait;
    QZ::THolder<CActionBase> m_longWait;
    int32_t m_current = -1;
    int32_t m_pending = -1;
    ZelvEngine::Handle_IMovie m_okButton;
    bool m_ownOk = false;  // the hint movie has an "Ok" of its own (else only its close id ends it)
    std::vector<QZ::THolder<CGameObjectBase>> m_anchors;
    CMatchBoard* m_board = nullptr;  // the board that owns this strategy, from Start
    std::vector<QZ::THolder<CActionBase>> m_highlights;
    std::vector<ZelvEngine::Handle_IMovie> m_extras;
    std::map<ZelvEngine::WString, int32_t> m_defaultHints;
    bool m_firstLevel = false;
    // Open-ended highlights started beside the hints (the first level's floor glow, the newest
    // power-up icon): finished when the level ends, or the level would wait on them for ever.
    std::vector<QZ::THolder<CActionBase>> m_standalone;
    bool m_closedByValue = false;  // the current hint went without a press on its "Ok"
    size_t m_rectangles = 0;       // entries the current hint added to the board's allowed cells
    uint32_t m_serial = 0;         // counts the hints shown: a close chain acts only for its own hint
};
