/*
 * Plays picture stories whose timeline labels drive the scene and whose clicks step on to the next
 * picture. OnFrameChanged notes the current picture and switches the island between its two
 * states, OnTimelineStop opens the way out, and OnMouseDown or the continue button starts the
 * change to the next screen. One class serves several screens and tells them apart by name for
 * position, sound and successor. A screen with a continue button leaves through it, one without by
 * a click after the timeline has stopped.
 */
#include "game/screens/ComicsScreen.h"

#include "engine/effects/InstanceEffect.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(ComicsScreen, Screen)

namespace {

// Kind 0 is a still whose last frame stands for on and first frame for off; kind 1 is an effect
// kept as a child; other kinds are left alone.
void SetElement(Instance_Movie& island, const WString& name, uint32_t kind, bool on) {
    auto* child = instance_cast<Instance_Movie>(island.FindChild(name));
    if (!child) return;
    if (kind == 0) {
        const uint32_t frames = child->GetNumFrames();
        child->SetFrame(on && frames > 0 ? frames - 1 : 0);
        child->SetPlaying(false);
    } else if (kind == 1) {
        // Creating and finding use the same built name, so switching off reaches the effect made
        // here.
        const WString effectName = name + u"effect";
        if (on) {
            child->CreateEffect(name, effectName, 0.0f, 0.0f);
        } else if (auto* effect = instance_cast<Instance_Effect>(child->FindChild(effectName))) {
            effect->DestroyRootParticle(u"emiter");
            // Moves the effect on by 5 in a single step instead of leaving that to later updates.
            effect->Update(5.0f);
        }
    }
}

}  // namespace

void ComicsScreen::Init(const WString& name) {
    Screen::Init(name);
    // Drops the state of an earlier showing, so the same screen can be initialised again.
    m_worker.StopAll();
    m_island = Handle_IMovie();
    m_picture = 0;
    m_endReached = false;
    m_continue = nullptr;
}

void ComicsScreen::Update() {
    Screen::Update();
    m_worker.Update(kScreenStep);
}

void ComicsScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(false);
    const WString& name = GetName();
    if (name == u"ComicsScreen3")
        SetScreenPosition(0, 0);
    else
        SetScreenPosition(512, 384);
    if (name == u"ComicsScreen1") {
        if (auto* island = CreateInstance(u"Island", u"Island").GetMovie()) {
            m_island = island->GetHandle();
            island->MoveToBack();
            // Cancels the screen's own position of 512, 384, so the island's origin falls at 0, 0.
            island->SetPosition(-512.0f, -384.0f);
        }
        FadeOrStopSound(u"Menu", true, 1.0f);
        PlaySoundIfIdle(u"Background1", true, true, 1.0f);
    } else if (name == u"ComicsScreen3") {
        FadeOrStopSound(u"Menu", true, 1.0f);
        PlaySoundIfIdle(u"Comics", true, true, 1.0f);
    }
    m_continue = FindChildAs<CButtonControl>(*this, u"ContinueButton");
    // Stays disabled until OnTimelineStop, so the button cannot cut the story short.
    if (m_continue) m_continue->SetEnabled(false);
    SetPlaying(true);
}

void ComicsScreen::OnFrameChanged(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    const WString label = GetCurrentLabel();
    // The size check demands something after the word: "frame3" gives picture 3, while a label not
    // ending in a digit keeps the old number.
    if (label.rfind(u"frame", 0) == 0 && label.size() > 5) {
        const char16_t last = label.back();
        if (last >= u'0' && last <= u'9') m_picture = last - u'0';
    } else if (label == u"mapwupgr") {
        ShowIslandUpgrades(true);
    } else if (label == u"mapwoupgr") {
        ShowIslandUpgrades(false);
    } else if (label == u"flash") {
        PlaySoundEffect(u"Camera flash", false);
    }
}

void ComicsScreen::ShowIslandUpgrades(bool upgraded) {
    auto* island = m_island.GetMovie();
    // Only ComicsScreen1 creates the island; on the other screens the map labels change nothing.
    if (!island) return;
    if (auto* castle = instance_cast<Instance_Movie>(island->FindChild(u"castle"))) {
        const uint32_t frames = castle->GetNumFrames();
        castle->SetFrame(upgraded && frames > 0 ? frames - 1 : 0);
    }
    // The table is ordered by location id, so overlapping element names end the same way.
    for (const auto& [id, list] : GetGameData().upgrades) {
        for (const UpgradeDef& u : list.upgrades) {
            // This location works the other way round: its conditional element is on before the
            // upgrades and off after them, and its main and extra elements are not touched.
            if (id == 6) {
                SetElement(*island, u.conditionalElement, u.conditionalKind, !upgraded);
                continue;
            }
            SetElement(*island, u.mainElement.name, u.mainElement.kind, upgraded);
            for (const UpgradeElementDef& e : u.extraElements) SetElement(*island, e.name, e.kind, upgraded);
        }
    }
}

void ComicsScreen::OnTimelineStop(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    if (m_continue)
        m_continue->SetEnabled(true);
    else
        m_endReached = true;
}

bool ComicsScreen::IsShown() const {
    if (FadeChanger::IsFading()) return false;
    const _ScreenMgr* screens = _ScreenMgr::Instance();
    return !screens || !screens->IsDrawnOver(this);
}

void ComicsScreen::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    // The base class gets each press, including those ignored below.
    Screen::OnMouseDown(movie, button);
    if (!IsShown()) return;
    uint32_t frame = 0;
    // At picture 2 this looks for "frame3". If the label exists the jump is made at once, even
    // while the current picture still plays.
    if (FindLabelFrame(u"frame" + NarrowToWide(std::to_string(m_picture + 1)), frame)) {
        SetFrame(frame);
        // The picture plays on to its stop, through the labels that set up the island.
        SetPlaying(true);
        ++m_picture;
        return;
    }
    if (!m_endReached) return;
    const WString& name = GetName();
    WString next;
    if (name == u"ComicsScreen1")
        next = u"ComicsScreen2";
    else if (name == u"ComicsScreen2")
        next = u"IslandScreen";
    else if (name == u"ComicsScreen3")
        next = u"CreditsScreen";
    if (next.empty()) {
        // No successor is known for this name; with the flag dropped, later clicks end at the
        // check above.
        m_endReached = false;
        return;
    }
    if (name == u"ComicsScreen3") CreditsFromMainMenu = false;
    // A refused fade (another one still runs) must leave the way out open for the next click.
    if (FadeChanger::StartScreenChange(name, next, nullptr)) m_endReached = false;
}

void ComicsScreen::OnButtonClick(Button* button) {
    // Leads to the island from whichever screen has the button, so from ComicsScreen1 it passes
    // over ComicsScreen2.
    if (button && button == static_cast<Button*>(m_continue))
        FadeChanger::StartScreenChange(GetName(), u"IslandScreen", nullptr);
}

void ComicsScreen::Close(bool okButton) {
    // ComicsScreen1 starts this music but does not stop it on closing, so it plays on through the
    // second screen.
    if (GetName() == u"ComicsScreen2")
        FadeOrStopSound(u"Background1", true, 1.0f);
    else if (GetName() == u"ComicsScreen3")
        FadeOrStopSound(u"Comics", true, 1.0f);
    Screen::Close(okButton);
}
