// The desktop's properties and the program folder as the running toolkit
// application reports them. Needs a display (the test command runs the tests
// under a virtual X server); skipped without one.

#include "client/services/ResourcePaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "client/services/tests/support/ServicesTestSupport.h"
#include "platform/paths/Paths.h"

namespace korvanth::client::test {

TEST(ResourcePathsDesktop, ReadsTheDisplayOfTheRunningApplication)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";

    const std::filesystem::path program = WorkFolder() / "desktop" / "bin" / "Korvanth";
    WriteAll(program, "x");
    WriteAll(WorkFolder() / "desktop" / "bin" / "Scenes" / "Only.tnx", "x");
    std::string arg0 = program.string();
    char* argv[] = {arg0.data(), nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp);
    ASSERT_TRUE(wxEntryStart(argc, argv));

    ResourcePaths& paths = ResourcePaths::Instance();
    EXPECT_EQ(paths.GetProgramFolder(), platform::paths::ToInternal(program.parent_path().string()));
    EXPECT_EQ(platform::paths::GetFileNamePart(paths.GetDefaultScene()), "ONLY.TNX");

    EXPECT_GE(paths.GetDesktopBitsPerPixel(), 15);
    int width = 0, height = 0;
    EXPECT_TRUE(paths.GetDesktopSize(&width, &height));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_FALSE(paths.GetDesktopSize(&width, nullptr));

    wxEntryCleanup();
}

} // namespace korvanth::client::test
