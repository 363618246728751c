#pragma once
// Where the OpenGL back end gets its context and shows its frames: a
// wxGLCanvas window, or no window at all (EGL without a surface).

#include "platform/d3d8/WinTypes.h"

#include <memory>

namespace d3d8::detail {

class GlHost {
public:
    virtual ~GlHost() = default;
    // Makes the host's context current; false while no drawing is possible
    // (a window not shown yet, or gone).
    virtual bool MakeCurrent() = 0;
    // Shows the framebuffer `fbo` of the given size (the context is current).
    virtual void Show(unsigned fbo, int width, int height) = 0;
};

// Null when the window is not a wxGLCanvas.
std::unique_ptr<GlHost> MakeWindowHost(HWND window);
// Null when no EGL display without surfaces can be opened.
std::unique_ptr<GlHost> MakeOffscreenHost();

} // namespace d3d8::detail
