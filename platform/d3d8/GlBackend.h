#pragma once
// The OpenGL back end: fixed-function OpenGL (compatibility profile) into an
// offscreen framebuffer of the back-buffer size with 24-bit depth and 8-bit
// stencil. The device state stays in the shadow and is resolved into GL as a
// whole at every Clear, draw and Present, since several device states only
// mean something together and no context may be current before the window
// is shown.
//
// Conventions: the device uses row vectors, clip depth 0..w and rows from the
// top; GL uses column vectors and clip depth -w..w. A row-vector matrix
// stored row by row is exactly the column-major GL matrix of the same
// mapping, so matrices load unchanged; the z flip F = diag(1, 1, -1, 1)
// turns the device's camera space (looking down +z) into GL's eye space, and
// Z = (z' = 2z - w) maps the depth range. Framebuffer rows run bottom-up; only
// read-back flips them.
//
// Drawing is in GlBackend.cpp, the resolution of the device state into GL in
// GlBackendState.cpp. Not for use outside platform/d3d8.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include "platform/d3d8/DeviceImpl.h"
#include "platform/d3d8/GlHost.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <vector>

namespace d3d8::detail {

class GlBackend final : public BackendImpl {
public:
    ~GlBackend() override;
    HRESULT Start(const D3DPRESENT_PARAMETERS& params) override;
    HRESULT Reset(const D3DPRESENT_PARAMETERS& params) override;
    HRESULT Clear(const ShadowState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT Draw(const ShadowState& state, const DrawRequest& request) override;
    HRESULT Present() override;
    bool ReadBackBuffer(Picture& picture) override;
    HRESULT DrawTextQuads(const ShadowState&, Texture& atlas, const std::vector<TextQuad>& quads,
                          D3DCOLOR color) override;
    void Finish() override;
    void ForgetTexture(Texture& texture) override;

private:
    // Makes the context current and the back buffer the target; false while
    // the window cannot be drawn to.
    bool Begin();
    void CreateFramebuffer();
    void DeleteFramebuffer();
    // Uploads the texture's levels when they changed and binds it.
    void BindTexture(Texture& texture);
    // Opaque black, what a stage reads as TEXTURE when none is bound.
    void BindBlackTexture();
    void DisableArrays();

    // State resolution (GlBackendState.cpp): the shadow state into GL.

    // Everything a previous draw may have switched on, off.
    void ResetFixedFunction();
    static void DisableTexGen();
    void ResolveState(const ShadowState& s, const VertexLayout& layout, const BYTE* base, GLsizei stride);
    void ResolveLighting(const ShadowState& s, const VertexLayout& layout);
    void ResolveStages(const ShadowState& s, const VertexLayout& layout, const BYTE* base, GLsizei stride);

    std::unique_ptr<GlHost> m_host;
    D3DPRESENT_PARAMETERS m_params{};
    GLuint m_fbo = 0;
    GLuint m_colorBuffer = 0;
    GLuint m_depthBuffer = 0;
    GLuint m_blackTexture = 0;
    GLint m_units = 1;
    bool m_resized = false;
    std::vector<GLuint> m_indices;
};

// The colour as red, green, blue and alpha from 0 to 1.
void ColorOf(D3DCOLOR c, float out[4]);
// One combiner (colour or alpha) of a texture unit from a stage operation
// and its three arguments.
void SetCombiner(bool alpha, DWORD op, DWORD arg0, DWORD arg1, DWORD arg2);

} // namespace d3d8::detail
