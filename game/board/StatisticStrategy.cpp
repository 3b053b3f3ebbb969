/*
 * Keeps the score of one level: it adds up collected resources, runs the level clock, drives the
 * zoom meter and decides whether the level is won or lost. Start binds the board and screen parts
 * before play. From then on Update advances the clock and publishes it as a board value, and
 * OnValueChanged turns board values into counters, dial, meter, clock rate and level end. Long
 * matches come in through OnCellsEvent, which pays a bonus and may set off a blast. Collected
 * amounts are stored at once, but the shown counters and the resource goal check follow through
 * RefreshResource. OnLevelComplete turns the totals into the final statistics.
 */
#include "game/board/StatisticStrategy.h"

#include "engine/core/Random.h"
#include "engine/scene/TextInstance.h"
#include "engine/ui/UserInterface.h"
#include "framework/Placeholder.h"
#include "game/board/CellActions.h"
#include "game/core/FlyAction.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"
#include "game/core/SoundActions.h"
#include "game/core/StandardActions.h"
#include "game/effects/DeformMesh.h"
#include "game/effects/FGParticle.h"
#include "game/effects/SplineStrategy.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

namespace {

constexpr uint32_t kResourceColours[] = {0xFFAAAAFF, 0xFF44FF44, 0xFFFF9933, 0xFF22FF66, 0xFFFF5555};
// Kinds past the table are bad chip data; their ribbon still flies, in white.
constexpr uint32_t kDefaultColour = 0xFFFFFFFF;
const char16_t* const kBurstTextures[] = {u"images\\clearBubble_32.png", u"images\\MadronaLeaf.png",
                                          u"images\\spiralFlower_64.png", u"images\\MapleLeaf2_64.png"};
const char16_t* const kBurstFiles[] = {u"effects\\fly_resource_1.fgp", u"effects\\fly_resource_2.fgp",
                                       u"effects\\fly_resource_3.fgp", u"effects\\fly_resource_4.fgp"};
constexpr char16_t kStarTexture[] = u"images\\Particles_Star_Thin_Wht.png";

// Segment frames of the zoom meter.
constexpr float kMeterFrames[] = {0.0f, 37.0f, 86.0f, 124.0f};

// Ranges from 0 to 32767, so callers take a remainder for a small choice: % 4 + 1 gives 1 to 4.
int32_t Rand15() { return ZelvEngine::Rand15::ThreadInstance().Next(); }

WString ParticleName() { return u"particle_" + IntToWString(static_cast<int32_t>(NextParticleNameNumber())); }

// Null when the parent is gone or the path leads to no live movie, so callers test one pointer
// instead of each step.
Instance_Movie* Child(const Handle_IMovie& parent, ZelvEngine::WStringView path) {
    Instance_Movie* movie = LiveMovie(parent);
    return movie ? LiveMovie(movie->FindChildByPath(path)) : nullptr;
}

// An outlined text's ring is copies of it named "<name>_ring<k>" beside it: they say the same.
void SetTextAt(const Handle_IMovie& parent, const WString& path, const WString& text) {
    Instance_Movie* movie = LiveMovie(parent);
    if (!movie) return;
    auto* t =
        ZelvEngine::instance_cast<ZelvEngine::Instance_Text>(LiveInstance(movie->FindChildByPath(path)));
    if (!t) return;
    t->SetText(text);
    // Ring copies must be numbered from 0 without a gap: the first missing number ends the loop,
    // and a copy beyond it would keep its old text.
    for (int32_t k = 0;; ++k) {
        auto* ring = ZelvEngine::instance_cast<ZelvEngine::Instance_Text>(
            LiveInstance(movie->FindChildByPath(path + u"_ring" + IntToWString(k))));
        if (!ring) break;
        ring->SetText(text);
    }
}

// A hint that stays up to be read over the ended level would cover the words: they wait unseen
// and come once it is gone (the wait after the board's actions shows them).
void HideUnderHint(const CMatchBoard& board, const Handle_IMovie& letters) {
    if (!board.HasFrontMovies()) return;
    if (Instance_Movie* movie = LiveMovie(letters)) movie->SetVisible(false);
}

// A particle movie of the game's own system under parent; null when it cannot be made.
CFGParticle* MakeParticle(Instance_Movie* parent, const WString& name, const WString& file,
                          const WString& texture, float emitTime) {
    if (!parent) return nullptr;
    auto* particle = ZelvEngine::instance_cast<CFGParticle>(
        LiveInstance(parent->CreateEmptyInstanceOfClass(name, "CFGParticle")));
    if (!particle) return nullptr;
    // An empty file or texture name and an emit time of 0 or less skip their setter, so the
    // particle keeps what it was created with.
    if (!file.empty()) particle->Load(file);
    if (!texture.empty()) particle->SetTexture(texture);
    if (emitTime > 0.0f) particle->SetEmitTime(emitTime);
    return particle;
}

// With no live space the point comes back unconverted.
ZelvEngine::Vector2 ToGlobal(Instance_Base* space, float x, float y) {
    ZelvEngine::Vector2 p{x, y};
    if (space) space->LocalToGlobal(p);
    return p;
}

}  // namespace

THolder<CBoardStatisticStrategy> CBoardStatisticStrategy::Create(const Handle_IMovie& host) {
    return THolder<CBoardStatisticStrategy>(new CBoardStatisticStrategy(host));
}

// The panels are looked up here, before Start needs them. All three flowers begin as off, so a
// first low meter value plays no hide animation on them.
CBoardStatisticStrategy::CBoardStatisticStrategy(const Handle_IMovie& host)
    : m_host(host), m_flowersOn(3, false) {
    if (Instance_Movie* movie = LiveMovie(host)) {
        m_bottomPanel = movie->FindChildByPath(u"BottomPanel");
        m_leftPanel = movie->FindChildByPath(u"LeftPanel");
        m_topPanel = movie->FindChildByPath(u"TopPanel");
    }
}

// The name is empty until Start picks a track, so a strategy that was never started touches no
// sound.
CBoardStatisticStrategy::~CBoardStatisticStrategy() {
    if (!m_music.empty()) FadeOrStopSound(m_music, true, 1.0f);
}

// Gives 0 without a board or level. In a timed game the ElapsedTime case treats a limit of 0 as a
// clock that has already run out.
float CBoardStatisticStrategy::TimeLimit() const {
    const LevelDef* level = m_board ? m_board->GetLevel() : nullptr;
    return level ? level->timeLimit : 0.0f;
}

// A kind without an entry has a goal of 0, which RefreshResource counts as met by any amount,
// including none.
float CBoardStatisticStrategy::Goal(int32_t kind) const {
    const LevelDef* level = m_board ? m_board->GetLevel() : nullptr;
    if (!level || kind < 0 || static_cast<size_t>(kind) >= level->goals.size()) return 0.0f;
    return static_cast<float>(level->goals[static_cast<size_t>(kind)]);
}

// The order matters: the board is set before anything reads limits or goals, the totals are sized
// before the counters are refreshed, and the pending goals are filled last, so no value raised
// during the setup can win the level.
void CBoardStatisticStrategy::Start(CMatchBoard& board) {
    m_board = THolder<CMatchBoard>(&board);
    const PlayerProfile& profile = GetCurrentProfile();
    m_untimed = profile.untimed;

    m_clock = LiveMovie(m_leftPanel) ? LiveMovie(m_leftPanel)->FindChildByPath(u"Clock") : Handle_IMovie();
    if (Instance_Movie* clock = LiveMovie(m_clock)) clock->SetPlaying(false);
    if (m_untimed) ShowFrozenClock();

    // Collected amounts start from 0 for each level, while m_owned keeps what the profile already
    // had; the counters show the sum and the goals look at the collected part alone.
    m_collected.assign(static_cast<size_t>(m_kindCount), 0.0f);
    // A profile with fewer resource entries than kinds (a hand-edited file) counts from 0.
    m_owned = profile.resources;
    m_owned.resize(static_cast<size_t>(m_kindCount), 0.0f);

    m_counterPaths.clear();
    for (int32_t i = 0; i < m_kindCount; ++i) {
        // The path goes in before the refresh, because RefreshResource ignores a kind that has no
        // path yet. With nothing collected the refresh sets the text and cannot report a reached
        // goal.
        m_counterPaths.push_back(QZ::FormatPlaceholder<int32_t>(u"tile_{0}", i + 1));
        RefreshResource(i);
    }

    m_zoomMeter =
        LiveMovie(m_bottomPanel) ? LiveMovie(m_bottomPanel)->FindChildByPath(u"ZoomMetr") : Handle_IMovie();
    if (Instance_Movie* mask = Child(m_zoomMeter, u"Mask")) mask->SetRenderFlags(4);
    if (Instance_Movie* liana = Child(m_zoomMeter, u"liana1")) liana->SetRenderFlags(0x10001);
    if (Instance_Movie* mask = Child(m_clock, u"Mask")) mask->SetRenderFlags(4);
    if (Instance_Movie* ring = Child(m_clock, u"Ring")) ring->SetRenderFlags(0x10001);
    if (Instance_Movie* clock = LiveMovie(m_clock)) {
        clock->SetPlaying(false);
        m_sector = clock->FindChildByPath(u"Sector");
    }
    if (Instance_Movie* sector = LiveMovie(m_sector)) {
        // The sector runs unseen from the start; the ElapsedTime case shows it once more than
        // three quarters of the limit is used.
        sector->SetPlaying(true);
        sector->SetVisible(false);
    }

    // The map pieces are the one goal that wins here. ResourceGoalsReached is not in the set, so
    // meeting the resource goals does not end the level by itself.
    m_pendingGoals = {AllMapPiecesFound};

    FadeOrStopSound(u"Menu", true, 1.0f);
    // Picks Background1 to Background4. The name is kept because the fade at the level's end and
    // the destructor both need it.
    m_music = u"Background" + IntToWString(Rand15() % 4 + 1);
    PlaySoundIfIdle(m_music, true, true, 1.0f);
}

void CBoardStatisticStrategy::Update(CMatchBoard& board, float& step) {
    // Only time the player could play counts: the level is not lost under a hint, the menu,
    // the pause overlay or the opening, and the dial shows every second that counted.
    if (board.IsFree()) {
        // The rate scales the time that counts: at 0 the clock stands still while the value is
        // still published on each free step. The dial and the limit check hang on that value, not
        // on this method.
        m_elapsed += m_clockRate * step;
        board.SetValue(ElapsedTime, 0, m_elapsed);
    }
    // Each call moves the shown frame 5% of the way to the target, whatever the step length. From
    // 0 towards 37 it goes to 1.85, then about 3.61. The approach alone would take very long to
    // arrive, so a gap under 0.01 is closed at once.
    if (m_meterShown != m_meterTarget) {
        m_meterShown = static_cast<float>(static_cast<double>(m_meterTarget) * 0.05 +
                                          static_cast<double>(m_meterShown) * 0.95);
        if (std::fabs(m_meterShown - m_meterTarget) < 0.01f) m_meterShown = m_meterTarget;
    }
    if (Instance_Movie* meter = LiveMovie(m_zoomMeter))
        meter->SetFrame(static_cast<uint32_t>(std::max(0.0f, m_meterShown)));
}

void CBoardStatisticStrategy::OnValueChanged(CMatchBoard& board, int32_t id, int32_t arg, float value,
                                             const CellPair& extra) {
    switch (id) {
    case ResourceCollected:
        // Fractions are dropped before adding, so 2.7 counts as 2. A kind outside the table adds
        // nothing, yet its ribbon is still asked for below.
        if (arg >= 0 && static_cast<size_t>(arg) < m_collected.size()) {
            m_collected[static_cast<size_t>(arg)] += std::trunc(value);
        }
        FlyResource(board, arg, extra);
        break;
    case LevelLost:
        // Letters only for the call that ended the level: a level already won stays won.
        if (board.GetLevelOver() == 0) {
            // Level-over states used here are 0 for running, 1 for lost and 2 for won. The state
            // is read back after setting, and the letters come only if the board took it.
            board.SetLevelOver(1);
            if (board.GetLevelOver() == 1) ShowLevelLost(board);
        }
        break;
    case ElapsedTime: {
        if (m_untimed || !board.IsFree()) break;
        const float limit = TimeLimit();
        float ratio = limit > 0.0f ? value / limit : 1.0f;
        // A ratio that is not finite ends the level like a full one, which also keeps it out of
        // the frame conversion below. The loss goes through the board as LevelLost, so it takes
        // the same path as a loss raised elsewhere.
        if (!std::isfinite(ratio) || ratio >= 1.0f) {
            ratio = 1.0f;
            if (board.GetLevelOver() == 0) board.SetValue(LevelLost, 0, 0.0f);
        }
        // Setting the frame enters it: a further step of the clock here would play what it
        // holds (the low-time sector, the freeze's veil) at twice their speed, the scene
        // stepping them too.
        if (Instance_Movie* clock = LiveMovie(m_clock)) {
            // The last frame stands for the full limit. With a limit of 160, 140 elapsed and 81
            // frames, the ratio is 0.875 and the dial goes to frame 70. A clock without frames is
            // left alone, since frames - 1 would wrap round.
            const uint32_t frames = clock->GetNumFrames();
            if (frames > 0)
                clock->SetFrame(
                    static_cast<uint32_t>(static_cast<float>(frames - 1) * std::max(0.0f, ratio)));
        }
        // A stopped clock (rate 0) starts no warning, so the sound does not come back during a
        // freeze. With the clock running it is started again whenever it has fallen silent.
        if (ratio > 0.75f && m_clockRate != 0.0f) {
            if (Instance_Movie* sector = LiveMovie(m_sector)) sector->SetVisible(true);
            if (!GetGameSound().IsSoundPlaying(u"Low on time 2")) PlaySoundEffect(u"Low on time 2", false);
        }
        break;
    }
    case MeterFill: SetMeter(value); break;
    case ClockRate: m_clockRate = value; break;
    case SpecialBonusCollected: ++m_specialBonusCount; break;
    default: break;
    }
    // Only raising a pending goal can win: a value raised before Start finds the set empty.
    if (m_pendingGoals.erase(id) != 0 && m_pendingGoals.empty() && board.GetLevelOver() == 0) {
        // The set is empty by now, so raising the same goal again cannot win twice. A level
        // already lost does not get here.
        board.SetLevelOver(2);
        if (board.GetLevelOver() == 2) ShowLevelComplete(board);
    }
}

// Shows owned plus collected for one kind, then checks the level's resource goals. It is called at
// once for a run bonus and with a delay for a flying chip, so the goals are reported when the
// player sees the number change.
void CBoardStatisticStrategy::RefreshResource(int32_t kind) {
    if (kind < 0 || static_cast<size_t>(kind) >= m_counterPaths.size()) return;
    const size_t i = static_cast<size_t>(kind);
    const float owned = i < m_owned.size() ? m_owned[i] : 0.0f;
    const float collected = i < m_collected.size() ? m_collected[i] : 0.0f;
    const WString text = IntToWString(static_cast<int32_t>(owned + collected));
    SetTextAt(m_topPanel, m_counterPaths[i], text);
    SetTextAt(m_topPanel, m_counterPaths[i] + u"_2", text);
    if (!m_board) return;
    auto reached = [&](size_t k) {
        const float goal = Goal(static_cast<int32_t>(k));
        return goal > 0.0f ? m_collected[k] / goal >= 1.0f : m_collected[k] > 0.0f;
    };
    // The refreshed kind must itself have reached its goal, or hold something if it has none; then
    // every kind must be at or above its goal. With goals 30, 0, 20 and 30, 5, 20 collected,
    // refreshing the first kind reports success. Later refreshes that still pass report it again.
    if (!reached(i)) return;
    for (size_t j = 0; j < m_collected.size(); ++j) {
        if (m_collected[j] < Goal(static_cast<int32_t>(j))) return;
    }
    m_board->SetValue(ResourceGoalsReached, kind, collected);
}

void CBoardStatisticStrategy::FlyResource(CMatchBoard& board, int32_t kind, const CellPair& cellPos) {
    // A fixed start point serves when the board has no cell at the given position; otherwise the
    // ribbon starts at the cell, converted from board to global coordinates.
    ZelvEngine::Vector2 start{512.0f, 314.0f};
    if (const CellHolder cell = board.GetCell(cellPos.x, cellPos.y)) {
        start = ToGlobal(LiveInstance(board.GetBoardMovie()), cell->x, cell->y);
    }
    if (start.x < CMatchBoard::kBoardLeft || start.x > CMatchBoard::kBoardRight ||
        start.y < CMatchBoard::kBoardTop || start.y > CMatchBoard::kBoardBottom) {
        return;
    }
    // This end point stands until the kind's counter is found. The counter's x and y are in its
    // parent's space, so the parent does the conversion, not the counter.
    ZelvEngine::Vector2 end{170.0f, 720.0f};
    if (kind >= 0 && static_cast<size_t>(kind) < m_counterPaths.size()) {
        if (Instance_Movie* top = LiveMovie(m_topPanel)) {
            if (Instance_Base* counter =
                    LiveInstance(top->FindChildByPath(m_counterPaths[static_cast<size_t>(kind)]))) {
                end = ToGlobal(counter->GetParent(), counter->GetX(), counter->GetY());
            }
        }
    }

    if (Instance_Movie* host = LiveMovie(board.GetHostMovie())) {
        if (auto* loft = ZelvEngine::instance_cast<CDeformLoft>(
                LiveInstance(host->CreateEmptyInstanceOfClass(ParticleName(), "CDeformLoft")))) {
            const uint32_t colour = kind >= 0 && static_cast<size_t>(kind) < std::size(kResourceColours)
                                        ? kResourceColours[kind]
                                        : kDefaultColour;
            loft->Build(1.0f, u"images\\particles_11.png", colour, 0.0f, 0.0f, 1.0f, 1.0f, 20);
            loft->removeAtEnd = true;
            // One of four path shapes is taken at random, so chips collected together need not
            // follow the same curve.
            const std::string pathName = QZ::FormatPlaceholderA<int32_t>("chip_get_{0}", Rand15() % 4 + 1);
            const PathDef* path = GetGameData().FindPath(pathName);
            // A missing or one-point path flies straight.
            std::vector<QZ::TPoint<float>> points;
            if (path && path->points.size() >= 2) {
                points = path->points;
            } else {
                points = {{0.0f, 0.0f}, {1.0f, 0.0f}};
            }
            loft->SetPathStrategy(
                DoLineSplineStrategy::Create({start.x, start.y}, {end.x, end.y}, std::move(points)));
            loft->trail = 0.8f;
            loft->width = 30.0f;
            loft->SetRenderFlags(2);
        }
    }

    // A kind without a counter ends here with its ribbon alone.
    if (kind < 0 || kind >= m_kindCount) return;
    // The counter changes when the ribbon lands.
    THolder<CActionBase> wait(CWaitAction::Create(0.5f));
    if (Instance_Movie* top = LiveMovie(m_topPanel)) {
        const Handle_IMovie icon = top->FindChildByPath(u"res" + IntToWString(kind + 1));
        if (LiveMovie(icon))
            wait->AddNextAction(THolder<CActionBase>(CAnimationWaitAction::Create(icon, u"")));
    }
    // The refresh reads the total when it runs, not when the chip was taken. With several chips in
    // flight, the first to land already shows the amounts of all of them.
    wait->AddNextAction(THolder<CActionBase>(CExecuteAction1<int32_t>::Create(
        kind, QZ::MakeMethodDelegate1(this, &CBoardStatisticStrategy::RefreshResource))));
    board.StartAction(wait);
}

void CBoardStatisticStrategy::OnCellsEvent(CMatchBoard& board, int32_t /*state*/, int32_t /*column*/,
                                           int32_t /*row*/, const CellList& cells) {
    // Shorter events pay no bonus. The busy flag keeps the notification sent by Explode from
    // entering here again, where a blast of four or more cells could pay a bonus and set off
    // another blast.
    if (cells.size() < 4 || m_busy) return;
    m_busy = true;
    PlaySoundEffect(u"Match 5+", false);
    auto typeOf = [](const CellHolder& cell) -> int64_t {
        const THolder<CChipBase> chip = cell ? cell->GetChip() : THolder<CChipBase>();
        return chip && chip->definition ? static_cast<int64_t>(chip->definition->kind) : -1;
    };
    bool exploded = false;
    size_t runStart = 0;
    // Walks one step past the end so that the last run is closed too. For kinds 2,2,2,2,2,0,0,0
    // the step at 5 closes a run of five, which gets a bonus and a blast, and the step at 8 closes
    // a run of three, which gets nothing. Cells without a chip form runs of type -1 and are passed
    // over.
    for (size_t i = 1; i <= cells.size(); ++i) {
        if (i < cells.size() && typeOf(cells[i]) == typeOf(cells[runStart])) continue;
        const size_t length = i - runStart;
        const int64_t type = typeOf(cells[runStart]);
        if (length >= 4 && type >= 0 && static_cast<size_t>(type) < m_collected.size()) {
            AddRunBonus(static_cast<int32_t>(type), board,
                        CellList(cells.begin() + static_cast<std::ptrdiff_t>(runStart),
                                 cells.begin() + static_cast<std::ptrdiff_t>(i)));
        }
        // One explosion per event: the neighbours of the whole list are taken at once.
        if (length >= 5 && !exploded) {
            Explode(board, cells);
            exploded = true;
        }
        runStart = i;
    }
    m_busy = false;
}

void CBoardStatisticStrategy::AddRunBonus(int32_t type, CMatchBoard& board, const CellList& run) {
    // Every chip beyond the third is worth 5: a run of four pays 5, five pays 10, six pays 15. The
    // run must not be empty and the type must index m_collected; OnCellsEvent checks both before
    // calling.
    const int32_t bonus = (static_cast<int32_t>(run.size()) - 3) * 5;
    m_collected[static_cast<size_t>(type)] += static_cast<float>(bonus);
    RefreshResource(type);
    const ZelvEngine::Vector2 p =
        ToGlobal(LiveInstance(board.GetBoardMovie()), run.front()->x, run.front()->y);
    // In the level screen rather than over every screen: a hint or a popup stands above it.
    if (Instance_Movie* host = LiveMovie(board.GetHostMovie())) {
        const Handle_IMovie point = host->CreateInstance(
            u"AddPoint", u"addpoint" + IntToWString(static_cast<int32_t>(NextParticleNameNumber())));
        if (Instance_Movie* movie = LiveMovie(point)) {
            // The offset is applied in global coordinates, then the point is brought into the
            // host's own space, where the label is placed.
            ZelvEngine::Vector2 at{p.x - 16.0f, p.y - 16.0f};
            host->GlobalToLocal(at);
            movie->SetPosition(at.x, at.y);
            movie->SetPlaying(true);
            movie->SetRenderFlags(2);
            SetTextAt(point, u"Text.Text", u"+" + IntToWString(bonus));
            board.StartAction(THolder<CActionBase>(CAnimationWaitAction::Create(point, u"", true)));
        }
    }
    for (const CellHolder& cell : run) BurstChip(board, cell);
}

void CBoardStatisticStrategy::BurstChip(CMatchBoard& board, const CellHolder& cell) {
    const THolder<CChipBase> chip = cell->GetChip();
    const int64_t type = chip && chip->definition ? static_cast<int64_t>(chip->definition->kind) : -1;
    const bool known = type >= 0 && static_cast<size_t>(type) < m_counterPaths.size();
    CFGParticle* particle = MakeParticle(LiveMovie(board.GetEffectLayer()), ParticleName(),
                                         known ? WString(kBurstFiles[type]) : WString(),
                                         known ? WString(kBurstTextures[type]) : WString(), 0.5f);
    if (!particle) return;
    particle->GetSystem().SetPosition(cell->x, cell->y);
    particle->SetPosition(cell->x, cell->y);
}

void CBoardStatisticStrategy::Explode(CMatchBoard& board, const CellList& cells) {
    PlaySoundEffect(u"Explode", false);
    // The key orders neighbours by column, then row, and drops duplicates where two cells share a
    // neighbour. It stays unique while rows are below 1000.
    std::map<int32_t, CellHolder> around;
    for (const CellHolder& cell : cells) {
        for (const CellPair d : {CellPair(-1, 0), CellPair(1, 0), CellPair(0, -1), CellPair(0, 1)}) {
            const CellHolder n = board.GetCell(cell->column + d.x, cell->row + d.y);
            // Key chips are left, as the power-ups leave them: one blown away would leave its
            // lock closed for good.
            if (n && n->HasChip() && !n->busy && !n->GetChip()->HasAttribute(kAttrPinned))
                around.emplace(n->column * 1000 + n->row, n);
        }
    }
    // The matched cells are neighbours of one another and must come out again. A straight line of
    // five in open board leaves 12 cells: five on each side and one at each end.
    for (const CellHolder& cell : cells) around.erase(cell->column * 1000 + cell->row);
    CellList hit;
    for (const auto& [key, cell] : around) {
        hit.push_back(cell);
        // A top tile of kind above 1 gets its own action besides the chip's, matching the limit
        // the power-ups use for tiles they may break.
        if (const CTileBase* top = cell->TopTile(); top && top->kind > 1) {
            board.StartAction(THolder<CActionBase>(CGetTileAction::Create(&board, cell)));
        }
    }
    board.StartAction(THolder<CActionBase>(CGetCellAction::Create(&board, hit)));
    // The event names the last cell hit, so it needs a list that is not empty.
    if (!hit.empty()) board.NotifyCells(kStateCellAction, hit, hit.back()->column, hit.back()->row);
}

// Splits the fill into thirds, each with its own stretch of meter frames and one more flower. A
// fill of 0.5 lights the first flower and is halfway through the second third, so the target is
// frame 61.5 and the stage is 1. Stage 3 and the third flower need a completely full meter. The
// meter itself moves later, in Update.
void CBoardStatisticStrategy::SetMeter(float fill) {
    // Some sources send a raw value above 1.
    float v = std::clamp(fill, 0.0f, 1.0f);
    int32_t segment = 0, stage = 0;
    if (v < 1.0f / 3.0f) {
        SetFlower(0, false), SetFlower(1, false), SetFlower(2, false);
    } else if (v < 2.0f / 3.0f) {
        SetFlower(0, true), SetFlower(1, false), SetFlower(2, false);
        segment = 1, stage = 1;
        v -= 1.0f / 3.0f;
    } else {
        SetFlower(0, true), SetFlower(1, true), SetFlower(2, v >= 1.0f);
        segment = 2, stage = v >= 1.0f ? 3 : 2;
        v -= 2.0f / 3.0f;
    }
    // The cap stops rounding in the thirds from carrying the target past the end of its stretch.
    const float t = std::min(1.0f, 3.0f * v);
    m_meterTarget = (1.0f - t) * kMeterFrames[segment] + t * kMeterFrames[segment + 1];
    SetMeterStage(stage);
}

// Acts on a change alone, so SetMeter can pass all three flowers with every fill without
// restarting their animations. The index runs from 0 to 2, while the flowers on the panel are
// numbered from 1.
void CBoardStatisticStrategy::SetFlower(int32_t index, bool on) {
    const size_t i = static_cast<size_t>(index);
    const bool was = m_flowersOn[i];
    m_flowersOn[i] = on;
    Instance_Movie* flower = Child(m_bottomPanel, QZ::FormatPlaceholder<int32_t>(u"Flower{0}", index + 1));
    if (on && !was) {
        if (flower && flower->SetFrameFromLabel(u"show")) flower->SetPlaying(true);
        CFGParticle* star =
            MakeParticle(LiveMovie(m_host), ParticleName(), u"effects\\show_map.fgp", kStarTexture, 1.2f);
        if (!star || !flower || !m_board) return;
        star->GetSystem().SetPosition(0.0f, 0.0f);
        QZ::TPoint<float> to(flower->GetX(), flower->GetY());
        // The star flies from the flower to the map picture; without a map the end stays at the
        // flower and it does not travel.
        if (Instance_Movie* map = Child(m_bottomPanel, u"Map")) to = {map->GetX(), map->GetY()};
        m_board->StartAction(THolder<CActionBase>(CFlyAction::Create(
            star->GetHandle(), 1.0f,
            DoLineStrategy<QZ::TPoint<float>>::Create({flower->GetX(), flower->GetY()}, to),
            DoLineStrategy<QZ::TPoint<float>>::Create({0.1f, 0.1f}, {1.0f, 1.0f}),
            DoLineStrategy<float>::Create(0.0f, 2.0f * std::numbers::pi_v<float>), {})));
        // This second effect is a child of the star, so it is carried along on the flight.
        MakeParticle(star, ParticleName(), u"effects\\show_map_fly.fgp", kStarTexture, 1.2f);
    } else if (!on && was) {
        if (flower && flower->SetFrameFromLabel(u"hide")) flower->SetPlaying(true);
    }
}

void CBoardStatisticStrategy::SetMeterStage(int32_t stage) {
    // Without this test each fill of a full meter would count as another full one. The meter has
    // to leave stage 3 before it can count again.
    if (stage == m_meterStage) return;
    m_meterStage = stage;
    if (m_board) m_board->SetValue(MeterStage, 0, static_cast<float>(stage));
    if (stage == 3) {
        PlaySoundEffect(u"Flower", false);
        // This count decides bonus_goal_2 at the end of the level, which wants at least three.
        ++m_fullMeters;
        if (m_board) m_board->SetValue(MeterFull, 5, 0.0f);
        // The highlight stays while the meter is full, and the branch for the other stages removes
        // it. Its emit time of 0 leaves the particle's own setting in place.
        if (!LiveInstance(m_meterStar)) {
            if (CFGParticle* star = MakeParticle(LiveMovie(m_host), u"HiLight", u"effects\\lian_star.fgp",
                                                 kStarTexture, 0.0f)) {
                star->GetSystem().SetPosition(0.0f, 0.0f);
                star->SetPosition(512.0f, 384.0f);
                m_meterStar = star->GetHandle();
            }
        }
    } else {
        RemoveMovie(m_meterStar);
        m_meterStar = Handle_IMovie();
    }
}

void CBoardStatisticStrategy::ShowFrozenClock() {
    Instance_Movie* clock = Child(m_host, u"LeftPanel.Clock");
    if (!clock) return;
    if (Instance_Movie* freeze = LiveMovie(clock->CreateInstance(u"freeze_anim", MakeAnimName()))) {
        // Stops the whole movie first, then goes to its label and starts the top level, so it
        // begins from the show frame.
        freeze->SetPlayingRecursive(false);
        freeze->SetFrameFromLabel(u"show");
        freeze->SetPlaying(true);
    }
}

// The name is kept after the fade starts, so the destructor still handles the track if the screen
// goes early.
void CBoardStatisticStrategy::FadeOutMusic() {
    if (!m_music.empty()) GetGameSound().FadeOut(m_music, 5.0f, 1.0f, 0.0f);
}

void CBoardStatisticStrategy::ShowLevelComplete(CMatchBoard& board) {
    Instance_Movie* host = LiveMovie(board.GetHostMovie());
    const Handle_IMovie letters =
        host ? host->CreateInstance(u"LevelComplete_letters", u"LevelComplete_letters") : Handle_IMovie();
    board.PlaceInView(letters);
    HideUnderHint(board, letters);
    FadeOutMusic();
    // The letters and the chime follow this wait, so the board's running actions can finish before
    // the win is announced.
    THolder<CActionBase> wait(CActionsWaitAction::Create(&board));
    if (LiveMovie(letters))
        wait->AddNextAction(THolder<CActionBase>(CAnimationWaitAction::Create(letters, u"", true)));
    wait->AddNextAction(THolder<CActionBase>(CPlaySoundAction::Create(u"Win chime")));
    board.StartAction(wait);
}

// Follows the same order as the win, without a chime.
void CBoardStatisticStrategy::ShowLevelLost(CMatchBoard& board) {
    FadeOutMusic();
    Instance_Movie* host = LiveMovie(board.GetHostMovie());
    const Handle_IMovie letters =
        host ? host->CreateInstance(u"LevelLost_letters", u"LevelLost_letters") : Handle_IMovie();
    board.PlaceInView(letters);
    HideUnderHint(board, letters);
    THolder<CActionBase> wait(CActionsWaitAction::Create(&board));
    if (LiveMovie(letters))
        wait->AddNextAction(THolder<CActionBase>(CAnimationWaitAction::Create(letters, u"", true)));
    board.StartAction(wait);
}

void CBoardStatisticStrategy::OnLevelComplete(CMatchBoard& board, LevelStatistics& statistics) {
    const PlayerProfile& profile = GetCurrentProfile();
    // These are the amounts collected in this level, without what the profile owned. One entry per
    // kind is ensured, as the loop at the end goes over all of them.
    statistics.resources = m_collected;
    statistics.resources.resize(static_cast<size_t>(m_kindCount), 0.0f);
    statistics.specialBonusCount = m_specialBonusCount;
    statistics.elapsed = m_elapsed;
    const float limit = TimeLimit();
    // The clock counts only while the board is playable and a level whose clock reaches the
    // limit is lost, so a won level is under it; a bonus never takes resources away all the same.
    const float bonus = m_untimed ? 0.0f : std::trunc((limit - m_elapsed) * 0.05f);
    // A twentieth of the time left, rounded down: a limit of 300 with 90 elapsed leaves 210, which
    // gives 10. Zero and negative values are caught before the conversion to unsigned.
    statistics.timeBonus = bonus > 0.0f ? static_cast<uint32_t>(bonus) : 0;

    // One remaining sand_stone floor is enough to fail the first goal, and one unmarked cell that
    // still has a chip is enough to fail the fourth.
    bool sandLeft = false, explored = true;
    for (const CellHolder& cell : board.GetCells()) {
        if (!cell) continue;
        const CTileBase* floor = cell->FloorTile();
        if (floor && floor->definition && floor->definition->movieName == u"sand_stone") sandLeft = true;
        if (!cell->mark && cell->HasChip()) explored = false;
    }
    const bool fast = m_elapsed < limit * 0.5f;
    const size_t blockers = board.GetObjectsWithAttribute(kAttrFirePlace).size();

    // A goal that applies is listed even when missed, with a factor of 1 that changes nothing. One
    // that does not apply to this level or profile is not listed at all.
    auto add = [&](const char16_t* name, uint32_t id, bool better) {
        statistics.bonusGoals.push_back(BonusGoal{name, id, better ? 1.05f : 1.0f, 0});
    };
    if (statistics.sandStone) add(u"bonus_goal_1", 1, !sandLeft);
    if (profile.levelNumber >= 8 && blockers == 0) add(u"bonus_goal_2", 4, m_fullMeters >= 3);
    if (!m_untimed) add(u"bonus_goal_3", 2, fast);
    if (profile.levelNumber > 1) add(u"bonus_goal_4", 3, explored);

    // Factors multiply, so two met goals give 1.1025. The list is expected to be empty on entry,
    // since entries already in it would count as well.
    float product = 1.0f;
    for (const BonusGoal& goal : statistics.bonusGoals) product *= goal.multiplier;
    for (float& amount : statistics.resources) {
        // The time bonus goes to each kind that was collected at all, before the factor. With 100
        // collected, a time bonus of 10 and two goals met, the result is 110 x 1.1025, about
        // 121.3. A kind at 0 stays at 0.
        if (amount > 0.0f) amount = (amount + static_cast<float>(statistics.timeBonus)) * product;
    }
}
