#include "assistant/MabrelApp.h"

#include <wx/init.h>

#include <clocale>

namespace korvanth::assistant {

MabrelApp::~MabrelApp() = default;

bool MabrelApp::OnInit()
{
    // Numbers in texts we read or write never follow the desktop's locale.
    std::setlocale(LC_NUMERIC, "C");
    m_marker = platform::dde::InstanceMarker::Acquire(MarkerTitle);
    if (!m_marker)
        return false;
    m_frame = std::make_unique<MabrelFrame>();
    return m_frame->Connect();
}

int MabrelApp::OnExit()
{
    m_frame.reset();
    m_marker.reset();
    return wxAppConsole::OnExit();
}

int RunMabrel(int argc, char** argv)
{
    wxAppConsole::SetInstance(new MabrelApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    wxAppConsole* app = wxAppConsole::GetInstance();
    int status = 0;
    // Ending at start (another copy runs, no client) is no error.
    if (app->CallOnInit())
        status = app->OnRun();
    app->OnExit();
    wxEntryCleanup();
    return status;
}

} // namespace korvanth::assistant
