/*
 * Runs the two screens that end a level: one counts up a win's rewards, the other offers the map
 * or a replay after a loss. The win screen needs both SetStatistics and OnShow, in either order,
 * before its panel is laid out. From then on Update drives everything: it advances a phase clock,
 * redraws the amounts from the base amounts worked out in SetStatistics, and lets NextPhase step
 * through the Phase values until the OK button appears. Flights and fades run beside the phases on
 * m_worker. A mouse press sets the shared m_phaseDuration to zero, which rushes the remaining
 * phases through the same code.
 */
#include "game/screens/LevelResultsScreens.h"

#include "engine/core/Random.h"
#include "engine/scene/TextInstance.h"
#include "engine/ui/UserInterface.h"
#include "game/board/MapPieceMesh.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/core/FlyAction.h"
#include "game/core/GameServices.h"
#include "game/core/SceneActions.h"
#include "game/effects/FGParticle.h"
#include "game/screens/MainMenuScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::Instance_Base;
using ZelvEngine::Instance_Movie;
using ZelvEngine::WString;

GAME_DEFINE_CLASS(LevelStatisticsScreen, ZelvEngine::Screen)
// The lost screen's record carries the results screen's short name, as the map menu's carries
// the in-game menu's: only the debug listings show it, nothing looks a class up by it.
GAME_DEFINE_CLASS_SHORT(LevelLostScreen, ZelvEngine::Screen, u"LevelStatisticsScreen")

namespace {

// Looped while numbers count; NextPhase stops it, so a phase that still counts has to start it
// again.
constexpr char16_t kTimerSound[] = u"Timer Count";
constexpr char16_t kItemSound[] = u"Item appearance";
constexpr uint32_t kKeyA = 'A';
// Side length an icon is scaled to, and the base of the spacing in the map piece row.
constexpr float kPieceSize = 50.0f;

// A missing parent, a missing child or a child that is no text is passed over silently, so callers
// need not check the panel's contents.
void SetText(Instance_Movie* parent, ZelvEngine::WStringView path, const WString& text) {
    if (!parent) return;
    if (auto* t = ZelvEngine::instance_cast<ZelvEngine::Instance_Text>(
            LiveInstance(parent->FindChildByPath(path)))) {
        t->SetText(text);
    }
}

void SetVisibleAt(Instance_Movie* parent, ZelvEngine::WStringView path, bool on) {
    if (!parent) return;
    if (Instance_Base* child = LiveInstance(parent->FindChildByPath(path))) child->SetVisible(on);
}

// The cast drops the fraction, so 59.9 reads "+59" and an uncollected resource reads "+0".
WString Signed(float amount) { return u"+" + IntToWString(static_cast<int32_t>(amount)); }

}  // namespace

// ---- the results ----

void LevelStatisticsScreen::SetStatistics(const LevelStatistics& statistics) {
    // The statistics hold final amounts, so the count-up needs the starting amounts worked back:
    // divide by the product of all multipliers, then take off the time bonus. With multipliers 1.5
    // and 2 and a time bonus of 20, a final 240 gives 240 / 3 - 20 = 60.
    m_statistics = statistics;
    m_phase = kPhaseResources;
    float product = 1.0f;
    for (const BonusGoal& goal : m_statistics.bonusGoals) product *= goal.multiplier;
    m_baseAmounts.clear();
    m_resourceKinds = 0;
    const float bonus = static_cast<float>(m_statistics.timeBonus);
    for (float amount : m_statistics.resources) {
        // Only collected resources got the time bonus, so only they give it back.
        m_baseAmounts.push_back(amount > 0.0f ? amount / (product != 0.0f ? product : 1.0f) - bonus : 0.0f);
        if (amount > 0.0f) ++m_resourceKinds;
    }
    // Update reads entries 0 to 2 without checking, so there must be three even when fewer
    // resources came in.
    m_baseAmounts.resize(3, 0.0f);
    // Does nothing if the screen has not been shown yet; OnShow then makes the same call.
    LayoutPanel();
}

void LevelStatisticsScreen::OnStart(const Handle_IMovie& movie) {
    // The bonus slots report their events here too, so a start that is not the screen's own is
    // ignored.
    if (movie.Get() != this) return;
    // Modal: presses must not reach the board below.
    CreateBackground(true);
    SetScreenPosition(512, 384);
    if (ZelvEngine::UserInterface* ui = ZelvEngine::UserInterface::Instance())
        ui->AddGlobalHandler(GetHandle());
    m_okHandle = FindChildByPath(u"OkButton");
    m_okButton = ZelvEngine::instance_cast<CButtonControl>(LiveInstance(m_okHandle));
    if (m_okButton) {
        m_okButton->SetListener(this);
        // Hidden and disabled until NextPhase reaches kPhaseDone.
        m_okButton->SetVisible(false);
        m_okButton->SetEnabled(false);
    }
}

Instance_Movie* LevelStatisticsScreen::Panel() const { return LiveMovie(m_panel); }

// Plays the "show" label and picks the panel's random line of text, once only. The panel is looked
// up here, so Panel() gives null before this has run.
void LevelStatisticsScreen::OnShow() {
    if (m_shown) return;
    m_shown = true;
    if (SetFrameFromLabel(u"show")) SetPlaying(true);
    m_panel = FindChildByPath(u"LevelStatistic");
    Instance_Movie* panel = Panel();
    // A blank stands in the field until the time bonus phase writes its first number.
    SetText(panel, u"TimeLeft", u" ");
    const PlayerProfile& profile = GetCurrentProfile();
    if (Instance_Movie* text = panel ? LiveMovie(panel->FindChildByPath(u"Text")) : nullptr) {
        // A "Text" without frames keeps what it shows.
        const uint32_t frames = text->GetNumFrames();
        if (frames > 0) {
            uint32_t f = static_cast<uint32_t>(ZelvEngine::Rand15::ThreadInstance().Next()) % frames;
            // Three lines are held back while levelNumber is below 9 by moving two frames on, for
            // example 5 to 7. The modulo can wrap this to 0: with 17 frames, 15 becomes 0. That is
            // why the untimed test for frame 0 comes after it.
            if ((f == 5 || f == 15 || f == 16) && profile.levelNumber < 9) f = (f + 2) % frames;
            if (profile.untimed && f == 0) f = 2 % frames;
            text->SetFrame(f);
        }
    }
    if (panel) {
        for (int32_t i = 1; i <= 4; ++i) {
            if (Instance_Movie* slot =
                    LiveMovie(panel->FindChildByPath(u"bonus_goal_" + IntToWString(i) + u"_t"))) {
                // Hovering over a slot then reaches OnMouseEnter and OnMouseLeave, which run the
                // help tip.
                slot->SetEventHandler(this);
            }
        }
    }
    LayoutPanel();
}

// Needs the shown panel and the statistics together, so both SetStatistics and OnShow call it and
// the later one does the work. m_laidOut keeps it to a single run.
void LevelStatisticsScreen::LayoutPanel() {
    Instance_Movie* panel = Panel();
    if (m_laidOut || !m_shown || m_phase == kPhaseWaiting || !panel) return;
    m_laidOut = true;
    const PlayerProfile& profile = GetCurrentProfile();
    // Frame 0 is laid out for one kind of resource, frame 1 for two, and so on; with none
    // collected the panel keeps its current frame.
    if (m_resourceKinds > 0) panel->SetFrame(static_cast<uint32_t>(m_resourceKinds - 1));
    // The level screen says which level was won (a developer start plays one of its choosing).
    SetBitmapNumber(panel, u"Num",
                    m_levelNumber >= 0 ? m_levelNumber : static_cast<int32_t>(profile.levelNumber) - 1);
    // All four slots are hidden first, so that only the goals named in the statistics show
    // afterwards.
    for (int32_t i = 1; i <= 4; ++i) SetVisibleAt(panel, u"bonus_goal_" + IntToWString(i) + u"_t", false);
    // The line on what the stars stand for belongs to a win that has one: a goal met.
    const auto& goals = m_statistics.bonusGoals;
    SetVisibleAt(panel, u"StarsCaption", std::any_of(goals.begin(), goals.end(), [](const BonusGoal& g) {
                     return g.multiplier != 1.0f;
                 }));
    Instance_Base* first = LiveInstance(panel->FindChildByPath(u"bonus_goal_1_t"));
    const float spacing = (first ? first->GetWidth() : 0.0f) + 10.0f;
    const float count = static_cast<float>(m_statistics.bonusGoals.size());
    // Centres the row on x = 0. Slots 90 wide give a spacing of 100, so three goals stand at -100,
    // 0 and 100.
    float x = spacing / 2.0f - spacing * count / 2.0f;
    for (const BonusGoal& goal : m_statistics.bonusGoals) {
        if (Instance_Base* slot = LiveInstance(panel->FindChildByPath(goal.name + u"_t"))) {
            slot->SetX(x);
            slot->SetVisible(true);
        }
        // Moves on even when a slot is missing, which leaves a gap and keeps the other goals in
        // their places.
        x += spacing;
    }
    if (profile.untimed) {
        SetVisibleAt(panel, u"TimerBonusText", false);
        SetVisibleAt(panel, u"TimeLeft", false);
    }
}

// Called on every counting step, so it must not restart a sound that is already playing.
void LevelStatisticsScreen::PlayLooping(const WString& sound) {
    if (!GetGameSound().IsSoundPlaying(sound)) PlaySoundEffect(sound, true);
}

// Amount of resource i once the given share (0 to 1) of the time bonus is added, before
// multipliers. From a base of 60 and a time bonus of 20, a share of 0.5 gives 70. A resource that
// was not collected stays at 0.
float LevelStatisticsScreen::WithBonus(size_t i, float bonus) const {
    const float base = i < m_baseAmounts.size() ? m_baseAmounts[i] : 0.0f;
    const bool collected = i < m_statistics.resources.size() && m_statistics.resources[i] > 0.0f;
    return collected ? base + static_cast<float>(m_statistics.timeBonus) * bonus : 0.0f;
}

void LevelStatisticsScreen::ShowResources(float first, float second, float third) {
    Instance_Movie* panel = Panel();
    SetText(panel, u"Resource1", Signed(first));
    SetText(panel, u"Resource2", Signed(second));
    SetText(panel, u"Resource3", Signed(third));
}

// Relies on the order of the Phase values, since the next phase is simply the current one plus
// one. m_phaseDuration is left alone, so a zero set by a skip holds for all later phases.
void LevelStatisticsScreen::NextPhase() {
    m_phase = static_cast<Phase>(m_phase + 1);
    m_phaseTime = 0.0f;
    GetGameSound().StopSound(kTimerSound);
    if (m_phase == kPhaseDone) {
        // The exact final amounts: counting them up again from the base may land one below.
        const auto& r = m_statistics.resources;
        ShowResources(r.size() > 0 ? r[0] : 0.0f, r.size() > 1 ? r[1] : 0.0f, r.size() > 2 ? r[2] : 0.0f);
        if (m_okButton) {
            m_okButton->SetVisible(true);
            m_okButton->SetEnabled(true);
        }
    }
}

// Each phase redraws from m_phaseTime, and the shared test below the switch ends it once that time
// exceeds m_phaseDuration. A case that has more to show must therefore set the time back in the
// same step.
void LevelStatisticsScreen::Update() {
    Screen::Update();
    if (m_phase != kPhaseWaiting) {
        m_phaseTime += kStep;
        // Share of the phase that has passed, capped at 1. A zero duration counts as finished,
        // which also avoids dividing by zero after a skip.
        const float t = m_phaseDuration > 0.0f ? std::min(1.0f, m_phaseTime / m_phaseDuration) : 1.0f;
        switch (m_phase) {
        case kPhaseResources:
            PlayLooping(kTimerSound);
            ShowResources(m_baseAmounts[0] * t, m_baseAmounts[1] * t, m_baseAmounts[2] * t);
            if (t >= 1.0f) {
                StarBurst(u"Resource1"), StarBurst(u"Resource2"), StarBurst(u"Resource3");
            }
            break;
        case kPhaseTimeBonus:
            if (GetCurrentProfile().untimed) {
                // Pushes the time past the duration, so the phase ends in this same step without
                // showing a time bonus.
                m_phaseTime = m_phaseDuration + 0.1f;
                break;
            }
            SetText(Panel(), u"TimeLeft",
                    IntToWString(static_cast<int32_t>(static_cast<float>(m_statistics.timeBonus) * t)));
            PlayLooping(kTimerSound);
            ShowResources(WithBonus(0, t), WithBonus(1, t), WithBonus(2, t));
            if (t >= 1.0f) StarBurst(u"TimeLeft");
            break;
        case kPhaseMapPieces:
            // The first piece comes at once, later ones after a full duration each. RevealMapPiece
            // resets the time, so the phase ends only when a duration has passed with no piece
            // left.
            if (m_shownPieces < static_cast<int32_t>(m_statistics.collectedNames.size()) &&
                (m_shownPieces == 0 || m_phaseTime > m_phaseDuration)) {
                RevealMapPiece();
            }
            break;
        // m_shownGoals counts goals already begun. Those before the latest apply in full, and the
        // latest grows from 1 to its multiplier. With 1.5 done and 2 halfway, the product is 1.5 *
        // 1.5 = 2.25, so 80 shows as 180 and ends at 240.
        case kPhaseBonusGoals: {
            const auto& goals = m_statistics.bonusGoals;
            const size_t k = static_cast<size_t>(m_shownGoals);
            float product = 1.0f;
            for (size_t j = 0; j + 1 < k && j < goals.size(); ++j) product *= goals[j].multiplier;
            if (k > 0 && k <= goals.size()) product *= 1.0f - t + t * goals[k - 1].multiplier;
            ShowResources(WithBonus(0, 1.0f) * product, WithBonus(1, 1.0f) * product,
                          WithBonus(2, 1.0f) * product);
            if ((k == 0 || m_phaseTime > m_phaseDuration) && k < goals.size()) {
                if (goals[k].multiplier != 1.0f) {
                    ShowNextBonusGoal();
                    PlayLooping(kTimerSound);
                } else {
                    // Nothing to show for a goal that changes nothing: it costs one tick.
                    ++m_shownGoals;
                    // Set equal to the duration, not above it: the test below the switch is
                    // strict, so the phase survives this step and the next goal starts on the
                    // following one.
                    m_phaseTime = m_phaseDuration;
                }
            }
            break;
        }
        case kPhaseWaiting:
        case kPhaseDone: break;
        }
        if (m_phase != kPhaseDone && m_phaseTime > m_phaseDuration) NextPhase();
    }

    if (m_helpShown) {
        m_helpTime += kStep;
        // The tip waits until the pointer has rested for 0.5, then fades in until 1.0; at 0.75 it
        // is half opaque. It is made once and placed 100 below the movie under the pointer.
        if (m_helpTime > 0.5f) {
            Instance_Base* source = LiveInstance(m_helpSource);
            if (!LiveInstance(m_helpTip) && source) {
                m_helpTip = CreateInstance(source->GetName(), source->GetName() + u"_help");
                ZelvEngine::Vector2 p{source->GetX(), source->GetY() + 100.0f};
                if (Instance_Base* tip = LiveInstance(m_helpTip)) tip->SetPosition(p.x, p.y);
            }
            if (Instance_Base* tip = LiveInstance(m_helpTip))
                tip->SetOpacity(std::min(1.0f, (m_helpTime - 0.5f) * 2.0f));
        }
    }
    // Stands outside the phase test so that fades and flights still finish after the last phase.
    m_worker.Update(kStep);
}

// Puts a short burst of stars on a named text of the panel. The child name "..._part" guards
// against a second burst while the first is still there.
void LevelStatisticsScreen::StarBurst(const WString& textName) {
    Instance_Movie* panel = Panel();
    Instance_Base* text = panel ? LiveInstance(panel->FindChildByPath(textName)) : nullptr;
    if (!text || HasChild(textName + u"_part")) return;
    auto* particle = ZelvEngine::instance_cast<CFGParticle>(
        LiveInstance(CreateEmptyInstanceOfClass(textName + u"_part", "CFGParticle")));
    if (!particle) return;
    particle->Load(u"effects\\statistic.fgp");
    particle->SetTexture(u"images\\Particles_Star_Thin_Wht.png");
    particle->localSpace = false;
    particle->SetEmitTime(0.3f);
    ZelvEngine::Vector2 p{text->GetX(), text->GetY()};
    // The text's position is in its parent's space while the particle is a child of this screen,
    // so it goes through global coordinates.
    if (Instance_Movie* parent = text->GetParent()) parent->LocalToGlobal(p);
    GlobalToLocal(p);
    particle->SetPosition(p.x, p.y);
    // Stars rise from the whole area of the text.
    particle->GetSystem().params.extentX = text->GetWidth() / 2.0f;
    particle->GetSystem().params.extentY = text->GetHeight() / 2.0f;
}

// The caller must check that a goal is left, since the index is used directly.
void LevelStatisticsScreen::ShowNextBonusGoal() {
    if (!GetGameSound().IsSoundPlaying(kItemSound)) PlaySoundEffect(kItemSound, false);
    const BonusGoal& goal = m_statistics.bonusGoals[static_cast<size_t>(m_shownGoals)];
    // Counted before the slot is looked up, so a goal without a slot still takes its turn and
    // cannot hold up the phase.
    ++m_shownGoals;
    m_phaseTime = 0.0f;
    ++m_piecesCounter;
    Instance_Movie* panel = Panel();
    Instance_Movie* slot = panel ? LiveMovie(panel->FindChildByPath(goal.name + u"_t")) : nullptr;
    if (!slot) return;
    const Handle_IMovie icon = slot->CreateInstance(goal.name, goal.name + u"_t");
    Instance_Base* iconMovie = LiveInstance(icon);
    if (!iconMovie) return;
    iconMovie->MoveToFront();
    iconMovie->SetOpacity(0.0f);
    m_worker.StartAction(THolder<CActionBase>(
        CFlyAction::Create(icon, 0.3f, {}, {}, {}, DoLineStrategy<float>::Create(0.0f, 1.0f))));
    StarBurst(goal.name + u"_t");
}

// Shows the next collected piece: makes its icon, fits it to the row, then flies it in, fades it
// in or, after a skip, just leaves it standing.
void LevelStatisticsScreen::RevealMapPiece() {
    const size_t i = static_cast<size_t>(m_shownPieces);
    if (i >= m_statistics.collectedNames.size()) return;
    const WString& name = m_statistics.collectedNames[i];
    if (!GetGameSound().IsSoundPlaying(kItemSound)) PlaySoundEffect(kItemSound, false);
    if (name == u"tile_art") m_mapPieceFound = true;
    ++m_piecesCounter;
    ++m_shownPieces;
    m_phaseTime = 0.0f;

    const Handle_IMovie icon = CreateInstance(name, MakeAnimName());
    m_icons.push_back(icon);
    Instance_Movie* iconMovie = LiveMovie(icon);
    if (name == u"tile_art") {
        // The level's rewards are in the profile already: its artefact tiles are the pieces
        // found last, in their order.
        const auto& names = m_statistics.collectedNames;
        // Counts this tile and the ones still to come. With 7 artefacts found and two tiles in the
        // list, the first gets index 5 and the second 6; the result never drops below 0.
        const uint32_t later =
            static_cast<uint32_t>(std::count(names.begin() + static_cast<long>(i), names.end(), name));
        const uint32_t found = GetCurrentProfile().artefactsFound;
        ShowArtefactPiece(iconMovie, found > later ? found - later : 0);
    }
    if (iconMovie) {
        if (LiveInstance(m_lastIcon)) {
            iconMovie->MoveBehind(m_lastIcon);
        } else {
            // Keeps the first icon, behind which the later ones are placed.
            m_lastIcon = icon;
        }
        // Measured before the border is added, so that the child cannot affect the size used for
        // both scales. The border is stretched to the unscaled icon and then shrinks with it: an
        // 80 wide icon gets scale 0.625.
        const float w = iconMovie->GetWidth(), h = iconMovie->GetHeight();
        if (Instance_Base* border = LiveInstance(iconMovie->CreateInstance(u"PiceBorder", u"border"))) {
            const float bw = border->GetWidth(), bh = border->GetHeight();
            border->SetRegistrationPoint(bw / 2.0f, bh / 2.0f);
            if (bw > 0.0f && bh > 0.0f) border->SetScale(w / bw, h / bh);
        }
        if (w > 0.0f && h > 0.0f) iconMovie->SetScale(kPieceSize / w, kPieceSize / h);
        // Zero means not worked out yet. The start depends only on the total count, so it is found
        // once and serves the whole row; three pieces start 57 left of "MapPlace".
        if (m_rowStart.IsZero()) {
            Instance_Movie* panel = Panel();
            Instance_Base* place = panel ? LiveInstance(panel->FindChildByPath(u"MapPlace")) : nullptr;
            const float count = static_cast<float>(m_statistics.collectedNames.size());
            m_rowStart = place
                             ? QZ::TPoint<float>(place->GetX() - (kPieceSize + 7.0f) / 2.0f * (count - 1.0f),
                                                 place->GetY())
                             : QZ::TPoint<float>(-(kPieceSize + 7.0f) / 2.0f * (count - 1.0f), 0.0f);
        }
        const QZ::TPoint<float> place(m_rowStart.x + (kPieceSize + 5.0f) * static_cast<float>(i),
                                      m_rowStart.y);
        iconMovie->SetPosition(place.x, place.y);
        if (m_phaseDuration != 0.0f) {
            const QZ::TPoint<float> from(200.0f, -160.0f);
            const THolder<CMapPieceMesh> spin = CMapPieceMesh::Create(
                this, MakeAnimName(),
                u"wer" + IntToWString(std::min<int32_t>(static_cast<int32_t>(i), 5)) + u".md5mesh", from.x,
                from.y);
            if (spin) {
                // The spinning piece travels to the row and turns into the flat icon there.
                m_worker.StartAction(THolder<CActionBase>(
                    CFlyMapPiceAction::Create(spin, false, m_phaseDuration, 0.0f, 0.0f, 1.0f, 20.0f, 1.0f)));
                spin->TakePicture(iconMovie);
                // Hidden until the flight ends; the show action chained to the flight brings it
                // back.
                iconMovie->SetVisible(false);
                THolder<CActionBase> fly(
                    CFlyAction::Create(spin->GetImage(), m_phaseDuration,
                                       DoLineStrategy<QZ::TPoint<float>>::Create(from, place), {}, {}, {}));
                THolder<CActionBase> show(CSetVisibleAction::Create(icon, true));
                fly->AddNextAction(show);
                show->AddNextAction(THolder<CActionBase>(
                    CFlyMapPiceAction::Create(spin, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)));
                m_worker.StartAction(fly);
            } else {
                // Without a mesh the icon fades in at its final place.
                iconMovie->SetOpacity(0.0f);
                m_worker.StartAction(THolder<CActionBase>(CFlyAction::Create(
                    icon, m_phaseDuration, {}, {}, {}, DoLineStrategy<float>::Create(0.0f, 1.0f))));
            }
        }
    }
    // Skipped: the rest appear at once.
    if (m_phaseDuration == 0.0f) {
        while (m_shownPieces < static_cast<int32_t>(m_statistics.collectedNames.size())) RevealMapPiece();
    }
    // Gives the piece just shown its own full duration and keeps Update from ending the phase in
    // this step.
    m_phaseTime = 0.0f;
}

// The first press before the end skips the animations; m_skipped makes later presses harmless. It
// works in the waiting phase too, and the count then runs skipped from its start.
void LevelStatisticsScreen::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    Screen::OnMouseDown(movie, button);
    if (m_phase != kPhaseDone && !m_skipped) {
        m_skipped = true;
        m_phaseDuration = 0.0f;
        // Opacity fades in flight jump to their end.
        for (const auto& action : m_worker.GetRunningActions()) {
            if (auto* fly = dynamic_cast<CFlyAction*>(action.Get())) {
                if (Instance_Base* target = LiveInstance(fly->GetMovie())) target->SetOpacity(1.0f);
            }
        }
        // Pieces in flight land at once: their icons show and the 3-D pieces go.
        m_worker.StopAll();
        for (const Handle_IMovie& icon : m_icons) {
            if (Instance_Base* shown = LiveInstance(icon)) shown->SetVisible(true);
        }
    }
}

// Starts the wait for a help tip. The old tip goes first, so moving straight from one slot to
// another never shows two.
void LevelStatisticsScreen::OnMouseEnter(const Handle_IMovie& movie) {
    Instance_Base* target = LiveInstance(movie);
    if (!target || target == this || !target->GetInputEnabled()) return;
    RemoveMovie(m_helpTip);
    m_helpTip = Handle_IMovie();
    m_helpSource = movie;
    m_helpShown = true;
    m_helpTime = 0.0f;
}

void LevelStatisticsScreen::OnMouseLeave(const Handle_IMovie& /*movie*/) {
    m_helpShown = false;
    RemoveMovie(m_helpTip);
    m_helpTip = Handle_IMovie();
    m_helpSource = Handle_IMovie();
}

// Debug mode only: the A key enters all artefacts in the current profile and makes the OK button
// lead to "DialogScreen".
void LevelStatisticsScreen::OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t key) {
    if (!DebugModeEnabled || key != kKeyA) return;
    PlayerProfile& profile = GetCurrentProfile();
    for (uint32_t a = 0; a < kArtefactCount; ++a) profile.progressGroups[1].insert(a);
    profile.artefactsFound = kArtefactCount;
    m_mapPieceFound = true;
}

void LevelStatisticsScreen::OnButtonClick(ZelvEngine::Button* button) {
    if (!button || button != m_okButton) return;
    if (m_phase != kPhaseDone) {
        m_phaseDuration = 0.0f;
        return;
    }
    // Set when an artefact tile was among the pieces. The dialog selector takes the number found
    // so far and is written before the screen change starts.
    if (m_mapPieceFound) {
        DialogBlockSelector = static_cast<int32_t>(GetCurrentProfile().artefactsFound);
        FadeChanger::StartScreenChange(GetName(), u"DialogScreen", nullptr);
    } else {
        FadeChanger::StartScreenChange(GetName(), u"IslandScreen", nullptr);
    }
}

void LevelStatisticsScreen::Close(bool okButton) {
    // Stopped first, so that no action goes on moving movies of a closing screen.
    m_worker.StopAll();
    Screen::Close(okButton);
    // The level screen goes as well, whatever okButton says.
    if (ZelvEngine::_ScreenMgr* screens = ZelvEngine::_ScreenMgr::Instance())
        screens->CloseScreen(u"GameScreen", false);
}

// ---- the lost level ----

void LevelLostScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(true);
    SetScreenPosition(512, 384);
    m_mapButton = FindChildByPath(u"MapButton");
    m_replayButton = FindChildByPath(u"ReplayButton");
    for (const Handle_IMovie& handle : {m_mapButton, m_replayButton}) {
        if (auto* button = ZelvEngine::instance_cast<ZelvEngine::Button>(LiveInstance(handle)))
            button->SetListener(this);
    }
}

void LevelLostScreen::OnShow() {
    if (SetFrameFromLabel(u"show")) SetPlaying(true);
    PlaySoundEffect(u"Lost chime", false);
}

// The map button fades over to "IslandScreen"; replay swaps in a new level screen directly,
// without a fade.
void LevelLostScreen::OnButtonClick(ZelvEngine::Button* button) {
    if (!button) return;
    if (button == m_mapButton.Get()) {
        FadeChanger::StartScreenChange(GetName(), u"IslandScreen", nullptr);
    } else if (button == m_replayButton.Get()) {
        ZelvEngine::_ScreenMgr* screens = ZelvEngine::_ScreenMgr::Instance();
        if (!screens) return;
        // The old level screen must be gone before the new one takes its name.
        screens->CloseScreen(u"GameScreen", false);
        screens->Update();
        screens->CreateScreen(u"GameScreen", u"", false, false);
        // True keeps "GameScreen" open; with false, Close would shut the level just created.
        Close(true);
    }
}

// With keepLevel false the level screen closes along with this one.
void LevelLostScreen::Close(bool keepLevel) {
    Screen::Close(keepLevel);
    if (keepLevel) return;
    if (ZelvEngine::_ScreenMgr* screens = ZelvEngine::_ScreenMgr::Instance())
        screens->CloseScreen(u"GameScreen", false);
}
