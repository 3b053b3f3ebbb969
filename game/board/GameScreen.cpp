#include "game/board/GameScreen.h"
#include "game/board/PowerUps.h"

#include "engine/core/Random.h"
#include "engine/core/ResourceManager.h"
#include "engine/scene/TextInstance.h"
#include "engine/ui/Button.h"
#include "engine/ui/UserInterface.h"
#include "framework/Placeholder.h"
#include "game/board/BoardDressing.h"
#include "game/board/BoardHelpStrategy.h"
#include "game/board/BoardMapStrategy.h"
#include "game/board/BoardMoveStrategy.h"
#include "game/board/BonusStrategy.h"
#include "game/board/DefaultMatchStrategy.h"
#include "game/board/FireStrategy.h"
#include "game/board/KeyLockStrategy.h"
#include "game/board/MapPiecesStrategy.h"
#include "game/board/StatisticStrategy.h"
#include "game/board/WinesStrategy.h"
#include "game/controls/EscapeKey.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/Settings.h"

#include <algorithm>
#include <array>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

GAME_DEFINE_CLASS(GameScreen, ZelvEngine::Screen)

namespace {

template <class Strategy>
THolder<IBoardStrategy> Make(const Handle_IMovie& /*screen*/) {
    return THolder<IBoardStrategy>(Strategy::Create());
}
template <class Strategy>
THolder<IBoardStrategy> MakeOnScreen(const Handle_IMovie& screen) {
    return THolder<IBoardStrategy>(Strategy::Create(screen));
}

// Every level's board strategies, by slot: the one list of them.
constexpr size_t At(BoardStrategySlot slot) { return static_cast<size_t>(slot); }
constinit std::array<BoardStrategyFactory, At(BoardStrategySlot::Count)> g_strategyFactories = [] {
    std::array<BoardStrategyFactory, At(BoardStrategySlot::Count)> f{};
    f[At(BoardStrategySlot::Effect)] = &Make<CBoardEffectStrategy>;
    f[At(BoardStrategySlot::Move)] = &Make<CBoardMoveStrategy>;
    f[At(BoardStrategySlot::Fire)] = &Make<CFireStrategy>;
    f[At(BoardStrategySlot::MapPieces)] = &Make<CMapPiecesStrategy>;
    f[At(BoardStrategySlot::KeyLock)] = &Make<CKeyLockStrategy>;
    f[At(BoardStrategySlot::Statistics)] = &MakeOnScreen<CBoardStatisticStrategy>;
    f[At(BoardStrategySlot::Map)] = &MakeOnScreen<CBoardMapStrategy>;
    f[At(BoardStrategySlot::Back)] = &Make<CBoardBackStrategy>;
    f[At(BoardStrategySlot::Bonus)] = &Make<CDefaultBonusStrategy>;
    f[At(BoardStrategySlot::Help)] = &MakeOnScreen<CBoardHelpStrategy>;
    f[At(BoardStrategySlot::Vines)] = &Make<CWinesStrategy>;
    return f;
}();

constexpr uint32_t kKeyEscape = 0x1B;
// Resource types past this are bad data: they would grow the kind list without bound.
constexpr uint32_t kMaxResourceType = 8;

// The number at the end of a level's name ("Stage1_20" is 20); 0 for a name without one.
int32_t StageNumber(const std::string& stage) {
    const size_t mark = stage.rfind('_');
    if (mark == std::string::npos || mark + 1 >= stage.size() || stage.size() - mark > 9) return 0;
    int32_t n = 0;
    for (size_t i = mark + 1; i < stage.size(); ++i) {
        if (stage[i] < '0' || stage[i] > '9') return 0;
        n = n * 10 + (stage[i] - '0');
    }
    return n;
}

}  // namespace

void SetBoardStrategyFactory(BoardStrategySlot slot, BoardStrategyFactory factory) {
    const auto index = static_cast<size_t>(slot);
    if (index < g_strategyFactories.size()) g_strategyFactories[index] = factory;
}

BoardStrategyFactory GetBoardStrategyFactory(BoardStrategySlot slot) {
    const auto index = static_cast<size_t>(slot);
    return index < g_strategyFactories.size() ? g_strategyFactories[index] : nullptr;
}

void SetBitmapNumber(Instance_Movie* movie, const WString& prefix, int32_t number) {
    if (!movie) return;
    const bool lone = number > 0 && number <= 9;
    int32_t slot = number > 9 ? 1 : 0;
    Handle_IMovie last;
    while (number > 0) {
        if (Instance_Movie* place = LiveMovie(movie->FindChildByPath(prefix + IntToWString(slot + 1)))) {
            last = place->CreateInstance(u"n" + IntToWString(number % 10), u"num");
        }
        number /= 10;
        --slot;
    }
    // A lone digit stands in the first slot but is drawn halfway to the second, so it sits in
    // the middle of its plate rather than at its left.
    Instance_Base* digit = lone ? LiveInstance(last) : nullptr;
    Instance_Base* first = digit ? LiveInstance(movie->FindChildByPath(prefix + u"1")) : nullptr;
    Instance_Base* second = first ? LiveInstance(movie->FindChildByPath(prefix + u"2")) : nullptr;
    if (second && second->GetParent() == first->GetParent()) {
        const float sx = first->GetScaleX() != 0.0f ? first->GetScaleX() : 1.0f;
        const float sy = first->GetScaleY() != 0.0f ? first->GetScaleY() : 1.0f;
        digit->SetPosition((second->GetX() - first->GetX()) / (2 * sx),
                           (second->GetY() - first->GetY()) / (2 * sy));
    }
}

std::vector<uint32_t> BuildChipKinds(const std::set<uint32_t>& unlockedItems, const std::string& stage) {
    if (stage == "Stage1_1") return {4, 5, 8, 13, 14};
    const GameDataTables& game = GetGameData();
    const LevelDataTables& levels = GetLevelData();
    std::vector<uint32_t> kinds;
    for (uint32_t id : unlockedItems) {
        const ItemDef* item = game.FindItem(id);
        if (!item || item->chipIndex < 0) continue;
        const ObjectDef* chip = levels.GetChipDef(item->chipIndex);
        if (!chip || chip->kind > kMaxResourceType) continue;
        const uint32_t s = chip->kind;
        if (kinds.size() < s + 1) kinds.resize(s + 1, 0);
        const ObjectDef* held = kinds[s] != 0 ? levels.GetChipDef(static_cast<int32_t>(kinds[s])) : nullptr;
        if (kinds[s] == 0 || (held && chip->amount > held->amount))
            kinds[s] = static_cast<uint32_t>(item->chipIndex);
    }
    ZelvEngine::Rand15& random = ZelvEngine::Rand15::ThreadInstance();
    uint32_t r = static_cast<uint32_t>(random.Next());
    for (uint32_t& k : kinds) {
        if (k == 0) k = 13 + (r++ % 3);
    }
    kinds.push_back(3 + static_cast<uint32_t>(random.Next()) % 2);
    kinds.push_back(13 + r % 3);
    kinds.push_back(13 + (r + 1) % 3);
    kinds.push_back(13 + (r + 2) % 3);
    kinds.resize(5, 0);
    return kinds;
}

// ---- the screen ----

GameScreen::GameScreen() = default;

GameScreen::~GameScreen() {
    // Every way out of a level must break the board's holder cycle, also one that skips Close.
    if (m_board) m_board->Clear();
    ResetPowerUpLevelState();
    // The flag this screen took down at its start: a game shut down under a level would keep
    // the next game's island scenery unmasked.
    SceneryUpdatesEnabled = true;
    // The chip containers live under this screen's board; their handles must not outlive the
    // interface that resolves them (a game started again in one process has a new one).
    ClearChipContainerCache();
}

void GameScreen::Init(const WString& name) {
    Screen::Init(name);
    if (ZelvEngine::ResourceManager* resources = ZelvEngine::ResourceManager::Get()) resources->UnloadIdle();
}

void GameScreen::OnStart(const Handle_IMovie& movie) {
    SceneryUpdatesEnabled = false;
    if (movie != GetHandle()) return;
    // Not modal: a modal screen fades out on close, and a replay opens the next level screen
    // in the same step.
    CreateBackground(false);
    if (ZelvEngine::UserInterface* ui = ZelvEngine::UserInterface::Instance())
        ui->AddGlobalHandler(GetHandle());
    SetScreenPosition(0, 0);
    CreateBoard();
}

Instance_Base* GameScreen::FindInScreen(const WString& path) const {
    return LiveInstance(FindChildByPath(path));
}

void GameScreen::CreateBoard() {
    if (auto* text = ZelvEngine::instance_cast<ZelvEngine::Instance_Text>(FindInScreen(u"TopPanel.tile_1"))) {
        text->SetText(u"0");
    }
    m_board = CMatchBoard::Create(GetHandle());
    m_board->SetMatchStrategy(CDefaultMatchStrategy::Create());
    for (BoardStrategyFactory factory : g_strategyFactories) {
        if (factory) m_board->AddStrategy(factory(GetHandle()));
    }

    LevelDataTables& levels = GetLevelData();
    PlayerProfile& profile = GetCurrentProfile();
    // An override that names no level (any other command line) plays the profile's level.
    m_stageName = levels.FindLevel(levels.levelOverrideText) ? levels.levelOverrideText : std::string();
    if (m_stageName.empty()) {
        const int32_t n = LevelDataTables::GetLevelNumber(static_cast<int32_t>(profile.levelNumber),
                                                          levels.GetLevelCount());
        m_stageName = QZ::FormatPlaceholderA<int32_t>("Stage1_{0}", n);
        if (n >= 3) profile.unlockedItems.insert(15);
        if (n >= 5) profile.unlockedItems.insert(24);
    }
    profile.chipKinds = BuildChipKinds(profile.unlockedItems, m_stageName);
    // The pending artefact of this level is added to, never taken away: setting it to 1 would
    // lose a second one already pending.
    if (m_stageName == "Stage1_3")
        profile.pendingArtefactTiles = std::max<uint32_t>(profile.pendingArtefactTiles, 1);
    // A developer start plays a level of its own choosing: its labels give that level's number.
    const int32_t shown = m_stageName == levels.levelOverrideText ? StageNumber(m_stageName)
                                                                  : static_cast<int32_t>(profile.levelNumber);
    m_board->SetLevelNumber(shown);
    SetBitmapNumber(this, u"TopPanel.Num", shown);

    const LevelDef* level = levels.FindLevel(m_stageName);
    if (!level) {
        // Nothing to play: back to the island rather than a board over nothing.
        m_board->Clear();
        m_board.Reset();
        FadeChanger::StartScreenChange(GetName(), u"IslandScreen", nullptr);
        return;
    }
    m_board->Build(*level);
    // The board's rectangle answers presses by itself, also where no picture lies under it.
    if (Instance_Base* area = LiveInstance(CreateEmptyInstance(u"BoardPressArea"))) {
        area->SetClipRect(CMatchBoard::kBoardLeft, CMatchBoard::kBoardTop,
                          CMatchBoard::kBoardRight - CMatchBoard::kBoardLeft + 1,
                          CMatchBoard::kBoardBottom - CMatchBoard::kBoardTop + 1);
        area->MoveToBack();
    }
}

QZ::TPoint<float> GameScreen::MousePosition() const {
    if (ZelvEngine::UserInterface* ui = ZelvEngine::UserInterface::Instance()) {
        return {static_cast<float>(ui->GetRootRelativeX()), static_cast<float>(ui->GetRootRelativeY())};
    }
    return {};
}

void GameScreen::Update() {
    Screen::Update();
    if (!m_board) return;
    const THolder<CMatchBoard> board = m_board;
    if (m_ending && !LiveInstance(m_results) && board->IsIdle() && board->GetLevelOver() != 0 &&
        !m_finished) {
        FinishLevel();
        if (!m_board) return;
    }
    if (!m_ending && board->GetLevelOver() != 0 && !m_finished) {
        m_ending = true;
        board->HoldBoard(this, kPauseLevelEnding);
    } else if (m_finished && board->GetHold(this) == kPauseResultsOpening) {
        board->HoldBoard(this, kPauseLevelEnding);
    }
    if (LiveInstance(m_results) || m_finished) return;
    HoldUnderPopup(*board);
    float step = CActionBase::kStep;
    board->Update(step);
    CheckDrag();
}

void GameScreen::FinishLevel() {
    // Once only: the rewards go to the profile, which is saved later.
    m_finished = true;
    m_ending = false;
    m_board->HoldBoard(this, kPauseResultsOpening);
    ZelvEngine::_ScreenMgr* screens = ZelvEngine::_ScreenMgr::Instance();
    if (m_board->GetLevelOver() == 2) {
        LevelStatistics& statistics = m_board->GetLevelStatistics();
        const auto strategies = m_board->GetStrategies();
        for (const auto& strategy : strategies) strategy->OnLevelComplete(*m_board, statistics);
        ApplyLevelRewards(statistics);
        if (screens) m_results = screens->CreateScreen(u"LevelCompleteScreen", u"", true, true);
        if (Instance_Movie* results = LiveMovie(m_results)) {
            results->Update();
            if (auto* hook = dynamic_cast<ILevelStatisticsScreen*>(results)) {
                hook->SetLevelNumber(m_board->GetLevelNumber());
                hook->SetStatistics(statistics);
            }
        }
    } else {
        if (screens) m_results = screens->CreateScreen(u"LevelLostScreen", u"", true, true);
    }
    if (!LiveInstance(m_results)) {
        // No results to show: leave the level rather than wait under a frozen board.
        FadeChanger::StartScreenChange(GetName(), u"IslandScreen", nullptr);
    }
}

void GameScreen::HoldUnderPopup(CMatchBoard& board) {
    ZelvEngine::_ScreenMgr* screens = ZelvEngine::_ScreenMgr::Instance();
    const ZelvEngine::Screen* top = screens ? screens->GetTopModalScreen() : nullptr;
    const bool covered = top && top != this && !m_menuOpen;
    if (covered && !m_popupHold && board.GetLevelOver() == 0) {
        m_popupHold = true;
        board.HoldBoard(&m_popupHold, kPauseMenu);
    } else if (!covered && m_popupHold) {
        m_popupHold = false;
        board.HoldBoard(&m_popupHold, kPauseNone);
    }
}

void GameScreen::Close(bool okButton) {
    SceneryUpdatesEnabled = true;
    if (m_board) m_board->Clear();
    ResetPowerUpLevelState();
    Screen::Close(okButton);
}

void GameScreen::OnShow() {
    if (auto* button = ZelvEngine::instance_cast<ZelvEngine::Button>(FindInScreen(u"TopPanel.MenuButton"))) {
        button->SetListener(this);
    }
    SetPlaying(false);
}

void GameScreen::OnMessage(const WString& name, const WString& value) {
    if (name != u"GamePause" || !m_board) return;
    m_board->SetValue(GamePaused, 0, value == u"Off" ? 0.0f : 1.0f);
}

void GameScreen::OnButtonClick(ZelvEngine::Button* button) {
    // The base would close the screen on any click.
    if (button && button->GetName() == u"MenuButton") OpenMenu();
}

void GameScreen::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    if (button != 0 || !m_board) return;
    Screen::OnMouseDown(movie, button);
    const THolder<CMatchBoard> board = m_board;
    m_dragOrigin = MousePosition();
    const CellHolder cell = board->CellAtPoint(m_dragOrigin.x, m_dragOrigin.y);
    if (cell) {
        if (m_armedPowerUp != 0) {
            const int32_t type = m_armedPowerUp;
            m_armedPowerUp = 0;
            if (THolder<CPowerUpsBase> powerUp = CPowerUpsBase::Create(
                    type, static_cast<float>(cell->column), static_cast<float>(cell->row), board, -1)) {
                board->StartAction(powerUp);
            }
            return;
        }
        const CellHolder selected = board->GetSelectedCell();
        if (!selected || !board->TrySwap(cell, selected)) board->SelectCell(cell);
        board->SetValue(CellClicked, 0, 0.0f, CellPair(cell->column, cell->row));
    } else {
        board->SelectCell(CellHolder());
        board->SetValue(BoardMissed, 0, 0.0f,
                        CellPair(static_cast<int32_t>(m_dragOrigin.x), static_cast<int32_t>(m_dragOrigin.y)));
    }
}

void GameScreen::OnMouseUp(const Handle_IMovie& /*movie*/, int32_t /*button*/) {
    if (m_board) m_dragOrigin = QZ::TPoint<float>();
}

void GameScreen::CheckDrag() {
    if (!m_board) return;
    const CellHolder selected = m_board->GetSelectedCell();
    if (!selected || m_dragOrigin.IsZero()) return;
    const QZ::TPoint<float> mouse = MousePosition();
    const float dx = mouse.x - m_dragOrigin.x, dy = mouse.y - m_dragOrigin.y;
    if (dx * dx + dy * dy <= 225.0f) return;
    int32_t column = selected->column, row = selected->row;
    if (std::abs(dy) < std::abs(dx)) {
        column += dx > 0 ? 1 : -1;
    } else {
        row += dy > 0 ? 1 : -1;
    }
    m_board->TrySwap(m_board->GetCell(column, row), selected);
    m_dragOrigin = QZ::TPoint<float>();
}

void GameScreen::OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t key) {
    if (!m_board) return;
    if (key == kKeyEscape) {
        // Not under a popup, nor with a press that closed a question over the level.
        if (TakeEscape(*this, key)) OpenMenu();
        return;
    }
    if (!DebugModeEnabled) return;
    switch (key) {
    case '0': m_board->SetValue(DebugRevealMapPiece, 0, 0.0f, CellPair(0, 0)); break;
    case '1': m_armedPowerUp = 1; break;
    case '2': m_armedPowerUp = 5; break;
    case '3': m_armedPowerUp = 6; break;
    case '4': m_armedPowerUp = 11; break;
    case '5': m_armedPowerUp = 9; break;
    case '6': m_armedPowerUp = 7; break;
    case '7': m_armedPowerUp = 4; break;
    case '8': m_armedPowerUp = 10; break;
    case 'T': m_armedPowerUp = 8; break;
    case '9': m_board->SetLevelOver(1); break;
    default: break;
    }
}

void GameScreen::OpenMenu() {
    // Once the level is over the menu could hand the board back to the player under the
    // results, or close the level beneath a results screen that still reads it.
    if (!m_board || m_menuOpen || m_ending || m_finished || LiveInstance(m_results) ||
        m_board->GetLevelOver() != 0)
        return;
    // The last menu may still play "hide" after Resume gave the board back: a new one of its
    // name would not open, and the board would wait for it for ever.
    ZelvEngine::_ScreenMgr* screens = ZelvEngine::_ScreenMgr::Instance();
    if (!screens || screens->FindScreen(u"IngameMenuScreen")) return;
    m_menuOpen = true;
    // The menu's hold keeps Menu from the player too, until Resume gives it back.
    m_board->HoldBoard(&m_menuOpen, kPauseMenu);
    if (!LiveInstance(screens->CreateScreen(u"IngameMenuScreen", u"", true, true))) ResumeFromMenu();
}

void GameScreen::ResumeFromMenu() {
    if (!m_menuOpen) return;
    m_menuOpen = false;
    // Only the menu's own hold goes: the opening, a swing, a power-up at work or a hint keep
    // theirs, and Menu comes back as the holds left say.
    if (m_board) m_board->HoldBoard(&m_menuOpen, kPauseNone);
}
