#pragma once
// The assistant's application object: a console application with an event
// loop, no window and no display.

#include "assistant/MabrelFrame.h"
#include "platform/dde/InstanceMarker.h"

#include <wx/app.h>

#include <memory>

namespace korvanth::assistant {

class MabrelApp : public wxAppConsole {
public:
    ~MabrelApp() override;
    // Ends the program (false) when another assistant of this user runs or
    // the client cannot be reached.
    bool OnInit() override;
    int OnExit() override;

    MabrelFrame* GetFrame() const { return m_frame.get(); }

private:
    std::unique_ptr<platform::dde::InstanceMarker> m_marker;
    std::unique_ptr<MabrelFrame> m_frame;
};

// Runs the assistant; the exit status of the program.
int RunMabrel(int argc, char** argv);

} // namespace korvanth::assistant
