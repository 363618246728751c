// The compound controls: the slider's and the pulldown's arithmetic as
// tables, then the pulldown, the slider and the text entry on real toolkit
// windows, driven through their handlers and events. The gestures made with
// the real pointer are in screen/ConfigScreenTests.cpp.

#include "gui/SkinnedPulldown.h"
#include "gui/SkinnedSlider.h"
#include "gui/SkinnedTextEntry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "client/base/Settings.h"
#include "client/services/SoundManager.h"
#include "gui/ConfigDialog.h"
#include "gui/GuiPorts.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/ConfigFixtures.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/SkinFixtures.h"
#include "gui/tests/support/ToolkitWarnings.h"

namespace korvanth::gui::test {

// ---- Arithmetic, without a display ----------------------------------------------------

TEST(SliderArithmetic, RangesOfTrackAndThumb)
{
    // Tests the skinned slider, pulldown and text entry in two layers. Free functions, from
    // SliderRange::From and the thumb and drag arithmetic to PulldownSelectionFor,
    // PulldownEntryText and PulldownListRect, are checked as tables with no display. ControlCase
    // and SliderCase then build the controls on a shown test frame from freshly written skin files
    // and feed mouse, key, focus and capture events straight to their event handlers. Pulldown
    // lists are made on the first press, hidden and shown again by later presses, and deleted at
    // idle time after a choice, so several tests run events until a weak reference goes null.
    struct Case {
        const char* what;
        int trackWidth, trackHeight, thumbWidth, thumbHeight;
        int minimum, maximum, value, dragY;
    } cases[] = {
        {"200 x 10 track, 20 x 16 thumb", 200, 10, 20, 16, 10, 190, 10, -3},
        {"track as wide as the thumb: max = min", 20, 10, 20, 16, 10, 10, 10, -3},
        {"track narrower than the thumb: max < min", 16, 10, 20, 16, 10, 6, 10, -3},
        {"odd sizes halve toward zero", 201, 11, 21, 4, 10, 191, 10, 3},
        {"a negative maximum starts the value there", 2, 10, 40, 16, 20, -18, -18, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From the cases: minimum is half the thumb width, maximum the track width less that half,
        // and dragY half of the track height less the thumb height, each halved toward zero; 201,
        // 11, 21, 4 gives 10, 201 - 10 = 191 and (11 - 4) / 2 = 3. The value starts at the minimum
        // except in the negative-maximum case, where it starts at -18.
        const SliderRange range = SliderRange::From(c.trackWidth, c.trackHeight, c.thumbWidth, c.thumbHeight);
        EXPECT_EQ(range.minimum, c.minimum);
        EXPECT_EQ(range.maximum, c.maximum);
        EXPECT_EQ(range.value, c.value);
        EXPECT_EQ(range.dragY, c.dragY);
    }
}

TEST(SliderArithmetic, PlacementDragAndRelease)
{
    // The 200 x 10 track with the 20 x 16 thumb: 10 ... 190.
    EXPECT_EQ(SliderThumbX(100, 10, 190, 200, 20), 111) << "100 / 180 x 200 - 10 + 10, truncated";
    // At the minimum 10 the thumb sits at 11, not 0: the fraction is value over max - min, 10 /
    // 180 x 200 = 11.1, truncated.
    EXPECT_EQ(SliderThumbX(10, 10, 190, 200, 20), 11);
    EXPECT_EQ(ClampSliderValue(500, 10, 190), 190);
    EXPECT_EQ(ClampSliderValue(-5, 10, 190), 10);
    EXPECT_EQ(ClampSliderValue(42, 10, 190), 42);
    // A drag clamps the pointer x to 0 ... track width less thumb width, here 200 - 20 = 180; the
    // released value adds half the thumb back, 180 + 10 = 190.
    EXPECT_EQ(DragThumbX(250, 200, 20), 180);
    EXPECT_EQ(ReleasedSliderValue(180, 20), 190);
    EXPECT_EQ(DragThumbX(-30, 200, 20), 0);
    EXPECT_EQ(DragThumbX(73, 200, 20), 73);

    // max = min (a track as wide as the thumb): the fraction is 0 wherever
    // the value is, so the thumb sits at min - uw / 2.
    for (int value : {-100, 0, 10, 11, 5000}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(SliderFraction(value, 10, 10), 0.0);
        EXPECT_EQ(SliderThumbX(value, 10, 10, 20, 20), 0);
    }
    // With max = min the drag range is 0 ... 0, so every drag releases at 0 + 10 = 10.
    EXPECT_EQ(ReleasedSliderValue(DragThumbX(300, 20, 20), 20), 10);

    // max 6 < min 10 (a 16-pixel track): the drag range 0 ... -4 is empty
    // and every drag lands at 0.
    for (int mouse : {-50, -4, 0, 3, 16, 400}) {
        SCOPED_TRACE(mouse);
        EXPECT_EQ(DragThumbX(mouse, 16, 20), 0);
    }
}

TEST(SliderArithmetic, WhatAReleasedSliderApplies)
{
    struct Case {
        const char* what;
        int value, minimum, maximum;
        float applied;
    } cases[] = {
        {"far right is capped at 0.97, not 1", 190, 10, 190, 0.97f},
        {"far left", 10, 10, 190, static_cast<float>(10.0 / 180.0)},
        {"the middle", 100, 10, 190, static_cast<float>(100.0 / 180.0)},
        {"max = min gives 0", 10, 10, 10, 0.0f},
        {"an inverted range gives a negative fraction, then 0", 10, 10, 6, 0.0f},
        {"below the range", -20, 10, 190, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The applied fraction is value / (max - min) clamped to 0 ... 0.97: 190 / 180 is capped,
        // 10 / (6 - 10) = -2.5 and -20 / 180 fall to 0, and max = min yields 0 with no division by
        // zero.
        const float applied = SliderSetting(c.value, c.minimum, c.maximum);
        EXPECT_FALSE(std::isnan(applied));
        EXPECT_FLOAT_EQ(applied, c.applied);
    }
}

TEST(SliderArithmetic, TheValueShowingASetting)
{
    struct Case {
        const char* what;
        float setting;
        int minimum, maximum;
        int value;
    } cases[] = {
        {"half volume", 0.5f, 10, 190, 90},
        {"the day/night default", 0.3f, 10, 190, 54},
        {"full", 1.0f, 10, 190, 180},
        {"max = min", 0.7f, 10, 10, 0},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 10, 190, 0},
        {"infinite", std::numeric_limits<float>::infinity(), 10, 190, 0},
        {"beyond what an int holds", 1e30f, 10, 190, INT_MAX},
        {"far below", -1e30f, 10, 190, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The inverse is setting x (max - min), saturated: 0.3 x 180 = 54, and 1.0 gives 180, not
        // the maximum 190; NaN and infinity give 0, and finite values beyond an int clamp to
        // INT_MAX or INT_MIN.
        EXPECT_EQ(SliderValueFor(c.setting, c.minimum, c.maximum), c.value);
    }
}

TEST(PulldownArithmetic, SelectionRuleAndShownText)
{
    struct Case {
        int index;
        std::size_t count;
        int selection;
    } cases[] = {
        {5, 3, 2}, {-1, 3, 2}, {1, 3, 1}, {0, 3, 0}, {3, 3, 2}, {INT_MIN, 3, 2}, {0, 0, 0}, {-1, 0, 0}, {7, 0, 0},
    };
    // Any index outside 0 ... count - 1, negative or too large, selects the last entry; an empty
    // list gives 0 whatever the index.
    for (const Case& c : cases)
        EXPECT_EQ(PulldownSelectionFor(c.index, c.count), c.selection) << c.index << " of " << c.count;

    const std::vector<std::string> entries = {"alpha", "beta", "gamma"};
    // Text lookup is not clamped: an out-of-range index, or an empty list, gives the empty string.
    EXPECT_EQ(PulldownEntryText(entries, 1), "beta");
    EXPECT_EQ(PulldownEntryText(entries, -1), "");
    EXPECT_EQ(PulldownEntryText(entries, 3), "");
    EXPECT_EQ(PulldownEntryText({}, 0), "");
}

TEST(PulldownArithmetic, WhereTheDroppedListGoes)
{
    // Rows of 19 pixels and a border of 1 around them, under a box of 179 by
    // 20; the screen is 1280 by 1024 unless a case says otherwise.
    const wxRect screen(0, 0, 1280, 1024);
    struct Case {
        const char* what;
        wxRect box;
        std::size_t count;
        wxRect area;
        wxRect list;
    } cases[] = {
        {"three rows, just below the box", {88, 73, 179, 20}, 3, screen, {88, 93, 179, 59}},
        {"one row", {88, 73, 179, 20}, 1, screen, {88, 93, 179, 21}},
        {"eight rows at most, the rest scrolled", {88, 73, 179, 20}, 12, screen, {88, 93, 179, 154}},
        {"an empty list as tall as the box", {88, 73, 179, 20}, 0, screen, {88, 93, 179, 20}},
        {"just room below", {88, 945, 179, 20}, 3, screen, {88, 965, 179, 59}},
        {"a pixel short below: above", {88, 946, 179, 20}, 3, screen, {88, 887, 179, 59}},
        {"above within a work area", {10, 350, 179, 20}, 3, {0, 100, 1280, 300}, {10, 291, 179, 59}},
        {"room for neither: below when it is the larger, cut to whole rows",
         {88, 90, 179, 20},
         12,
         {0, 0, 1280, 200},
         {88, 110, 179, 78}},
        {"room for neither: above when it is the larger", {88, 120, 179, 20}, 12, {0, 0, 1280, 200}, {88, 4, 179, 116}},
        {"a box sticking out to the right", {1200, 73, 179, 20}, 3, screen, {1101, 93, 179, 59}},
        {"a box sticking out to the left", {-30, 73, 179, 20}, 3, screen, {0, 93, 179, 59}},
    };
    // When neither side holds the whole list, the larger side wins and below wins a tie: a box at
    // 90 in a 200-pixel area has 90 each way, so below holds 4 rows, 78; at 120, above has 120,
    // holding 6 rows, 116, placed at 120 - 116 = 4. Sideways the list is pushed inside the area:
    // 1280 - 179 = 1101, and -30 becomes 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments are the box, the row count, a row height of 19, a border of 2 in all and
        // the area to stay in. Height is rows x 19 + 2 for at most eight rows: 3 give 59, 12 give
        // 154; below is tried first, so 965 + 59 = 1024 just fits while 966 + 59 = 1025 moves the
        // list above, to 946 - 59 = 887.
        const wxRect list = PulldownListRect(c.box, c.count, 19, 2, c.area);
        EXPECT_EQ(list, c.list) << list.x << "," << list.y << " " << list.width << "x" << list.height;
        if (c.count > 0) {
            // An empty list is as tall as the box instead, so the whole-rows check only applies to
            // lists with rows.
            EXPECT_EQ((list.height - 2) % 19, 0) << "whole rows";
        }
        EXPECT_TRUE(c.area.Contains(list));
    }
    EXPECT_EQ(PulldownListRect({88, 73, 179, 20}, 3, 0, 2, screen), wxRect(88, 93, 179, 20))
        << "rows of no known height: as tall as the box";
}

// ---- On real windows ---------------------------------------------------------------------

namespace {

// The outline and text colour, and the colour inside the box; the pixel checks read back these
// values.
const wxColour Grey(118, 118, 118), White(255, 255, 255);

// Each test gets a fresh 500 x 300 frame at the screen origin and freshly written skin files; the
// controls are made as children of that frame.
class ControlCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        WriteControlSkins();
        host.emplace(wxPoint(0, 0), wxSize(500, 300));
        frame = host->get();
        // A dropped list goes where the pulldown is on the screen.
        frame->Show();
    }

    // Builds a pulldown on the BTN_PullDown.tga button skin with the shared font and colours; a
    // missing button picture leaves it without a native window, as the unbuilt-controls test
    // shows.
    SkinnedPulldown* Pulldown(const std::string& name, const std::vector<std::string>& entries,
                              const wxPoint& at = wxPoint(20, 20), int width = 179)
    {
        auto* pulldown =
            new SkinnedPulldown(frame, name, at, width, "BTN_PullDown.tga", "Arial", 8, Grey, entries, Grey, White, "");
        EXPECT_TRUE(pulldown->HasNativeWindow());
        return pulldown;
    }

    // Fails the test if the warnings member saw the toolkit log any warning while the test ran.
    void TearDown() override { EXPECT_TRUE(warnings.NoneLogged()); }

    // A press of the pulldown's drop button, through the toolkit's event
    // dispatch.
    static void PressButton(SkinnedPulldown* pulldown) { Send(pulldown->GetButton(), wxEVT_LEFT_DOWN); }

    static void SendKey(wxWindow* window, int key)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.SetEventObject(window);
        event.SetId(window->GetId());
        event.m_keyCode = key;
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Events are built by hand and passed to the window's own handler, so they take effect at once
    // without the real pointer or keyboard; leftHeld sets the button state that motion handlers
    // read.
    static void Send(wxWindow* window, wxEventType type, const wxPoint& at = wxPoint(1, 1), bool leftHeld = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.SetId(window->GetId());
        event.SetPosition(at);
        event.SetLeftDown(leftHeld);
        window->GetEventHandler()->ProcessEvent(event);
    }

    ToolkitWarnings warnings;
    // Optional so the frame is built only in SetUp, after the display check and the skin files.
    std::optional<TestFrame> host;
    wxFrame* frame = nullptr;
};

} // namespace

TEST_F(ControlCase, PulldownGeometryNamesAndLook)
{
    SkinnedPulldown* pulldown = Pulldown("m_cfg_avatar", {"Ann", "Bob", "Cid"}, wxPoint(88, 73));
    EXPECT_EQ(pulldown->GetSize(), wxSize(179, 20));
    EXPECT_EQ(pulldown->GetPosition(), wxPoint(88, 73));
    ASSERT_NE(pulldown->GetButton(), nullptr);
    // The button sits at x 161 in the 179 x 20 box, and the read-only text at (2, 2) is 158 x 16,
    // ending just left of the button.
    EXPECT_EQ(pulldown->GetButton()->GetPosition(), wxPoint(161, 2));
    // Child names are the pulldown's name with a fixed suffix appended, with no separator between
    // them.
    EXPECT_EQ(pulldown->GetButton()->GetName(), "m_cfg_avatarm_btn_pulldown");
    wxTextCtrl* text = pulldown->GetTextControl();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetPosition(), wxPoint(2, 2));
    EXPECT_EQ(text->GetSize(), wxSize(158, 16));
    EXPECT_EQ(text->GetName(), "m_cfg_avatarm_stx_pulldown");
    EXPECT_TRUE(text->HasFlag(wxTE_READONLY));
    EXPECT_EQ(text->GetForegroundColour(), Grey);
    EXPECT_EQ(text->GetBackgroundColour(), White);
    EXPECT_EQ(text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(text->GetFont().GetPointSize(), 8);
    EXPECT_EQ(text->GetFont().GetFaceName(), "Arial");
    EXPECT_EQ(pulldown->GetText(), "Ann") << "the first entry is shown from the start";
    EXPECT_EQ(pulldown->GetSelection(), 0);

    // The box is white inside a one-pixel outline, drawn into its own picture.
    const wxImage box = pulldown->GetPicture().ConvertToImage();
    EXPECT_EQ(PixelText(box, 0, 0), "118,118,118");
    EXPECT_EQ(PixelText(box, 178, 19), "118,118,118");
    EXPECT_EQ(PixelText(box, 1, 1), "255,255,255");

    // The list, made by the first press, fills a window of its own that the
    // pulldown's parent owns: just below the box, as wide as it and as tall
    // as the three rows the toolkit lays out, within a one-pixel border.
    PressButton(pulldown);
    PulldownList* list = pulldown->GetList();
    ASSERT_NE(list, nullptr);
    PulldownPopup* popup = pulldown->GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(list->GetParent(), popup);
    EXPECT_EQ(popup->GetParent(), frame);
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(list->GetName(), "m_cfg_avatarm_lst_pulldown");
    const int row = list->RowHeight();
    EXPECT_GT(row, list->GetCharHeight()) << "a row holds a line of the list's text";
    // The popup sits 20 pixels, the box's height, below the pulldown's screen position, 179 wide
    // and three rows plus 2 of border tall.
    EXPECT_EQ(popup->GetScreenRect(), wxRect(pulldown->GetScreenPosition() + wxPoint(0, 20), wxSize(179, 3 * row + 2)));
    EXPECT_EQ(list->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(list->GetSize(), popup->GetSize());
    EXPECT_EQ(list->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(list->GetForegroundColour(), Grey);
    EXPECT_EQ(list->GetCount(), 3u);
}

TEST_F(ControlCase, PulldownSelectionOnRealWidgets)
{
    SkinnedPulldown* three = Pulldown("m_three", {"alpha", "beta", "gamma"});
    struct Case {
        int index;
        int selection;
        const char* shown;
    } cases[] = {{5, 2, "gamma"}, {-1, 2, "gamma"}, {1, 1, "beta"}, {0, 0, "alpha"}};
    for (const Case& c : cases) {
        three->SetSelection(c.index);
        EXPECT_EQ(three->GetSelection(), c.selection) << c.index;
        EXPECT_EQ(three->GetText(), c.shown) << c.index;
    }

    SkinnedPulldown* none = Pulldown("m_none", {}, wxPoint(20, 60));
    EXPECT_EQ(none->GetText(), "");
    // With no entries the selection stays 0 and the text empty whatever index is asked for.
    none->SetSelection(3);
    EXPECT_EQ(none->GetSelection(), 0);
    EXPECT_EQ(none->GetText(), "");

    // Texts cross the toolkit as UTF-8.
    SkinnedPulldown* accents = Pulldown("m_accents", {"Café", "Ünïcode ✓"}, wxPoint(20, 100));
    EXPECT_EQ(accents->GetText(), "Café");
    accents->SetSelection(1);
    EXPECT_EQ(accents->GetText(), "Ünïcode ✓");
}

TEST_F(ControlCase, PulldownListOpensHidesShowsAndChooses)
{
    SkinnedPulldown* pulldown = Pulldown("m_scene", {"alpha", "beta", "gamma"});
    // Selection 2 is set before the first press so the list can be seen to open on it.
    pulldown->SetSelection(2);

    PressButton(pulldown);
    PulldownList* list = pulldown->GetList();
    ASSERT_NE(list, nullptr);
    PulldownPopup* popup = pulldown->GetPopup();
    EXPECT_TRUE(list->IsShown());
    EXPECT_TRUE(popup->IsShown());
    EXPECT_TRUE(SkinnedPulldown::IsListShown());
    EXPECT_EQ(list->GetSelection(), 2) << "the list opens on the current selection";

    // A second press hides the popup and list but keeps the same list object for the next press.
    PressButton(pulldown);
    EXPECT_EQ(pulldown->GetList(), list) << "hiding keeps the list";
    EXPECT_FALSE(list->IsShown());
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(SkinnedPulldown::IsListShown());

    pulldown->SetSelection(0);
    PressButton(pulldown);
    EXPECT_TRUE(list->IsShown());
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(list->GetSelection(), 0);

    // The choice, from the list's own release handler: the list goes with
    // its window, but only once the handler is over (at idle time).
    wxWeakRef<wxWindow> alive(list);
    wxWeakRef<wxWindow> window(popup);
    // The highlight is set on the list, and its release handler takes it as the choice.
    list->SetSelection(1);
    Send(list, wxEVT_LEFT_UP, wxPoint(10, 5));
    EXPECT_EQ(pulldown->GetSelection(), 1);
    EXPECT_EQ(pulldown->GetText(), "beta");
    // The pulldown forgets its list and popup at once, while the windows themselves live on until
    // idle time.
    EXPECT_EQ(pulldown->GetList(), nullptr);
    EXPECT_EQ(pulldown->GetPopup(), nullptr);
    ASSERT_TRUE(alive) << "the list must outlive its own handler";
    EXPECT_FALSE(list->IsShown());
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(FindLiveWindowByName("m_scenem_lst_pulldown"), nullptr) << "a list on its way out is not found";
    EXPECT_FALSE(SkinnedPulldown::IsListShown());
    // Event handling runs while the wait polls, until both weak references go null once the
    // pending deletions have run.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !alive && !window; }), "the list to be deleted at idle time"));

    // The next press makes a new list and shows it.
    PressButton(pulldown);
    ASSERT_NE(pulldown->GetList(), nullptr);
    EXPECT_TRUE(pulldown->GetList()->IsShown());
}

TEST_F(ControlCase, EscapeOrAClickOutsideHidesTheListAsASecondPressWould)
{
    SkinnedPulldown* pulldown = Pulldown("m_camera", {"Disabled", "Emoticon Triggered", "Message and Emoticon"});
    PressButton(pulldown);
    PulldownList* list = pulldown->GetList();
    ASSERT_NE(list, nullptr);
    PulldownPopup* popup = pulldown->GetPopup();

    // Other keys are the list's own (they move its highlight).
    SendKey(list, WXK_DOWN);
    EXPECT_TRUE(list->IsShown());
    SendKey(list, WXK_ESCAPE);
    EXPECT_FALSE(list->IsShown());
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(SkinnedPulldown::IsListShown());
    EXPECT_EQ(pulldown->GetList(), list) << "kept, as after a second press";
    EXPECT_EQ(pulldown->GetSelection(), 0) << "nothing chosen";

    PressButton(pulldown);
    ASSERT_TRUE(popup->IsShown()) << "the next press shows it again";
    // A click outside the shown popup reaches it as the loss of the focus
    // (the popup holds the pointer while shown).
    wxFocusEvent lost(wxEVT_KILL_FOCUS, popup->GetId());
    lost.SetEventObject(popup);
    popup->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(list->IsShown());
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(SkinnedPulldown::IsListShown());
    EXPECT_EQ(pulldown->GetList(), list);

    PressButton(pulldown);
    EXPECT_TRUE(list->IsShown());
    EXPECT_TRUE(popup->IsShown());
    // Neither Escape nor the lost focus changed the shown text.
    EXPECT_EQ(pulldown->GetText(), "Disabled");
}

TEST_F(ControlCase, ALongListShowsEightRowsAndTheChosenEntryAmongThem)
{
    std::vector<std::string> entries;
    for (int k = 0; k < 12; ++k)
        entries.push_back("entry " + std::to_string(k));
    SkinnedPulldown* pulldown = Pulldown("m_long", entries);
    // The last of twelve entries is selected, so opening must scroll it into view.
    pulldown->SetSelection(11);
    PressButton(pulldown);
    PulldownList* list = pulldown->GetList();
    ASSERT_NE(list, nullptr);
    const int row = list->RowHeight();
    // Eight rows at most: 8 x row + 2 tall, the rest reached by scrolling.
    EXPECT_EQ(pulldown->GetPopup()->GetSize(), wxSize(179, 8 * row + 2));
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return list->GetCountPerPage() == 8; }), "the toolkit to lay out eight whole rows"));
    // The last entry, chosen, is scrolled into the bottom row.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return list->HitTest(wxPoint(20, 8 * row - row / 2)) == 11; }),
                          "the chosen entry in the bottom row"));
    EXPECT_EQ(list->GetSelection(), 11);
}

TEST_F(ControlCase, EntriesWiderThanTheListAreCutAndNothingScrollsSideways)
{
    // The long folder prefix makes the middle entries far wider than the 179-pixel list.
    const std::string folder = "/home/someone/with/a/long/folder/name/scenes/";
    struct Case {
        const char* what;
        int count;
    } cases[] = {{"three rows", 3}, {"twelve rows and a scroll bar", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> entries = {"Short"};
        for (int k = 1; k < c.count; ++k)
            entries.push_back(folder + "place_" + std::to_string(k) + "/place_" + std::to_string(k) + ".tnx");
        entries.push_back("A description far too long to be shown whole in a list this narrow");
        SkinnedPulldown* pulldown = Pulldown(std::string("m_wide") + std::to_string(c.count), entries);
        PressButton(pulldown);
        PulldownList* list = pulldown->GetList();
        ASSERT_NE(list, nullptr);
        // GetHandle gives the list's GTK scrolled window, whose horizontal adjustment shows
        // whether anything could scroll sideways.
        auto* window = GTK_SCROLLED_WINDOW(list->GetHandle());
        GtkAdjustment* sideways = gtk_scrolled_window_get_hadjustment(window);
        // The page size is 0 until GTK has laid the list out, so the wait comes before any width
        // check.
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return gtk_adjustment_get_page_size(sideways) > 0; }),
                              "the list to be laid out"));
        // Nothing scrolls sideways: the content is no wider than the visible page and the
        // horizontal scroll bar is not mapped.
        EXPECT_LE(gtk_adjustment_get_upper(sideways), gtk_adjustment_get_page_size(sideways));
        EXPECT_FALSE(gtk_widget_get_mapped(gtk_scrolled_window_get_hscrollbar(window)));
        // Each row's text, as the toolkit lays it out, ends inside the list
        // and left of the vertical scroll bar, when there is one.
        auto* rows = GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(window)));
        GtkTreeViewColumn* column = gtk_tree_view_get_column(rows, 0);
        GtkTreeModel* model = gtk_tree_view_get_model(rows);
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
        ASSERT_EQ(g_list_length(cells), 1u);
        auto* cell = GTK_CELL_RENDERER(cells->data);
        g_list_free(cells);
        int bar = 0;
        gtk_widget_get_preferred_width(gtk_scrolled_window_get_vscrollbar(window), &bar, nullptr);
        // The room a row may use is the visible width, less the vertical scroll bar's preferred
        // width when more than eight rows make one appear.
        const int room = static_cast<int>(gtk_adjustment_get_page_size(sideways)) - (c.count > 8 ? bar : 0);
        for (unsigned k = 0; k < list->GetCount(); ++k) {
            GtkTreeIter row;
            ASSERT_TRUE(gtk_tree_model_iter_nth_child(model, &row, nullptr, static_cast<gint>(k)));
            // Loads row k's data into the column's only renderer, so the width asked for next is
            // that row's text.
            gtk_tree_view_column_cell_set_cell_data(column, model, &row, FALSE, FALSE);
            int width = 0;
            gtk_cell_renderer_get_preferred_width(cell, GTK_WIDGET(rows), nullptr, &width);
            GtkTreePath* path = gtk_tree_path_new_from_indices(static_cast<gint>(k), -1);
            GdkRectangle area;
            gtk_tree_view_get_cell_area(rows, path, column, &area);
            gtk_tree_path_free(path);
            // The row's text, from the cell's x plus the renderer's preferred width, must end
            // inside the room.
            EXPECT_LE(area.x + width, room) << "row " << k;
        }

        EXPECT_EQ(list->GetString(0), "Short");
        // Middle entries are cut at the front: three dots and the tail of the path, keeping the
        // file name.
        for (unsigned k = 1; k < list->GetCount() - 1; ++k) {
            const std::string shown = list->GetString(k).utf8_string();
            ASSERT_EQ(shown.substr(0, 3), "...") << shown;
            EXPECT_TRUE(entries[k].ends_with(shown.substr(3))) << shown << " keeps the end of " << entries[k];
            EXPECT_TRUE(shown.ends_with("/place_" + std::to_string(k) + ".tnx")) << shown;
        }
        // The last entry is cut at its end instead: its start followed by three dots.
        const std::string description = list->GetString(list->GetCount() - 1).utf8_string();
        EXPECT_TRUE(description.ends_with("...")) << description;
        EXPECT_TRUE(entries.back().starts_with(description.substr(0, description.size() - 3))) << description;

        // The choice is of the entry, whatever the list shows.
        list->SetSelection(1);
        Send(list, wxEVT_LEFT_UP);
        EXPECT_EQ(pulldown->GetText(), entries[1]);
        // Removes this case's pulldown before the next case builds another on the same frame.
        DestroyAndWait(pulldown);
    }
}

TEST_F(ControlCase, APressShowsTheListUnlessItShowsAndOneListShowsAtATime)
{
    SkinnedPulldown* a = Pulldown("m_a", {"a0", "a1"}, wxPoint(20, 20));
    SkinnedPulldown* b = Pulldown("m_b", {"b0", "b1", "b2"}, wxPoint(250, 20));
    // A list counts as shown only when it exists and is visible; a hidden, kept list does not.
    const auto shown = [](SkinnedPulldown* pulldown) {
        return pulldown->GetList() != nullptr && pulldown->GetList()->IsShown();
    };

    // B's list made and hidden again, then a choice in A: B's next press
    // shows its list.
    PressButton(b);
    PressButton(b);
    ASSERT_NE(b->GetList(), nullptr);
    EXPECT_FALSE(shown(b));
    PressButton(a);
    a->GetList()->SetSelection(1);
    Send(a->GetList(), wxEVT_LEFT_UP);
    EXPECT_EQ(a->GetText(), "a1");
    EXPECT_FALSE(SkinnedPulldown::IsListShown());
    PressButton(b);
    EXPECT_TRUE(shown(b));
    EXPECT_TRUE(SkinnedPulldown::IsListShown());

    // A's press while B's list shows: A's shows instead.
    PressButton(a);
    EXPECT_TRUE(shown(a));
    EXPECT_FALSE(shown(b));
    EXPECT_FALSE(b->GetPopup()->IsShown());
    // B's press: B's again, and A's goes.
    PressButton(b);
    EXPECT_TRUE(shown(b));
    EXPECT_FALSE(shown(a));
    // Escape in B: nothing shows, and A's press shows A's list.
    SendKey(b->GetList(), WXK_ESCAPE);
    EXPECT_FALSE(SkinnedPulldown::IsListShown());
    PressButton(a);
    EXPECT_TRUE(shown(a));
    EXPECT_TRUE(SkinnedPulldown::IsListShown());
    // A pulldown deleted while its list shows leaves none shown.
    delete a;
    // IsListShown is shared by all pulldowns, so deleting the one whose list showed must clear it.
    EXPECT_FALSE(SkinnedPulldown::IsListShown());
    PressButton(b);
    EXPECT_TRUE(shown(b));
}

TEST_F(ControlCase, AChoiceFromAnEmptyListSelectsNothing)
{
    SkinnedPulldown* pulldown = Pulldown("m_empty", {});
    PressButton(pulldown);
    PulldownList* list = pulldown->GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0u);
    wxWeakRef<wxWindow> alive(list);

    // Released over the pulldown's own box while the list exists.
    Send(pulldown, wxEVT_LEFT_UP, wxPoint(60, 19));
    // The release chooses from an empty list and the selection becomes -1, unlike SetSelection on
    // an empty pulldown, which gives 0.
    EXPECT_EQ(pulldown->GetSelection(), -1);
    EXPECT_EQ(pulldown->GetText(), "");
    EXPECT_EQ(pulldown->GetList(), nullptr);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the empty list to be deleted"));

    // Without a list the release does nothing.
    Send(pulldown, wxEVT_LEFT_UP, wxPoint(60, 19));
    EXPECT_EQ(pulldown->GetSelection(), -1);
    // The next list opens with nothing selected.
    PressButton(pulldown);
    ASSERT_NE(pulldown->GetList(), nullptr);
    // With selection -1 the new list opens with no row highlighted.
    EXPECT_EQ(pulldown->GetList()->GetSelection(), wxNOT_FOUND);
}

TEST_F(ControlCase, ListsGoWithTheirWindowsInAnyOrder)
{
    // A list still waiting for idle time when its parent goes.
    auto* panel = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 200));
    // A pulldown under an intermediate panel, so deleting the panel can take its waiting lists
    // along.
    auto* chosen = new SkinnedPulldown(panel, "m_chosen", wxPoint(10, 10), 179, "BTN_PullDown.tga", "Arial", 8, Grey,
                                       {"x", "y"}, Grey, White, "");
    PressButton(chosen);
    // The choice leaves this list waiting for idle-time deletion.
    Send(chosen->GetList(), wxEVT_LEFT_UP);
    // A list that is open when its pulldown is deleted alone.
    auto* open = new SkinnedPulldown(panel, "m_open", wxPoint(10, 60), 179, "BTN_PullDown.tga", "Arial", 8, Grey,
                                     {"x", "y"}, Grey, White, "");
    PressButton(open);
    wxWeakRef<wxWindow> openList(open->GetList());
    wxWeakRef<wxWindow> openPopup(open->GetPopup());
    ASSERT_TRUE(openList);
    delete open;
    ASSERT_TRUE(openPopup) << "a popup window goes at idle time";
    EXPECT_FALSE(openPopup->IsShown()) << "the pulldown takes its list off the screen at once";

    delete panel; // before any idle time
    EXPECT_FALSE(openList) << "the windows waiting for idle time go with their owner";
    EXPECT_FALSE(openPopup);
    // Runs event processing five times after the deletions, letting any idle-time work left run
    // while the test still checks for warnings.
    for (int round = 0; round < 5; ++round)
        Pump();
}

TEST_F(ControlCase, TextEntryGeometryStyleAndText)
{
    // A 150 x 20 box with no box picture named, so the background colour fills it at the size
    // asked for.
    auto* entry =
        new SkinnedTextEntry(frame, "m_cfg_user_name", wxPoint(88, 112), 8, Grey, wxSize(150, 20), Grey, White, "");
    ASSERT_TRUE(entry->HasNativeWindow());
    EXPECT_EQ(entry->GetSize(), wxSize(150, 20));
    wxTextCtrl* text = entry->GetTextControl();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetPosition(), wxPoint(2, 2));
    // The text control is inset by 2 on every side: 146 x 16 in 150 x 20, 116 x 20 in the 120 x 24
    // picture, 88 x 14 in 92 x 18.
    EXPECT_EQ(text->GetSize(), wxSize(146, 16));
    EXPECT_EQ(text->GetName(), "m_cfg_user_namem_txt_textentry");
    // Right-aligned text, with no password masking unless the style asks for it.
    EXPECT_TRUE(text->HasFlag(wxTE_RIGHT));
    EXPECT_FALSE(text->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(text->GetFont().GetPointSize(), 8);
    EXPECT_EQ(text->GetForegroundColour(), Grey);
    const wxImage box = entry->GetPicture().ConvertToImage();
    EXPECT_EQ(PixelText(box, 0, 0), "118,118,118");
    EXPECT_EQ(PixelText(box, 149, 19), "118,118,118");
    EXPECT_EQ(PixelText(box, 1, 1), "255,255,255");

    // A box picture that loads gives the box its size; one that does not is
    // replaced by the background colour at the size asked for.
    WriteSkin("BOX_Entry.tga", TestPicture(120, 24, Rgba{200, 200, 250, 255}));
    auto* pictured = new SkinnedTextEntry(frame, "m_pictured", wxPoint(10, 150), 8, Grey, wxSize(150, 20), Grey, White,
                                          "BOX_Entry.tga");
    EXPECT_EQ(pictured->GetSize(), wxSize(120, 24));
    EXPECT_EQ(pictured->GetTextControl()->GetSize(), wxSize(116, 20));
    auto* missing =
        new SkinnedTextEntry(frame, "m_missing", wxPoint(10, 180), 8, Grey, wxSize(150, 20), Grey, White, "NO_BOX.tga");
    EXPECT_EQ(missing->GetSize(), wxSize(150, 20));

    entry->SetText("café");
    EXPECT_EQ(entry->GetText(), "café");
    entry->SetText("");
    EXPECT_EQ(entry->GetText(), "");

    // The password style, set before Create, reaches the control.
    auto password = std::make_unique<SkinnedTextEntry>();
    // Two-step creation: the style has to be set on the default-constructed entry before Create
    // for the text control to get it.
    password->SetTextStyle(password->GetTextStyle() | wxTE_PASSWORD);
    ASSERT_TRUE(password->Create(frame, "m_cfg_pwords", wxPoint(241, 112), 8, Grey, wxSize(92, 18), Grey, White, ""));
    // After Create the frame is the entry's parent, so the unique_ptr lets go of it; the test
    // deletes it itself below.
    SkinnedTextEntry* created = password.release();
    ASSERT_NE(created->GetTextControl(), nullptr);
    EXPECT_TRUE(created->GetTextControl()->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(created->GetTextControl()->GetName(), "m_cfg_pwordsm_txt_textentry");
    EXPECT_EQ(created->GetTextControl()->GetSize(), wxSize(88, 14));
    created->SetText("s3cret");
    EXPECT_EQ(created->GetText(), "s3cret");

    // The entry deletes its text control; the toolkit does not again.
    wxWeakRef<wxTextCtrl> control(created->GetTextControl());
    delete created;
    EXPECT_FALSE(control);
}

TEST_F(ControlCase, ControlsThatCouldNotBeBuiltDoNothing)
{
    // No button picture, no thumb picture, and an entry never created.
    SkinnedPulldown pulldown(frame, "m_lost", wxPoint(5, 5), 179, "NO_BUTTON.tga", "Arial", 8, Grey, {"a", "b"}, Grey,
                             White, "");
    EXPECT_FALSE(pulldown.HasNativeWindow());
    pulldown.SetSelection(1);
    // A pulldown without its button picture ignores SetSelection, shows no text, and neither
    // ToggleList nor ChooseFromList makes a list.
    EXPECT_EQ(pulldown.GetSelection(), 0);
    EXPECT_EQ(pulldown.GetText(), "");
    pulldown.ToggleList();
    pulldown.ChooseFromList();
    EXPECT_EQ(pulldown.GetList(), nullptr);

    SkinnedSlider slider(frame, "m_lost_slider", wxPoint(5, 40), "NO_THUMB.tga", "SLD_Slider.tga");
    EXPECT_FALSE(slider.HasNativeWindow());
    slider.SetValue(100);
    // Without its thumb picture the slider keeps value 0 and a drag never starts.
    EXPECT_EQ(slider.GetValue(), 0);
    slider.StartDrag();
    EXPECT_FALSE(slider.IsDragging());

    SkinnedTextEntry entry;
    // An entry that was never created ignores SetText and reports empty text.
    entry.SetText("x");
    EXPECT_EQ(entry.GetText(), "");
    EXPECT_EQ(frame->GetChildren().GetCount(), 0u) << "none of them became a child";
}

// ---- The slider ---------------------------------------------------------------------------

namespace {

// Adds config sounds, a recorded sound manager and a recording client shell port, so released
// sliders can be seen applying volume and day/night speed.
class SliderCase : public ControlCase {
protected:
    void SetUp() override
    {
        ControlCase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        WriteConfigSounds();
        sound.emplace();
        GuiPorts::Install(&client);
        frame->Show();
    }
    void TearDown() override
    {
        // The cast picks the ClientShellPort overload of Install, removing the recording client
        // from the port before the fixture destroys it.
        GuiPorts::Install(static_cast<ClientShellPort*>(nullptr));
        sound.reset();
    }

    // A press on the thumb, a move with the button held and, when asked, the
    // release at the same place.
    static void Drag(SkinnedSlider* slider, int x, bool release)
    {
        // The press goes to the thumb window, while the motion and release go to the slider
        // itself, which follows the drag.
        Send(slider->GetThumb(), wxEVT_LEFT_DOWN, wxPoint(5, 5), true);
        Send(slider, wxEVT_MOTION, wxPoint(x, 3), true);
        if (release)
            Send(slider, wxEVT_LEFT_UP, wxPoint(x, 3));
    }

    std::optional<RecordedSound> sound;
    RecordingClient client;
};

} // namespace

TEST_F(SliderCase, PlacedByValueAndByDrag)
{
    auto* slider = new SkinnedSlider(frame, "m_sld_one", wxPoint(88, 210), "SLD_Thumb.tga", "SLD_Slider.tga");
    ASSERT_TRUE(slider->HasNativeWindow());
    EXPECT_EQ(slider->GetSize(), wxSize(200, 10));
    EXPECT_EQ(slider->GetMinimum(), 10);
    EXPECT_EQ(slider->GetMaximum(), 190);
    EXPECT_EQ(slider->GetValue(), 10);
    // The 200 x 10 track with the 20 x 16 thumb: 10 ... 190, starting at 10, with the thumb 3
    // pixels above the track.
    EXPECT_EQ(slider->GetDragY(), -3);
    ASSERT_NE(slider->GetThumb(), nullptr);
    EXPECT_EQ(slider->GetThumb()->GetName(), "m_sld_onem_btn_thumb");
    // Value 10 puts the thumb at 10 / 180 x 200 - 10 + 10 = 11.
    EXPECT_EQ(slider->GetThumb()->GetPosition(), wxPoint(11, -3));

    slider->SetValue(100);
    EXPECT_EQ(slider->GetThumb()->GetPosition(), wxPoint(111, -3));
    slider->SetValue(500);
    // SetValue clamps into the range.
    EXPECT_EQ(slider->GetValue(), 190);

    // Dragging moves the thumb; the value follows only on the release.
    Drag(slider, 250, false);
    EXPECT_TRUE(slider->IsDragging());
    // The pointer at 250 clamps to 200 - 20 = 180; the value stays 190 until the drag ends.
    EXPECT_EQ(slider->GetThumb()->GetPosition(), wxPoint(180, -3));
    EXPECT_EQ(slider->GetValue(), 190);
    Send(slider, wxEVT_MOTION, wxPoint(60, 3), true);
    EXPECT_EQ(slider->GetThumb()->GetPosition(), wxPoint(60, -3));
    EXPECT_EQ(slider->GetValue(), 190);
    // A motion with no button held ends the drag like a release.
    Send(slider, wxEVT_MOTION, wxPoint(90, 3), false);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_FALSE(slider->HasCapture());
    // The drag ends with the thumb where the last held motion left it, at 60, so the value is 60 +
    // 10 = 70; the unheld motion's x of 90 is not used.
    EXPECT_EQ(slider->GetValue(), 70);
    EXPECT_EQ(slider->GetThumb()->GetPosition(), wxPoint(60, -3));
    // Moves and releases while not dragging change nothing.
    Send(slider, wxEVT_MOTION, wxPoint(150, 3), true);
    Send(slider, wxEVT_LEFT_UP, wxPoint(150, 3));
    EXPECT_EQ(slider->GetValue(), 70);
    EXPECT_EQ(slider->GetThumb()->GetPosition(), wxPoint(60, -3));
}

TEST_F(SliderCase, ATrackNoWiderThanTheThumb)
{
    WriteSkin("SLD_Equal.tga", TestPicture(20, 10, Rgba{90, 90, 90, 255}));
    WriteSkin("SLD_Narrow.tga", TestPicture(16, 10, Rgba{90, 90, 90, 255}));
    // A volume slider on a track as wide as its thumb, with no sound name given.
    auto* equal = new VolumeSlider(frame, "m_equal", wxPoint(10, 10), "SLD_Thumb.tga", "SLD_Equal.tga", "");
    ASSERT_TRUE(equal->HasNativeWindow());
    EXPECT_EQ(equal->GetMinimum(), 10);
    EXPECT_EQ(equal->GetMaximum(), 10);
    for (int value : {0, 10, 99}) {
        equal->SetValue(value);
        // max = min makes every value's fraction 0, which puts the thumb at 0.
        EXPECT_EQ(equal->GetThumb()->GetPosition().x, 0) << value;
    }
    sound->Manager().SetMasterVolume(0.5f);
    Drag(equal, 300, true);
    EXPECT_EQ(equal->GetValue(), 10);
    EXPECT_EQ(sound->Manager().GetMasterVolume(), 0.0f) << "max = min applies 0, never NaN";

    auto* narrow = new SkinnedSlider(frame, "m_narrow", wxPoint(10, 40), "SLD_Thumb.tga", "SLD_Narrow.tga");
    ASSERT_TRUE(narrow->HasNativeWindow());
    EXPECT_EQ(narrow->GetMaximum(), 6);
    for (int x : {-40, 0, 8, 100}) {
        Drag(narrow, x, true);
        EXPECT_EQ(narrow->GetThumb()->GetPosition().x, 0) << x;
        // The 16-pixel track gives max 6 below min 10; every drag lands at 0 and releases to 0 +
        // 10 = 10.
        EXPECT_EQ(narrow->GetValue(), 10) << x;
    }
}

TEST_F(SliderCase, ReleasesApplyTheVolumeAndTheDayNightSpeed)
{
    auto* volume =
        new VolumeSlider(frame, "m_sld_one", wxPoint(88, 210), "SLD_Thumb.tga", "SLD_Slider.tga", "Left Click.wav");
    auto* dayNight = new DayNightSlider(frame, "m_sld_dn", wxPoint(88, 180), "SLD_Thumb.tga", "SLD_Slider_DN.tga");
    ASSERT_TRUE(volume->HasNativeWindow());
    ASSERT_TRUE(dayNight->HasNativeWindow());

    Drag(volume, 400, true);
    EXPECT_EQ(volume->GetValue(), 190);
    // The pointer at 400 clamps the thumb to 180, giving value 190, and 190 / 180 is capped at
    // 0.97.
    EXPECT_FLOAT_EQ(sound->Manager().GetMasterVolume(), 0.97f) << "capped below full volume";
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return sound->Begun().size() == 1; }), "the slider's sound"));
    // The release also plays the sound named at construction, seen by the recorder as one begun
    // sound at LeftClickRate.
    EXPECT_EQ(sound->Begun(), std::vector<unsigned>{LeftClickRate});

    Drag(volume, -20, true);
    EXPECT_EQ(volume->GetValue(), 10);
    // The pointer at -20 clamps to 0, giving value 10 and volume 10 / 180.
    EXPECT_FLOAT_EQ(sound->Manager().GetMasterVolume(), static_cast<float>(10.0 / 180.0));

    client.timeline.clear();
    Drag(dayNight, 90, true);
    EXPECT_EQ(dayNight->GetValue(), 100);
    // The pointer at 90 gives value 100 and speed 100 / 180, logged to four places as 0.5556.
    EXPECT_EQ(client.timeline, std::vector<std::string>{"SetDayNightSpeed(0.5556)"});
    EXPECT_FLOAT_EQ(client.dayNightSpeed, static_cast<float>(100.0 / 180.0));
    EXPECT_EQ(client::Settings::Instance().ReadString(client::SETTINGS_CHAT, "day_night_cycle"), "nothing")
        << "only OK writes the speed";
}

TEST_F(SliderCase, ALostCaptureEndsTheDragWithoutApplyingIt)
{
    auto* volume =
        new VolumeSlider(frame, "m_sld_one", wxPoint(88, 210), "SLD_Thumb.tga", "SLD_Slider.tga", "Left Click.wav");
    ASSERT_TRUE(volume->HasNativeWindow());
    // The slider has to be on the screen before the drag whose capture is checked next.
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return volume->IsShownOnScreen(); }), "the slider on the screen"));
    // A known volume beforehand shows that the lost capture applies nothing.
    sound->Manager().SetMasterVolume(0.25f);

    Drag(volume, 100, false);
    ASSERT_TRUE(volume->IsDragging());
    ASSERT_TRUE(volume->HasCapture());
    // What the toolkit does when something else takes the pointer (a modal
    // dialog, another program's grab).
    volume->GTKReleaseMouseAndNotify();
    EXPECT_FALSE(volume->IsDragging());
    EXPECT_FALSE(volume->HasCapture());
    // The thumb at 100 plus half its width gives value 110, yet no volume is applied.
    EXPECT_EQ(volume->GetValue(), 110) << "the thumb's centre";
    EXPECT_FLOAT_EQ(sound->Manager().GetMasterVolume(), 0.25f) << "only a release applies the volume";

    // A release and a lost capture both arriving: the second finds no drag.
    Drag(volume, 40, true);
    EXPECT_FALSE(volume->HasCapture());
    wxMouseCaptureLostEvent lost(volume->GetId());
    lost.SetEventObject(volume);
    volume->GetEventHandler()->ProcessEvent(lost);
    // The release at 40 set the value to 50; the late capture-lost event changes nothing.
    EXPECT_EQ(volume->GetValue(), 50);

    // A slider deleted in the middle of a drag lets the pointer go.
    Drag(volume, 70, false);
    ASSERT_TRUE(volume->HasCapture());
    delete volume;
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

} // namespace korvanth::gui::test
