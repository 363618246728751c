// The client's test program: every process works in a fresh folder of its
// own (the working folder, the program folder and the settings' folder,
// whose name never holds "CITY"), with a private runtime folder for the
// companion link's socket; the engine, geometry and renderer classes are
// registered; the toolkit is started as the program starts it (toolkit
// asserts become case failures). The cases need an X display, which the
// test command provides; without one they are skipped. Listing the cases
// starts nothing.

#include "DxRenderer/RendererClasses.h"
#include "engine/core/EngineClasses.h"
#include "engine/geometry/GeometryClasses.h"
#include "gui/tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace korvanth::client::test {

namespace {
std::filesystem::path g_work;
} // namespace

const std::filesystem::path& WorkFolder()
{
    return g_work;
}

} // namespace korvanth::client::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    using namespace korvanth;
    std::filesystem::path folder;
    for (int attempt = 0; attempt < 10 && (folder.empty() || folder.string().find("CITY") != std::string::npos);
         ++attempt) {
        if (!folder.empty())
            gui::test::RemoveWorkFolder();
        folder = gui::test::MakeWorkFolder("korvanth-client");
    }
    if (folder.empty()) {
        std::fprintf(stderr, "cannot make a work folder\n");
        return 2;
    }
    client::test::g_work = folder;
    const std::filesystem::path runtime = folder / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();
    Tnx::RegisterRendererClasses();

    gui::test::InstallAssertHandler();
    if (!gui::test::StartToolkit((folder / "Korvanth").string()))
        std::fprintf(stderr, "%s: the cases %s\n", gui::test::StartProblem().c_str(),
                     gui::test::NoDisplayNamed() ? "are skipped" : "fail");

    int result = RUN_ALL_TESTS();
    gui::test::StopToolkit();
    gui::test::RemoveWorkFolder();
    if (result == 0 && gui::test::AssertsOutsideCases() > 0)
        result = 1;
    return result;
}
