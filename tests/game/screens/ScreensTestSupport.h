#pragma once
// Shared by the screen tests: an interface with its screen manager, a fixture library of the
// menus and popups (every label a two-frame segment ending in a stop, every control hit through
// a fixed box), the profiles in a saved-games folder of the test's own, and the sounds and
// engine settings the screens ask for, taken as text.

#include "engine/core/EngineManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/LooseFiles.h"
#include "engine/files/XmlCache.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UserInterface.h"
#include "engine/ui/WidgetText.h"
#include "framework/DataStream.h"
#include "game/RecordingGameSound.h"
#include "game/RecordingSettingsEnvironment.h"
#include "game/controls/ButtonControl.h"
#include "game/core/FadeChanger.h"
#include "game/core/Settings.h"
#include "support/EngineRig.h"
#include "support/FileBytes.h"
#include "support/LibraryText.h"
#include "support/SceneEffectsRig.h"
#include "support/ScreenRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace screentest {

using gametest::RecordingEnvironment;

using namespace ZelvEngine;

// A childless movie hit by a 40 x 20 box of its own space: what makes controls clickable.
class TestHitBox : public Instance_Movie {
    ZELV_DECLARE_RINSTANCECLASS(TestHitBox)
    void Init(const WString& name) override {
        Instance_Movie::Init(name);
        SetClipRect(0, 0, 40, 20);
    }
};

// ---- the fixture library ----

// A track of a control or place at x, y that lives on every frame of a movie of `length`.
inline std::string Track(const std::string& name, const std::string& definition, int x, int y, int length,
                         int depth) {
    return "<Instance type=\"library\" instancename=\"" + name + "\" definition=\"" + definition +
           "\" depth=\"" + std::to_string(depth) + "\" create=\"0\" death=\"" + std::to_string(length) +
           "\" regx=\"0\" regy=\"0\"><Frame length=\"0\" alpha=\"100\" transform=\"1,0,0,1," +
           std::to_string(x) + "," + std::to_string(y) + "\"/></Instance>";
}
inline std::string TextTrack(const std::string& name, int length, int depth) {
    return "<Instance type=\"text\" instancename=\"" + name +
           "\" text=\"\" face=\"DejaVu Sans\" size=\"12\" color=\"0xFFFFFF\" align=\"left\" width=\"39\" height=\"19\" depth=\"" +
           std::to_string(depth) + "\" create=\"0\" death=\"" + std::to_string(length) +
           "\" regx=\"0\" regy=\"0\"><Frame length=\"0\" alpha=\"100\" transform=\"1,0,0,1,2,2\"/></Instance>";
}
// Labels on consecutive two-frame segments from frame 1, each ending in a stop.
inline std::string Labels(const std::vector<std::string>& labels) {
    std::string out;
    for (size_t i = 0; i < labels.size(); ++i) {
        out += "<Label name=\"" + labels[i] + "\" frame=\"" + std::to_string(1 + 2 * i) + "\"/>";
        out += "<Event frame=\"" + std::to_string(2 + 2 * i) + "\" type=\"stop\"/>";
    }
    return out;
}
struct Child {
    std::string name, definition;
    int x, y;
};
inline std::string Movie(const std::string& name, const std::vector<std::string>& labels,
                         const std::vector<Child>& children, const std::string& extra = std::string()) {
    const int length = static_cast<int>(1 + 2 * labels.size());
    std::string out = "<Definition type=\"movie\" name=\"" + name + "\" length=\"" + std::to_string(length) +
                      "\" fps=\"60\">" + Labels(labels);
    int depth = 1;
    for (const Child& c : children) out += Track(c.name, c.definition, c.x, c.y, length, depth++);
    out += extra + "</Definition>\n";
    return out;
}
inline std::string MetaClass(const std::string& definition, const std::string& cls) {
    return "<Definition name=\"" + definition + "\"><Nuggets><MovieClass><MovieClassName>" + cls +
           "</MovieClassName></MovieClass></Nuggets></Definition>\n";
}

// Controls: "btn" (labels over/down/leave/disabled), "check", "field" (TextField), "hslider",
// "vslider"; "hit" is the hit box inside each.
inline std::string ControlDefinitions() {
    std::string d;
    d += "<Definition type=\"movie\" name=\"hit\" length=\"1\" fps=\"60\"/>\n";
    d += Movie("btn", {"over", "down", "leave", "disabled"}, {{"face", "hit", 0, 0}});
    d += Movie("check", {}, {{"face", "hit", 0, 0}});
    d += Movie("caret", {}, {});
    d += Movie("label", {}, {});
    d += Movie("field", {}, {{"face", "hit", 0, 0}, {"bar", "caret", 0, 0}}, TextTrack("text", 1, 3));
    d += Movie("knob", {"over", "down", "leave"}, {{"face", "hit", 0, 0}});
    d += Movie("track", {}, {});
    d += Movie("hslider", {}, {{"_handle", "knob", 0, 0}});
    d += Movie("vslider", {}, {{"_handle", "knob", 0, 0}});
    return d;
}
inline std::string ControlMeta() {
    return MetaClass("hit", "TestHitBox") + MetaClass("btn", "CButtonControl") +
           MetaClass("check", "CheckBox") + MetaClass("field", "TextField") +
           MetaClass("hslider", "CSliderControl") + MetaClass("vslider", "CVSliderControl");
}

// "DarkFade": "show" on frames 1-2, "hide" on 3-4.
inline std::string FadeDefinition() { return Movie("DarkFade", {"show", "hide"}, {}); }

// The game's texts read from a test's folder as from the content: a file manager over the
// folder and a document cache, the current ones while they live.
class FolderTexts {
public:
    explicit FolderTexts(const std::filesystem::path& folder) : m_folder(folder) {
        std::filesystem::create_directories(folder / "texts");
        files = std::make_unique<FileManager>();
        files->AddSource(new FSLooseFiles(NarrowToWide(folder.string()) + u"/", u"System"));
        cache = std::make_unique<XmlCache>();
    }
    // The content file name (u"texts\\Dialogs.xml") holds text from now on, read afresh.
    void Write(const WString& name, const std::string& text) {
        std::string path = WideToNarrow(name);
        std::replace(path.begin(), path.end(), '\\', '/');
        std::ofstream(m_folder / path, std::ios::binary) << text;
        cache->RemoveDocument(name);
    }

    std::unique_ptr<FileManager> files;
    std::unique_ptr<XmlCache> cache;  // declared last, gone first

private:
    std::filesystem::path m_folder;
};

class ScreenTest : public ::testing::Test {
protected:
    ScopedSceneEffects sceneEffects;
    void SetUp() override {
        // Other checkouts run these tests at the same time: a folder of this run's own.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("menus_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(std::random_device{}()));
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder);
        env.folder = NarrowToWide(folder.string() + "/");
        SetSettingsEnvironment(&env);
        SetGameSound(&sound);
        GetSettings() = CSettings{};
        ASSERT_TRUE(rig.Start());
        rig.OpenScreens();
        ASSERT_TRUE(screens->IsLayerLive());
        FadeChanger::ActiveFadeHandle() = Handle_IMovie();
    }
    void TearDown() override {
        rig.Stop();
        FadeChanger::ActiveFadeHandle() = Handle_IMovie();
        SetGameSound(nullptr);
        SetSettingsEnvironment(nullptr);
        GetSettings() = CSettings{};
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The Setting file is in the saved-games folder; when it is not, the failure tells what the
    // folder holds and the room left on its disk, so a save refused for want of room (seen only
    // on a loaded machine) is told apart from a save the code never made.
    ::testing::AssertionResult SettingSaved() const {
        std::error_code ec;
        if (std::filesystem::exists(folder / "Setting", ec)) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure()
                       << "no Setting in " << folder.string() << ", which holds:";
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            failure << " " << entry.path().filename().string();
        const std::filesystem::space_info room = std::filesystem::space(folder, ec);
        return failure << "; " << room.available / 1024 << " KiB free";
    }
    // The settings as the Setting file on disk holds them (empty when it does not read).
    CSettings SavedSettings() const {
        const std::string bytes = ZelvTest::ReadFileBytes(folder / "Setting");
        QZ::CMemoryInputStream stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        CSettings saved;
        if (QZ::ReadUInt32(stream) != kSettingFileVersion || !saved.Read(stream)) return CSettings();
        return saved;
    }
    void Load(const std::string& definitions, const std::string& meta) {
        const std::string text =
            "<Definitions>" + ControlDefinitions() + FadeDefinition() + definitions + "</Definitions>";
        ASSERT_TRUE(ZelvTest::LoadLibraryText(*ui.GetDefinitionLibrary(), text,
                                              "<Meta>" + ControlMeta() + meta + "</Meta>"))
            << text;
    }
    // One fixed step of the game: the scene, then the screens.
    void Step(int n = 1) { rig.Step(n); }
    template <class T>
    T* Open(const char16_t* name) {
        return instance_cast<T>(screens->CreateScreen(name, name, false, false).Get());
    }
    template <class T>
    T* Find(Instance_Movie& in, const char16_t* path) {
        return instance_cast<T>(in.FindChildByPath(path).Get());
    }
    void MoveTo(float x, float y) { ui.OnMouseMove(static_cast<int16_t>(x), static_cast<int16_t>(y)); }
    // A left click in the middle of the instance (the pointer first moves there and one step
    // passes, as a hand would).
    void Click(Instance_Base* instance) {
        ASSERT_NE(instance, nullptr);
        float l = 0, t = 0, r = 0, b = 0;
        instance->GetBounds(l, t, r, b);
        MoveTo((l + r) / 2, (t + b) / 2);
        Step();
        ui.OnMouseDown(0, 0);
        ui.OnMouseUp(0, 0);
        MoveTo(1000, 760);
    }
    void Key(uint16_t key) { ui.OnKeyDown(key); }
    void Type(const std::string& text) {
        for (char c : text) Key(static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    bool IsOpen(const char16_t* name) { return screens->FindScreen(name) != nullptr; }

    std::filesystem::path folder;
    RecordingEnvironment env;
    gametest::RecordingGameSound sound;
    ZelvTest::ScreenRig rig;
    UserInterface& ui = rig.ui;
    std::unique_ptr<_ScreenMgr>& screens = rig.screens;
};

}  // namespace screentest
