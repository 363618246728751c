// The compound controls, the configuration window and the avatar chooser
// with the real pointer (the input simulator) on an X server of their own,
// and the pictures of both windows for review.

#include <gtest/gtest.h>

#include <optional>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "client/services/SoundManager.h"
#include "gui/AvatarChooserDialog.h"
#include "gui/ConfigDialog.h"
#include "gui/GuiPorts.h"
#include "gui/SkinnedPulldown.h"
#include "gui/SkinnedSlider.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/ConfigFixtures.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"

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

::testing::AssertionResult ClickAt(wxUIActionSimulator& simulator, wxWindow* window, const wxPoint& inside)
{
    ::testing::AssertionResult moved = MovePointer(simulator, window->ClientToScreen(inside));
    if (moved)
        simulator.MouseClick();
    return moved;
}

} // namespace

TEST(ConfigScreen, ThePulldownDropsItsListAndTakesAClickInIt)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    wxUIActionSimulator simulator;
    ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
    WriteControlSkins();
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
    EXPECT_EQ(list->GetPosition(), wxPoint(20, 40));
    EXPECT_EQ(list->GetSize(), wxSize(179, 20));
    EXPECT_EQ(list->GetSelection(), 0);
    ASSERT_TRUE(ClickAt(simulator, pulldown->GetButton(), wxPoint(12, 12)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !list->IsShown(); }), "the second press to hide the list"));
    ASSERT_TRUE(ClickAt(simulator, pulldown->GetButton(), wxPoint(3, 12)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return list->IsShown(); }), "the third press to show it again"));
    EXPECT_EQ(pulldown->GetList(), list);
    SavePng(GrabScreen(wxRect(100, 100, 240, 80)), "pulldown-open");

    // The list is one row tall: scrolled to entry 1, a click chooses it, and
    // the list, destroyed from its own handler, goes at idle time.
    list->SetFirstItem(1);
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return list->HitTest(wxPoint(60, 8)) == 1; }), "entry 1 under the pointer's spot"));
    wxWeakRef<wxWindow> alive(list);
    ASSERT_TRUE(ClickAt(simulator, list, wxPoint(60, 8)));
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return pulldown->GetList() == nullptr; }), "the click in the list to choose"));
    EXPECT_EQ(pulldown->GetSelection(), 1);
    EXPECT_EQ(pulldown->GetText(), "beta");
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the list to be deleted"));
    DestroyAndWait(frame);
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
}

} // namespace korvanth::gui::test
