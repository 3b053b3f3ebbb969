#pragma once
// The story's conversations between levels: one block of texts\Dialogs.xml played line by line,
// a face and a balloon on each side, now and then an item picture and a darkened scene. Each
// click shows the next group of lines once the step before has finished; the end fades on to the
// journal, the island or (for the replay of every block) the main menu.

#include "engine/ui/Screen.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {
class XmlNode;
}

inline constexpr char16_t kDialogsFile[] = u"texts\\Dialogs.xml";

struct DialogRecord {
    int32_t blockId = -1;
    int32_t id = -1;
    ZelvEngine::WString text1;
    ZelvEngine::WString text2;
    ZelvEngine::WString anim1;
    ZelvEngine::WString anim2;
    ZelvEngine::WString iconName;
    bool dark2 = false;
};

// The lines of the document whose block is selector (every line for -1), in document order.
// The lines are the "Dialog" children of an "ADialog" root, or of the first "ADialog" under any
// other root; a document with neither gives no lines and says so once on stderr.
std::vector<DialogRecord> ReadDialogRecords(const ZelvEngine::XmlNode* root, int32_t selector);

// The balloon size for a text height in pixels: 1 up to 35, 2 up to 65, 3 up to 100, else 4.
int32_t BalloonHeightClass(int32_t height);

class DialogScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(DialogScreen)

    DialogScreen() = default;

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnMouseDown(const ZelvEngine::Handle_IMovie& movie, int32_t button) override;
    void OnKeyDown(const ZelvEngine::Handle_IMovie& movie, uint32_t key) override;
    void OnButtonClick(ZelvEngine::Button* button) override;
    void Update() override;
    void Close(bool okButton) override;

    const std::vector<DialogRecord>& GetRecords() const { return m_records; }
    size_t GetNextIndex() const { return m_next; }
    const ZelvEngine::Handle_IMovie& GetLeftFace() const { return m_leftFace; }
    const ZelvEngine::Handle_IMovie& GetRightFace() const { return m_rightFace; }
    const ZelvEngine::Handle_IMovie& GetLeftBalloon() const { return m_leftBalloon; }
    const ZelvEngine::Handle_IMovie& GetRightBalloon() const { return m_rightBalloon; }
    const ZelvEngine::Handle_IMovie& GetItem() const { return m_item; }
    CActionWorker& GetWorker() { return m_worker; }
    // The dialog is over and waits for (or has got) its fade to the next screen.
    bool IsEnded() const { return m_ending; }

private:
    void LoadDialogs();
    void Advance();
    bool ShowStep(const DialogRecord& record, size_t index);
    ZelvEngine::Handle_IMovie CreateWithFadeIn(const ZelvEngine::WString& definition,
                                               ZelvEngine::WStringView place);
    void RemoveWithFade(const ZelvEngine::Handle_IMovie& handle);
    ZelvEngine::Handle_IMovie CreateBalloon(const ZelvEngine::WString& text, bool left);
    void EndDialog();
    void TryEndFade();
    void OnConfirmResult(ZelvEngine::Handle_IMovie confirm, bool yes);
    // Runs a fade after the current step while that one runs, else at once.
    void ChainOrStart(QZ::THolder<CActionBase> action);
    void QueueStep(QZ::THolder<CActionBase> action);
    bool StepRunning() const;

    CActionWorker m_worker;
    std::vector<DialogRecord> m_records;
    size_t m_next = 0;
    ZelvEngine::Handle_IMovie m_leftFace;
    ZelvEngine::Handle_IMovie m_rightFace;
    ZelvEngine::Handle_IMovie m_leftBalloon;
    ZelvEngine::Handle_IMovie m_rightBalloon;
    ZelvEngine::Handle_IMovie m_item;
    ZelvEngine::Handle_IMovie m_dark1;
    ZelvEngine::Handle_IMovie m_dark2;
    QZ::THolder<CActionBase> m_step;
    bool m_dark = false;
    bool m_started = false;
    bool m_ending = false;    // EndDialog ran
    bool m_endFaded = false;  // and its fade was accepted
};
