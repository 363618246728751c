#pragma once
// The toolkit's application object of the client: its start-up checks the
// display, makes the program folder the working folder, wires the program,
// creates the 3D client and its frame; its exit deletes the client and puts
// every port back to its default.

#include <memory>
#include <string>

#include <wx/app.h>

namespace korvanth::client {

class Chat3DClient;
class ClientWiring;

// Makes every toolkit assertion of the program a line of its debug output
// instead of the toolkit's box, whose Stop button would end the program. The
// program does this before the toolkit starts; tests keep their own handler,
// which fails the case.
void SendToolkitAssertionsToDebugOutput();

// The settings of the toolkit and the graphics driver that suit the client's
// windows (see ClientApp.cpp), made before the toolkit starts where the user
// made none; the programs the client starts get the user's environment
// without them (client/base/ProgramEnvironment.h).
void SetEnvironmentForTheToolkit();

class ClientApp : public wxApp {
public:
    static constexpr const char* DepthText =
        "This application requires 24-bit or better color mode. Please adjust your settings and restart the "
        "application.";
    static constexpr const char* DepthCaption = "Error!";

    ClientApp();
    ~ClientApp() override;

    // The running application (the one constructed last), or null.
    static ClientApp* Get();
    Chat3DClient* GetClient() const { return m_client; }
    ClientWiring* GetWiring() const { return m_wiring.get(); }

    // Before the toolkit opens the display: SetEnvironmentForTheToolkit.
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    // Deletes the client, then resets every port; the result is ignored.
    int OnExit() override;
    // An exception escaping an event handler takes the fatal path.
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

private:
    void FatalFromHandler();

    Chat3DClient* m_client = nullptr;
    std::unique_ptr<ClientWiring> m_wiring;
};

} // namespace korvanth::client
