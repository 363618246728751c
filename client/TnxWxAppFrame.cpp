/*
 * Hosts the 3D application in a toolkit frame: CreateView makes the view, the renderer and camera
 * through HostSeams, registers the image handlers, runs OnInitialize and places the frame, and
 * only then sets m_viewReady. The event table sends toolkit events to handlers that forward them
 * to the application inside Guarded, so an escaping exception goes to the host's fatal path. A
 * null m_application stops all forwarding, and idle and paint also wait for m_viewReady and stop
 * while the host is halted. The destructor detaches the render panel and runs OnTerminate at most
 * once.
 */
#include "client/TnxWxAppFrame.h"

#include "client/HostSeams.h"
#include "client/KeyTranslation.h"
#include "client/RenderPanel.h"
#include "client/WxApplication3D.h"
#include "client/base/DebugLog.h"
#include "client/base/Settings.h"
#include "client/services/ResourcePaths.h"
#include "client/services/TargaImageHandler.h"
#include "engine/core/Camera.h"
#include "engine/core/Renderer.h"
#include "gui/BuddyConfigDialog.h"
#include "gui/SkinnedFrame.h"

#include <exception>
#include <optional>
#include <string>

#include <wx/dcclient.h>
#include <wx/image.h>

namespace korvanth::client {

// Dynamic class support needs the default constructor, which leaves the application and host null
// so no event is forwarded.
wxIMPLEMENT_DYNAMIC_CLASS(TnxWxAppFrame, wxFrame);

// All three mouse buttons share the down and up handlers; ButtonOf tells them apart.
wxBEGIN_EVENT_TABLE(TnxWxAppFrame, wxFrame)
    EVT_IDLE(TnxWxAppFrame::OnIdle)
    EVT_MOVE(TnxWxAppFrame::OnMove)
    EVT_PAINT(TnxWxAppFrame::OnPaint)
    EVT_SIZE(TnxWxAppFrame::OnSize)
    EVT_CHAR(TnxWxAppFrame::OnChar)
    EVT_KEY_DOWN(TnxWxAppFrame::OnKeyDown)
    EVT_KEY_UP(TnxWxAppFrame::OnKeyUp)
    EVT_LEFT_DOWN(TnxWxAppFrame::OnMouseDown)
    EVT_MIDDLE_DOWN(TnxWxAppFrame::OnMouseDown)
    EVT_RIGHT_DOWN(TnxWxAppFrame::OnMouseDown)
    EVT_LEFT_UP(TnxWxAppFrame::OnMouseUp)
    EVT_MIDDLE_UP(TnxWxAppFrame::OnMouseUp)
    EVT_RIGHT_UP(TnxWxAppFrame::OnMouseUp)
    EVT_MOTION(TnxWxAppFrame::OnMouseMotion)
    EVT_ERASE_BACKGROUND(TnxWxAppFrame::OnEraseBackground)
    EVT_ICONIZE(TnxWxAppFrame::OnIconize)
wxEND_EVENT_TABLE()

TnxWxAppFrame::TnxWxAppFrame() = default;

TnxWxAppFrame::TnxWxAppFrame(Application3D* application, WxApplication3D* host, wxWindow* parent, wxWindowID id,
                             const wxString& title, const wxPoint& position, const wxSize& size, long style,
                             const wxString& name)
    : wxFrame(parent, id, title, position, size, style, name), m_application(application), m_host(host)
{
    // Children keep the places they are given: without this a frame with a
    // single child (the view, before the main window's chrome exists)
    // stretches it over its whole client area.
    SetAutoLayout(true);
}

TnxWxAppFrame::~TnxWxAppFrame()
{
    // A caller-supplied view that is not a RenderPanel gives null here and is not detached.
    if (auto* panel = dynamic_cast<RenderPanel*>(m_view))
        panel->DetachFrame();
    // Here, in the frame's own destructor, the view and its GL context still
    // exist: the renderer frees its device textures while it can.
    if (m_application != nullptr) {
        // Clearing the pointer first makes any handler fired during termination forward nothing
        // and keeps OnTerminate from running twice.
        Application3D* application = m_application;
        m_application = nullptr;
        // Nothing may escape a destructor, so every shutdown error is only logged.
        try {
            application->OnTerminate();
        } catch (const std::exception& error) {
            DebugLog::Instance() << "Shutdown error: " << error.what() << std::endl;
        } catch (...) {
            DebugLog::Instance() << "Shutdown error" << std::endl;
        }
    }
}

bool TnxWxAppFrame::CreateView(int width, int height, wxWindow* view)
{
    Application3D::SetWindow(this);
    if (view == nullptr)
        view = new RenderPanel(this, wxPoint(20, 30), wxSize(width, height));
    m_view = view;

    try {
        // The camera is sized from the same width and height as the renderer, converted to float.
        Tnx::RefPointer<Tnx::Renderer> renderer = HostSeams::Views().MakeRenderer(view, width, height);
        Application3D::SetRenderer(renderer.get());
        Tnx::RefPointer<Tnx::Camera> camera =
            HostSeams::Views().MakeCamera(*renderer, static_cast<float>(width), static_cast<float>(height));
        renderer->SetCamera(camera.get());
        Application3D::SetCamera(camera.get());
    } catch (const std::exception& error) {
        DebugLog::Instance() << "Unable to create the 3D view: " << error.what() << std::endl;
        // Undoes whatever was set before the failure: the camera leaves the renderer before the
        // module's camera and renderer pointers are cleared.
        if (Tnx::Renderer* renderer = Application3D::GetRenderer())
            renderer->SetCamera(nullptr);
        Application3D::SetCamera(nullptr);
        Application3D::SetRenderer(nullptr);
        if (m_host != nullptr)
            m_host->SetStartupProblem(std::string("unable to create the 3D view (") + error.what() + ")");
        // With no application the destructor skips OnTerminate; Close(true) forces the close so it
        // cannot be vetoed.
        m_application = nullptr; // nothing to terminate
        Close(true);
        return false;
    }

    // Our Targa reader in place of the toolkit's.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxInitAllImageHandlers();
    RegisterTargaImageHandler();

    bool initialised = false;
    try {
        // m_application stays set on failure here, so the destructor still runs OnTerminate.
        initialised = m_application != nullptr && m_application->OnInitialize();
    } catch (const std::exception& error) {
        DebugLog::Instance() << "Start-up error: " << error.what() << std::endl;
        // Only the first reported cause is kept: an exception's message wins over the generic text
        // set below.
        if (m_host != nullptr && m_host->GetStartupProblem().empty())
            m_host->SetStartupProblem(error.what());
    }
    if (!initialised) {
        if (m_host != nullptr && m_host->GetStartupProblem().empty())
            m_host->SetStartupProblem("the 3D client did not initialise");
        Close(true);
        return false;
    }
    // Set only after a full success; idle and paint do nothing before it.
    m_viewReady = true;
    PlaceOnScreen();
    return true;
}

void TnxWxAppFrame::PlaceOnScreen()
{
    // Example: a frame named "frame" reads the key "frame_pos".
    const std::string key = GetName().utf8_string() + "_pos";
    const std::optional<wxPoint> saved =
        gui::ParseSavedPosition(Settings::Instance().ReadString(SETTINGS_DIALOGS, key.c_str()));
    if (!saved) {
        Centre(wxBOTH);
        return;
    }
    int width = 0;
    int height = 0;
    std::optional<wxSize> desktop;
    // When the desktop size is unknown the optional stays empty and the saved point goes to
    // KeepInsideDesktop as it is.
    if (ResourcePaths::Instance().GetDesktopSize(&width, &height))
        desktop = wxSize(width, height);
    Move(gui::KeepInsideDesktop(*saved, GetSize(), desktop));
}

template <typename Step>
void TnxWxAppFrame::Guarded(Step&& step)
{
    try {
        step();
    } catch (...) {
        // Without a host the exception goes on to the toolkit's caller.
        if (m_host != nullptr)
            m_host->TakeFatalPath(std::current_exception());
        else
            throw;
    }
}

void TnxWxAppFrame::OnIdle(wxIdleEvent& event)
{
    if (m_application == nullptr || !m_viewReady || (m_host != nullptr && m_host->IsHalted()))
        return;
    // While iconised each idle pass sleeps 250 ms, slowing the frame loop.
    if (IsIconisedNow())
        HostSeams::Clock().Sleep(250);
    // Requesting more idle events keeps OnIdle running continuously as the application's frame
    // loop.
    event.RequestMore();
    Guarded([this] { m_application->OnIdle(); });
}

void TnxWxAppFrame::OnMove(wxMoveEvent& event)
{
    if (m_application != nullptr)
        Guarded([&] { m_application->OnMove(event.GetPosition().x, event.GetPosition().y); });
    event.Skip();
}

void TnxWxAppFrame::OnPaint(wxPaintEvent&)
{
    // The paint DC is made before any early return, because a toolkit paint handler that makes
    // none leaves the region invalid and paint events keep coming.
    wxPaintDC dc(this);
    if (m_application == nullptr || !m_viewReady || (m_host != nullptr && m_host->IsHalted()))
        return;
    Guarded([this] { m_application->OnDisplay(); });
}

void TnxWxAppFrame::OnSize(wxSizeEvent& event)
{
    if (m_application != nullptr)
        Guarded([&] { m_application->OnResize(event.GetSize().x, event.GetSize().y); });
    event.Skip();
}

// Without Skip the char event stops here; keys reach the application only as down and up events.
void TnxWxAppFrame::OnChar(wxKeyEvent&) {}

void TnxWxAppFrame::OnKeyDown(wxKeyEvent& event)
{
    OnKey(event, true);
}

void TnxWxAppFrame::OnKeyUp(wxKeyEvent& event)
{
    OnKey(event, false);
}

void TnxWxAppFrame::OnKey(wxKeyEvent& event, bool down)
{
    // -1 marks a key with no translation, which is dropped.
    const int key = TranslateKeyCode(event.GetKeyCode());
    if (key == -1 || m_application == nullptr)
        return;
    const int x = event.GetX();
    const int y = event.GetY();
    Guarded([&] {
        if (IsSpecialKey(key)) {
            if (down)
                m_application->OnSpecialKeyDown(key, x, y);
            else
                m_application->OnSpecialKeyUp(key, x, y);
        } else if (down) {
            m_application->OnKeyDown(key, x, y);
        } else {
            m_application->OnKeyUp(key, x, y);
        }
    });
}

int TnxWxAppFrame::MouseModifiers(const wxMouseEvent& event)
{
    // Each held button adds its own flag, so several buttons can be reported at once.
    int modifiers = 0;
    if (event.LeftIsDown())
        modifiers |= MOUSE_LEFT_HELD;
    if (event.RightIsDown())
        modifiers |= MOUSE_RIGHT_HELD;
    if (event.MiddleIsDown())
        modifiers |= MOUSE_MIDDLE_HELD;
    // The control and shift keys are added as their key codes.
    if (event.ControlDown())
        modifiers |= 308;
    if (event.ShiftDown())
        modifiers |= 306;
    return modifiers;
}

namespace {

int ButtonOf(const wxMouseEvent& event)
{
    if (event.GetButton() == wxMOUSE_BTN_MIDDLE)
        return MOUSE_MIDDLE;
    if (event.GetButton() == wxMOUSE_BTN_RIGHT)
        return MOUSE_RIGHT;
    // Any button other than middle or right, including none, counts as left.
    return MOUSE_LEFT;
}

} // namespace

void TnxWxAppFrame::OnMouseDown(wxMouseEvent& event)
{
    OnMouseButton(event, 1);
}

void TnxWxAppFrame::OnMouseUp(wxMouseEvent& event)
{
    OnMouseButton(event, 0);
}

void TnxWxAppFrame::OnMouseButton(wxMouseEvent& event, int state)
{
    if (m_application != nullptr)
        Guarded([&] {
            m_application->OnMouseClick(ButtonOf(event), state, event.GetX(), event.GetY(), MouseModifiers(event));
        });
    event.Skip();
}

void TnxWxAppFrame::OnMouseMotion(wxMouseEvent& event)
{
    if (m_application != nullptr) {
        Guarded([&] {
            // With any button held the move is a drag, passed with 0 as its third argument;
            // otherwise it is passive motion.
            if (event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown())
                m_application->OnMotion(event.GetX(), event.GetY(), 0);
            else
                m_application->OnPassiveMotion(event.GetX(), event.GetY());
        });
    }
    event.Skip();
}

void TnxWxAppFrame::OnEraseBackground(wxEraseEvent& event)
{
    event.Skip();
}

void TnxWxAppFrame::OnIconize(wxIconizeEvent& event)
{
    // Stored before forwarding so IsIconisedNow is already right inside the host's handlers.
    m_iconised = event.IsIconized();
    // Forwarded only when the running application is the host object itself.
    if (m_host != nullptr && m_application == m_host) {
        Guarded([&] {
            if (event.IsIconized())
                m_host->OnIconize();
            else
                m_host->OnRestore();
        });
    }
    event.Skip();
}

void TnxWxAppFrame::OnFocusLost()
{
    // Held movement keys are released here, since their key-up events can reach another window
    // after focus moves away.
    if (m_host != nullptr && m_application == m_host)
        Guarded([this] { m_host->ReleaseMovementKeys(); });
}

} // namespace korvanth::client
