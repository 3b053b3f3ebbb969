/*
 * The finale runs as a chain of animations in which each stage starts the next. OnStart sets the
 * screen and its music going, the screen's own "show" label starts the "Back" child, and the
 * labels of "Back" fire the effects and sounds. When "Back" stops, OnTimelineStop swaps it for the
 * artefact animation and queues that animation, a wait and StartFinalDialog on m_worker. Update
 * runs the queue and then asks for the fade to the dialogs until one is granted.
 */
#include "game/screens/FinalScreen.h"

#include "engine/ui/UserInterface.h"
#include "game/board/BoardObjects.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameServices.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(FinalScreen, Screen)

void FinalScreen::OnStart(const Handle_IMovie& movie) {
    // "Back" reports its own start here too.
    if (movie.Get() != this || m_started) return;
    // Set before the events of "Back" are routed here, so a repeated start report of the screen
    // itself cannot run the set-up twice.
    m_started = true;
    CreateBackground(false);
    SetScreenPosition(0, 0);
    SetPlaying(true);
    m_back = FindChildByPath(u"Back");
    if (Instance_Movie* back = LiveMovie(m_back)) back->SetEventHandler(this);
    FadeOrStopSound(u"Menu", true, 1.0f);
    PlaySoundIfIdle(u"Comics", true, true, 1.0f);
    if (UserInterface* ui = UserInterface::Instance()) ui->AddGlobalHandler(GetHandle());
}

void FinalScreen::Effect(const char16_t* place, const char16_t* effect, const char16_t* name, float x,
                         float y) {
    Instance_Movie* back = LiveMovie(m_back);
    if (!back) return;
    if (auto* parent = instance_cast<Instance_Movie>(back->FindChild(place)))
        parent->CreateEffect(effect, name, x, y);
}

void FinalScreen::OnFrameChanged(const Handle_IMovie& movie) {
    Instance_Movie* changed = LiveMovie(movie);
    if (!changed) return;
    const WString label = changed->GetCurrentLabel();
    if (changed == this) {
        if (label != u"show") return;
        if (_ScreenMgr* screens = _ScreenMgr::Instance()) screens->CloseScreen(u"JournalScreen", false);
        if (Instance_Movie* back = LiveMovie(m_back)) back->SetPlaying(true);
        return;
    }
    // The changed movie is not null at this point, so while no artefact animation exists the empty
    // handle cannot match it.
    if (changed == LiveMovie(m_artefactAnim)) {
        if (label == u"flash") PlaySoundEffect(u"Lighter", false);
        return;
    }
    if (changed != LiveMovie(m_back)) return;
    if (label == u"sand") {
        Effect(u"SandPlace", u"sands_wall", u"sands_wall", 350, 0);
        PlaySoundEffect(u"Pesok", false);
    } else if (label == u"liana1") {
        PlaySoundEffect(u"Liana_1", false);
    } else if (label == u"liana") {
        Effect(u"sand_wall1", u"artefact_wall", u"artefact_wall1", 0, 0);
        Effect(u"sand_wall2", u"artefact_wall", u"artefact_wall2", 0, 0);
    } else if (label == u"liana2") {
        PlaySoundEffect(u"Liana_2", false);
    } else if (label == u"sound1") {
        PlaySoundEffect(u"Inserting Key", false);
    } else if (label == u"sound2") {
        Effect(u"sand_key", u"artefact_key", u"artefact_key", 0, 0);
        PlaySoundEffect(u"Rotating key", false);
    } else if (label == u"sound3") {
        // These effects land in the same two places as the ones made at "liana", so they carry the
        // names 3 and 4 instead of 1 and 2.
        Effect(u"sand_wall1", u"artefact_wall", u"artefact_wall3", 0, 0);
        Effect(u"sand_wall2", u"artefact_wall", u"artefact_wall4", 0, 0);
        PlaySoundEffect(u"Opening Door", false);
    }
}

void FinalScreen::OnTimelineStop(const Handle_IMovie& movie) {
    Instance_Movie* back = LiveMovie(m_back);
    if (!back || movie.Get() != back) return;
    // A child the timeline placed can be taken away only while the timeline is frozen.
    SetFrozen(true);
    back->RemoveFromParent(true);
    // With the handle empty, later stop reports, the artefact animation's among them, end at the
    // guard above, so this sequence is queued once.
    m_back = Handle_IMovie();
    m_artefactAnim = CreateInstance(u"ArtefactScreenAnim", u"ArtefactScreenAnim");
    if (Instance_Movie* anim = LiveMovie(m_artefactAnim)) {
        anim->SetEventHandler(this);
        m_worker.AddAction(PlayLabelAndWait(*anim, u""));
    }
    // Queued even if the artefact animation could not be made: the finale then goes straight to
    // the wait and the dialog instead of getting stuck.
    m_worker.AddAction(QZ::THolder<CActionBase>(CWaitAction::Create(1.5f)));
    m_worker.AddAction(Call(this, &FinalScreen::StartFinalDialog));
}

void FinalScreen::StartFinalDialog() {
    // The block is chosen before any fade is asked for. The request itself is left to Update,
    // which can repeat it.
    DialogBlockSelector = 13;
    m_dialogPending = true;
}

void FinalScreen::Update() {
    Screen::Update();
    m_worker.Update(kScreenStep);
    // Nothing else can move this screen on: a refused fade is asked for again next step.
    if (m_dialogPending && FadeChanger::StartScreenChange(GetName(), u"DialogScreen", nullptr))
        m_dialogPending = false;
}

void FinalScreen::Close(bool okButton) {
    FadeOrStopSound(u"Comics", true, 1.0f);
    Screen::Close(okButton);
}
