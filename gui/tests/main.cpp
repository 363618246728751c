// The GUI test program: a fresh work folder per process (the working folder
// and the program folder, so skins written below it are the program's), the
// toolkit started as the program starts it, toolkit asserts turned into case
// failures. Listing the cases starts nothing: the build lists them outside
// any X server.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    using namespace korvanth::gui::test;
    InstallAssertHandler();
    const std::filesystem::path folder = MakeWorkFolder("korvanth-gui");
    if (folder.empty()) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 2;
    }
    SetScreenshotFolder(std::filesystem::path(KORVANTH_BINARY_DIR) / "screenshots" / "gui");
    // What the toolkit records for the user (the recently used files a
    // chooser adds to) goes into the work folder, not the user's own.
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    if (!StartToolkit((folder / "Korvanth").string()))
        std::fprintf(stderr, "%s: the cases that need a display %s\n", StartProblem().c_str(),
                     NoDisplayNamed() ? "are skipped" : "fail");

    int result = RUN_ALL_TESTS();
    StopToolkit();
    RemoveWorkFolder();
    if (result == 0 && AssertsOutsideCases() > 0)
        result = 1;
    return result;
}
