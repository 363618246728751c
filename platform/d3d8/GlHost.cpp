// Context hosts of the OpenGL back end.

#define GL_GLEXT_PROTOTYPES 1
#include "platform/d3d8/GlHost.h"

#include "platform/d3d8/FramePacer.h"

#include <thread>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <wx/display.h>
#include <wx/glcanvas.h>
#include <wx/weakref.h>

namespace d3d8::detail {

namespace {

// The refresh rate of the display showing `window`; 0 when it does not say.
int RefreshRateOf(wxWindow* window)
{
    const int index = wxDisplay::GetFromWindow(window);
    const wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
    return display.GetCurrentMode().GetRefresh();
}

// A window host: the device renders into its own framebuffer and each
// Present copies it into the canvas and swaps, at the display's refresh
// after the frame before (a display shows no more frames than it refreshes;
// the swap itself does not wait on every display). Under GTK a context can
// only be made current once the canvas is on screen; until then frames are
// dropped.
class WindowHost final : public GlHost {
public:
    explicit WindowHost(wxGLCanvas* canvas)
        : m_canvas(canvas), m_context(new wxGLContext(canvas)),
          m_pacer([](FramePacer::Clock::time_point until) { std::this_thread::sleep_until(until); })
    {
    }

    ~WindowHost() override { delete m_context; }

    bool MakeCurrent() override
    {
        wxGLCanvas* canvas = m_canvas.get();
        if (!canvas || !m_context->IsOK() || !canvas->IsShownOnScreen())
            return false;
        return canvas->SetCurrent(*m_context);
    }

    void Show(unsigned fbo, int width, int height) override
    {
        wxGLCanvas* canvas = m_canvas.get();
        if (!canvas)
            return;
        if (!m_refreshKnown) {
            m_pacer.SetRefreshRate(RefreshRateOf(canvas));
            m_refreshKnown = true;
        }
        m_pacer.WaitForRefresh(FramePacer::Clock::now());
        const wxSize size = canvas->GetClientSize() * canvas->GetContentScaleFactor();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        const bool sameSize = size.x == width && size.y == height;
        glBlitFramebuffer(0, 0, width, height, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
        canvas->SwapBuffers();
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

private:
    wxWeakRef<wxGLCanvas> m_canvas;
    wxGLContext* m_context;
    FramePacer m_pacer;
    bool m_refreshKnown = false; // asked once the canvas is on screen
};

// The process's EGL display without surfaces, opened with the first
// offscreen host and kept to the end of the process (terminating it would
// unload the driver under whatever still refers to it).
struct OffscreenDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    int users = 0;

    static OffscreenDisplay& Instance()
    {
        static OffscreenDisplay instance;
        return instance;
    }

    EGLDisplay Acquire()
    {
        if (display == EGL_NO_DISPLAY) {
            auto getPlatformDisplay =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (!getPlatformDisplay)
                return EGL_NO_DISPLAY;
            EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor))
                return EGL_NO_DISPLAY;
            display = d;
        }
        ++users;
        return display;
    }

    void Release()
    {
        if (--users == 0)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
};

class OffscreenHost final : public GlHost {
public:
    OffscreenHost(EGLDisplay display, EGLContext context) : m_display(display), m_context(context) {}

    ~OffscreenHost() override
    {
        if (eglGetCurrentContext() == m_context)
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        OffscreenDisplay::Instance().Release();
    }

    bool MakeCurrent() override
    {
        if (eglGetCurrentContext() == m_context)
            return true;
        eglBindAPI(EGL_OPENGL_API);
        return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }

    void Show(unsigned, int, int) override { glFlush(); }

private:
    EGLDisplay m_display;
    EGLContext m_context;
};

} // namespace

std::unique_ptr<GlHost> MakeWindowHost(HWND window)
{
    auto* canvas = dynamic_cast<wxGLCanvas*>(window);
    if (!canvas)
        return nullptr;
    return std::make_unique<WindowHost>(canvas);
}

std::unique_ptr<GlHost> MakeOffscreenHost()
{
    OffscreenDisplay& shared = OffscreenDisplay::Instance();
    EGLDisplay display = shared.Acquire();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    if (eglBindAPI(EGL_OPENGL_API))
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        shared.Release();
        return nullptr;
    }
    return std::make_unique<OffscreenHost>(display, context);
}

} // namespace d3d8::detail
