/*
 * Shows a photographed animal in a popup, writes the photo to the profile and closes after a hide
 * animation. OnStart fills in the picture and texts, the buttons lead to Hide, and the actions
 * queued there call Close, which either starts the change to the journal or fires the closed
 * event. AnimalAlreadyScreen reuses this with its own buttons, one of which calls StorePhoto. The
 * hiding flag is never cleared here, so further clicks start no second close.
 */
#include "game/screens/AnimalDescriptionScreen.h"

#include "engine/files/XmlNode.h"
#include "engine/scene/TextInstance.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/screens/Descriptions.h"
#include "game/screens/PhotoSupport.h"
#include "game/screens/ScreenSupport.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(AnimalDescriptionScreen, Screen)
GAME_DEFINE_CLASS(AnimalAlreadyScreen, AnimalDescriptionScreen)

namespace {
constexpr char16_t kNewAnimalPopup[] = u"AnimalDescriptionScreen";
constexpr char16_t kWildlifeScreen[] = u"WildLifeScreen";

}  // namespace

void AnimalDescriptionScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    CreateBackground(false);
    ShowAnimal();
}

void AnimalDescriptionScreen::FindButtons() { m_okButton = FindChildAs<CButtonControl>(*this, u"OkButton"); }

void AnimalDescriptionScreen::ShowAnimal() {
    SetScreenPosition(512, 384);
    // Virtual: AnimalAlreadyScreen looks up its own two buttons here, and m_okButton then stays
    // null.
    FindButtons();
    m_photoPlace = FindChildByPath(u"PhotoPlace");
    auto* place = m_photoPlace.GetMovie();
    if (place && m_photo) {
        if (auto* imagePlace = FindChildAs<Instance_Movie>(*place, u"ImagePlace"))
            ShowPhotoIn(*imagePlace, *m_photo);
        if (place->GetNumFrames() > 0) place->SetFrame(place->GetNumFrames() - 1);
    }
    const bool named = m_photo && !m_photo->animalName.empty();
    if (named) {
        if (place) {
            if (auto* latin = FindChildAs<Instance_Movie>(*place, u"LatinPlace"))
                latin->CreateInstance(m_photo->animalName, u"latin");
        }
        if (const XmlNode* entry = FindAnimalDescription(m_photo->animalName)) {
            if (place) {
                if (auto* text = FindChildAs<Instance_Text>(*place, u"text.text"))
                    text->SetText(DescriptionText(*entry, u"name"));
            }
            if (auto* description = FindChildAs<Instance_Movie>(*this, u"Description")) {
                if (auto* text = FindChildAs<Instance_Text>(*description, u"text"))
                    text->SetText(DescriptionText(*entry, u"description"));
                // Storing on opening needs both the description entry and the Description child.
                // Where either is missing, the photo is kept only by a later StorePhoto, as
                // UseNewButton triggers.
                StorePhoto();
            }
        }
    } else if (place) {
        if (Instance_Base* text = place->FindChildByPath(u"text").Get()) text->SetVisible(false);
    }
    if (SetFrameFromLabel(u"show")) SetPlaying(true);
}

void AnimalDescriptionScreen::StorePhoto() {
    if (!m_photo || m_photo->animalName.empty()) return;
    AnimalPhoto& kept = GetCurrentProfile().photos[m_photo->animalName];
    // Opened from the journal the popup shows the profile's own record.
    if (&kept != m_photo) kept = *m_photo;
    // Checked after the copy, so the animal joins the group only if the record now holds a photo.
    if (m_newAnimal >= 0 && kept.HasPhoto())
        GetCurrentProfile().progressGroups[0].insert(static_cast<uint32_t>(m_newAnimal));
    // Cleared even when nothing was inserted, so a second call cannot add the animal.
    m_newAnimal = -1;
}

void AnimalDescriptionScreen::OnButtonClick(Button* button) {
    // Null is ruled out first, or it would equal an m_okButton that was not found.
    if (button && button == static_cast<Button*>(m_okButton)) Hide();
}

void AnimalDescriptionScreen::Hide() {
    if (m_hiding) return;
    m_hiding = true;
    // Close is queued behind the wait for the label, so the animation can finish first. Its
    // argument is true whichever button led here.
    m_worker.AddAction(PlayLabelAndWait(*this, u"hide"));
    m_worker.AddAction(QZ::THolder<CActionBase>(CExecuteAction1<bool>::Create(
        true, QZ::MakeMethodDelegate1(static_cast<Screen*>(this), &Screen::Close))));
}

void AnimalDescriptionScreen::Update() {
    // A queued Close may run inside this call with Screen::Update still to follow, so the popup
    // must outlive it.
    m_worker.Update(kScreenStep);
    Screen::Update();
}

void AnimalDescriptionScreen::Close(bool okButton) {
    Screen::Close(okButton);
    _ScreenMgr* screens = _ScreenMgr::Instance();
    const bool firstPhoto = GetName() == kNewAnimalPopup && m_photo && !m_photo->animalName.empty() &&
                            screens && screens->FindScreen(kWildlifeScreen) &&
                            GetCurrentProfile().hintsEnabled && CountPhotographedAnimals(-1) == 1;
    if (firstPhoto) {
        if (FadeChanger* fade = FadeChanger::StartScreenChange(kWildlifeScreen, u"JournalScreen", nullptr)) {
            const int32_t index = GetGameData().FindAnimalIndex(m_photo->animalName);
            fade->journalPageRequest = true;
            fade->journalPageType = 1;
            // Five animals to a page: index 12 gives page 12 / 5 = 2, and an animal not in the
            // list opens page 0.
            fade->journalPageId = index < 0 ? 0 : index / 5;
            return;
        }
    }
    // Also reached when the fade could not be started, so listeners still get their answer.
    FireClosed(okButton);
}

void AnimalDescriptionScreen::FireClosed(bool answer) { m_closed.Fire(GetHandle(), answer); }

void AnimalAlreadyScreen::OnStart(const Handle_IMovie& movie) {
    AnimalDescriptionScreen::OnStart(movie);
    // The base class returns silently for other movies, so the check is needed again, or their
    // start would register this popup.
    if (movie.Get() == this) AddAsGlobalHandler();
}

void AnimalAlreadyScreen::OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t key) {
    if (!m_hiding) PressOnEscape(*this, m_cancelButton, key);
}

void AnimalAlreadyScreen::FindButtons() {
    m_cancelButton = FindChildAs<CButtonControl>(*this, u"CancelButton");
    m_useNewButton = FindChildAs<CButtonControl>(*this, u"UseNewButton");
}

void AnimalAlreadyScreen::OnButtonClick(Button* button) {
    if (!button) return;
    if (button == static_cast<Button*>(m_useNewButton)) {
        // Once the popup is hiding the choice is made: a click here after Cancel must not replace
        // the old picture.
        if (!m_hiding) StorePhoto();
        Hide();
    } else if (button == static_cast<Button*>(m_cancelButton)) {
        Hide();
    }
}
