/*
 * Keeps the one application's settings, frame window, renderer and camera in a single
 * function-local record that the constructor fills and the static accessors read, so code without
 * an Application3D pointer can still reach them. The host frame drives the instance through the
 * On* handlers: OnInitialize gives the renderer its background and camera and resets motion and
 * timing state, and OnTerminate detaches and releases them. Move and resize events update both the
 * renderer and the record. Special keys set held-key flags only while camera motion is on. The
 * Move, Turn and Look methods shift or rotate the record's camera along the instance's own motion
 * axes.
 */
#include "client/Application3D.h"

#include "client/HostSeams.h"
#include "engine/core/Camera.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Renderer.h"

#include <cstdio>

#include <wx/dcclient.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace korvanth::client {

namespace {

// The one application of the process.
struct ModuleRecord {
    Application3D* application = nullptr;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Tnx::ColorRGB background;
    wxWeakRef<wxWindow> window;
    Tnx::RefPointer<Tnx::Renderer> renderer;
    Tnx::RefPointer<Tnx::Camera> camera;
};

ModuleRecord& Record()
{
    // A function-local static is built on first use, so the record exists whenever any accessor or
    // constructor runs, regardless of static initialisation order.
    static ModuleRecord record;
    return record;
}

} // namespace

Application3D::Application3D(const std::string& title, int x, int y, int width, int height,
                             const Tnx::ColorRGB& background)
{
    // Each construction overwrites the whole record, so a later Application3D takes the record
    // over from an earlier one.
    ModuleRecord& record = Record();
    record.application = this;
    record.title = title;
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    record.background = background;
}

Application3D::~Application3D()
{
    ModuleRecord& record = Record();
    // Only the instance still registered clears the entries, so destroying an older instance
    // leaves a newer one's application and window in place.
    if (record.application == this) {
        record.application = nullptr;
        record.window = nullptr;
    }
}

bool Application3D::OnInitialize()
{
    if (Tnx::Renderer* renderer = GetRenderer()) {
        renderer->SetBackgroundColor(GetBackground());
        renderer->SetCamera(GetCamera());
    }
    m_cameraMotion = false;
    m_moveStep = 0.01f;
    m_turnStep = 0.01f;
    // All held-key flags start released, so no motion carries over from before initialisation.
    for (bool& flag : m_keys)
        flag = false;
    // -1 is the sentinel that BeginFrameTiming checks to restart the measure on the next frame.
    m_lastTime = -1.0f;
    m_countdown = 30;
    m_framesPerMeasurement = 30;
    return true;
}

void Application3D::OnTerminate()
{
    ModuleRecord& record = Record();
    // The renderer drops its camera before both counted references are released, so it is not left
    // pointing at a camera that may be freed.
    if (record.renderer)
        record.renderer->SetCamera(nullptr);
    record.camera = nullptr;
    record.renderer = nullptr;
}

void Application3D::OnMove(int x, int y)
{
    if (Tnx::Renderer* renderer = GetRenderer())
        renderer->Move(x, y);
    Record().x = x;
    Record().y = y;
}

void Application3D::OnResize(int width, int height)
{
    if (Tnx::Renderer* renderer = GetRenderer())
        renderer->Resize(width, height);
    Record().width = width;
    Record().height = height;
}

void Application3D::OnDisplay()
{
    OnIdle();
}

void Application3D::OnIdle() {}

void Application3D::OnKeyDown(int key, int, int)
{
    if (key != 27)
        return;
    if (wxWindow* window = GetWindow()) {
        wxWeakRef<wxWindow> target(window);
        // The close is deferred until the current key event has been handled. The weak reference
        // makes the deferred call do nothing if the window is already gone.
        window->CallAfter([target] {
            if (target)
                target->Close(true);
        });
    }
}

void Application3D::OnKeyUp(int, int, int) {}

int Application3D::FlagOfKey(int key)
{
    // The mapping does not follow the KeyFlag order, e.g. 316 gives KEY_LEFT (index 2). Any other
    // key gives -1, which callers test before indexing m_keys.
    switch (key) {
    case 312: return KEY_PAGE_UP;
    case 313: return KEY_PAGE_DOWN;
    case 314: return KEY_END;
    case 315: return KEY_HOME;
    case 316: return KEY_LEFT;
    case 317: return KEY_UP;
    case 318: return KEY_RIGHT;
    case 319: return KEY_DOWN;
    default: return -1;
    }
}

void Application3D::OnSpecialKeyDown(int key, int, int)
{
    // With motion off, the flags stay false, so MoveCamera finds nothing held.
    if (!m_cameraMotion)
        return;
    if (const int flag = FlagOfKey(key); flag >= 0)
        m_keys[flag] = true;
}

void Application3D::OnSpecialKeyUp(int key, int, int)
{
    if (!m_cameraMotion)
        return;
    if (const int flag = FlagOfKey(key); flag >= 0)
        m_keys[flag] = false;
}

void Application3D::OnMouseClick(int, int, int, int, int) {}
void Application3D::OnMotion(int, int, int) {}
void Application3D::OnPassiveMotion(int, int) {}

float Application3D::GetStringWidth(const char* text)
{
    wxWindow* window = GetWindow();
    if (window == nullptr || text == nullptr)
        return 0.0f;
    // A client DC measures with the window's current font. The text is read as UTF-8.
    wxClientDC dc(window);
    return static_cast<float>(dc.GetTextExtent(wxString::FromUTF8(text)).GetWidth());
}

float Application3D::GetCharWidth(char ch)
{
    const char text[2] = {ch, '\0'};
    return GetStringWidth(text);
}

float Application3D::GetFontHeight()
{
    wxWindow* window = GetWindow();
    if (window == nullptr)
        return 0.0f;
    wxClientDC dc(window);
    return static_cast<float>(dc.GetCharHeight());
}

bool Application3D::MoveCamera()
{
    if (m_keys[KEY_UP] || m_keys[KEY_DOWN] || m_keys[KEY_HOME] || m_keys[KEY_END] || m_keys[KEY_LEFT] ||
        m_keys[KEY_RIGHT])
        return true;
    // Page up and down are checked only when no other motion key is held, and page up wins over
    // page down.
    if (m_keys[KEY_PAGE_UP]) {
        LookUp();
        return true;
    }
    if (m_keys[KEY_PAGE_DOWN]) {
        LookDown();
        return true;
    }
    return false;
}

namespace {

// Adds the offset to the camera location. For example, a step of 0.01 along direction (0,1,0)
// moves the camera by (0,0.01,0). Nothing happens without a camera.
void MoveCameraBy(const Tnx::Vector3& offset)
{
    if (Tnx::Camera* camera = Application3D::GetCamera()) {
        camera->SetLocation(camera->GetLocation() + offset);
        camera->Refresh();
    }
}

} // namespace

void Application3D::MoveForward()
{
    MoveCameraBy(m_moveStep * m_directionAxis);
}
void Application3D::MoveBackward()
{
    MoveCameraBy(-m_moveStep * m_directionAxis);
}
void Application3D::MoveUp()
{
    MoveCameraBy(m_moveStep * m_upAxis);
}
void Application3D::MoveDown()
{
    MoveCameraBy(-m_moveStep * m_upAxis);
}

void Application3D::TurnLeft()
{
    Tnx::Camera* camera = GetCamera();
    if (camera == nullptr)
        return;
    // Turning rotates the left and direction motion axes together with the camera about the motion
    // up axis, so later moves follow the new heading. The up axis itself is unchanged.
    Tnx::Matrix3 turn;
    turn.FromAxisAngle(m_upAxis, m_turnStep);
    m_leftAxis = turn * m_leftAxis;
    m_directionAxis = turn * m_directionAxis;
    camera->SetAxes(turn * camera->GetLeft(), turn * camera->GetUp(), turn * camera->GetDirection());
    camera->Refresh();
}

void Application3D::TurnRight()
{
    Tnx::Camera* camera = GetCamera();
    if (camera == nullptr)
        return;
    Tnx::Matrix3 turn;
    turn.FromAxisAngle(m_upAxis, -m_turnStep);
    m_leftAxis = turn * m_leftAxis;
    m_directionAxis = turn * m_directionAxis;
    camera->SetAxes(turn * camera->GetLeft(), turn * camera->GetUp(), turn * camera->GetDirection());
    camera->Refresh();
}

void Application3D::LookUp()
{
    Tnx::Camera* camera = GetCamera();
    if (camera == nullptr)
        return;
    Tnx::Matrix3 turn;
    // Looking up or down rotates only the camera about the motion left axis. The motion axes stay
    // level, so forward moves keep their heading.
    turn.FromAxisAngle(m_leftAxis, -m_turnStep);
    camera->SetAxes(turn * camera->GetLeft(), turn * camera->GetUp(), turn * camera->GetDirection());
    camera->Refresh();
}

void Application3D::LookDown()
{
    Tnx::Camera* camera = GetCamera();
    if (camera == nullptr)
        return;
    Tnx::Matrix3 turn;
    turn.FromAxisAngle(m_leftAxis, m_turnStep);
    camera->SetAxes(turn * camera->GetLeft(), turn * camera->GetUp(), turn * camera->GetDirection());
    camera->Refresh();
}

float Application3D::GetTimeInSeconds()
{
    // For example, 1500 ms gives 1.5 s.
    return static_cast<float>(HostSeams::Clock().Milliseconds()) * 0.001f;
}

void Application3D::BeginFrameTiming()
{
    const float now = GetTimeInSeconds();
    // On the first frame after reset, timing starts from now, so the first frame adds 0 s instead
    // of the time since the clock began.
    if (m_lastTime == -1.0f) {
        m_lastTime = now;
        m_accumulatedTime = 0.0f;
        m_framesPerSecond = 0.0f;
        m_frameCount = 0;
        m_countdown = m_framesPerMeasurement;
    }
    // For example, a previous frame at 2.0 s and this one at 2.5 s add 0.5 s.
    m_accumulatedTime += now - m_lastTime;
    m_lastTime = now;
}

void Application3D::CountFrame()
{
    ++m_frameCount;
}

void Application3D::DrawFrameRate(int x, int y, const Tnx::ColorRGB& color)
{
    // The rate is recomputed only on every m_framesPerMeasurement-th call and is shown unchanged
    // in between. It is the average over all time accumulated, e.g. 60 frames in 2.0 s gives "fps:
    // 30.0", and 0 before any time has passed.
    if (--m_countdown <= 0) {
        m_framesPerSecond = m_accumulatedTime > 0.0f ? static_cast<float>(m_frameCount) / m_accumulatedTime : 0.0f;
        m_countdown = m_framesPerMeasurement;
    }
    char text[64];
    std::snprintf(text, sizeof text, "fps: %.1lf", static_cast<double>(m_framesPerSecond));
    if (Tnx::Renderer* renderer = GetRenderer())
        renderer->DrawTextDefault(x, y, color, text);
}

void Application3D::SetMotionAxes(const Tnx::Vector3& left, const Tnx::Vector3& up, const Tnx::Vector3& direction)
{
    m_leftAxis = left;
    m_upAxis = up;
    m_directionAxis = direction;
}

void Application3D::CopyCameraAxes()
{
    // Without a camera the motion axes keep their values.
    if (Tnx::Camera* camera = GetCamera())
        SetMotionAxes(camera->GetLeft(), camera->GetUp(), camera->GetDirection());
}

Application3D* Application3D::GetApplication()
{
    return Record().application;
}
const std::string& Application3D::GetTitle()
{
    return Record().title;
}
int Application3D::GetWindowX()
{
    return Record().x;
}
int Application3D::GetWindowY()
{
    return Record().y;
}
int Application3D::GetWindowWidth()
{
    return Record().width;
}
int Application3D::GetWindowHeight()
{
    return Record().height;
}
const Tnx::ColorRGB& Application3D::GetBackground()
{
    return Record().background;
}
wxWindow* Application3D::GetWindow()
{
    // The weak reference yields null once the window has been destroyed.
    return Record().window.get();
}
void Application3D::SetWindow(wxWindow* window)
{
    Record().window = window;
}
Tnx::Renderer* Application3D::GetRenderer()
{
    return Record().renderer.get();
}
Tnx::Camera* Application3D::GetCamera()
{
    return Record().camera.get();
}
void Application3D::SetRenderer(Tnx::Renderer* renderer)
{
    // The record holds a counted reference, so it keeps the renderer alive until OnTerminate or
    // another SetRenderer replaces it.
    Record().renderer = renderer;
}
void Application3D::SetCamera(Tnx::Camera* camera)
{
    Record().camera = camera;
}

} // namespace korvanth::client
