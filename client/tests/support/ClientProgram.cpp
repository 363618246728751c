#include "client/tests/support/ClientProgram.h"

#include "DxRenderer/RendererClasses.h"
#include "client/ClientApp.h"
#include "engine/core/EngineClasses.h"
#include "engine/geometry/GeometryClasses.h"
#include "gui/tests/support/GuiTestSupport.h"

#include <wx/app.h>

namespace korvanth::client::test {

::testing::AssertionResult StartClientProgram(const std::string& programPath)
{
    gui::test::InstallAssertHandler();
    Tnx::RegisterEngineClasses();
    Tnx::RegisterGeometryClasses();
    Tnx::RegisterRendererClasses();
    // The toolkit keeps the arguments for the application's life.
    static std::string argument0;
    static char* argv[2] = {nullptr, nullptr};
    argument0 = programPath;
    argv[0] = argument0.data();
    int argc = 1;
    wxApp::SetInstance(new ClientApp);
    if (!wxEntryStart(argc, argv))
        return ::testing::AssertionFailure() << "the toolkit did not start";
    if (!wxTheApp->CallOnInit())
        return ::testing::AssertionFailure() << "the client's start-up failed";
    return ::testing::AssertionSuccess();
}

} // namespace korvanth::client::test
