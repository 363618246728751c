// Finding windows by window name among real toolkit windows.

#include "gui/platform/WindowLookup.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "gui/tests/support/GuiTestSupport.h"

namespace korvanth::gui::test {

// Each window is given a title or label that differs from its window name, so a lookup that
// matched titles or labels would fail the checks.
TEST(WindowLookup, FindsLiveWindowsByTheirWindowNameOnly)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    // The title is "m_title_only" and the window name is "host_frame". Only the name may be found.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "m_title_only", wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_FRAME_STYLE, "host_frame");
    auto* dialog = new wxDialog(frame, wxID_ANY, "m_buddy_window", wxDefaultPosition, wxDefaultSize, 0, "other_name");
    auto* panel = new wxWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "m_panel");
    auto* text = new wxStaticText(panel, wxID_ANY, "m_label_text", wxDefaultPosition, wxDefaultSize, 0, "m_text");
    auto* other =
        new wxFrame(nullptr, wxID_ANY, "other", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "other_frame");

    EXPECT_EQ(FindLiveWindowByName("host_frame"), frame);
    EXPECT_EQ(FindLiveWindowByName("other_name"), dialog);
    EXPECT_EQ(FindLiveWindowByName("m_text"), text) << "descendants are searched";
    EXPECT_EQ(FindLiveWindowByName("m_buddy_window"), nullptr) << "never by title";
    EXPECT_EQ(FindLiveWindowByName("m_title_only"), nullptr);
    EXPECT_EQ(FindLiveWindowByName("m_label_text"), nullptr) << "never by label";
    // With a scope, only that window's descendants are searched.
    EXPECT_EQ(FindLiveWindowByName("m_text", panel), text);
    EXPECT_EQ(FindLiveWindowByName("m_text", other), nullptr) << "only below the scope";
    // The scope is excluded from its own search, so a scoped search for the scope's own name finds
    // nothing.
    EXPECT_EQ(FindLiveWindowByName("m_panel", panel), nullptr) << "the scope itself is not below itself";
    // The destroyed marker is never returned, even though windows carry it as their name.
    EXPECT_EQ(FindLiveWindowByName("[-destroyed-]"), nullptr);

    // A closed tool window is marked first; a destroyed one stays until idle time.
    MarkDestroyed(dialog);
    // Marking renames both the window name and the title to the marker, so the window drops out of
    // every later lookup.
    EXPECT_EQ(dialog->GetName(), "[-destroyed-]");
    EXPECT_EQ(dialog->GetTitle(), "[-destroyed-]");
    EXPECT_EQ(FindLiveWindowByName("other_name"), nullptr);
    EXPECT_EQ(FindLiveWindowByName("[-destroyed-]"), nullptr);
    MarkDestroyed(text);
    // A control gets the marker as its label as well.
    EXPECT_EQ(text->GetLabel(), "[-destroyed-]");
    EXPECT_EQ(FindLiveWindowByName("m_text"), nullptr);
    // A null window is accepted and changes nothing.
    MarkDestroyed(nullptr);

    // The weak reference shows when the frame is really deleted. Destroy on a top-level window
    // only queues it, so it is still alive right after the call.
    wxWeakRef<wxFrame> dying(other);
    other->Destroy();
    ASSERT_TRUE(dying) << "top-level windows go at idle time";
    // A window queued for deletion is not found, even while it still exists.
    EXPECT_EQ(FindLiveWindowByName("other_frame"), nullptr);
    auto* again =
        new wxFrame(nullptr, wxID_ANY, "again", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "other_frame");
    // A new window with the same name is found while the old one is still pending deletion.
    EXPECT_EQ(FindLiveWindowByName("other_frame"), again) << "a new window of the name is found meanwhile";

    frame->Destroy();
    // The panel lives under a frame that is queued for deletion, so it is no longer found either.
    EXPECT_EQ(FindLiveWindowByName("m_panel"), nullptr) << "children of a dying window go with it";
    again->Destroy();
    // Events and idle time are pumped until the queued windows are actually deleted.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !dying; }), "the destroyed windows to go"));
}

} // namespace korvanth::gui::test
