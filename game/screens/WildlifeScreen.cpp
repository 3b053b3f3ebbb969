/*
 * Runs the habitat scene in which the player photographs animals with a camera that follows the
 * mouse. OnStart builds the scene and zooms in; OnEntered then brings out the camera, and updates
 * redraw the viewfinder at the pointer while nothing is paused. A press reads the viewfinder's
 * pixels, classifies the animals in the frame and pauses the screen until the result popup closes,
 * when rewards and hints follow. Timed steps share the queue `m_worker`, and a photo is refused
 * while anything is in it. Back plays the zoom in reverse and closes the screen.
 */
#include "game/screens/WildlifeScreen.h"

#include "engine/render/RenderManager.h"
#include "engine/scene/TextInstance.h"
#include "engine/ui/UserInterface.h"
#include "framework/Placeholder.h"
#include "game/controls/ButtonControl.h"
#include "game/core/CaptureTargets.h"
#include "game/core/FadeChanger.h"
#include "game/core/FlyAction.h"
#include "game/core/Game.h"
#include "game/core/GameData.h"
#include "game/core/GameHelpWorker.h"
#include "game/core/GameServices.h"
#include "game/core/SceneRoots.h"
#include "game/effects/AlphaWildlife.h"
#include "game/screens/AnimalDescriptionScreen.h"
#include "game/screens/IslandScreen.h"
#include "game/screens/PhotoSupport.h"
#include "game/screens/ScreenSupport.h"

#include <cmath>
#include <string>

using namespace ZelvEngine;

GAME_DEFINE_CLASS(WildlifeScreen, Screen)

namespace {

constexpr uint32_t kViewfinderSide = 256;
constexpr float kZoomSeconds = 0.5f;
// A habitat is three groups of five: habitat 1 holds animals 15 to 29 and groups 3 to 5.
// ClassifyPhoto counts by animals and OnPopupClosed by groups, so the two constants have to stay
// in step with that factor of three.
constexpr uint32_t kAnimalsPerHabitat = 15;
constexpr uint32_t kAnimalsPerGroup = 5;

class EngineViewfinder : public IViewfinder {
public:
    // Expects the scene to be magnified and placed by the caller already. If the render fails, the
    // viewfinder image is not written to.
    bool Draw(Instance_Movie& scene, Instance_Image& viewfinder) override {
        RenderManager* render = RenderManager::Instance();
        if (!render) return false;
        std::unique_ptr<RenderTarget>& target = ViewfinderTarget();
        // The target is made on first use and kept between draws. One that cannot be resized is
        // dropped, so the next draw starts with a new one.
        if (!target) target = std::make_unique<RenderTarget>();
        if (!target->Resize(kViewfinderSide, kViewfinderSide)) {
            target.reset();
            return false;
        }
        // The magnified scene reaches far past the screen: nothing of it may be culled.
        UserInterface* ui = UserInterface::Instance();
        const int32_t w = ui ? ui->GetWidth() : 0, h = ui ? ui->GetHeight() : 0;
        if (ui) ui->SetSize(3000, 3000);
        const bool drawn = render->RenderToTarget(target.get(), scene.GetHandle(), nullptr);
        // The size belongs to the whole interface, so it is put back right after the render,
        // whether or not that succeeded.
        if (ui) ui->SetSize(w, h);
        if (drawn) target->CopyToImage(viewfinder.GetHandle());
        return drawn;
    }
    bool Read(Instance_Image& viewfinder, std::vector<uint32_t>& pixels, uint32_t& width,
              uint32_t& height) override {
        return viewfinder.ReadPixels(pixels, width, height);
    }
};

IViewfinder* g_viewfinder = nullptr;

float Area(const QZ::TRect<float>& r) { return (r.right - r.left) * (r.bottom - r.top); }

QZ::TRect<float> BoundsOf(Instance_Base& instance) {
    QZ::TRect<float> r;
    instance.GetBounds(r.left, r.top, r.right, r.bottom);
    return r;
}

// Five photos of a group earn the item numbered group + 1, once.
void GrantGroupReward(int32_t group) {
    if (group < 0 || CountPhotographedAnimals(group) != static_cast<int32_t>(kAnimalsPerGroup)) return;
    PlayerProfile& profile = GetCurrentProfile();
    const uint32_t mark = static_cast<uint32_t>(group) + 1;
    std::set<uint32_t>& granted = profile.progressGroups[3];
    // The mark is stored only together with an unlocked item, so a group for which no item carries
    // the number is not recorded as granted.
    if (granted.count(mark)) return;
    for (const auto& [id, item] : GetGameData().items) {
        if (item.number != mark) continue;
        profile.unlockedItems.insert(item.itemId);
        granted.insert(mark);
        return;
    }
}

QZ::THolder<PointStrategy> Line(QZ::TPoint<float> from, QZ::TPoint<float> to) {
    return QZ::THolder<PointStrategy>(DoLineStrategy<QZ::TPoint<float>>::Create(from, to));
}

}  // namespace

// The pointer is borrowed: the object has to outlive its use here. Passing null brings back the
// built-in viewfinder.
void SetViewfinder(IViewfinder* viewfinder) { g_viewfinder = viewfinder; }
IViewfinder& GetViewfinder() {
    static EngineViewfinder engine;
    return g_viewfinder ? *g_viewfinder : engine;
}

WildlifeScreen::~WildlifeScreen() {
    // OnStart handed the hint worker plain pointers to this screen and to `m_worker`; both are
    // about to go, so they are withdrawn here.
    if (CGameHelpWorker* hints = CGameHelpWorker::Get()) hints->ReleaseScreen(this, &m_worker);
}

Instance_Movie* WildlifeScreen::GetScene() const { return m_scene.GetMovie(); }
Instance_Movie* WildlifeScreen::GetCameraCursor() const { return m_cameraCursor.GetMovie(); }
Instance_Image* WildlifeScreen::GetViewfinderImage() const {
    Instance_Base* image = m_viewfinder.Get();
    // The kind is tested first because the static_cast itself checks nothing; callers get null for
    // a missing or different instance.
    return image && image->GetKind() == InstanceKind::Image ? static_cast<Instance_Image*>(image) : nullptr;
}

void WildlifeScreen::SetCursorFrontSuspended(bool on) {
    if (Game* game = Game::Get()) game->cursorFrontSuspended = on;
}

void WildlifeScreen::OnStart(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    PlaySoundEffect(u"Entering Habitat", false);
    m_backButton = FindChildAs<CButtonControl>(*this, u"BackButton");
    // Back stays off during the entry. OnEntered enables it for the artefact scene,
    // CreateCameraCursor for the other habitats.
    if (m_backButton) m_backButton->SetEnabled(false);
    CreateBackground(false);
    SetScreenPosition(0, 0);
    AddAsGlobalHandler();
    if (Instance_Movie* root = RootOf(*this)) m_gameCursor = root->FindChildByPath(Game::kCursor);
    m_camera = FindChildByPath(u"Camera");
    m_flash = FindChildByPath(u"Flash");
    if (Instance_Base* flash = m_flash.Get()) flash->SetVisible(false);
    // Has to run before PlayZoom below, which takes its mask and its resting position from the
    // scene.
    BuildScene();
    m_animalsRest = FindChildByPath(u"AnimalsRest");
    if (Instance_Base* rest = m_animalsRest.Get()) rest->SetVisible(false);
    if (Instance_Movie* scene = GetScene()) scene->Update();
    if (CGameHelpWorker* hints = CGameHelpWorker::Get()) {
        hints->PrepareHints(GetHandle());
        hints->SetPausable(this);
        hints->SetActionWorker(&m_worker);
    }
    PlayZoom(true);
}

void WildlifeScreen::BuildScene() {
    // Habitats count from 0 and backgrounds from 1: habitat 2 loads "back_3".
    m_scene = CreateInstance(QZ::FormatPlaceholder<int32_t>(u"back_{0}", WildlifeHabitat + 1), u"final");
    Instance_Movie* scene = GetScene();
    if (!scene) return;
    scene->MoveToBack();
    scene->SetClipRect(0, 0, 1024, 768);
    // The centre of the 1024 by 768 area serves as both registration point and position.
    // MoveCamera reads both for its magnified view and puts the registration point back
    // afterwards.
    scene->SetRegistrationPoint(512, 384);
    scene->SetPosition(512, 384);
    m_coverZones.clear();
    // Zones must be numbered from 1 without a gap: with rect1, rect2 and rect4 the loop ends at 3
    // and rect4 is ignored. They are measured once, so a zone that moved later would keep its old
    // bounds.
    for (int32_t i = 1;; ++i) {
        Instance_Base* zone = scene->FindChild(u"rect" + NarrowToWide(std::to_string(i)));
        if (!zone) break;
        m_coverZones.push_back(BoundsOf(*zone));
    }
}

void WildlifeScreen::PlayZoom(bool entering) {
    Instance_Movie* scene = GetScene();
    Instance_Base* mask = scene ? scene->FindChild(u"Mask") : nullptr;
    const QZ::TPoint<float> origin(WildlifeZoomOrigin.x, WildlifeZoomOrigin.y);
    const QZ::TPoint<float> home =
        scene ? QZ::TPoint<float>(scene->GetX(), scene->GetY()) : QZ::TPoint<float>();
    if (entering) {
        // The opening flight needs a mask and a known origin, and gives way to a running fade.
        // OnEntered is queued either way, so the entry completes without it.
        if (mask && !origin.IsZero() && !FadeChanger::IsFading()) {
            m_worker.AddAction(QZ::THolder<CActionBase>(CFlyAction::Create(
                mask->GetHandle(), kZoomSeconds, Line(origin, home), Line({0, 0}, {1.1f, 1.1f}), {}, {})));
        }
        m_worker.AddAction(Call(this, &WildlifeScreen::OnEntered));
        m_sceneSound = u"Scene" + NarrowToWide(std::to_string(WildlifeHabitat + 1));
        FadeOrStopSound(u"Menu", true, 1.0f);
        PlaySoundIfIdle(m_sceneSound, true, true, 1.0f);
        return;
    }
    // From here on the screen is leaving. The island stays paused during the zoom-out, and Close
    // resumes it with Pause(0).
    _ScreenMgr* screens = _ScreenMgr::Instance();
    if (auto* island = dynamic_cast<IPausable*>(screens ? screens->FindScreen(Game::kIsland) : nullptr))
        island->Pause(IPausable::kFadePause);
    if (Instance_Base* rest = m_animalsRest.Get()) rest->SetVisible(false);
    SetCursorFrontSuspended(false);
    if (WildlifeHabitat != kArtefactScene) {
        if (Instance_Base* cursor = m_cameraCursor.Get()) cursor->RemoveFromParent(true);
        // With these handles empty, Update no longer moves the camera and GetViewfinderImage gives
        // null for the rest of the zoom-out.
        m_cameraCursor = Handle_IMovie();
        m_viewfinder = Handle_IMovie();
        if (auto* camera = m_camera.GetMovie()) {
            if (camera->SetFrameFromLabel(u"hide")) camera->SetPlaying(true);
        }
    }
    if (mask) {
        // A zero origin means no starting place is known: the mask then shrinks where it stands
        // instead of flying to the corner.
        m_worker.AddAction(QZ::THolder<CActionBase>(
            CFlyAction::Create(mask->GetHandle(), kZoomSeconds,
                               origin.IsZero() ? QZ::THolder<PointStrategy>() : Line(home, origin),
                               Line({1, 1}, {0, 0}), {}, {})));
    }
    // Queued behind the flight, so the screen stays until the mask has shrunk. Without a mask it
    // closes when the queue reaches this action.
    m_worker.AddAction(QZ::THolder<CActionBase>(CExecuteAction1<bool>::Create(
        true, QZ::MakeMethodDelegate1(static_cast<Screen*>(this), &Screen::Close))));
    if (auto* habitat = instance_cast<CAlphaWildlife>(scene)) habitat->OnLeave();
    FadeOrStopSound(m_sceneSound, true, 1.0f);
}

void WildlifeScreen::OnEntered() {
    if (_ScreenMgr* screens = _ScreenMgr::Instance()) {
        // This method waits behind the opening flight in `m_worker`, so the island and the journal
        // stay in place until the mask has grown.
        screens->CloseScreen(Game::kIsland, true);
        screens->CloseScreen(u"JournalScreen", true);
    }
    // The artefact scene gets no counter, camera or hints. Back is enabled here because
    // CreateCameraCursor, which does so for the other habitats, is not queued.
    if (WildlifeHabitat == kArtefactScene) {
        if (m_backButton) m_backButton->SetEnabled(true);
        return;
    }
    UpdateAnimalsRest();
    int32_t seconds = 0;
    if (auto* habitat = instance_cast<CAlphaWildlife>(GetScene())) seconds = habitat->RevealNewUpgrades();
    // Holds back the camera for as long as the reveal of new upgrades takes; the wait is 0 when
    // the scene is not a CAlphaWildlife. Showing the camera and creating its cursor follow in that
    // order.
    m_worker.AddAction(QZ::THolder<CActionBase>(CWaitAction::Create(static_cast<float>(seconds))));
    if (Instance_Base* camera = m_camera.Get()) m_worker.AddAction(PlayLabelAndWait(*camera, u"show"));
    m_worker.AddAction(Call(this, &WildlifeScreen::CreateCameraCursor));
    if (CGameHelpWorker* hints = CGameHelpWorker::Get()) {
        hints->ShowHint(u"tutorial21", 0.0f, u"Tutorial_show");
        // After the game's first photo, wherever it was taken (the first group alone would
        // wait for a photo there, the second or later of the game).
        if (CountPhotographedAnimals(-1) == 1) hints->ShowHint(u"tutorial24", 0.0f, u"Tutorial_show");
    }
}

void WildlifeScreen::CreateCameraCursor() {
    SetCursorFrontSuspended(true);
    auto* place = FindChildAs<Instance_Movie>(*this, u"CursorPlace");
    if (!place) place = this;
    m_cameraCursor = place->CreateInstance(u"camera_cursor_2", u"camera_cursor");
    Instance_Movie* cursor = GetCameraCursor();
    if (!cursor) {
        if (m_backButton) m_backButton->SetEnabled(true);
        return;
    }
    // Taken before the second "camera_cursor_2" and the pointer are added inside, so the search
    // sees only what the outer cursor came with.
    if (Instance_Image* image = FirstImageChild(*cursor)) m_viewfinder = image->GetHandle();
    if (Instance_Base* inner = cursor->CreateInstance(u"camera_cursor_2", u"camera_cursor2").Get()) {
        inner->SetScale(0.93f, 0.9f);
        inner->SetPosition(5.53f, 5.9f);
    }
    const float w = cursor->GetWidth(), h = cursor->GetHeight();
    if (Instance_Base* pointer = cursor->CreateInstance(u"camera_cursor", u"camera_cursor").Get())
        pointer->SetPosition(w / 2, h / 2);
    // With the registration point in the middle, SetPosition in MoveCamera puts the camera's
    // centre on the pointer instead of its corner.
    cursor->SetRegistrationPoint(w / 2, h / 2);
    if (m_backButton) m_backButton->SetEnabled(true);
    ShowCameraCursor(true);
}

void WildlifeScreen::ShowCameraCursor(bool visible) {
    if (Instance_Base* cursor = m_cameraCursor.Get()) cursor->SetVisible(visible);
    // The suspension follows the camera cursor's visibility, so show or hide that cursor through
    // this method rather than with SetVisible alone.
    SetCursorFrontSuspended(visible);
    if (visible) {
        if (Instance_Base* cursor = m_gameCursor.Get()) cursor->MoveToBack();
    }
}

QZ::TPoint<float> WildlifeScreen::ClampedMouse() {
    Instance_Movie* root = RootOf(*this);
    // Without a root the mouse counts as 0, 0, which is still clamped into the camera area.
    const Vector2 mouse = root ? root->GetLocalMousePosition() : Vector2{};
    return m_cameraArea.ClampPoint(QZ::TPoint<float>(mouse.x, mouse.y));
}

void WildlifeScreen::Update() {
    Screen::Update();
    m_worker.Update(kScreenStep);
    if (CGameHelpWorker* hints = CGameHelpWorker::Get()) hints->ShowPendingHint();
    m_cameraPoint = ClampedMouse();
    // CameraHitTest stands last because it also shows and hides the cursor: run during a pause or
    // behind a popup, it could bring back the cursor that Pause has hidden.
    if (!m_paused && m_cameraCursor.IsValid() && !m_popup.IsValid() && CameraHitTest(m_cameraPoint))
        MoveCamera(static_cast<int32_t>(std::lround(m_cameraPoint.x)),
                   static_cast<int32_t>(std::lround(m_cameraPoint.y)));
}

bool WildlifeScreen::CameraHitTest(const QZ::TPoint<float>& point) {
    const Vector2 p{point.x, point.y};
    bool visible = true;
    // The point is free for the camera when neither the camera panel nor Back lies under it; over
    // either one the ordinary pointer has to take over.
    if (Instance_Base* camera = m_camera.Get()) visible = !camera->GetInstanceAt(p).IsValid();
    if (visible && m_backButton) visible = !m_backButton->GetInstanceAt(p).IsValid();
    Instance_Base* cursor = m_cameraCursor.Get();
    // Acts only on a change, so the game's cursor is not sent to the back again at each update.
    if (cursor && cursor->GetVisible() != visible) ShowCameraCursor(visible);
    return visible;
}

void WildlifeScreen::MoveCamera(int32_t x, int32_t y) {
    Instance_Base* cursor = m_cameraCursor.Get();
    if (cursor) cursor->SetPosition(static_cast<float>(x), static_cast<float>(y));
    Instance_Movie* scene = GetScene();
    Instance_Image* image = GetViewfinderImage();
    if (!scene || !image) return;
    const float px = scene->GetX(), py = scene->GetY();
    const float rx = scene->GetRegistrationX(), ry = scene->GetRegistrationY();
    const float scale = scene->GetScaleX();
    // The scene magnified 1.4 times about the viewfinder's window on it.
    scene->SetRegistrationPoint(static_cast<float>(x) - 56.428571f + 0.7f * px + 7.9f,
                                static_cast<float>(y) - 42.142857f + 0.7f * py + 5.9f);
    // The magnified state lasts for this one draw; scale and registration point go back at once,
    // or the whole habitat would appear enlarged. For a pointer at x 300 and a scene at 512, the
    // point set above is 300 - 56.43 + 358.4 + 7.9 = 609.87.
    scene->SetScale(1.4f, 1.4f);
    GetViewfinder().Draw(*scene, *image);
    scene->SetScale(scale, scale);
    scene->SetRegistrationPoint(rx, ry);
}

void WildlifeScreen::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    if (m_popup.IsValid() || m_paused) return;
    // The cursor follows the pointer only at the next update: a press that came with the move
    // onto Back is judged where the pointer is now.
    m_cameraPoint = ClampedMouse();
    if (m_cameraCursor.IsValid() && !CameraHitTest(m_cameraPoint)) return;
    if (m_backButton) {
        Instance_Movie* root = RootOf(*this);
        // Back is tested again with the unclamped mouse: it may lie outside the camera area, where
        // the clamped point cannot reach it. This also covers presses made before the camera
        // cursor exists.
        if (root && m_backButton->GetInstanceAt(root->GetLocalMousePosition()).IsValid()) return;
    }
    Screen::OnMouseDown(movie, button);
    // The press reaches the screen once for every movie under the pointer: one photo a press.
    if (movie.Get() != this) return;
    // A pending action, such as the entry's wait or a flash still playing, refuses the photo. The
    // press is dropped, not kept for later.
    if (!m_worker.GetLastAction()) TakePhoto();
}

void WildlifeScreen::TakePhoto() {
    Instance_Image* image = GetViewfinderImage();
    if (!image) return;
    std::vector<uint32_t> pixels;
    uint32_t w = 0, h = 0;
    // A failed or empty read, or a buffer that does not match its width and height, ends here
    // before anything has changed: no pause, no popup, and `m_photo` keeps its content.
    if (!GetViewfinder().Read(*image, pixels, w, h) || pixels.size() != static_cast<size_t>(w) * h ||
        pixels.empty())
        return;
    // Sets the alpha byte so that the stored photo is opaque: 0x00336699 becomes 0xFF336699.
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    m_photo = AnimalPhoto{};
    // Stored as raw bytes, four to a pixel: a picture of 256 by 256 takes 262,144 bytes.
    m_photo.photo.assign(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    pixels = {};
    ShowCameraCursor(false);
    m_photo.width = w;
    m_photo.height = h;
    m_photo.available = true;
    // Comes after the reset of `m_photo`, because ClassifyPhoto writes the animal's name into it
    // and the index lookup below reads that name.
    const PHOTO_TYPE kind = ClassifyPhoto();
    m_newAnimal = -1;
    if (kind == kNewAnimal) {
        PlaySoundEffect(u"Camera flash", false);
        m_newAnimal = GetGameData().FindAnimalIndex(m_photo.animalName);
        if (Instance_Base* flash = m_flash.Get()) m_worker.AddAction(PlayLabelAndWait(*flash, WString()));
    } else {
        PlaySoundEffect(u"Making photo", false);
    }
    // The pause lasts until OnPopupClosed, or until ShowPhotoResult finds that it cannot make a
    // popup. The result is queued, so a flash plays out before it.
    Pause(IPausable::kFadePause);
    m_worker.AddAction(QZ::THolder<CActionBase>(CExecuteAction1<PHOTO_TYPE>::Create(
        kind, QZ::MakeMethodDelegate1(this, &WildlifeScreen::ShowPhotoResult))));
}

WildlifeScreen::PHOTO_TYPE WildlifeScreen::ClassifyPhoto() {
    Instance_Image* image = GetViewfinderImage();
    Instance_Movie* scene = GetScene();
    if (!image || !scene) return kNoAnimal;
    m_photo.animalName.clear();
    const QZ::TRect<float> frame = BoundsOf(*image);
    const auto& animals = GetGameData().animals;
    PlayerProfile& profile = GetCurrentProfile();
    bool found = false;
    // Habitat 2 searches animals 30 to 44, less if the list ends sooner; a negative habitat is
    // treated as 0.
    const size_t first = static_cast<size_t>(std::max(WildlifeHabitat, 0)) * kAnimalsPerHabitat;
    for (size_t i = first; i < first + kAnimalsPerHabitat && i < animals.size(); ++i) {
        const AnimalEntry& animal = animals[i];
        // The subscript adds an empty record for an animal the profile does not know yet, so the
        // name is filled in each time.
        AnimalPhoto& record = profile.photos[animal.name];
        record.animalName = animal.name;
        if (!record.available) continue;
        Instance_Base* child = scene->FindChild(animal.name);
        if (!child) continue;
        const QZ::TRect<float> bounds = BoundsOf(*child);
        QZ::TRect<float> inside;
        // More than 80 percent of the animal must be in the frame: with an area of 1000, 800 fails
        // and 801 passes. The negated comparison also turns away an animal whose bounds have no
        // area.
        if (!bounds.Intersect(frame, inside) || !(Area(inside) > 0.8f * Area(bounds))) continue;
        if (animal.coverable) {
            bool covered = false;
            // Zones are judged one by one, not added up: two that hide 40 percent each leave the
            // animal visible, while a single one hiding 51 percent covers it.
            for (const QZ::TRect<float>& zone : m_coverZones) {
                QZ::TRect<float> hidden;
                if (bounds.Intersect(zone, hidden) && Area(hidden) > 0.5f * Area(bounds)) covered = true;
            }
            if (covered) continue;
        }
        m_photo.animalName = animal.name;
        // An animal without a photo ends the search at once. One already photographed only sets
        // `found`, so a new animal further down the list still wins; failing that, the last match
        // gives its name.
        if (!record.HasPhoto()) return kNewAnimal;
        found = true;
    }
    return found ? kOldAnimals : kNoAnimal;
}

void WildlifeScreen::ShowPhotoResult(PHOTO_TYPE kind) {
    const char16_t* definition = kind == kNewAnimal    ? u"AnimalDescriptionScreen"
                                 : kind == kOldAnimals ? u"AlreadyPhotographed"
                                                       : u"AnimalDescriptionScreen_2";
    _ScreenMgr* screens = _ScreenMgr::Instance();
    if (!screens) {
        Pause(0);
        return;
    }
    // A popup of that name closed in this step is still in the layer, and asking for it again
    // would hand back the dying one: ask again next step.
    for (Screen* dying : screens->GetRemovals()) {
        if (dying && dying->GetName() == definition) {
            // The screen stays paused between attempts, so no second photo can replace `m_photo`
            // before the popup shows it.
            m_worker.AddAction(QZ::THolder<CActionBase>(CWaitAction::Create(kScreenStep)));
            m_worker.AddAction(QZ::THolder<CActionBase>(CExecuteAction1<PHOTO_TYPE>::Create(
                kind, QZ::MakeMethodDelegate1(this, &WildlifeScreen::ShowPhotoResult))));
            return;
        }
    }
    const Handle_IMovie handle = screens->CreateScreen(definition, definition, false, false);
    auto* popup = instance_cast<AnimalDescriptionScreen>(handle.Get());
    if (!popup) {
        // Without a popup nothing would ever resume the screen.
        if (Instance_Base* made = handle.Get()) made->RemoveFromParent(true);
        m_popup = Handle_IMovie();
        Pause(0);
        return;
    }
    // While this handle is valid, presses and Back are ignored. That also protects `m_photo`,
    // which the popup below receives by pointer.
    m_popup = handle;
    m_popupKind = kind;
    popup->GetClosedEvent().Set(QZ::MakeInstanceDelegate(this, &WildlifeScreen::OnPopupClosed));
    popup->SetPhoto(&m_photo);
    popup->SetNewAnimalIndex(kind == kNewAnimal ? m_newAnimal : -1);
}

void WildlifeScreen::OnPopupClosed(Handle_IMovie popup, bool /*answer*/) {
    // `m_popup` is cleared at the end of this method, so a second event from the same popup, or
    // one from another, cannot resume the screen or grant a reward again.
    if (!m_popup.IsValid() || popup.Get() != m_popup.Get()) return;
    Pause(0);
    CGameHelpWorker* hints = CGameHelpWorker::Get();
    if (UpdateAnimalsRest() == 0 && hints &&
        hints->ShowHint(u"tutorial25", 0.0f, u"Tutorial_show").IsValid()) {
        // With no animal left to photograph, the queue presses Back for the player. The click must
        // not run right here: OnButtonClick refuses while `m_popup` is set, and that is cleared
        // only at the end.
        m_worker.AddAction(QZ::THolder<CActionBase>(CExecuteAction1<Button*>::Create(
            m_backButton, QZ::MakeMethodDelegate1(static_cast<Screen*>(this), &Screen::OnButtonClick))));
    }
    // Animal 17 belongs to group 17 / 5 = 3, whose reward is the item numbered 4.
    if (m_popupKind == kNewAnimal && m_newAnimal >= 0)
        GrantGroupReward(m_newAnimal / static_cast<int32_t>(kAnimalsPerGroup));
    const int32_t h = WildlifeHabitat;
    // Habitat 1 adds up groups 3, 4 and 5 and needs all 15. The sum stays true for later popups in
    // a finished habitat, which is why `completed` also looks at the kind of photo.
    if (CountPhotographedAnimals(h * 3) + CountPhotographedAnimals(h * 3 + 1) +
            CountPhotographedAnimals(h * 3 + 2) ==
        static_cast<int32_t>(kAnimalsPerHabitat)) {
        // The photo that completed the habitat earns its wallpaper, whether or not the hint that
        // tells of it can come now (hints off, or another one on screen). A hint that comes
        // later copies it again, so that it tells what came of the copy it speaks of.
        const bool completed = m_popupKind == kNewAnimal;
        const bool saved = completed && ExportWallpaper(h);
        // The hints for a finished habitat are numbered from 51: habitat 0 shows "tutorial51",
        // habitat 2 "tutorial53".
        const Handle_IMovie told =
            hints ? hints->ShowHint(u"tutorial" + NarrowToWide(std::to_string(h + 51)), 0.0f, u"New Set")
                  : Handle_IMovie();
        if (told.IsValid()) ShowWallpaperOutcome(told, completed ? saved : ExportWallpaper(h), h);
    }
    m_popup = Handle_IMovie();
}

int32_t WildlifeScreen::UpdateAnimalsRest() {
    // Counted even if the counter movie is missing, because OnPopupClosed relies on the result. At
    // 0 the text is still written, but the counter's visibility is left as it was.
    const int32_t n = CountAnimalsWithoutPhoto(WildlifeHabitat);
    if (auto* rest = m_animalsRest.GetMovie()) {
        if (auto* text = FindChildAs<Instance_Text>(*rest, u"Text"))
            text->SetText(NarrowToWide(std::to_string(n)));
        if (n > 0) rest->SetVisible(true);
    }
    return n;
}

void WildlifeScreen::OnButtonClick(Button* button) {
    if (!button || button != static_cast<Button*>(m_backButton) || m_popup.IsValid()) return;
    Pause(IPausable::kFadePause);
    if (CGameHelpWorker* hints = CGameHelpWorker::Get()) {
        // A hint that pauses nothing (the farewell) may still wait for its Ok on this worker:
        // the zoom-out would wait behind it, and the rest of its chain would resume whichever
        // screen holds the hints by then. Leaving closes it.
        const WString hint = hints->GetCurrentHintName();
        hints->ReleaseScreen(this, &m_worker);
        if (!hint.empty()) {
            // Has to come before PlayZoom below, which queues the zoom-out and the closing on this
            // same worker; stopped afterwards, the screen would never close by itself.
            m_worker.StopAll();
            if (Instance_Base* movie = FindChild(hint)) movie->RemoveFromParent(true);
            hints->OnHintDone();
        }
    }
    // The island must exist before PlayZoom(false), which looks it up to pause it. At the back it
    // lies beneath the habitat while the mask shrinks.
    if (_ScreenMgr* screens = _ScreenMgr::Instance()) {
        Screen* island = screens->FindScreen(Game::kIsland);
        if (!island)
            island = instance_cast<Screen>(
                screens->CreateScreen(Game::kIsland, Game::kIsland, false, false).Get());
        if (island) island->MoveToBack();
    }
    if (m_backButton) m_backButton->SetEnabled(false);
    PlayZoom(false);
}

void WildlifeScreen::Pause(uint32_t flags) {
    // Pauses do not nest: a single Pause(0) resumes the screen however many pauses came before it.
    m_paused = flags != 0;
    if (m_backButton) m_backButton->SetEnabled(!m_paused);
    if (m_cameraCursor.IsValid()) {
        ShowCameraCursor(!m_paused);
        if (!m_paused) {
            const QZ::TPoint<float> p = ClampedMouse();
            // On resuming, the camera goes to the pointer at once, so it does not appear at its
            // old place until the next update.
            MoveCamera(static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y)));
        }
    }
}

void WildlifeScreen::OnShow() {
    // Brings the scene up to date before it is seen, as OnStart does after building it.
    if (Instance_Movie* scene = GetScene()) scene->Update();
}

void WildlifeScreen::Close(bool okButton) {
    Screen::Close(okButton);
    // PlayZoom(false) has already done this and the sound fade below; they are repeated for a
    // Close that comes without the zoom-out.
    SetCursorFrontSuspended(false);
    if (_ScreenMgr* screens = _ScreenMgr::Instance()) {
        // Ends the pause that PlayZoom(false) put on the island; without it the island would come
        // back frozen.
        if (auto* island = dynamic_cast<IPausable*>(screens->FindScreen(Game::kIsland))) island->Pause(0);
    }
    FadeOrStopSound(m_sceneSound, true, 1.0f);
    if (CGameHelpWorker* hints = CGameHelpWorker::Get()) hints->ReleaseScreen(this, &m_worker);
}
