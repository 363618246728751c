// The GUI test program itself: a toolkit assert fails the case that caused
// it (the toolkit's own dialog would block a run without a user), toolkit log
// output goes to stderr, and our Targa reader is the only one.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/image.h>
#include <wx/log.h>

#include "client/services/TargaImageHandler.h"
#include "gui/tests/support/GuiTestSupport.h"

namespace korvanth::gui::test {

TEST(TestRunner, ToolkitAssertsFailTheCase)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("a deliberate assert"), "a deliberate assert");
    EXPECT_NONFATAL_FAILURE(wxImage().Scale(0, 0), "toolkit assert");
}

TEST(TestRunner, TheToolkitRunsAsTheProgramStartsIt)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    EXPECT_NE(dynamic_cast<wxLogStderr*>(wxLog::GetActiveTarget()), nullptr) << "a log window would block the run";
    EXPECT_EQ(wxImage::FindHandler(wxBITMAP_TYPE_TGA), nullptr) << "the toolkit's own Targa reader is gone";
    ASSERT_NE(wxImage::FindHandler(static_cast<wxBitmapType>(client::wxTargaImageHandler::TargaBitmapType)), nullptr);
    EXPECT_NE(wxImage::FindHandler(wxBITMAP_TYPE_PNG), nullptr) << "screen grabs are saved as PNG";
    EXPECT_EQ(std::filesystem::current_path(), WorkFolder());
}

} // namespace korvanth::gui::test
