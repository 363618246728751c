// The seven resource dialogs as the X server shows them, one picture each
// in the build folder's screenshots/gui for a look by eye.

#include <gtest/gtest.h>

#include "gui/resource/DialogResources.h"
#include "gui/resource/ResourceTable.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"

namespace korvanth::gui::test {

// Each dialog resource is built, shown at 100,100 and grabbed only once the X server both maps a
// window with the record's title and shows the record's background colour at 3,3 inside it. The
// grab covers the record's width and height and is saved as a PNG.
TEST(ResourceDialogScreen, EachDialogIsDrawnAtItsSizeInItsColours)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    EnsureDialogResources();
    for (const DialogResourceText& resource : DialogResourceTexts()) {
        SCOPED_TRACE(resource.name);
        const DialogRecord* record = ResourceTable::Default().Find(resource.name);
        ASSERT_NE(record, nullptr);
        BuiltResourceDialog dialog(resource.name);
        ASSERT_TRUE(dialog.Built());
        dialog->Move(100, 100);
        dialog->Show();
        ASSERT_TRUE(WaitUntilMapped(record->title));
        std::optional<wxPoint> at;
        ASSERT_TRUE(WaitUntil(WithEvents([&] {
                                  at = ServerWindowPosition(record->title);
                                  // ColourText gives the same r,g,b text that ScreenPixel returns,
                                  // so a match means the dialog has been painted, not just mapped.
                                  return at && ScreenPixel(*at + wxPoint(3, 3)) == ColourText(record->background->red,
                                                                                              record->background->green,
                                                                                              record->background->blue);
                              }),
                              "the dialog's background on the screen"));
        // Ten more rounds of events let paints still queued reach the screen before the grab.
        for (int round = 0; round < 10; ++round)
            Pump();
        const wxImage grab = GrabScreen(wxRect(*at, wxSize(record->width, record->height)));
        EXPECT_EQ(grab.GetWidth(), record->width);
        EXPECT_EQ(grab.GetHeight(), record->height);
        EXPECT_NE(SavePng(grab, "resource-dialog-" + record->name), "");
    }
}

} // namespace korvanth::gui::test
