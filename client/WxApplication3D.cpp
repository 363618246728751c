/*
 * Hosts an Application3D in a TnxWxAppFrame. CreateFrame builds the frame from the stored title,
 * position, size and style, asks it for its view, shows it and passes keyboard focus to the view
 * once pending events have run. m_frame is a weak reference, so it reads null after the toolkit
 * destroys the frame; CloseFrame and TakeFatalPath both reach the frame through it. TakeFatalPath
 * turns any exception into one log line before it closes the frame and ends the process through
 * HostSeams.
 */
#include "client/WxApplication3D.h"

#include "DxRenderer/DxException.h"
#include "client/HostSeams.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/DebugLog.h"

#include <cstdio>

#include <wx/app.h>

namespace korvanth::client {

WxApplication3D::WxApplication3D(wxApp* app, const std::string& title, int x, int y, int width, int height,
                                 const Tnx::ColorRGB& background, long style)
    : Application3D(title, x, y, width, height, background), m_app(app), m_style(style)
{
}

WxApplication3D::~WxApplication3D() = default;

void WxApplication3D::OnRestore() {}
void WxApplication3D::OnIconize() {}

void WxApplication3D::ReleaseMovementKeys()
{
    for (bool& flag : m_keys)
        flag = false;
}

void WxApplication3D::CreateFrame(Application3D* handler, int viewWidth, int viewHeight, wxWindow* view)
{
    auto* frame = new TnxWxAppFrame(handler, this, nullptr, wxID_ANY, wxString::FromUTF8(GetTitle()),
                                    wxPoint(GetWindowX(), GetWindowY()), wxSize(GetWindowWidth(), GetWindowHeight()),
                                    m_style, "frame");
    frame->SetBackgroundColour(*wxBLACK);
    // Stored before CreateView, so GetFrame returns the frame even when the view fails and the
    // frame is never shown.
    m_frame = frame;
    // When the view cannot be made, the frame stays hidden, does not become the top window, and no
    // focus request is queued.
    if (!frame->CreateView(viewWidth, viewHeight, view))
        return;
    frame->Show(true);
    if (m_app != nullptr)
        m_app->SetTopWindow(frame);
    if (wxWindow* shown = frame->GetView()) {
        // The view may be destroyed before the deferred call runs; the weak reference then reads
        // null and the call does nothing.
        wxWeakRef<wxWindow> target(shown);
        shown->CallAfter([target] {
            if (target)
                target->SetFocus();
        });
    }
}

void WxApplication3D::CloseFrame()
{
    if (TnxWxAppFrame* frame = m_frame.get())
        frame->Close(true);
}

void WxApplication3D::TakeFatalPath(std::exception_ptr error)
{
    m_halted = true;
    std::string what = "unknown exception";
    try {
        // A null exception_ptr skips the rethrow, and an exception of no std type lands in the
        // empty handler; both keep "unknown exception".
        if (error)
            std::rethrow_exception(error);
    } catch (const Tnx::DxException& dx) {
        char result[16];
        std::snprintf(result, sizeof result, "0x%08X", static_cast<unsigned>(dx.GetResult()));
        what = "device error in " + dx.GetFile() + " line " + std::to_string(dx.GetLine()) + ", call" +
               dx.GetMessage().substr(dx.GetMessage().empty() ? 0 : 1).insert(0, " ") + ", result " + result;
    } catch (const std::exception& other) {
        what = other.what();
    } catch (...) {
    }
    DebugLog::Instance() << "Fatal error: " << what << std::endl;
    CloseFrame();
    HostSeams::Fatal().ShowMessage(FatalText, FatalCaption);
    HostSeams::Fatal().Exit(1);
}

} // namespace korvanth::client
