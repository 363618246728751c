#pragma once
// An Application3D hosted in a frame of the toolkit: it builds the frame
// and its view (CreateFrame), closes it, and stops running frames for good
// once a fatal error has set the halted flag.

#include "client/Application3D.h"

#include <exception>
#include <string>

#include <wx/weakref.h>

class wxApp;
class wxWindow;

namespace korvanth::client {

class TnxWxAppFrame;

class WxApplication3D : public Application3D {
public:
    WxApplication3D(wxApp* app, const std::string& title, int x, int y, int width, int height,
                    const Tnx::ColorRGB& background, long style);
    ~WxApplication3D() override;

    // The frame is restored from or put into its iconised state.
    virtual void OnRestore();
    virtual void OnIconize();
    // The view lost the keyboard focus: no key may stay held.
    virtual void ReleaseMovementKeys();

    // Builds the frame serving `handler`, then its view (CreateView), shows
    // it and makes it the application's top window. The frame is null when
    // it could not be built.
    void CreateFrame(Application3D* handler, int viewWidth, int viewHeight, wxWindow* view);
    TnxWxAppFrame* GetFrame() const { return m_frame.get(); }
    // Close(true) on the frame.
    void CloseFrame();

    long GetFrameStyle() const { return m_style; }
    void SetFrameStyle(long style) { m_style = style; }
    wxApp* GetApp() const { return m_app; }

    // Set after a fatal error: no idle event runs a frame any more.
    bool IsHalted() const { return m_halted; }
    void SetHalted(bool halted) { m_halted = halted; }

    // An exception escaped a frame or another event handler: the halted
    // flag is set first (the box's modal loop delivers idle events), the
    // frame is closed, the exception is logged, the warning box shown and
    // the process ends with status 1.
    void TakeFatalPath(std::exception_ptr error);
    static constexpr const char* FatalText = "A known error has occurred..terminating";
    static constexpr const char* FatalCaption = "Warning";

    // Why start-up failed ("" while nothing failed), for the start-up box.
    const std::string& GetStartupProblem() const { return m_startupProblem; }
    void SetStartupProblem(const std::string& problem) { m_startupProblem = problem; }

protected:
    wxWeakRef<TnxWxAppFrame> m_frame;
    wxApp* m_app;
    long m_style;
    bool m_halted = false;
    std::string m_startupProblem;
};

} // namespace korvanth::client
