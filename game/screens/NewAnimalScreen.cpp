/*
 * Fills a popup with the names and randomly chosen pictures of the animals in its list, then waits
 * to be dismissed. The list has to be filled before the start event, since the slots are written
 * only there. Dismissal queues the "hide" label and then the close on the worker, which Update
 * steps, and the closed event fires last.
 */
#include "game/screens/NewAnimalScreen.h"

#include "engine/core/Random.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/TextInstance.h"
#include "game/controls/ButtonControl.h"
#include "game/screens/Descriptions.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(NewAnimalScreen, Screen)

void NewAnimalScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(false);
    SetScreenPosition(512, 384);
    m_okButton = FindChildAs<CButtonControl>(*this, u"OkButton");
    for (size_t i = 0; i < m_animals.size(); ++i) {
        // An animal without a description leaves its slot untouched and the others do not move up:
        // the second entry goes to "Animal2" even when the first is skipped.
        const XmlNode* entry = FindAnimalDescription(m_animals[i].name);
        if (!entry) continue;
        auto* slot = FindChildAs<Instance_Movie>(*this, u"Animal" + NarrowToWide(std::to_string(i + 1)));
        if (!slot) continue;
        if (auto* name = FindChildAs<Instance_Text>(*slot, u"Name"))
            name->SetText(DescriptionText(*entry, u"name"));
        // A picture movie without frames has nothing to choose from: it keeps its frame.
        auto* picture = FindChildAs<Instance_Movie>(*slot, u"Description");
        // The remainder stays below the frame count: a draw of 10 over 4 frames gives frame 2.
        if (picture && picture->GetNumFrames() > 0)
            picture->SetFrame(static_cast<uint32_t>(Rand15::ThreadInstance().Next()) %
                              picture->GetNumFrames());
    }
    if (SetFrameFromLabel(u"show")) SetPlaying(true);
}

void NewAnimalScreen::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    Screen::OnMouseDown(movie, button);
    if (!m_okButton && button == 0) Hide();
}

void NewAnimalScreen::OnButtonClick(Button* button) {
    if (button && button == static_cast<Button*>(m_okButton)) Hide();
}

void NewAnimalScreen::Hide() {
    // A second click while the notice leaves must not queue a second close.
    if (m_hiding) return;
    m_hiding = true;
    m_worker.AddAction(PlayLabelAndWait(*this, u"hide"));
    // Close is virtual, so this call through Screen still reaches the override below, which fires
    // the event.
    m_worker.AddAction(QZ::THolder<CActionBase>(CExecuteAction1<bool>::Create(
        true, QZ::MakeMethodDelegate1(static_cast<Screen*>(this), &Screen::Close))));
}

void NewAnimalScreen::Update() {
    Screen::Update();
    m_worker.Update(kScreenStep);
}

void NewAnimalScreen::Close(bool okButton) {
    Screen::Close(okButton);
    FireClosed(false);
}

void NewAnimalScreen::FireClosed(bool answer) { m_closed.Fire(GetHandle(), answer); }
