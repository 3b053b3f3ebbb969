/*
 * Builds the content of the popup tests as two strings: Library returns the movie definitions and
 * Meta the classes that definition names stand for. Both go to Load together and should get the
 * same realMenu value, since names have to agree between them. Tests then open screens by these
 * names and find controls by the instance names given here. The functions are inline so that
 * several test files can include them.
 */
#pragma once
// The fixture library of the popups: every popup of the menus with its named controls, the
// help pages, and a stand-in main menu and island (unless the test brings its own).

#include "ScreensTestSupport.h"
#include "game/core/IPausable.h"

namespace screentest {

// Stands in for the main menu below the popups: records being paused and resumed.
class TestMenuScreen : public Screen, public IPausable {
    ZELV_DECLARE_RINSTANCECLASS(TestMenuScreen)
    void Pause(uint32_t flags) override { pauses.push_back(flags); }
    // The event carries the movie that started, so the background is made only for this screen's
    // own start.
    void OnStart(const Handle_IMovie& movie) override {
        if (movie.Get() == this) CreateBackground(false);
    }
    // Kept in call order, with 0 for a resume. A test that expects exactly {0} thus also proves
    // that the menu was resumed only once.
    std::vector<uint32_t> pauses;
};

// Position goes into the last two numbers of the transform: x -300 and y -260 end it with
// "-300,-260". The length becomes the frame at which the instance dies, so it should cover the
// screen's whole timeline.
inline std::string SliderTrack(const std::string& name, int x, int y, int length, int depth) {
    return "<Instance type=\"library\" instancename=\"" + name + "\" definition=\"hslider2\" depth=\"" +
           std::to_string(depth) + "\" create=\"0\" death=\"" + std::to_string(length) +
           "\" regx=\"0\" regy=\"0\"><Frame length=\"0\" alpha=\"100\" transform=\"1,0,0,1," +
           std::to_string(x) + "," + std::to_string(y) + "\"/></Instance>";
}

// The flag drops only the menu's movie. The island's movie is always included, while Meta leaves
// out the classes of both.
inline std::string Library(bool realMenu = false) {
    std::string d;
    // A slider 200 long: a rail of five hit boxes' width under its handle.
    d +=
        "<Definition type=\"movie\" name=\"hslider2\" length=\"1\" fps=\"60\">" +
        Track("_handle", "knob", 0, 0, 1, 2) +
        "<Instance type=\"library\" instancename=\"rail\" definition=\"hit\" depth=\"1\" create=\"0\" death=\"1\" "
        "regx=\"0\" regy=\"0\"><Frame length=\"0\" alpha=\"100\" transform=\"5,0,0,1,0,0\"/></Instance></Definition>\n";
    // Both questions share these buttons, set 100 apart. The third is there to show that a button
    // other than Yes or No gives no answer.
    const std::vector<Child> confirm = {
        {"YesButton", "btn", -300, 100}, {"NoButton", "btn", -200, 100}, {"OtherButton", "btn", -100, 100}};
    d += Movie("ExitConfirmScreen", {"show"}, confirm);
    d += Movie("DeleteConfirmScreen", {"show"}, confirm);
    d += Movie("NewPlayerScreen", {"show"},
               {{"OkButton", "btn", -300, 0},
                {"CancelButton", "btn", -200, 0},
                {"Edit", "field", -100, 0},
                {"UntimedModeButton", "check", 0, 0}});
    d += Movie("PlayerName", {"over", "leave", "select", "unselect"}, {{"face", "hit", -20, -10}},
               TextTrack("Text", 9, 9));
    d += Movie("ListBox", {}, {{"back", "hit", -20, -70}, {"back2", "hit", -20, 50}});
    d += Movie("PlayersScreen", {"show", "hide"},
               {{"OkButton", "btn", -300, -100},
                {"NewPlayerButton", "btn", -200, -100},
                {"DeletePlayerButton", "btn", -100, -100},
                {"ListBox", "ListBox", 200, -200}});
    // The two content animations carry a change of page: the old page leaves with one and the new
    // one arrives with the other.
    d += Movie("HelpScreen", {"show", "hide", "show_content", "hide_content"},
               {{"PrevButton", "btn", -300, 200},
                {"NextButton", "btn", -200, 200},
                {"CloseButton", "btn", -100, 200},
                {"HelpPlace", "label", 0, 0}});
    // Names count from 1 while the screen counts pages from 0, so page 9 shows Help10, the last.
    for (int i = 1; i <= 10; ++i) d += Movie("Help" + std::to_string(i), {}, {});
    // The sliders get depths of their own, 20 and 21, and a length of 5.
    const std::string optionControls =
        SliderTrack("MusicSlider", -300, -300, 5, 20) + SliderTrack("SoundSlider", -300, -260, 5, 21);
    const std::vector<Child> boxes = {{"FullScreenButton", "check", 0, -300},
                                      {"CustomCursorButton", "check", 60, -300},
                                      {"UntimedModeButton", "check", 120, -300},
                                      {"OkButton", "btn", 200, -300}};
    d += Movie("OptionsScreen", {"show", "hide"}, boxes, optionControls);
    // The map menu has the controls of the options plus two buttons, placed on from OkButton at 60
    // apart: 200, 260, 320.
    std::vector<Child> map = boxes;
    map.push_back({"QuitButton", "btn", 260, -300});
    map.push_back({"MenuButton", "btn", 320, -300});
    d += Movie("MapMenuScreen", {"show", "hide"}, map, optionControls);
    d += Movie("CreditsScreen", {}, {{"face", "hit", -20, -10}});
    if (!realMenu) d += Movie("MainMenuScreen", {}, {});
    d += Movie("IslandScreen", {}, {});
    return d;
}

// With realMenu the caller has to add classes for MainMenuScreen and IslandScreen itself, as
// otherwise neither name is given one. Without it, both become a TestMenuScreen.
inline std::string Meta(bool realMenu = false) {
    return MetaClass("hslider2", "CSliderControl") + MetaClass("ExitConfirmScreen", "ConfirmDialogScreen") +
           MetaClass("DeleteConfirmScreen", "ConfirmDialogScreen") +
           MetaClass("NewPlayerScreen", "NewPlayerScreen") + MetaClass("ListBox", "CListBoxControl") +
           MetaClass("PlayersScreen", "ChangePlayerScreen") + MetaClass("HelpScreen", "HelpScreen") +
           MetaClass("OptionsScreen", "OptionsScreen") + MetaClass("MapMenuScreen", "MapMenuScreen") +
           MetaClass("CreditsScreen", "CreditsScreen") +
           (realMenu ? std::string()
                     : MetaClass("MainMenuScreen", "TestMenuScreen") +
                           MetaClass("IslandScreen", "TestMenuScreen"));
}

}  // namespace screentest
