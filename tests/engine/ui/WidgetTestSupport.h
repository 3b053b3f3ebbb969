/*
 * Sets up a scene in which widgets can be placed, clicked and typed at without artwork or audio.
 * SetUp starts the rig, loads the two XML texts and creates box, the container that Make uses as
 * the default parent. Input helpers pass events straight to the interface, and sounds requested
 * through StartSound come back as names from Sounds. Make only creates a widget, so call Step
 * before relying on anything that happens when it starts.
 */
#pragma once
// Shared by the widget tests: an interface that records the sounds it is asked to play, a
// fixture library of widget definitions (movies whose frames are the visual states) and a few
// pointer and key helpers.

#include "engine/core/Console.h"
#include "engine/files/XmlNode.h"
#include "engine/scene/Definition.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UserInterface.h"
#include "engine/ui/WidgetText.h"
#include "platform/os/NativeWindow.h"
#include "support/LibraryText.h"
#include "support/ScreenRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace widgettest {

using namespace ZelvEngine;

// Replaces sound output with a list of names, so a test can tell which widget event fired by the
// sound mapped to it.
class SoundRecordingInterface : public UserInterface {
public:
    using UserInterface::UserInterface;
    // The base version is not called, so nothing is played from here; the caller gets an empty
    // handle and must cope with having no sound movie.
    Handle_IMovie StartSound(const WString& soundName) override {
        sounds.push_back(WideToNarrow(soundName));
        return Handle_IMovie{};
    }
    std::vector<std::string> sounds;
};

// Every widget definition maps its event to a sound named after it; "box" is a plain 64 x 48 movie
// class used for handles, carets and marks.
inline const char* const kWidgetLibrary = R"(<Definitions>
  <Definition type="movie" name="mark" length="1" fps="30"/>
  <Definition type="movie" name="btn" length="3" fps="30"/>
  <Definition type="movie" name="check6" length="6" fps="30"/>
  <Definition type="movie" name="checkmark" length="3" fps="30">
    <Instance type="library" instancename="_check" definition="mark" depth="1" create="0" death="3" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/><Frame transform="1,0,0,1,0,0"/><Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="radio" length="6" fps="30"/>
  <Definition type="movie" name="knob" length="3" fps="30"/>
  <Definition type="movie" name="slider" length="1" fps="30">
    <Instance type="library" instancename="_handle" definition="knob" depth="1" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="vslider" length="1" fps="30">
    <Instance type="library" instancename="_handle" definition="knob" depth="1" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="caret" length="4" fps="30"/>
  <Definition type="movie" name="label" length="1" fps="30"/>
  <Definition type="movie" name="field" length="3" fps="30">
    <Instance type="library" instancename="bar" definition="caret" depth="1" create="0" death="3" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/><Frame transform="1,0,0,1,0,0"/><Frame transform="1,0,0,1,0,0"/>
    </Instance>
    <Instance type="text" instancename="text" text="" face="DejaVu Sans" size="12" color="0" align="left" width="100" height="20" depth="2" create="0" death="3" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/><Frame transform="1,0,0,1,0,0"/><Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="digit" length="1" fps="30">
    <Instance type="library" instancename="minus" definition="mark" depth="1" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
    <Instance type="library" instancename="point" definition="mark" depth="2" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="number" length="1" fps="30">
    <Instance type="library" instancename="digit_0" definition="digit" depth="1" create="0" death="1" regx="0" regy="0"><Frame transform="1,0,0,1,0,0"/></Instance>
    <Instance type="library" instancename="digit_1" definition="digit" depth="2" create="0" death="1" regx="0" regy="0"><Frame transform="1,0,0,1,0,0"/></Instance>
    <Instance type="library" instancename="digit_2" definition="digit" depth="3" create="0" death="1" regx="0" regy="0"><Frame transform="1,0,0,1,0,0"/></Instance>
    <Instance type="library" instancename="digit_4" definition="digit" depth="4" create="0" death="1" regx="0" regy="0"><Frame transform="1,0,0,1,0,0"/></Instance>
  </Definition>
  <Definition type="movie" name="panel" length="1" fps="30"/>
  <Definition type="movie" name="BlackBack" length="1" fps="30"/>
  <Definition type="movie" name="dialog" length="1" fps="30">
    <Instance type="library" instancename="okButton" definition="btn" depth="1" create="0" death="1" regx="0" regy="0"><Frame transform="1,0,0,1,0,0"/></Instance>
    <Instance type="library" instancename="cancelButton" definition="btn" depth="2" create="0" death="1" regx="0" regy="0"><Frame transform="1,0,0,1,0,0"/></Instance>
  </Definition>
</Definitions>)";

// Ties definitions to widget classes by name, so each name here has to match one in
// kWidgetLibrary. The event names decide which sound is requested: bttn_click on btn gives "button
// sound". The entries for checkmark, vslider, number, panel and dialog list no sound. The two
// buttons inside dialog are btn instances, so they use the btn entry.
inline const char* const kWidgetMeta = R"(<Meta>
  <Definition name="btn"><Nuggets><MovieClass><MovieClassName>Button</MovieClassName></MovieClass>
    <SoundEffect><EventName>bttn_click</EventName><SoundName>button sound</SoundName></SoundEffect></Nuggets></Definition>
  <Definition name="check6"><Nuggets><MovieClass><MovieClassName>CheckBox</MovieClassName></MovieClass>
    <SoundEffect><EventName>cb_click</EventName><SoundName>check sound</SoundName></SoundEffect></Nuggets></Definition>
  <Definition name="checkmark"><Nuggets><MovieClass><MovieClassName>CheckBox</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="radio"><Nuggets><MovieClass><MovieClassName>RadioButton</MovieClassName></MovieClass>
    <SoundEffect><EventName>RB_CLICK</EventName><SoundName>radio sound</SoundName></SoundEffect></Nuggets></Definition>
  <Definition name="slider"><Nuggets><MovieClass><MovieClassName>Slider</MovieClassName></MovieClass>
    <SoundEffect><EventName>slider_click</EventName><SoundName>slider sound</SoundName></SoundEffect></Nuggets></Definition>
  <Definition name="vslider"><Nuggets><MovieClass><MovieClassName>VSlider</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="field"><Nuggets><MovieClass><MovieClassName>TextField</MovieClassName></MovieClass>
    <SoundEffect><EventName>tf_click</EventName><SoundName>field sound</SoundName></SoundEffect></Nuggets></Definition>
  <Definition name="number"><Nuggets><MovieClass><MovieClassName>BitmapNumber</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="panel"><Nuggets><MovieClass><MovieClassName>Panel</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="dialog"><Nuggets><MovieClass><MovieClassName>Screen</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

// Base fixture for widget tests. It keeps one interface and one window-sized container per test,
// and puts back the global overrides afterwards.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        // The library goes in before any widget is made, because Make looks definitions up by
        // name.
        ASSERT_TRUE(ZelvTest::LoadLibraryText(*ui.GetDefinitionLibrary(), kWidgetLibrary, kWidgetMeta));
        // A container that fills the window holds the widgets.
        box = WindowContainer<Container>(u"box");
        ASSERT_NE(box, nullptr);
    }
    // These settings are made through free functions and are not part of the fixture, so they
    // would carry over into the next test if one had changed them. The test framework runs this
    // after a failed assertion too.
    void TearDown() override {
        platform::os::SetKeyStateOverride(false, false, false);
        platform::os::SetCapsLockOverride(false, false);
        SetWidgetTextMeasurer(nullptr);
    }

    // A widget of that definition in the container at x, y with a w x h hit box (not yet started).
    template <class T>
    T* Make(const char16_t* definition, const char16_t* name, float x, float y, float w = 64, float h = 48,
            Instance_Movie* parent = nullptr) {
        // Coordinates given to Make are in the space of this parent, so passing another parent
        // moves the origin.
        Instance_Movie* p = parent ? parent : box;
        T* widget = instance_cast<T>(p->CreateInstance(definition, name).Get());
        EXPECT_NE(widget, nullptr);
        // A missing or wrongly typed widget is recorded as a non-fatal failure and returned as
        // null, so callers should check the pointer before using it.
        if (!widget) return nullptr;
        // A movie with children is hit through them: such a widget gets a "face" child of that
        // size; a childless one is hit by its own box.
        if (widget->GetChildren().empty()) {
            // With the default size, a widget placed at 100, 100 is hit from 100 to 164 across and
            // 100 to 148 down.
            widget->SetClipRect(0, 0, w, h);
        } else if (Instance_Base* face = widget->CreateEmptyInstance(u"face").Get()) {
            face->SetClipRect(0, 0, w, h);
            // A new child would otherwise stay where creation put it; index 0 sets the face ahead
            // of the widget's own parts, such as a slider's _handle, in the draw list.
            widget->MoveInDrawList(face, 0);
        }
        widget->SetPosition(x, y);
        return widget;
    }
    Instance_Movie* Root() { return ui.GetRoot(); }
    // A container of class T on the root; containers are hit through their children, so it gets
    // a background that fills the window.
    template <class T>
    T* WindowContainer(const char16_t* name) {
        // The cast is unchecked and relies on the instance being created from T's own class, which
        // is passed along with the name.
        auto* container = static_cast<T*>(Root()->CreateEmptyInstance(name, T::StaticClass()).Get());
        if (!container) return nullptr;
        // The background takes the size of the whole 1024 x 768 area, so the pointer finds the
        // container even where no widget lies. If it cannot be created, the container is still
        // returned, without that hit area.
        if (Instance_Base* bg = container->CreateEmptyInstance(u"bg").Get()) bg->SetClipRect(0, 0, 1024, 768);
        return container;
    }
    void Step() { rig.Step(); }
    void MoveTo(int x, int y) { ui.OnMouseMove(static_cast<int16_t>(x), static_cast<int16_t>(y)); }
    // Down and Up carry no position: they act where the last MoveTo left the pointer, so move
    // first. To test a drag, call MoveTo between them.
    void Down(int button = 0) { ui.OnMouseDown(button, 0); }
    void Up(int button = 0) { ui.OnMouseUp(button, 0); }
    // No Step runs between the move, the press and the release, so the whole click falls between
    // two steps of the rig. A test that needs time to pass while the button is held should use
    // MoveTo, Down, Step and Up instead.
    void Click(int x, int y) {
        MoveTo(x, y);
        Down();
        Up();
    }
    // Sends the key press alone, with no release and no character event; text entry through OnChar
    // has to be sent separately.
    void Key(uint16_t key) { ui.OnKeyDown(key); }
    std::vector<std::string> Sounds() {
        std::vector<std::string> out;
        // The swap hands over the names gathered since the last call and leaves the list empty, so
        // a second call straight after returns nothing. Calling it once before the action under
        // test discards earlier sounds.
        out.swap(ui.sounds);
        return out;
    }

    // The rig is instantiated with the recording class, so the interface it starts is the one
    // whose StartSound is overridden.
    ZelvTest::BasicScreenRig<SoundRecordingInterface> rig;
    // Refers into rig, which must therefore stay declared above it.
    SoundRecordingInterface& ui = rig.ui;
    // Set by SetUp and null until then. The fixture does not delete it, since it is a child of the
    // interface's root.
    Container* box = nullptr;
};

}  // namespace widgettest
