#pragma once
// Hidden bonuses and the power-up panel. Bonus objects lie under tiles; breaking such a tile
// shows the bonus over its cell and either pays out extra resources or flies a power-up or key
// icon into a slot of the left panel. An icon pressed there starts its power-up at once
// (instant items) or is armed: it follows the pointer, the cells it would take are highlighted,
// and the next press on a cell fires it there.

#include "engine/scene/InstanceMovie.h"
#include "framework/Point.h"
#include "game/board/MatchBoard.h"
#include "game/core/GameData.h"

#include <cstdint>
#include <vector>

class CHightLightAnim;

// Numbers the icon movies "PowerUpAnim<n>".
extern int32_t PowerUpAnimCounter;

class CPowerUpIcon : public QZ::CRefCount {
public:
    // The icon of the item, its movie under parent: the bonus object's movie when the
    // definition index names one, else the item's first name. Empty for an unknown item.
    static QZ::THolder<CPowerUpIcon> Create(int32_t definitionIndex, const ZelvEngine::Handle_IMovie& parent,
                                            int32_t itemId);
    static void RemoveMovie(CPowerUpIcon& icon);
    // The name of the newest icon movie.
    static ZelvEngine::WString GetLastAnimName();

    int32_t definitionIndex = -1;
    ZelvEngine::Handle_IMovie movie;
    const ItemDef* item = nullptr;  // never null for a created icon
    int32_t ItemId() const { return static_cast<int32_t>(item->itemId); }
};
using IconHolder = QZ::THolder<CPowerUpIcon>;

class CPowerUpPanel : public ZelvEngine::IInstanceEventHandler {
public:
    static constexpr int32_t kMaxSlots = 14;
    ~CPowerUpPanel() override;

    void Init(const QZ::THolder<CMatchBoard>& board, const ZelvEngine::Handle_IMovie& host);
    void AddIcon(IconHolder icon);
    // True when the icon leaves its slot (armed or fired).
    bool ActivateIcon(const IconHolder& icon);
    void OnCellClicked(float column, float row);
    void OnBoardMissed();
    // The armed icon goes back to its slot and its highlight ends (the level is over).
    void Disarm();
    void Update();
    int32_t GetIconCount() const;
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_slots.size()); }
    void ReleaseIcons();

    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnMouseEnter(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseLeave(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseUp(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;

    const std::vector<IconHolder>& GetSlots() const { return m_slots; }
    const std::vector<QZ::TPoint<float>>& GetSlotPositions() const { return m_slotPositions; }
    const IconHolder& GetArmedIcon() const { return m_armed; }
    const CellList& GetHighlightedCells() const { return m_highlighted; }
    bool IsBusy() const { return m_busy; }
    const ZelvEngine::Handle_IMovie& GetTooltip() const { return m_tooltip; }
    CHightLightAnim* GetHighlight() const { return m_highlight.Get(); }

private:
    void RefreshHighlight();
    void RemoveTooltip();
    void Play(const ZelvEngine::Handle_IMovie& movie, const char16_t* label);

    CellList m_highlighted;
    QZ::THolder<CMatchBoard> m_board;
    ZelvEngine::Handle_IMovie m_leftPanel;
    std::vector<IconHolder> m_slots;
    std::vector<QZ::TPoint<float>> m_slotPositions;
    IconHolder m_armed;
    bool m_miss = true;
    bool m_busy = false;
    CellHolder m_hovered;
    bool m_tooltipHover = false;
    float m_tooltipTimer = 0.0f;
    ZelvEngine::Handle_IMovie m_hoveredIcon;
    ZelvEngine::Handle_IMovie m_tooltip;
    QZ::THolder<CHightLightAnim> m_highlight;
};

class CDefaultBonusStrategy : public IBoardStrategy {
public:
    static constexpr int32_t kExtraResourcesDefinition = 55;
    static QZ::THolder<CDefaultBonusStrategy> Create();

    void Update(CMatchBoard& board, float& step) override;
    void Start(CMatchBoard& board) override;
    void OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                        const CellPair& extra) override;

    CPowerUpPanel& GetPanel() { return m_panel; }
    int32_t GetMaxIcons() const { return m_maxIcons; }

private:
    CDefaultBonusStrategy() = default;
    void CollectBonus(CMatchBoard& board, int32_t kind, const CellPair& point, int32_t index);
    // The steps of CollectBonus: the icon over the bonus's cell, its animation, its turn after
    // the bonuses before it, then what the kind pays.
    IconHolder MakeBonusIcon(CMatchBoard& board, int32_t kind, const CellHolder& cell, int32_t index);
    QZ::THolder<CActionBase> MakeBonusAnimation(int32_t kind, int32_t index, const IconHolder& icon);
    void QueueBonus(CMatchBoard& board, const QZ::THolder<CActionBase>& animation, int32_t index);
    void FinishSpecialBonus(CMatchBoard& board, const QZ::THolder<CActionBase>& animation,
                            const IconHolder& icon);
    void PayExtraResources(CMatchBoard& board, const QZ::THolder<CActionBase>& animation,
                           const IconHolder& icon, const CellPair& point);
    void SendIconToPanel(CMatchBoard& board, const QZ::THolder<CActionBase>& animation,
                         const IconHolder& icon, int32_t kind, int32_t index, const CellPair& point);
    void CollectExtraResources(CMatchBoard& board, const CellPair& point);
    void GrantExtraResource(QZ::TPoint<int32_t> point);
    void ShowItemLetters(CMatchBoard& board, const CPowerUpIcon& icon);

    QZ::THolder<CMatchBoard> m_board;
    int32_t m_maxIcons = 7;
    QZ::THolder<CActionBase> m_lastBonus;
    CPowerUpPanel m_panel;
    std::vector<QZ::THolder<CGameObjectBase>> m_bonusObjects;
};
