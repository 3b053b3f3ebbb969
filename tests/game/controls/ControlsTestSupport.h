#pragma once
// Shared by the control tests: the engine's widget rig with the game's control definitions
// (buttons whose looks are labels, sliders with a thumb and a progress movie), a container
// that records what its widgets report, and the control sounds taken as text.

#include "engine/ui/WidgetTestSupport.h"
#include "game/RecordingGameSound.h"
#include "game/controls/ButtonControl.h"
#include "game/controls/SliderControl.h"

namespace controlstest {

using namespace ZelvEngine;

// Frames of "cbtn": 0 normal, 1-2 "over", 3-4 "down", 5-6 "leave", 7-8 "disabled"; each segment
// ends with a stop (a stop on a label's own frame would not hold: the label plays on from it). "plainbtn" has only "over".
inline const char* const kControlLibrary = R"(<Definitions>
  <Definition type="movie" name="cbtn" length="9" fps="60">
    <Label name="over" frame="1"/><Label name="down" frame="3"/><Label name="leave" frame="5"/>
    <Label name="disabled" frame="7"/>
    <Event frame="2" type="stop"/><Event frame="4" type="stop"/><Event frame="6" type="stop"/>
    <Event frame="8" type="stop"/>
  </Definition>
  <Definition type="movie" name="plainbtn" length="3" fps="60">
    <Label name="over" frame="1"/><Event frame="2" type="stop"/>
  </Definition>
  <Definition type="movie" name="thumb" length="6" fps="60">
    <Label name="over" frame="1"/><Label name="down" frame="3"/><Label name="leave" frame="5"/>
    <Event frame="2" type="stop"/><Event frame="4" type="stop"/><Event frame="5" type="stop"/>
  </Definition>
  <Definition type="movie" name="progress11" length="11" fps="60"/>
  <Definition type="movie" name="cslider" length="1" fps="60">
    <Instance type="library" instancename="_progress" definition="progress11" depth="1" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
    <Instance type="library" instancename="_handle" definition="thumb" depth="2" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
  <Definition type="movie" name="cvslider" length="1" fps="60">
    <Instance type="library" instancename="_handle" definition="thumb" depth="1" create="0" death="1" regx="0" regy="0">
      <Frame transform="1,0,0,1,0,0"/>
    </Instance>
  </Definition>
</Definitions>)";

inline const char* const kControlMeta = R"(<Meta>
  <Definition name="cbtn"><Nuggets><MovieClass><MovieClassName>CButtonControl</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="plainbtn"><Nuggets><MovieClass><MovieClassName>CButtonControl</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="cslider"><Nuggets><MovieClass><MovieClassName>CSliderControl</MovieClassName></MovieClass></Nuggets></Definition>
  <Definition name="cvslider"><Nuggets><MovieClass><MovieClassName>CVSliderControl</MovieClassName></MovieClass></Nuggets></Definition>
</Meta>)";

// A container that logs the clicks and slider changes of its widgets.
class RecordingBox : public Container {
    ZELV_DECLARE_RINSTANCECLASS(RecordingBox)
    void OnButtonClick(Button* button) override { log.push_back("click " + WideToNarrow(button->GetName())); }
    void OnSliderChanged(ISlider* slider) override { values.push_back(slider->GetValue()); }
    std::vector<std::string> log;
    std::vector<float> values;
};

class ControlTest : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        widgettest::WidgetTest::SetUp();
        ASSERT_TRUE(ZelvTest::LoadLibraryText(*ui.GetDefinitionLibrary(), kControlLibrary, kControlMeta));
        rec = WindowContainer<RecordingBox>(u"rec");
        ASSERT_NE(rec, nullptr);
        SetGameSound(&sound);
    }
    void TearDown() override {
        SetGameSound(nullptr);
        widgettest::WidgetTest::TearDown();
    }
    std::vector<std::string> Played() { return sound.Take(); }

    RecordingBox* rec = nullptr;
    gametest::RecordingGameSound sound;
};

}  // namespace controlstest
