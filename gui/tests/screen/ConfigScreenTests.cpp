// The compound controls, the configuration window and the avatar chooser
// with the real pointer and keyboard (the input simulator) on an X server of
// their own, with no window manager and under openbox, and the pictures of
// both windows for review.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "client/services/SoundManager.h"
#include "gui/AvatarChooserDialog.h"
#include "gui/ConfigDialog.h"
#include "gui/GuiPorts.h"
#include "gui/SkinnedPulldown.h"
#include "gui/SkinnedSlider.h"
#include "gui/SkinnedTextEntry.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/ConfigFixtures.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/ToolkitWarnings.h"

#include <gtk/gtk.h>

// Last: its macros clash with names above.
#include "gui/tests/screen/ServerInput.h"
#include <X11/Xlib.h>

namespace korvanth::gui::test {

namespace {

const wxColour Grey(118, 118, 118), White(255, 255, 255);

// A borderless frame at (100, 100) and the panel filling it, which holds a
// case's controls (a frame stretches a single child over its whole area).
wxFrame* ShownFrame(const std::string& title, wxWindow*& panel)
{
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title), wxPoint(100, 100), wxSize(500, 300), wxBORDER_NONE);
    panel = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(500, 300));
    panel->SetBackgroundColour(White);
    return frame;
}

// Whether the X server has the pointer over `window` (its own X window or
// one inside it), so that a press goes to it. A window just made is where
// the program means it to be only once the toolkit has laid it out; until
// then a press there reaches whatever lay at that spot.
bool PointerOver(wxWindow* window)
{
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkWindow* under =
        seat != nullptr ? gdk_device_get_window_at_position(gdk_seat_get_pointer(seat), nullptr, nullptr) : nullptr;
    gpointer owner = nullptr;
    if (under != nullptr)
        gdk_window_get_user_data(under, &owner);
    for (auto* widget = static_cast<GtkWidget*>(owner); widget != nullptr; widget = gtk_widget_get_parent(widget))
        if (widget == window->GetHandle())
            return true;
    return false;
}

// Puts the pointer at `inside` of `window` and waits until the X server has
// it over that window.
::testing::AssertionResult PointAt(wxUIActionSimulator& simulator, wxWindow* window, const wxPoint& inside)
{
    ::testing::AssertionResult moved = MovePointer(simulator, window->ClientToScreen(inside));
    if (!moved)
        return moved;
    return WaitUntil(WithEvents([&] { return PointerOver(window); }),
                     "the pointer over the window \"" + window->GetName().utf8_string() + "\"");
}

::testing::AssertionResult ClickAt(wxUIActionSimulator& simulator, wxWindow* window, const wxPoint& inside)
{
    ::testing::AssertionResult pointed = PointAt(simulator, window, inside);
    if (pointed)
        simulator.MouseClick();
    return pointed;
}

// Whether the X server shows a popup window (a list, a menu) at `rect`.
bool PopupAt(const wxRect& rect)
{
    for (const ServerWindow& popup : PopupServerWindows())
        if (popup.rect == rect)
            return true;
    return false;
}

// Whether another program could take the pointer now, that is no window of
// this one holds it.
bool PointerIsFree()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const int status = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, 0, 0, CurrentTime);
    if (status == GrabSuccess)
        XUngrabPointer(display, CurrentTime);
    XCloseDisplay(display);
    return status == GrabSuccess;
}

// Pixels of a band of `image` unlike the band's background (its pixel at
// `blankX`, right of any text): the text drawn in it.
int InkInBand(const wxImage& image, int top, int bottom, int blankX)
{
    if (top < 0 || bottom > image.GetHeight() || blankX >= image.GetWidth())
        return 0;
    const int middle = (top + bottom) / 2;
    const unsigned char r = image.GetRed(blankX, middle), g = image.GetGreen(blankX, middle),
                        b = image.GetBlue(blankX, middle);
    int ink = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 2; x < blankX; ++x)
            ink += std::abs(image.GetRed(x, y) - r) + std::abs(image.GetGreen(x, y) - g) +
                               std::abs(image.GetBlue(x, y) - b) >
                           120
                       ? 1
                       : 0;
    return ink;
}

} // namespace

// A pulldown on a plain window under real clicks; no toolkit warning on the
// way.
class PulldownScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
        WriteControlSkins();
    }
    void TearDown() override { EXPECT_TRUE(warnings.NoneLogged()); }

    ToolkitWarnings warnings;
    wxUIActionSimulator simulator;
};

TEST_F(PulldownScreen, ThePulldownDropsItsListAndTakesAClickInIt)
{
    wxWindow* panel = nullptr;
    wxFrame* frame = ShownFrame("pulldown window", panel);
    auto* pulldown = new SkinnedPulldown(panel, "m_cfg_scene", wxPoint(20, 20), 179, "BTN_PullDown.tga", "Arial", 8,
                                         Grey, {"alpha", "beta", "gamma"}, Grey, White, "");
    ASSERT_TRUE(pulldown->HasNativeWindow());
    frame->Show();
    ASSERT_TRUE(WaitUntilMapped("pulldown window"));

    // Press, press, press: open, hidden, shown again. The presses land more
    // than the double-click distance apart: the toolkit reports the second
    // press of a quick pair at one place as a double click, not a press.
    ASSERT_TRUE(ClickAt(simulator, pulldown->GetButton(), wxPoint(3, 3)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return pulldown->GetList() != nullptr && pulldown->GetList()->IsShown(); }),
                          "the list to drop"));
    PulldownList* list = pulldown->GetList();
    const int row = list->RowHeight();
    EXPECT_EQ(pulldown->GetPopup()->GetScreenRect(), wxRect(wxPoint(120, 140), wxSize(179, 3 * row + 2)));
    EXPECT_EQ(list->GetSelection(), 0);
    ASSERT_TRUE(ClickAt(simulator, pulldown->GetButton(), wxPoint(12, 12)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !list->IsShown(); }), "the second press to hide the list"));
    ASSERT_TRUE(ClickAt(simulator, pulldown->GetButton(), wxPoint(3, 12)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return list->IsShown(); }), "the third press to show it again"));
    EXPECT_EQ(pulldown->GetList(), list);
    SavePng(GrabScreen(wxRect(100, 100, 240, 120)), "pulldown-open");

    // A click on entry 1 chooses it, and the list, destroyed from its own
    // handler, goes at idle time.
    const wxPoint second(60, row + row / 2 + 1);
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return list->HitTest(second) == 1; }), "entry 1 under the pointer's spot"));
    wxWeakRef<wxWindow> alive(list);
    ASSERT_TRUE(ClickAt(simulator, list, second));
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return pulldown->GetList() == nullptr; }), "the click in the list to choose"));
    EXPECT_EQ(pulldown->GetSelection(), 1);
    EXPECT_EQ(pulldown->GetText(), "beta");
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the list to be deleted"));
    DestroyAndWait(frame);
}

TEST_F(PulldownScreen, ALongListScrollsByItsScrollBarWithoutChoosing)
{
    wxWindow* panel = nullptr;
    wxFrame* frame = ShownFrame("long list window", panel);
    std::vector<std::string> entries;
    for (int k = 0; k < 20; ++k)
        entries.push_back("entry " + std::to_string(k));
    auto* pulldown = new SkinnedPulldown(panel, "m_cfg_avatar", wxPoint(20, 20), 179, "BTN_PullDown.tga", "Arial", 8,
                                         Grey, entries, Grey, White, "");
    frame->Show();
    ASSERT_TRUE(WaitUntilMapped("long list window"));
    ASSERT_TRUE(ClickAt(simulator, pulldown->GetButton(), wxPoint(3, 3)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return pulldown->GetList() != nullptr && pulldown->GetList()->IsShown(); }),
                          "the list to drop"));
    PulldownList* list = pulldown->GetList();
    const wxSize size = list->GetSize();
    EXPECT_EQ(size.y, 8 * list->RowHeight() + 2);

    // The scroll bar, at the list's right edge, shows itself in full once
    // the pointer is over it; a click low in it scrolls the list down.
    const wxPoint bar(size.x - 5, size.y - 10);
    ASSERT_TRUE(MovePointer(simulator, list->ClientToScreen(bar - wxPoint(20, 0))));
    ASSERT_TRUE(MovePointer(simulator, list->ClientToScreen(bar)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(list->ClientToScreen(bar)) != "255,255,255"; }),
                          "the scroll bar under the pointer"));
    simulator.MouseClick();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return pulldown->GetList() != list || list->GetTopItem() > 0; }),
                          "the list to scroll"));
    for (int round = 0; round < 5; ++round)
        Pump();
    ASSERT_EQ(pulldown->GetList(), list) << "the click in the scroll bar chose nothing";
    EXPECT_TRUE(list->IsShown());
    EXPECT_EQ(pulldown->GetSelection(), 0);
    SavePng(GrabScreen(wxRect(100, 100, 240, 200)), "pulldown-long-scrolled");
    DestroyAndWait(frame);
}

// After any use of one list (a choice, Escape, a click elsewhere), the first
// click on another pulldown's arrow drops that list, and a click where its
// entry shows chooses the entry.
TEST_F(PulldownScreen, AnyClickOnAnArrowWhileNoListShowsOpensThatList)
{
    wxWindow* panel = nullptr;
    wxFrame* frame = ShownFrame("two pulldowns", panel);
    frame->Show();
    ASSERT_TRUE(WaitUntilMapped("two pulldowns"));
    const wxPoint blank = panel->ClientToScreen(wxPoint(450, 250));

    enum class Step { OpenA, OpenB, ChooseInA, ChooseInB, Escape, ClickElsewhere };
    struct Sequence {
        const char* what;
        std::vector<Step> steps;
    } sequences[] = {
        {"B hidden by Escape, then a choice in A", {Step::OpenB, Step::Escape, Step::OpenA, Step::ChooseInA}},
        {"B hidden by a click elsewhere, then a choice in A",
         {Step::OpenB, Step::ClickElsewhere, Step::OpenA, Step::ChooseInA}},
        {"a choice in B, then one in A", {Step::OpenB, Step::ChooseInB, Step::OpenA, Step::ChooseInA}},
        {"B hidden by Escape, then Escape in A", {Step::OpenB, Step::Escape, Step::OpenA, Step::Escape}},
        {"a choice in A, then B hidden and A chosen again",
         {Step::OpenA, Step::ChooseInA, Step::OpenB, Step::ClickElsewhere, Step::OpenA, Step::ChooseInA}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        // Side by side, each with a text field just below it that a click
        // meant for the list's bottom entry would hit.
        auto* a = new SkinnedPulldown(panel, "m_a", wxPoint(20, 20), 179, "BTN_PullDown.tga", "Arial", 8, Grey,
                                      {"a0", "a1", "a2"}, Grey, White, "");
        auto* b = new SkinnedPulldown(panel, "m_b", wxPoint(250, 20), 179, "BTN_PullDown.tga", "Arial", 8, Grey,
                                      {"b0", "b1", "b2"}, Grey, White, "");
        auto* below = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(250, 60), wxSize(179, 60));
        int clicksBelow = 0;
        below->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
            ++clicksBelow;
            event.Skip();
        });
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return b->GetButton()->IsShownOnScreen(); }), "the pulldowns"));
        SkinnedPulldown* current = nullptr;
        // Clicks on one arrow alternate between two spots more than the
        // double-click distance apart: the toolkit reports the second press
        // of a quick pair at one place as a double click, not a press.
        int arrowClicks = 0;
        const auto open = [&](SkinnedPulldown* pulldown) {
            ++arrowClicks;
            const wxPoint spot = arrowClicks % 2 == 0 ? wxPoint(3, 3) : wxPoint(12, 12);
            if (!ClickAt(simulator, pulldown->GetButton(), spot))
                return false;
            current = pulldown;
            return static_cast<bool>(
                WaitUntil(WithEvents([&] { return pulldown->GetList() != nullptr && pulldown->GetList()->IsShown(); }),
                          "the list to drop"));
        };
        const auto choose = [&](SkinnedPulldown* pulldown, int entry) {
            PulldownList* list = pulldown->GetList();
            const int row = list->RowHeight();
            if (!ClickAt(simulator, list, wxPoint(60, entry * row + row / 2 + 1)))
                return false;
            return WaitUntil(WithEvents([&] { return pulldown->GetList() == nullptr; }), "the choice") &&
                   pulldown->GetSelection() == entry;
        };
        const auto hidden = [&] {
            return WaitUntil(WithEvents([&] {
                                 return !current->GetList()->IsShown() &&
                                        !PopupAt(current->GetPopup()->GetScreenRect());
                             }),
                             "the list to hide");
        };
        for (Step step : sequence.steps) {
            switch (step) {
            case Step::OpenA: ASSERT_TRUE(open(a)); break;
            case Step::OpenB: ASSERT_TRUE(open(b)); break;
            case Step::ChooseInA: ASSERT_TRUE(choose(a, 1)); break;
            case Step::ChooseInB: ASSERT_TRUE(choose(b, 0)); break;
            case Step::Escape:
                simulator.Char(WXK_ESCAPE);
                ASSERT_TRUE(hidden());
                break;
            case Step::ClickElsewhere:
                ASSERT_TRUE(MovePointer(simulator, blank));
                simulator.MouseClick();
                ASSERT_TRUE(hidden());
                break;
            }
        }
        EXPECT_FALSE(SkinnedPulldown::IsListShown());

        // The first click on B's arrow drops B's list; a click on its bottom
        // entry chooses it and reaches nothing below.
        ASSERT_TRUE(open(b)) << "the first click on the arrow";
        EXPECT_TRUE(SkinnedPulldown::IsListShown());
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return PopupAt(b->GetPopup()->GetScreenRect()); }),
                              "B's list on the X server's screen"));
        ASSERT_TRUE(choose(b, 2));
        EXPECT_EQ(b->GetText(), "b2");
        EXPECT_EQ(clicksBelow, 0);
        EXPECT_FALSE(SkinnedPulldown::IsListShown());
        DestroyAndWait(a);
        DestroyAndWait(b);
        DestroyAndWait(below);
    }
    DestroyAndWait(frame);
}

// A user quicker than the program: the press on B's arrow reaches the X
// server right behind the input that ends A's list (a choice, Escape, a
// click elsewhere), before the program has read that input. Ending a list
// gives the pointer back and takes the list off the screen at once, not
// when the program is next idle, so the press drops B's list instead of
// being taken by A's. The pointer has been over A's list before, as a
// choice needs: a press the X server made while the list still held the
// pointer goes, in the toolkit, to the window it last saw the pointer
// enter, and when the pointer never entered the list that is the list's own
// window, where the toolkit drops the press once the list is hidden.
TEST_F(PulldownScreen, AClickOnAnArrowRightBehindTheInputThatEndsAListOpensThatList)
{
    ServerInput burst;
    ASSERT_TRUE(burst.Works());
    wxWindow* panel = nullptr;
    wxFrame* frame = ShownFrame("quick user", panel);
    auto* a = new SkinnedPulldown(panel, "m_a", wxPoint(20, 20), 179, "BTN_PullDown.tga", "Arial", 8, Grey,
                                  {"a0", "a1", "a2"}, Grey, White, "");
    auto* b = new SkinnedPulldown(panel, "m_b", wxPoint(250, 20), 179, "BTN_PullDown.tga", "Arial", 8, Grey,
                                  {"b0", "b1", "b2"}, Grey, White, "");
    frame->Show();
    ASSERT_TRUE(WaitUntilMapped("quick user"));
    // The places a burst goes to, laid out where the case means them.
    const wxPoint blank(450, 250);
    ASSERT_TRUE(PointAt(simulator, panel, blank));
    ASSERT_TRUE(PointAt(simulator, b->GetButton(), wxPoint(8, 8)));

    enum class End { Choice, Escape, ClickElsewhere };
    const struct {
        const char* what;
        End end;
    } rows[] = {
        {"a choice in A", End::Choice},
        {"Escape in A", End::Escape},
        {"a click elsewhere", End::ClickElsewhere},
    };
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Presses on one arrow alternate between two spots more than the
        // double-click distance apart.
        ++round;
        const wxPoint spot = round % 2 == 0 ? wxPoint(3, 3) : wxPoint(12, 12);
        ASSERT_TRUE(ClickAt(simulator, a->GetButton(), spot));
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return a->GetList() != nullptr && a->GetList()->IsShown(); }),
                              "A's list to drop"));
        PulldownList* list = a->GetList();
        const int height = list->RowHeight();
        ASSERT_TRUE(PointAt(simulator, list, wxPoint(60, height + height / 2 + 1)));
        switch (row.end) {
        case End::Choice: burst.Click(); break;
        case End::Escape: burst.Escape(); break;
        case End::ClickElsewhere: burst.MoveTo(panel->ClientToScreen(blank)).Click(); break;
        }
        burst.MoveTo(b->GetButton()->ClientToScreen(wxPoint(15, 15) - spot)).Click().Send();

        ASSERT_TRUE(WaitUntil(WithEvents([&] { return b->GetList() != nullptr && b->GetList()->IsShown(); }),
                              "B's list to drop"));
        EXPECT_TRUE(a->GetList() == nullptr || !a->GetList()->IsShown());
        EXPECT_EQ(a->GetSelection(), row.end == End::Choice ? 1 : 0);
        a->SetSelection(0);
        const wxRect shown = b->GetPopup()->GetScreenRect();
        EXPECT_TRUE(WaitUntil(WithEvents([&] {
                                  const std::vector<ServerWindow> popups = PopupServerWindows();
                                  return popups.size() == 1 && popups.front().rect == shown;
                              }),
                              "B's list alone on the X server's screen"));
        simulator.Char(WXK_ESCAPE);
        ASSERT_TRUE(
            WaitUntil(WithEvents([&] { return !SkinnedPulldown::IsListShown() && PopupServerWindows().empty(); }),
                      "B's list to hide"));
    }
    DestroyAndWait(frame);
}

enum class Manager { Absent, Openbox };

// The configuration window at its saved place 40,40 over a host frame,
// shown and mapped on the X server; nullptr when it could not be.
ConfigDialog* ShowConfigWindow(wxFrame*& host)
{
    SaveFramePosition("m_config_window", "40,40");
    host = new wxFrame(nullptr, wxID_ANY, "host frame", wxPoint(600, 500), wxSize(200, 100));
    auto* window = new ConfigDialog(host, "m_config_window", wxPoint(50, 50));
    if (!window->HasNativeWindow())
        return nullptr;
    window->Raise();
    window->Show();
    if (!WaitUntil(WithEvents([&] { return FindServerWindow("m_config_window").has_value(); }),
                   "the configuration window to be mapped"))
        return nullptr;
    return window;
}

class ConfigLists : public ::testing::TestWithParam<Manager> {
protected:
    // A display whose input arrives, the case's window manager and the
    // files the configuration window reads.
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
        if (GetParam() == Manager::Openbox) {
            openbox.emplace();
            ASSERT_TRUE(openbox->Manages());
        }
        WriteConfigSkins();
        WriteConfigSounds();
        WriteStandardContent();
    }
    void TearDown() override { EXPECT_TRUE(warnings.NoneLogged()); }

    ToolkitWarnings warnings;
    wxUIActionSimulator simulator;
    std::optional<Openbox> openbox;
};

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, ConfigLists, ::testing::Values(Manager::Absent, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return info.param == Manager::Absent ? "NoWindowManager" : "Openbox";
                         });

// The camera list of the configuration window as the user meets it: its
// three entries on the screen at once; Escape, a click elsewhere in the
// window, a click outside every window and a second press on the button
// each close it, giving the keyboard back to the field that had it; a click
// on an entry chooses it. No toolkit warning on the way.
TEST_P(ConfigLists, TheCameraListShowsItsThreeEntriesAndClosesOnEscapeOrAClickElsewhere)
{
    const std::string prefix = GetParam() == Manager::Absent ? "camera-list-no-wm" : "camera-list-openbox";
    RecordedSound sound;
    RecordingClient client;
    GuiPorts::Install(static_cast<ClientShellPort*>(&client));
    chat::ChatPorts::Install(static_cast<chat::SceneHooksPort*>(&client));
    wxFrame* host = nullptr;
    wxWeakRef<ConfigDialog> window(ShowConfigWindow(host));
    ASSERT_NE(window.get(), nullptr);
    SkinnedPulldown* camera = window->GetCameraCutPulldown();
    ASSERT_EQ(camera->GetText(), "Message and Emoticon Triggered");
    PulldownButton* button = camera->GetButton();

    // The keyboard in the user name field (the pointer over the window, which
    // is where the keys go without a window manager). Presses on the button
    // in a row land more than the double-click distance apart: the toolkit
    // reports the second press of a quick pair at one place as a double
    // click, not a press.
    ASSERT_TRUE(MovePointer(simulator, button->ClientToScreen(wxPoint(2, 2))));
    wxTextCtrl* name = window->GetUserNameEntry()->GetTextControl();
    name->SetFocus();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return wxWindow::FindFocus() == name; }), "the user name field's focus"));

    // Dropped: its window on the screen below the box, its three rows inside
    // what the list shows, each with its text drawn.
    simulator.MouseClick();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return camera->GetList() != nullptr && camera->GetList()->IsShown(); }),
                          "the list to drop"));
    PulldownList* list = camera->GetList();
    const wxRect shown = camera->GetPopup()->GetScreenRect();
    const int row = list->RowHeight();
    EXPECT_EQ(shown.GetPosition(), camera->GetScreenPosition() + wxPoint(0, camera->GetSize().y));
    ASSERT_EQ(shown.GetSize(), wxSize(camera->GetSize().x, 3 * row + 2));
    EXPECT_TRUE(wxRect(wxGetDisplaySize()).Contains(shown));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return PopupAt(shown); }), "the list's window on the X server's screen"));
    for (int k = 0; k < 3; ++k) {
        const wxPoint middle(60, k * row + row / 2 + 1);
        EXPECT_LT(middle.y, list->GetClientSize().y);
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return list->HitTest(middle) == k; }), "entry " + std::to_string(k)))
            << "entry " << k << " at " << middle.y;
    }
    wxImage screen;
    ASSERT_TRUE(WaitUntil(WithEvents([&] {
                              screen = GrabScreen(shown);
                              for (int k = 0; k < 3; ++k)
                                  if (InkInBand(screen, k * row + 1, (k + 1) * row + 1, shown.width - 8) < 20)
                                      return false;
                              return true;
                          }),
                          "the three entries drawn on the screen"));
    EXPECT_NE(SavePng(GrabScreen(wxRect(0, 0, 440, 360)), prefix), "");

    // Escape closes it; the keys go to the user name field again.
    simulator.Char(WXK_ESCAPE);
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !list->IsShown() && !PopupAt(shown); }), "Escape to close the list"));
    EXPECT_FALSE(SkinnedPulldown::IsListShown());
    EXPECT_EQ(camera->GetList(), list);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return wxWindow::FindFocus() == name; }), "the keyboard back in the field"));
    const wxString before = name->GetValue();
    simulator.Char('z');
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return name->GetValue() != before && name->GetValue().Contains("z"); }),
                          "a key typed after Escape to reach the field"));

    // A click elsewhere in the window, and one outside every window, close
    // it; so does a second press on the button.
    const wxPoint blank = window->ClientToScreen(wxPoint(250, 272));
    struct Elsewhere {
        const char* what;
        wxPoint at;
        wxPoint press;
    } elsewhere[] = {
        {"a click on the window's background", blank, wxPoint(13, 13)},
        {"a click outside every window", wxPoint(900, 800), wxPoint(13, 13)},
        {"a second press on the button", button->ClientToScreen(wxPoint(13, 2)), wxPoint(2, 13)},
    };
    for (const Elsewhere& click : elsewhere) {
        SCOPED_TRACE(click.what);
        ASSERT_TRUE(ClickAt(simulator, button, click.press));
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return list->IsShown() && PopupAt(shown); }), "the list to drop again"));
        ASSERT_TRUE(MovePointer(simulator, click.at));
        simulator.MouseClick();
        ASSERT_TRUE(
            WaitUntil(WithEvents([&] { return !list->IsShown() && !PopupAt(shown); }), "the click to close the list"));
        EXPECT_FALSE(SkinnedPulldown::IsListShown());
        EXPECT_EQ(camera->GetList(), list) << "kept, as after a second press";
        EXPECT_EQ(camera->GetSelection(), 2) << "nothing chosen";
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return wxWindow::FindFocus() == name; }), "the keyboard back"));
    }

    // A click on the first entry chooses it.
    ASSERT_TRUE(ClickAt(simulator, button, wxPoint(2, 2)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return list->IsShown(); }), "the list to drop once more"));
    ASSERT_TRUE(ClickAt(simulator, list, wxPoint(60, row / 2 + 1)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return camera->GetList() == nullptr; }), "the click in the list to choose"));
    EXPECT_EQ(camera->GetSelection(), 0);
    EXPECT_EQ(camera->GetText(), "Disabled");

    // A window closed while its list is down takes the list along and gives
    // the pointer back (the list holds it while shown).
    SkinnedPulldown* scene = window->GetScenePulldown();
    ASSERT_TRUE(ClickAt(simulator, scene->GetButton(), wxPoint(8, 8)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return scene->GetPopup() != nullptr && scene->GetPopup()->IsShown(); }),
                          "the scene list to drop"));
    const wxRect scenes = scene->GetPopup()->GetScreenRect();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return PopupAt(scenes); }), "the scene list on the screen"));
    EXPECT_FALSE(PointerIsFree());
    DestroyAndWait(window.get());
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !PopupAt(scenes); }), "the list to go with its window"));
    EXPECT_TRUE(PointerIsFree());
    DestroyAndWait(host);
    GuiPorts::ResetAll();
    chat::ChatPorts::ResetAll();
}

// The scene list with paths wider than the list (scenes without a
// description show their path): no horizontal scroll bar, which would lie
// over the bottom row and take the click meant for it; each path cut with
// "..." keeps its end; a click anywhere on a row chooses that row, the
// bottom row's lowest pixels too.
TEST_P(ConfigLists, EveryRowOfTheSceneListIsChosenWhereItShows)
{
    const std::string longScene = "zz_the_harbour_quarter_of_the_old_town/at_night_in_the_rain/harbour.tnx";
    WriteContentFile("scenes/" + longScene);
    RecordedSound sound;
    RecordingClient client;
    GuiPorts::Install(static_cast<ClientShellPort*>(&client));
    chat::ChatPorts::Install(static_cast<chat::SceneHooksPort*>(&client));
    wxFrame* host = nullptr;
    wxWeakRef<ConfigDialog> window(ShowConfigWindow(host));
    ASSERT_NE(window.get(), nullptr);
    SkinnedPulldown* scene = window->GetScenePulldown();
    const std::vector<std::string>& entries = scene->GetEntries();
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_EQ(entries.back(), ScenePath(longScene));

    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        // Presses on the button in a row land more than the double-click
        // distance apart.
        ASSERT_TRUE(ClickAt(simulator, scene->GetButton(), k % 2 == 0 ? wxPoint(3, 3) : wxPoint(12, 12)));
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return scene->GetList() != nullptr && scene->GetList()->IsShown(); }),
                              "the list to drop"));
        PulldownList* list = scene->GetList();
        const wxRect shown = scene->GetPopup()->GetScreenRect();
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return PopupAt(shown); }), "the list on the X server's screen"));
        const int row = list->RowHeight();
        ASSERT_EQ(shown.height, 4 * row + 2);

        // The rows fit the list: nothing to scroll sideways, no bar for it.
        auto* rows = GTK_SCROLLED_WINDOW(list->GetHandle());
        GtkAdjustment* sideways = gtk_scrolled_window_get_hadjustment(rows);
        EXPECT_LE(gtk_adjustment_get_upper(sideways), gtk_adjustment_get_page_size(sideways));
        EXPECT_FALSE(gtk_widget_get_mapped(gtk_scrolled_window_get_hscrollbar(rows)));
        for (unsigned e = 0; e < entries.size(); ++e) {
            const std::string text = list->GetString(e).utf8_string();
            if (text == entries[e])
                continue;
            ASSERT_GT(text.size(), 3u);
            EXPECT_EQ(text.substr(0, 3), "...") << text;
            EXPECT_TRUE(entries[e].ends_with(text.substr(3))) << text << " is not the end of " << entries[e];
        }
        EXPECT_TRUE(list->GetString(3).EndsWith("HARBOUR.TNX")) << "the file name shows";

        // The pointer comes down into the row and clicks it just above its
        // bottom edge.
        const wxPoint at(60, (k + 1) * row - 2);
        ASSERT_TRUE(MovePointer(simulator, list->ClientToScreen(at - wxPoint(0, row / 2))));
        ASSERT_TRUE(MovePointer(simulator, list->ClientToScreen(at)));
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return list->HitTest(at) == k; }), "the row under the pointer"));
        if (k == 3) {
            EXPECT_NE(SavePng(GrabScreen(wxRect(0, 0, 440, 200)),
                              GetParam() == Manager::Absent ? "scene-list-no-wm" : "scene-list-openbox"),
                      "");
        }
        simulator.MouseClick();
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return scene->GetList() == nullptr; }), "the click to choose"));
        EXPECT_EQ(scene->GetSelection(), k);
        EXPECT_EQ(scene->GetText(), entries[static_cast<std::size_t>(k)]);
    }
    DestroyAndWait(window.get());
    DestroyAndWait(host);
    GuiPorts::ResetAll();
    chat::ChatPorts::ResetAll();
}

TEST(ConfigScreen, DraggingTheVolumeThumbSetsTheVolumeOnRelease)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    wxUIActionSimulator simulator;
    ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
    WriteControlSkins();
    WriteConfigSounds();
    RecordedSound sound;
    wxWindow* panel = nullptr;
    wxFrame* frame = ShownFrame("slider window", panel);
    auto* slider =
        new VolumeSlider(panel, "m_sld_one", wxPoint(88, 110), "SLD_Thumb.tga", "SLD_Slider.tga", "Left Click.wav");
    ASSERT_TRUE(slider->HasNativeWindow());
    frame->Show();
    ASSERT_TRUE(WaitUntilMapped("slider window"));
    ASSERT_EQ(slider->GetThumb()->GetPosition(), wxPoint(11, -3));

    ASSERT_TRUE(MovePointer(simulator, slider->ClientToScreen(wxPoint(21, 5)))); // the thumb's middle
    simulator.MouseDown();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return slider->IsDragging(); }), "the press on the thumb"));
    for (int x : {80, 160, 250})
        ASSERT_TRUE(MovePointer(simulator, slider->ClientToScreen(wxPoint(x, 5))));
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return slider->GetThumb()->GetPosition().x == 180; }), "the thumb at the end"));
    EXPECT_EQ(slider->GetValue(), 10) << "the value follows on the release";
    simulator.MouseUp();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !slider->IsDragging(); }), "the release"));
    EXPECT_EQ(slider->GetThumb()->GetPosition(), wxPoint(180, -3));
    EXPECT_EQ(slider->GetValue(), 190);
    EXPECT_FALSE(slider->HasCapture());
    EXPECT_FLOAT_EQ(sound.Manager().GetMasterVolume(), 0.97f);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !sound.Begun().empty(); }), "the slider's sound"));
    EXPECT_EQ(sound.Begun(), std::vector<unsigned>{LeftClickRate});
    DestroyAndWait(frame);
}

TEST(ConfigScreen, TheWindowsAsTheUserSeesThemAndAPictureClicked)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    wxUIActionSimulator simulator;
    ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
    WriteConfigSkins();
    WriteConfigSounds();
    WriteStandardContent();
    for (const char* extra : {"avatars/01_gus/01_gus.tnx", "avatars/01_hal/01_hal.tnx", "avatars/01_ivy/01_ivy.tnx"})
        WriteContentFile(extra, "Extra\n");
    RecordedSound sound;
    sound.Manager().SetMasterVolume(0.5f);
    RecordingClient client;
    GuiPorts::Install(static_cast<ClientShellPort*>(&client));
    chat::ChatPorts::Install(static_cast<chat::SceneHooksPort*>(&client));
    SaveFramePosition("m_config_window", "40,40");
    SaveFramePosition("m_avatar_window", "500,100");
    auto* host = new wxFrame(nullptr, wxID_ANY, "host frame", wxPoint(600, 500), wxSize(200, 100));

    wxWeakRef<ConfigDialog> window(new ConfigDialog(host, "m_config_window", wxPoint(50, 50)));
    ASSERT_TRUE(window->HasNativeWindow());
    ASSERT_EQ(window->GetAvatarPaths().size(), 8u);
    window->Raise();
    window->Show();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return ServerWindowPosition("m_config_window") == wxPoint(40, 40); }),
                          "the configuration window at its saved place"));

    // The pick-avatar button, pressed with the pointer, opens the chooser.
    ASSERT_TRUE(ClickAt(simulator, FindLiveWindowByName("BTN_CFG_PickAvatar", window.get()), wxPoint(8, 8)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return ServerWindowPosition("m_avatar_window") == wxPoint(500, 100); }),
                          "the chooser at its saved place"));
    auto* chooser = dynamic_cast<AvatarChooserDialog*>(FindLiveWindowByName("m_avatar_window", window.get()));
    ASSERT_NE(chooser, nullptr);

    // What the user sees: every control drawn where it belongs.
    const wxPoint at(40, 40);
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(at + wxPoint(20 + 8, 259 + 8)) == "40,170,60"; }),
                          "the OK button to be drawn"));
    const wxImage config = GrabScreen(wxRect(at, wxSize(ConfigWidth, ConfigHeight)));
    EXPECT_NE(SavePng(config, "config-window"), "");
    EXPECT_EQ(PixelText(config, 88, 33), "118,118,118") << "the scene pulldown's outline";
    EXPECT_EQ(PixelText(config, 88 + 246, 33 + 19), "118,118,118");
    EXPECT_EQ(PixelText(config, 88 + 40, 112), "118,118,118") << "the user name entry's outline";
    EXPECT_EQ(PixelText(config, 324 + 8, 5 + 8), "200,40,40") << "the close button above the top piece";
    EXPECT_EQ(PixelText(config, 88 + 100 + 3, 210 + 1), "240,140,20") << "the volume thumb at half volume";
    for (wxWindow* child : window->GetChildren()) {
        auto* label = dynamic_cast<wxStaticText*>(child);
        if (label == nullptr)
            continue;
        SCOPED_TRACE(label->GetLabel().utf8_string());
        const wxRect rect = label->GetRect();
        ASSERT_TRUE(wxRect(config.GetSize()).Contains(rect))
            << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
        EXPECT_GE(rect.width, label->GetBestSize().x) << "the toolkit's own measure of the text fits";
        int dark = 0;
        for (int y = rect.y; y < rect.GetBottom(); ++y)
            for (int x = rect.x; x < rect.GetRight(); ++x)
                dark += config.GetRed(x, y) < 100 ? 1 : 0;
        EXPECT_GT(dark, 10) << "the label's text is drawn inside the window";
    }

    const wxPoint chooserAt(500, 100);
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return ScreenPixel(chooserAt + wxPoint(117 + 2, 128 + 2)) == "240,190,160"; }),
                  "the last picture to be drawn"));
    const wxImage pictures = GrabScreen(wxRect(chooserAt, wxSize(ChooserWidth, ChooserHeight)));
    EXPECT_NE(SavePng(pictures, "avatar-chooser"), "");
    EXPECT_EQ(PixelText(pictures, 18 + 2, 29 + 2), "60,100,160") << "picture 0";
    EXPECT_EQ(PixelText(pictures, 84 + 2, 62 + 2), "132,130,160") << "picture 6";
    EXPECT_EQ(PixelText(pictures, 123 + 8, 5 + 8), "200,40,40") << "the chooser's close button";

    // Hovering a picture lights it; a click on picture 6 (row 2, column 3)
    // chooses the seventh avatar and closes the chooser.
    AvatarPictureButton* six = chooser->GetPicture(6);
    ASSERT_TRUE(MovePointer(simulator, six->ClientToScreen(wxPoint(15, 15))));
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(six->ClientToScreen(wxPoint(5, 1))) == "240,220,40"; }),
                          "the highlight picture"));
    wxWeakRef<wxWindow> alive(chooser);
    simulator.MouseClick();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the chooser to close"));
    EXPECT_EQ(window->GetAvatarPulldown()->GetSelection(), 6);

    // OK loads it.
    ASSERT_TRUE(ClickAt(simulator, FindLiveWindowByName("BTN_CFG_Ok", window.get()), wxPoint(8, 8)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !window; }), "OK to close the window"));
    ASSERT_GE(client.timeline.size(), 2u);
    EXPECT_EQ(client.timeline[1].rfind("LoadAvatar(" + AvatarPath("01_hal/01_hal.tnx") + ", keep=true", 0), 0u)
        << client.timeline[1];
    DestroyAndWait(host);
    GuiPorts::ResetAll();
    chat::ChatPorts::ResetAll();
}

} // namespace korvanth::gui::test
