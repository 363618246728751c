#include "client/ClientApp.h"

#include "client/Chat3DClient.h"
#include "client/ClientWiring.h"
#include "client/HostSeams.h"
#include "client/ProgramIcon.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/DebugLog.h"
#include "client/base/ProgramEnvironment.h"
#include "client/services/ResourcePaths.h"
#include "client/services/SoundManager.h"
#include "platform/paths/Paths.h"

#include <clocale>
#include <cstdlib>
#include <exception>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <wx/log.h>

namespace korvanth::client {

namespace {

ClientApp* g_running = nullptr;

// The toolkit's log messages as debug lines, never as modal boxes (a
// missing picture must not stop the program with a dialog).
class DebugLogTarget : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override
    {
        DebugLog::Instance() << "toolkit: " << text.utf8_string() << std::endl;
    }
};

// One step below the thread's priority; a refusal changes nothing.
void LowerThreadPriority()
{
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, current + 1);
}

// KORVANTH_EXIT_AFTER_FRAMES=N closes the frame in order after N presented
// frames (tests and the start-up benchmark); 0 or unset runs until closed.
int ExitAfterFrames()
{
    const char* text = std::getenv("KORVANTH_EXIT_AFTER_FRAMES");
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    const long frames = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && frames > 0 && frames < 1000000 ? static_cast<int>(frames) : 0;
}

void DebugAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                    const wxString& message)
{
    DebugLog::Instance() << "toolkit assertion in " << function.utf8_string() << " (" << file.utf8_string() << ":"
                         << line << "): \"" << condition.utf8_string() << "\" " << message.utf8_string() << std::endl;
}

} // namespace

void SendToolkitAssertionsToDebugOutput()
{
    wxSetAssertHandler(&DebugAssertion);
}

ClientApp::ClientApp()
{
    g_running = this;
}

ClientApp::~ClientApp()
{
    if (g_running == this)
        g_running = nullptr;
}

ClientApp* ClientApp::Get()
{
    return g_running;
}

void SetEnvironmentForTheToolkit()
{
    // With its own OpenGL support on, the toolkit puts every top-level
    // window on a GL-capable visual instead of the screen's default one. The
    // main window's 3D view is a GL canvas with a visual of its own and needs
    // none of that, and a screen whose windows overlap on a visual other
    // than the default is put together wrongly by what assembles it per
    // visual: a grab of the whole screen showed a tool window over the main
    // window, or a tooltip over the 3D view, as a black rectangle (and, under
    // a compositing manager, not at all). A setting the user made is kept.
    SetForThisProgram("GDK_GL", "disable");
    // Where OpenGL is drawn in software, the driver splits each frame among
    // a thread per core and wakes them all for every frame: for a view of
    // 396 by 297 that costs more than the drawing they share (an idle client
    // at the display's 60 frames a second took a third of a core with eight
    // such threads, a fifth with none). The software driver draws in the
    // program's own thread unless the user set otherwise; drivers of real
    // graphics hardware ignore the setting.
    SetForThisProgram("LP_NUM_THREADS", "0");
}

bool ClientApp::Initialize(int& argc, wxChar** argv)
{
    SetEnvironmentForTheToolkit();
    return wxApp::Initialize(argc, argv);
}

bool ClientApp::OnInit()
{
    // The toolkit's start has set the desktop's locale by now; numbers in
    // files and on the wire are written and read with '.'.
    std::setlocale(LC_NUMERIC, "C");

    // Made first: the settings the start-up writes are told when they are
    // not saved.
    m_wiring = std::make_unique<ClientWiring>();
    ResourcePaths& paths = ResourcePaths::Instance();
    if (paths.GetDesktopBitsPerPixel() < 24) {
        HostSeams::Fatal().ShowMessage(DepthText, DepthCaption);
        SoundManager::Instance().PlaySoundFile("Error.wav", false);
        return false;
    }
    platform::paths::SetWorkingFolder(paths.GetProgramFolder());
    delete wxLog::SetActiveTarget(new DebugLogTarget);

    Chat3DClient::Collaborators collaborators;
    collaborators.windows = &m_wiring->Windows();
    collaborators.figures = m_wiring->Figures();
    m_client = new Chat3DClient(this, Chat3DClient::Caption, Chat3DClient::FrameWidth, Chat3DClient::FrameHeight,
                                Tnx::ColorRGB(0.0f, 0.0f, 0.0f), collaborators);
    m_client->SetExitAfterFrames(ExitAfterFrames());
    m_wiring->Install(*m_client);

    const wxIcon icon = MakeProgramIcon();
    m_client->CreateTrayIcon(icon);
    // The dialog resource texts are in place before any window is built.
    m_wiring->Windows().RegisterDialogResources();

    m_client->CreateFrame(m_client, Chat3DClient::ViewWidth, Chat3DClient::ViewHeight, nullptr);
    if (!m_client->GetStartupProblem().empty()) {
        // Nothing of the device stays alive; one box names the problem.
        m_client->OnTerminate();
        HostSeams::Fatal().ShowMessage("Korvanth could not start: " + m_client->GetStartupProblem(),
                                       Chat3DClient::Caption);
        HostSeams::Fatal().Exit(1);
        return false;
    }
    if (wxFrame* frame = m_client->GetFrame())
        frame->SetIcon(icon);

    LowerThreadPriority();
    return true;
}

int ClientApp::OnExit()
{
    delete m_client;
    m_client = nullptr;
    if (m_wiring)
        m_wiring->Reset();
    return 1;
}

void ClientApp::FatalFromHandler()
{
    if (m_client != nullptr) {
        m_client->TakeFatalPath(std::current_exception());
        return;
    }
    DebugLog::Instance() << "Fatal error outside the 3D client" << std::endl;
    HostSeams::Fatal().ShowMessage(WxApplication3D::FatalText, WxApplication3D::FatalCaption);
    HostSeams::Fatal().Exit(1);
}

bool ClientApp::OnExceptionInMainLoop()
{
    FatalFromHandler();
    return false;
}

void ClientApp::OnUnhandledException()
{
    FatalFromHandler();
}

} // namespace korvanth::client
