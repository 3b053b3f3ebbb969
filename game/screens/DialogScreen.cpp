/*
 * Plays the records of one dialog block as a chain of timed steps. OnStart loads them and calls
 * Advance, which runs ShowStep on one record after another until one that names a face is shown; a
 * later click calls Advance again. Fades and pauses run on m_worker, driven by Update, and m_step
 * holds the newest queued step, so that clicks count only once it has finished. When the records
 * run out or the skip question is answered with yes, EndDialog sets m_ending, and TryEndFade is
 * repeated until a screen change is accepted.
 */
#include "game/screens/DialogScreen.h"

#include "engine/core/StringUtil.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/TextInstance.h"
#include "engine/text/TextRenderer.h"
#include "engine/ui/UserInterface.h"
#include "game/board/BoardObjects.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/core/FlyAction.h"
#include "game/core/GameServices.h"
#include "game/screens/ConfirmDialogScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/ScreenSupport.h"

#include <cstdio>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(DialogScreen, Screen)

namespace {

constexpr char16_t kConfirmName[] = u"ConfirmScreen";
constexpr float kFadeSeconds = 0.3f;

// A fade of the opacity alone from one value to another.
QZ::THolder<CActionBase> OpacityFly(const Handle_IMovie& movie, float from, float to) {
    return QZ::THolder<CActionBase>(
        CFlyAction::Create(movie, kFadeSeconds, DoNothingStrategy<QZ::TPoint<float>>::Create(),
                           DoNothingStrategy<QZ::TPoint<float>>::Create(), DoNothingStrategy<float>::Create(),
                           DoLineStrategy<float>::Create(from, to)));
}

}  // namespace

std::vector<DialogRecord> ReadDialogRecords(const XmlNode* root, int32_t selector) {
    std::vector<DialogRecord> records;
    if (!root) return records;
    // Files are written both with "ADialog" as the root and with it under a wrapper root.
    std::vector<XmlNode*> lines;
    const XmlNode* block = root->GetName() == u"ADialog" ? root : root->FindElement(u"ADialog");
    if (!block) {
        std::fprintf(stderr, "texts\\Dialogs.xml: no \"ADialog\" element (root \"%s\"), no dialog lines\n",
                     WideToNarrow(root->GetName()).c_str());
        return records;
    }
    block->GetElements(u"Dialog", lines);
    for (const XmlNode* line : lines) {
        if (!line) continue;
        DialogRecord r;
        WString value;
        if (line->GetAttribute(u"BlockId", value)) r.blockId = StringUtil::ToInt(value);
        // A line without BlockId keeps the default -1, so a selector such as 5 drops it, while
        // selector -1 takes it along with the rest.
        if (selector != -1 && r.blockId != selector) continue;
        if (line->GetAttribute(u"Id", value)) r.id = StringUtil::ToInt(value);
        r.text1 = line->GetAttributeString(u"Text1", u"");
        r.text2 = line->GetAttributeString(u"Text2", u"");
        r.anim1 = line->GetAttributeString(u"Anim1", u"");
        r.anim2 = line->GetAttributeString(u"Anim2", u"");
        r.iconName = line->GetAttributeString(u"IconName", u"");
        r.dark2 = line->GetBool(u"Dark2", false);
        records.push_back(std::move(r));
    }
    return records;
}

int32_t BalloonHeightClass(int32_t height) {
    if (height <= 35) return 1;
    if (height <= 65) return 2;
    if (height <= 100) return 3;
    return 4;
}

void DialogScreen::OnStart(const Handle_IMovie& movie) {
    // Start events of the children come here too: only the screen's own loads the lines.
    if (movie.Get() != this || m_started) return;
    m_started = true;
    if (UserInterface* ui = UserInterface::Instance()) ui->AddGlobalHandler(GetHandle());
    CreateBackground(false);
    SetScreenPosition(512, 384);
    LoadDialogs();
    if (Instance_Movie* place = LiveMovie(FindChildByPath(u"FacePlace1")))
        m_leftFace = place->CreateInstance(u"Norm_2Fich", MakeAnimName());
    if (Instance_Movie* place = LiveMovie(FindChildByPath(u"FacePlace2")))
        m_rightFace = place->CreateInstance(u"Norm_2Katy", MakeAnimName());
    m_dark1 = FindChildByPath(u"Dark1");
    m_dark2 = FindChildByPath(u"Dark2");
    for (const Handle_IMovie* dark : {&m_dark1, &m_dark2})
        if (Instance_Base* d = LiveInstance(*dark)) d->SetOpacity(0.0f);
    Advance();
    if (DialogBlockSelector == 13) return;
    PlaySoundEffect(u"Phone ring", false);
    // The cover is a plain movie: made from "DarkFade" with its class it would be a screen fade.
    const Handle_IMovie cover =
        CreateInstance(FadeChanger::kDefinition, FadeChanger::kDefinition, Instance_Movie::StaticClass());
    if (Instance_Movie* c = LiveMovie(cover)) {
        c->SetPosition(0, 0);
        c->SetFrameFromLabel(u"hide");
        c->SetPlaying(false);
        // Behind ItemPlace, so that the item pictures created there are drawn over the cover.
        c->MoveBehind(FindChildByPath(u"ItemPlace"));
        // The screen fade that brought the dialog has just darkened the screen: the cover lifts
        // with it while the phone rings, instead of holding a black screen for seconds more.
        m_worker.StartAction(QZ::THolder<CActionBase>(CAnimationWaitAction::Create(cover, u"hide", true)));
    }
}

void DialogScreen::LoadDialogs() {
    XmlCache* cache = XmlCache::Get();
    // With no cache the reader gets null and returns no records; the Advance that OnStart calls
    // next then ends the dialog at once.
    m_records = ReadDialogRecords(cache ? cache->GetDocument(kDialogsFile) : nullptr, DialogBlockSelector);
    m_next = 0;
    if (Instance_Movie* back = LiveMovie(FindChildByPath(u"BackPlace"))) {
        if (DialogBlockSelector == 12) back->CreateInstance(u"DialogBack2", MakeAnimName());
        if (DialogBlockSelector == 13) back->CreateInstance(u"DialogBack3", MakeAnimName());
    }
    IGameSound& sound = GetGameSound();
    if (sound.HasChannel(u"Menu")) sound.StopSound(u"Menu");
    if (!sound.HasChannel(u"Intro_outro")) PlaySoundEffect(u"Intro_outro", true);
}

void DialogScreen::Advance() {
    // Starts false so that a call with no records left goes straight to EndDialog. Take three
    // records of which the second only changes the item: the first call shows record 0 and stops,
    // the second passes record 1 and stops at record 2, and the third ends the dialog. The last
    // lines thus stay up until a click, whereas a last record without faces ends the dialog in the
    // same call.
    bool waits = false;
    while (m_next < m_records.size()) {
        const size_t index = m_next;
        waits = ShowStep(m_records[index], index);
        ++m_next;
        if (waits) break;
    }
    if (m_next >= m_records.size() && !waits) EndDialog();
}

bool DialogScreen::StepRunning() const { return m_step && !m_step->IsFinished(); }

void DialogScreen::ChainOrStart(QZ::THolder<CActionBase> action) {
    if (StepRunning())
        m_step->AddNextAction(action);
    else
        m_worker.StartAction(action);
}

void DialogScreen::QueueStep(QZ::THolder<CActionBase> action) {
    // Keeping the newest step matters twice: fades requested later are chained to it by
    // ChainOrStart, and a click waits for it through StepRunning.
    m_step = action;
    m_worker.AddAction(action);
}

bool DialogScreen::ShowStep(const DialogRecord& record, size_t index) {
    if (!record.iconName.empty()) {
        Instance_Base* item = LiveInstance(m_item);
        if (!item || item->GetDefinitionName() != record.iconName) {
            // Requested before the pause below is queued. The other way round, ChainOrStart would
            // hang this fade on that pause and the old picture would linger.
            RemoveWithFade(m_item);
            // The old picture fades on its own: a later line of the same name must make a new one.
            m_item = Handle_IMovie();
            if (record.iconName != u"HideIcon") {
                if (Instance_Movie* place = LiveMovie(FindChildByPath(u"ItemPlace"))) {
                    m_item = place->CreateInstance(record.iconName, MakeAnimName());
                    if (Instance_Movie* m = LiveMovie(m_item)) m->SetPlaying(true);
                }
            }
            // The index counts loaded records, not their Id: a picture change in records 0 to 4
            // holds for 3 seconds, a later one for half a second. The balloon and face fades of
            // the same record are chained behind this step.
            QueueStep(Wait(index <= 4 ? 3.0f : 0.5f));
        }
    }
    // Only a change queues a fade. Records with Dark2 false, true, true, false queue two: up to 1
    // at the second and back to 0 at the fourth.
    if (record.dark2 != m_dark) {
        const Instance_Base* dark = LiveInstance(m_dark2);
        QZ::THolder<CActionBase> fly =
            OpacityFly(m_dark2, dark ? dark->GetOpacity() : 0.0f, record.dark2 ? 1.0f : 0.0f);
        QueueStep(fly);
        m_dark = record.dark2;
    }
    // Returning false lets Advance take the next record in the same call. The faces and balloons
    // on screen stay as they are, and the texts of such a record are not shown.
    if (record.anim1.empty() && record.anim2.empty()) return false;
    RemoveWithFade(m_leftBalloon);
    RemoveWithFade(m_rightBalloon);
    m_leftBalloon = Handle_IMovie();
    m_rightBalloon = Handle_IMovie();
    // The face and balloon are references to the members, so what the loop creates is stored in
    // m_leftFace, m_rightBalloon and so on.
    struct Side {
        const WString& anim;
        const WString& text;
        Handle_IMovie& face;
        Handle_IMovie& balloon;
        const char16_t* place;
        bool left;
    };
    const Side sides[] = {{record.anim1, record.text1, m_leftFace, m_leftBalloon, u"FacePlace1", true},
                          {record.anim2, record.text2, m_rightFace, m_rightBalloon, u"FacePlace2", false}};
    for (const Side& side : sides) {
        // A side without an animation keeps its face but has already lost its balloon, so the
        // silent speaker stays in view.
        if (side.anim.empty()) continue;
        const Instance_Base* face = LiveInstance(side.face);
        if (!face || face->GetDefinitionName() != side.anim) {
            RemoveWithFade(side.face);
            side.face = CreateWithFadeIn(side.anim, side.place);
        }
        if (!side.text.empty()) side.balloon = CreateBalloon(side.text, side.left);
    }
    // Queued after the fades on purpose: queued earlier, it would become the step they are chained
    // to and delay them by half a second.
    QueueStep(Wait(0.5f));
    return true;
}

void DialogScreen::RemoveWithFade(const Handle_IMovie& handle) {
    if (!LiveInstance(handle)) return;
    QZ::THolder<CActionBase> fly = OpacityFly(handle, 1.0f, 0.0f);
    // Chained to the fade, so the movie is deleted only after it has faded out.
    fly->AddNextAction(QZ::THolder<CActionBase>(CDeleteAnimAction::Create(handle)));
    ChainOrStart(fly);
}

Handle_IMovie DialogScreen::CreateWithFadeIn(const WString& definition, WStringView place) {
    Instance_Movie* parent = LiveMovie(FindChildByPath(place));
    if (!parent) return Handle_IMovie();
    const Handle_IMovie created = parent->CreateInstance(definition, MakeAnimName());
    Instance_Base* instance = LiveInstance(created);
    if (!instance) return Handle_IMovie();
    // Hidden right away, because the fade may have to wait behind the running step and the movie
    // would show at full opacity until then.
    instance->SetOpacity(0.0f);
    ChainOrStart(OpacityFly(created, 0.0f, 1.0f));
    return created;
}

Handle_IMovie DialogScreen::CreateBalloon(const WString& text, bool left) {
    // Texts may be string-table references: measure what the balloon will show.
    const WString shown = StringUtil::Localize(text);
    // Stays 0 when the probe, its text field or the renderer is missing, which selects the
    // smallest balloon.
    int32_t height = 0;
    const Handle_IMovie probe = CreateInstance(u"BaloonLeft1", MakeAnimName());
    if (Instance_Movie* p = LiveMovie(probe)) {
        auto* field = FindChildAs<Instance_Text>(*p, u"Text");
        TextRenderer* renderer = TextRenderer::Get();
        if (field && renderer) {
            const auto width = static_cast<int32_t>(
                field->GetBoxWidth() ? static_cast<float>(field->GetBoxWidth()) : field->GetWidth());
            height = renderer->MeasureTextWrapped(field->GetFontIndex(), shown, width).height;
        }
        p->RemoveFromParent(true);
    }
    // The width of BaloonLeft1 serves both sides: a text 70 pixels high in it gets class 3, so the
    // right speaker uses "BaloonRight3".
    const WString name =
        WString(left ? u"BaloonLeft" : u"BaloonRight") + IntToWString(BalloonHeightClass(height));
    const Handle_IMovie balloon = CreateWithFadeIn(name, left ? u"BaloonPlace1" : u"BaloonPlace2");
    if (Instance_Movie* b = LiveMovie(balloon))
        if (auto* field = FindChildAs<Instance_Text>(*b, u"Text")) field->SetText(text);
    return balloon;
}

void DialogScreen::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    if (m_ending) return;
    // The skip button's bounds are global: take the pointer in the root's space.
    Instance_Base* top = this;
    while (Instance_Movie* parent = top->GetParent()) top = parent;
    const Vector2 p = top->GetKind() == InstanceKind::Movie
                          ? static_cast<Instance_Movie*>(top)->GetLocalMousePosition()
                          : Vector2{};
    if (HasChild(kConfirmName)) return;
    // A press on the skip button is answered by OnButtonClick; without this return it would also
    // bring up the next lines.
    if (Instance_Base* skip = LiveInstance(FindChildByPath(u"SkipButton")))
        if (IsPointInInstance(skip, p.x, p.y)) return;
    Screen::OnMouseDown(movie, button);
    // A click during a step is dropped, not remembered, so quick clicking cannot run past lines
    // that are still fading in.
    if (StepRunning()) return;
    PlaySoundEffect(u"button_click", false);
    Advance();
}

void DialogScreen::OnButtonClick(Button* /*button*/) {
    if (m_ending || HasChild(kConfirmName)) return;
    auto* confirm =
        instance_cast<CQuestionScreen>(CreateInstance(u"DialogConfirmScreen", kConfirmName).Get());
    if (!confirm) {
        // Without its question the skip would do nothing at all: end at once instead.
        if (Instance_Base* stray = LiveInstance(FindChildByPath(kConfirmName))) stray->RemoveFromParent(true);
        EndDialog();
        return;
    }
    confirm->GetClosedEvent().Set(QZ::MakeInstanceDelegate(this, &DialogScreen::OnConfirmResult));
    confirm->SetRegistrationPoint(512, 384);
}

void DialogScreen::OnConfirmResult(Handle_IMovie /*confirm*/, bool yes) {
    // A no needs no work: the popup fires this before it closes itself, and once it is gone Update
    // drives the steps again.
    if (yes) EndDialog();
}

void DialogScreen::OnKeyDown(const Handle_IMovie& /*movie*/, uint32_t key) {
    // With the skip question up, Esc is its answer (No), not the developer's skip.
    if (!DebugModeEnabled || key != 27 || FadeChanger::IsFading() || m_ending || HasChild(kConfirmName))
        return;
    // Finishing the step gets the simulated click past the StepRunning check, and with m_next at
    // the end Advance goes on to EndDialog.
    if (m_step) m_step->SetFinished(true);
    m_next = m_records.size();
    OnMouseDown(GetHandle(), 0);
}

void DialogScreen::Update() {
    Screen::Update();
    // The steps stand still while the skip question is up, so fades and pauses resume where they
    // were after a no.
    if (!HasChild(kConfirmName)) m_worker.Update(kScreenStep);
    if (m_ending && !m_endFaded) TryEndFade();
}

void DialogScreen::Close(bool okButton) {
    if (GetGameSound().HasChannel(u"Intro_outro")) GetGameSound().StopSound(u"Intro_outro");
    Screen::Close(okButton);
}

void DialogScreen::EndDialog() {
    if (m_ending) return;
    m_ending = true;
    TryEndFade();
}

// The screen opens under a fade that is still lifting, so an end at once is refused: it is
// asked for again at every step until a fade takes it.
void DialogScreen::TryEndFade() {
    FadeChanger* fade = nullptr;
    // Tested first because -1 would also pass the <= 12 check. Selector 12 still leads to the
    // journal, 13 to the island.
    if (DialogBlockSelector == -1) {
        fade = FadeChanger::StartScreenChange(GetName(), u"MainMenuScreen", nullptr);
    } else if (DialogBlockSelector <= 12) {
        fade = FadeChanger::StartScreenChange(GetName(), u"JournalScreen", nullptr);
        if (fade) {
            // The page request travels on the fade object, so it can be written only once a fade
            // has been granted.
            fade->journalPageRequest = true;
            fade->journalPageType = 3;
            fade->journalPageId = 0;
        }
    } else {
        fade = FadeChanger::StartScreenChange(GetName(), u"IslandScreen", nullptr);
    }
    if (!fade) return;
    // Stops Update from asking for another fade. The handler and the skip button are given up only
    // now, since a refused request leaves the screen in place.
    m_endFaded = true;
    SetEventHandler(nullptr);
    if (auto* skip = FindChildAs<Component>(*this, u"SkipButton")) skip->SetEnabled(false);
}
