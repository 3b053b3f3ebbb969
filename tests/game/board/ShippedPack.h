#pragma once
// The shipped pack as the level tests take it: the libraries a level needs read from their
// archives into the interface's definitions, and the level table from the program's folder.

#include "BoardFixture.h"
#include "support/ScreenRig.h"

#include "engine/files/FileManager.h"
#include "engine/files/XmlCache.h"
#include "engine/files/ZipSource.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "framework/FileDataStream.h"
#include "game/board/BoardObjects.h"
#include "game/board/GameScreen.h"
#include "game/core/FadeChanger.h"
#include "game/core/GameData.h"
#include "game/core/GameServices.h"
#include "game/core/LevelData.h"
#include "game/core/SceneActions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace BoardTest {

// Mounts each library's archive under its name, loads its definitions, then the level table.
inline ::testing::AssertionResult LoadShippedLevels(ZelvEngine::FileManager& files,
                                                    ZelvEngine::XmlCache& cache,
                                                    ZelvEngine::UserInterface& ui,
                                                    const std::filesystem::path& bin,
                                                    const std::vector<const char16_t*>& libs) {
    using namespace ZelvEngine;
    for (const char16_t* lib : libs) {
        const std::string archive = (bin / (WideToNarrow(lib) + ".dat")).string();
        if (!files.AddSource(new FSCompressedSource(NarrowToWide(archive), lib)) || !files.SetOverride(lib))
            return ::testing::AssertionFailure() << "cannot mount " << archive;
        cache.RemoveDocument(u"libraries.xml");
        cache.RemoveDocument(u"libraries_meta.xml");
        const XmlNode* libraries = cache.GetDocument(u"libraries.xml");
        const bool loaded =
            libraries && ui.GetDefinitionLibrary()->Load(lib, nullptr, libraries,
                                                         cache.GetDocument(u"libraries_meta.xml"), false);
        files.ClearOverride();
        if (!loaded) return ::testing::AssertionFailure() << "cannot load the definitions of " << archive;
    }
    auto in = QZ::HGENS::CDataInputStream::Create();
    if (!in->Open((bin / "leveldata.bin").string()) || !LoadLevelData(*in))
        return ::testing::AssertionFailure() << "cannot read " << (bin / "leveldata.bin");
    return ::testing::AssertionSuccess();
}

// The level screen on the shipped pack: the level libraries and the level table loaded into a
// 1024 x 768 interface, fresh settings and a recording sound; a test without the pack is
// skipped. A fixture picks its level, then opens the screen.
class ShippedLevelScreen : public ::testing::Test {
protected:
    void SetUp() override {
        const char* pack = std::getenv("ZELV_CONTENT");
        if (!pack) GTEST_SKIP() << "no content pack";
        bin = std::filesystem::path(pack).parent_path().parent_path() / "bin";
        if (!std::filesystem::exists(bin / "main.dat")) GTEST_SKIP() << "no content pack in " << bin;
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(LoadShippedLevels(files, cache, ui, bin, libraries));
        GetSettings() = CSettings();
        SetGameSound(&sound);
    }
    // A fixture's own SetUp goes on only after this one loaded the pack.
    bool Loaded() const { return !IsSkipped() && !HasFatalFailure(); }
    void TearDown() override {
        rig.Stop();
        ClearChipContainerCache();
        FadeChanger::ActiveFadeHandle() = ZelvEngine::Handle_IMovie();
        SetGameSound(nullptr);
        GetLevelData().Clear();
        GetGameData() = GameDataTables();
        GetSettings() = CSettings();
    }
    // Opens the level screen (closing the one that is open) and steps it once: its board stands.
    void Open() {
        if (screens) {
            screens->CloseScreen(u"GameScreen", false);
            Step(3);  // the old level screen leaves the scene
        } else {
            rig.OpenScreens();
        }
        screen = ZelvEngine::instance_cast<GameScreen>(
            screens->CreateScreen(u"GameScreen", u"", false, false).Get());
        ASSERT_NE(screen, nullptr);
        Step();
        ASSERT_NE(screen->GetBoard(), nullptr);
    }
    void Step(int count = 1) { rig.Step(count); }
    // The board's strategy of that class, or null.
    template <class S>
    S* Strategy() const {
        for (const auto& s : screen->GetBoard()->GetStrategies()) {
            if (auto* strategy = dynamic_cast<S*>(s.Get())) return strategy;
        }
        return nullptr;
    }

    // Reads the shipped gamedata.bin (hints and their texts), as the game does at its start.
    bool LoadShippedGameData() {
        auto in = QZ::HGENS::CDataInputStream::Create();
        return in->Open((bin / "gamedata.bin").string()) && LoadGameData(*in);
    }
    // Steps until a hint of that name is up and waits for its "Ok" (at most limit steps).
    ZelvEngine::Instance_Movie* WaitForHint(const char16_t* name, int limit) {
        for (int i = 0; i < limit; ++i) {
            Step();
            ZelvEngine::Instance_Movie* hint = LiveMovie(screen->FindChildByPath(name));
            ZelvEngine::Instance_Movie* ok = hint ? LiveMovie(hint->FindChildByPath(u"Ok")) : nullptr;
            if (ok && dynamic_cast<CWaitMouseAction*>(ok->GetEventHandler())) return hint;
        }
        return nullptr;
    }
    void PressOk(ZelvEngine::Instance_Movie* hint) {
        ZelvEngine::Instance_Movie* ok = LiveMovie(hint->FindChildByPath(u"Ok"));
        ok->GetEventHandler()->OnMouseDown(ok->GetHandle(), 0);
    }

    // The libraries SetUp loads.
    std::vector<const char16_t*> libraries{u"particles", u"main_menu", u"main"};
    std::filesystem::path bin;
    ZelvEngine::FileManager files;
    ZelvEngine::XmlCache cache;
    ZelvTest::ScreenRig rig;
    ZelvEngine::UserInterface& ui = rig.ui;
    std::unique_ptr<ZelvEngine::_ScreenMgr>& screens = rig.screens;
    RecordingSound sound;
    GameScreen* screen = nullptr;
};

}  // namespace BoardTest
