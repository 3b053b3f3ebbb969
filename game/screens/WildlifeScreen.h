#pragma once
// The habitat view in which the player photographs the island's animals: it zooms in from the
// island, shows the habitat's scene, replaces the pointer by a camera whose viewfinder shows the
// scene magnified, and on a click decides what the photo shows (a new animal, one already in
// the journal, or nothing) and hands it to a description popup. Habitat 5 is the artefact scene,
// shown without a camera. Opened over the island, or by a fade from the journal.

#include "engine/scene/InstanceImage.h"
#include "engine/ui/Screen.h"
#include "framework/Point.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"
#include "game/core/IPausable.h"
#include "game/core/Settings.h"

#include <vector>

class CButtonControl;

// What the photo screen needs of drawing: the scene drawn into the viewfinder's picture, and
// that picture's pixels read back. The default draws through the render manager into the
// game's shared 256 x 256 viewfinder target.
class IViewfinder {
public:
    virtual ~IViewfinder() = default;
    virtual bool Draw(ZelvEngine::Instance_Movie& scene, ZelvEngine::Instance_Image& viewfinder) = 0;
    virtual bool Read(ZelvEngine::Instance_Image& viewfinder, std::vector<uint32_t>& pixels, uint32_t& width,
                      uint32_t& height) = 0;
};
// Replaces the drawing; null restores the default. The caller keeps it alive while set.
void SetViewfinder(IViewfinder* viewfinder);
IViewfinder& GetViewfinder();

class WildlifeScreen : public ZelvEngine::Screen, public IPausable {
    GAME_DECLARE_CLASS(WildlifeScreen)

    enum PHOTO_TYPE : int32_t { kOldAnimals = 0, kNoAnimal = 1, kNewAnimal = 2 };
    static constexpr int32_t kArtefactScene = 5;

    WildlifeScreen() = default;
    ~WildlifeScreen() override;

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnShow() override;
    void Update() override;
    void Close(bool okButton) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    void Pause(uint32_t flags) override;

    void BuildScene();
    void PlayZoom(bool entering);
    void OnEntered();
    void CreateCameraCursor();
    void ShowCameraCursor(bool visible);
    bool CameraHitTest(const QZ::TPoint<float>& point);
    void MoveCamera(int32_t x, int32_t y);
    void TakePhoto();
    PHOTO_TYPE ClassifyPhoto();
    void ShowPhotoResult(PHOTO_TYPE kind);
    void OnPopupClosed(ZelvEngine::Handle_IMovie popup, bool answer);
    int32_t UpdateAnimalsRest();

    const AnimalPhoto& GetPhoto() const { return m_photo; }
    const std::vector<QZ::TRect<float>>& GetCoverZones() const { return m_coverZones; }
    ZelvEngine::Instance_Movie* GetScene() const;
    ZelvEngine::Instance_Movie* GetCameraCursor() const;
    ZelvEngine::Instance_Image* GetViewfinderImage() const;
    const ZelvEngine::Handle_IMovie& GetPopup() const { return m_popup; }
    bool IsPaused() const { return m_paused; }
    const QZ::TPoint<float>& GetCameraPoint() const { return m_cameraPoint; }

private:
    void OnPopupTaken();
    void SetCursorFrontSuspended(bool on);
    QZ::TPoint<float> ClampedMouse();

    CActionWorker m_worker;
    std::vector<QZ::TRect<float>> m_coverZones;
    CButtonControl* m_backButton = nullptr;
    QZ::TRect<int32_t> m_cameraArea{79, 59, 945, 709};
    QZ::TPoint<float> m_cameraPoint{};
    ZelvEngine::Handle_IMovie m_scene, m_camera, m_cameraCursor, m_viewfinder, m_popup, m_flash, m_gameCursor,
        m_animalsRest;
    ZelvEngine::WString m_sceneSound;
    AnimalPhoto m_photo;
    bool m_paused = false;
    int32_t m_newAnimal = -1;  // list index of the animal of the last new photo
    PHOTO_TYPE m_popupKind = kNoAnimal;
};
