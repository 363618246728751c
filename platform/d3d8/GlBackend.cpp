// The OpenGL back end's drawing: the offscreen framebuffer, clears, draws,
// text quads, presenting and reading back, and the textures' GL copies. The
// device state is resolved into GL before each (GlBackendState.cpp).

#include "platform/d3d8/GlBackend.h"

#include <algorithm>
#include <cstring>

namespace d3d8::detail {

namespace {

// Any other type, D3DPT_TRIANGLELIST included, draws as separate triangles.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

} // namespace

GlBackend::~GlBackend()
{
    // GL names can be deleted only with the context current; if the host is gone or cannot be made
    // current, they are left alone.
    if (m_host && m_host->MakeCurrent()) {
        DeleteFramebuffer();
        if (m_blackTexture)
            glDeleteTextures(1, &m_blackTexture);
    }
}

HRESULT GlBackend::Start(const D3DPRESENT_PARAMETERS& params)
{
    // A device window gets a window host, and no window gets an offscreen host; the failure code
    // tells the two cases apart.
    m_host = params.hDeviceWindow ? MakeWindowHost(params.hDeviceWindow) : MakeOffscreenHost();
    if (!m_host)
        return params.hDeviceWindow ? D3DERR_INVALIDCALL : D3DERR_NOTAVAILABLE;
    m_params = params;
    return S_OK;
}

HRESULT GlBackend::Reset(const D3DPRESENT_PARAMETERS& params)
{
    // Reset may not move the device to a different window. A zero window keeps the current one,
    // which the next lines restore.
    if (params.hDeviceWindow && params.hDeviceWindow != m_params.hDeviceWindow)
        return D3DERR_INVALIDCALL;
    const HWND window = m_params.hDeviceWindow;
    m_params = params;
    m_params.hDeviceWindow = window;
    // The framebuffer is rebuilt at the next Begin, in the new size and cleared, so its earlier
    // contents are lost.
    m_resized = true;
    return S_OK;
}

HRESULT GlBackend::Clear(const ShadowState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                         float z, DWORD stencil)
{
    // While nothing can be drawn to, the clear is skipped but still reports success.
    if (!Begin())
        return S_OK;
    // Clearing is not drawing: it reaches every channel, the depth and the
    // stencil bits whatever the write masks, inside the viewport only.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    float c[4];
    ColorOf(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(z);
    // Only the low 8 bits reach the 8-bit stencil buffer.
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET)
        bits |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL)
        bits |= GL_STENCIL_BUFFER_BIT;
    glEnable(GL_SCISSOR_TEST);
    const D3DVIEWPORT8& vp = state.viewport;
    const LONG vx1 = static_cast<LONG>(vp.X), vy1 = static_cast<LONG>(vp.Y);
    // The viewport rectangle in back-buffer pixels, counted from the top.
    const LONG vx2 = vx1 + static_cast<LONG>(vp.Width), vy2 = vy1 + static_cast<LONG>(vp.Height);
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max(x1, vx1);
        y1 = std::max(y1, vy1);
        x2 = std::min(x2, vx2);
        y2 = std::min(y2, vy2);
        if (x2 <= x1 || y2 <= y1)
            return;
        // GL's scissor counts rows from the bottom. With height 480, rows 10 to 50 from the top
        // become y = 430 and a height of 40.
        glScissor(x1, static_cast<GLint>(m_params.BackBufferHeight) - y2, x2 - x1, y2 - y1);
        glClear(bits);
    };
    // A count of zero clears the whole viewport, and otherwise each rectangle is clipped to it.
    if (count == 0)
        clearRect(vx1, vy1, vx2, vy2);
    for (DWORD i = 0; i < count; ++i)
        clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    // Scissoring is switched off again so it does not clip later drawing.
    glDisable(GL_SCISSOR_TEST);
    return S_OK;
}

HRESULT GlBackend::Draw(const ShadowState& state, const DrawRequest& request)
{
    if (!Begin())
        return S_OK;
    VertexLayout layout;
    DescribeFvf(state.fvf, layout);
    const BYTE* base = request.vertices->Bytes().data();
    const GLsizei stride = static_cast<GLsizei>(state.streamStride);
    // The vertex arrays point straight into the buffer's bytes at the stream stride.
    ResolveState(state, layout, base, stride);
    const GLenum mode = PrimitiveMode(request.type);
    if (request.indexed) {
        // Indices are widened to 32 bits and shifted by the base vertex on the CPU. Index 3 with
        // base 100 becomes 103. The vector is kept between draws.
        m_indices.resize(request.vertexCount);
        for (UINT i = 0; i < request.vertexCount; ++i)
            m_indices[i] = request.indices->IndexAt(request.startIndex + i) + state.baseVertexIndex;
        glDrawElements(mode, static_cast<GLsizei>(request.vertexCount), GL_UNSIGNED_INT, m_indices.data());
    } else {
        glDrawArrays(mode, static_cast<GLint>(request.startVertex), static_cast<GLsizei>(request.vertexCount));
    }
    // Turns off the client arrays that point into the buffer, so later immediate-mode drawing is
    // not affected by them.
    DisableArrays();
    // Of the GL errors, only out of memory is reported; any other result is S_OK.
    return glGetError() == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : S_OK;
}

HRESULT GlBackend::Present()
{
    if (!Begin())
        return S_OK;
    m_host->Show(m_fbo, static_cast<int>(m_params.BackBufferWidth), static_cast<int>(m_params.BackBufferHeight));
    return S_OK;
}

bool GlBackend::ReadBackBuffer(Picture& picture)
{
    if (!Begin())
        return false;
    const int w = static_cast<int>(m_params.BackBufferWidth);
    const int h = static_cast<int>(m_params.BackBufferHeight);
    std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows are packed with no padding, so each row is exactly w * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    picture.width = w;
    picture.height = h;
    picture.rgba.resize(rows.size());
    const std::size_t rowBytes = std::size_t(w) * 4;
    // GL rows run bottom-up, so with h = 480 the picture's top row 0 copies GL row 479.
    for (int y = 0; y < h; ++y)
        std::memcpy(picture.rgba.data() + std::size_t(y) * rowBytes, rows.data() + std::size_t(h - 1 - y) * rowBytes,
                    rowBytes);
    return true;
}

HRESULT GlBackend::DrawTextQuads(const ShadowState&, Texture& atlas, const std::vector<TextQuad>& quads, D3DCOLOR color)
{
    if (!Begin())
        return S_OK;
    const int w = static_cast<int>(m_params.BackBufferWidth);
    const int h = static_cast<int>(m_params.BackBufferHeight);
    // The GL state is set up for text alone; the next draw resolves the shadow state again.
    ResetFixedFunction();
    glViewport(0, 0, w, h);
    glDepthRange(0.0, 1.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per back-buffer pixel with y running downward, matching TextQuad coordinates.
    glOrtho(0.0, w, h, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    BindTexture(atlas);
    // Nearest sampling and clamping keep glyph edges sharp and keep neighbouring atlas texels out
    // of each glyph.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Colour comes from the diffuse colour alone, and alpha is the atlas coverage times the
    // diffuse alpha.
    SetCombiner(false, D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE, 0);
    SetCombiner(true, D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // D3DCOLOR is 0xAARRGGBB, so 0x80FF0000 gives red 255 and alpha 128.
    glColor4ub(static_cast<GLubyte>((color >> 16) & 0xFF), static_cast<GLubyte>((color >> 8) & 0xFF),
               static_cast<GLubyte>(color & 0xFF), static_cast<GLubyte>((color >> 24) & 0xFF));
    glBegin(GL_QUADS);
    // Each quad sends its corners in the order top-left, bottom-left, bottom-right, top-right.
    for (const TextQuad& q : quads) {
        glTexCoord2f(q.u0, q.v0);
        glVertex2f(q.x0, q.y0);
        glTexCoord2f(q.u0, q.v1);
        glVertex2f(q.x0, q.y1);
        glTexCoord2f(q.u1, q.v1);
        glVertex2f(q.x1, q.y1);
        glTexCoord2f(q.u1, q.v0);
        glVertex2f(q.x1, q.y0);
    }
    glEnd();
    return S_OK;
}

void GlBackend::Finish()
{
    if (Begin())
        glFinish();
}

void GlBackend::ForgetTexture(Texture& texture)
{
    // The GL copy is deleted only when it exists and a context can be made current. The name is
    // cleared either way, so the next bind makes a fresh one.
    if (texture.backendName && m_host && m_host->MakeCurrent()) {
        GLuint name = texture.backendName;
        glDeleteTextures(1, &name);
    }
    texture.backendName = 0;
}

// Makes the context current and the back buffer the target; false while
// the window cannot be drawn to.
bool GlBackend::Begin()
{
    if (!m_host->MakeCurrent())
        return false;
    // The framebuffer is built on first use and again after a Reset.
    if (!m_fbo || m_resized)
        CreateFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    return true;
}

void GlBackend::CreateFramebuffer()
{
    DeleteFramebuffer();
    m_resized = false;
    const GLsizei w = static_cast<GLsizei>(m_params.BackBufferWidth);
    const GLsizei h = static_cast<GLsizei>(m_params.BackBufferHeight);
    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glGenRenderbuffers(1, &m_colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    // A depth-stencil buffer is attached only when the parameters ask for one.
    if (m_params.EnableAutoDepthStencil) {
        glGenRenderbuffers(1, &m_depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    // The masks are opened so the first clear reaches every bit: opaque black, depth 1, stencil 0.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &m_units);
    // Texture units are limited to the device's stage count, with at least one.
    m_units = std::clamp<GLint>(m_units, 1, static_cast<GLint>(D3DMAXTEXTURESTAGES));
}

void GlBackend::DeleteFramebuffer()
{
    if (m_fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_fbo);
    }
    if (m_colorBuffer)
        glDeleteRenderbuffers(1, &m_colorBuffer);
    if (m_depthBuffer)
        glDeleteRenderbuffers(1, &m_depthBuffer);
    // Zero marks each name as absent for the next create or delete.
    m_fbo = m_colorBuffer = m_depthBuffer = 0;
}

// Uploads the texture's levels when they changed and binds it.
void GlBackend::BindTexture(Texture& texture)
{
    if (!texture.backendName) {
        GLuint name = 0;
        glGenTextures(1, &name);
        texture.backendName = name;
        // A new GL name records revision 0 as uploaded.
        texture.backendRevision = 0;
    }
    glBindTexture(GL_TEXTURE_2D, texture.backendName);
    // An unchanged revision needs no upload, only the bind.
    if (texture.backendRevision == texture.Revision())
        return;
    // Formats other than A8R8G8B8 and A8 upload as RGB8, with no alpha.
    GLint internal = GL_RGB8;
    if (texture.Format() == D3DFMT_A8R8G8B8)
        internal = GL_RGBA8;
    else if (texture.Format() == D3DFMT_A8)
        internal = GL_ALPHA8;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const auto& levels = texture.Levels();
    // Every level uploads as BGRA in 8_8_8_8_REV, which reads each 32-bit 0xAARRGGBB word in its
    // channel order.
    for (std::size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), internal, static_cast<GLsizei>(levels[i].width),
                     static_cast<GLsizei>(levels[i].height), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     levels[i].pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The highest level is capped at the last one supplied (3 levels give 2), so a shorter chain
    // stays complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    texture.backendRevision = texture.Revision();
}

// Opaque black, what a stage reads as TEXTURE when none is bound.
void GlBackend::BindBlackTexture()
{
    // Made once on first need and kept until the destructor.
    if (!m_blackTexture) {
        glGenTextures(1, &m_blackTexture);
        glBindTexture(GL_TEXTURE_2D, m_blackTexture);
        const GLubyte black[4] = {0, 0, 0, 255};
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
        // A single level with nearest filters makes the texture complete without mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, m_blackTexture);
}

void GlBackend::DisableArrays()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // Texture-coordinate arrays are turned off on every unit in use, and then client unit 0 is
    // selected again.
    for (GLint u = 0; u < m_units; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
}

std::unique_ptr<BackendImpl> MakeGlBackend()
{
    return std::make_unique<GlBackend>();
}

} // namespace d3d8::detail
