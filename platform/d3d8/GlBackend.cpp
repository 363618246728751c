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

#define GL_GLEXT_PROTOTYPES 1
#include "platform/d3d8/DeviceImpl.h"
#include "platform/d3d8/GlHost.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d8::detail {

namespace {

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

D3DMATRIX FlipZ()
{
    D3DMATRIX f = IdentityMatrix();
    f._33 = -1.0f;
    return f;
}

// z' = 2z - w, as a row-vector matrix.
D3DMATRIX DepthToGl()
{
    D3DMATRIX z = IdentityMatrix();
    z._33 = 2.0f;
    z._43 = -1.0f;
    return z;
}

void ColorOf(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

GLenum CompareFunc(DWORD f)
{
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum BlendFactor(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum StencilOp(DWORD op)
{
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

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

GLenum AddressMode(DWORD a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// The one GL minification filter for the device's separate minification and
// mip filters. NONE as minification filter counts as POINT.
GLenum MinFilter(DWORD minFilter, DWORD mipFilter, bool hasMips)
{
    const bool linear = minFilter == D3DTEXF_LINEAR;
    if (!hasMips || mipFilter == D3DTEXF_NONE)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mipFilter == D3DTEXF_POINT)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

struct CombineArg {
    GLenum source;
    GLenum operand;
};

CombineArg Argument(DWORD arg, bool alpha)
{
    CombineArg a{GL_PREVIOUS, alpha ? GLenum(GL_SRC_ALPHA) : GLenum(GL_SRC_COLOR)};
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: a.source = GL_PRIMARY_COLOR; break;
    case D3DTA_TEXTURE: a.source = GL_TEXTURE; break;
    case D3DTA_TFACTOR: a.source = GL_CONSTANT; break;
    default: a.source = GL_PREVIOUS; break;
    }
    const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    if (alpha || (arg & D3DTA_ALPHAREPLICATE))
        a.operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        a.operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    return a;
}

// One combiner (colour or alpha) of a texture unit from a stage operation
// and its three arguments.
void SetCombiner(bool alpha, DWORD op, DWORD arg0, DWORD arg1, DWORD arg2)
{
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum sources[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
    const GLenum sourcesA[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
    const GLenum operands[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    const GLenum operandsA[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    auto set = [&](int i, CombineArg a) {
        glTexEnvi(GL_TEXTURE_ENV, alpha ? sourcesA[i] : sources[i], static_cast<GLint>(a.source));
        glTexEnvi(GL_TEXTURE_ENV, alpha ? operandsA[i] : operands[i], static_cast<GLint>(a.operand));
    };
    auto setBoth = [&] {
        set(0, Argument(arg1, alpha));
        set(1, Argument(arg2, alpha));
    };
    GLenum mode = GL_REPLACE;
    float scale = 1.0f;
    switch (op) {
    case D3DTOP_SELECTARG1: set(0, Argument(arg1, alpha)); break;
    case D3DTOP_SELECTARG2: set(0, Argument(arg2, alpha)); break;
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
        mode = GL_MODULATE;
        scale = op == D3DTOP_MODULATE ? 1.0f : (op == D3DTOP_MODULATE2X ? 2.0f : 4.0f);
        setBoth();
        break;
    case D3DTOP_ADD:
        mode = GL_ADD;
        setBoth();
        break;
    case D3DTOP_ADDSIGNED:
    case D3DTOP_ADDSIGNED2X:
        mode = GL_ADD_SIGNED;
        scale = op == D3DTOP_ADDSIGNED ? 1.0f : 2.0f;
        setBoth();
        break;
    case D3DTOP_SUBTRACT:
        mode = GL_SUBTRACT;
        setBoth();
        break;
    case D3DTOP_BLENDTEXTUREALPHA:
        mode = GL_INTERPOLATE;
        setBoth();
        set(2, CombineArg{GL_TEXTURE, GL_SRC_ALPHA});
        break;
    case D3DTOP_LERP:
        // arg0 * arg1 + (1 - arg0) * arg2
        mode = GL_INTERPOLATE;
        setBoth();
        set(2, Argument(arg0, alpha));
        break;
    case D3DTOP_DOTPRODUCT3:
        if (!alpha) {
            // The dot product is replicated into alpha as well.
            mode = GL_DOT3_RGBA;
            set(0, Argument(arg1, false));
            set(1, Argument(arg2, false));
            break;
        }
        set(0, CombineArg{GL_PREVIOUS, GL_SRC_ALPHA});
        break;
    default:
        // An alpha operation of DISABLE on an enabled stage passes alpha on.
        set(0, CombineArg{GL_PREVIOUS, alpha ? GLenum(GL_SRC_ALPHA) : GLenum(GL_SRC_COLOR)});
        break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

class GlBackend final : public BackendImpl {
public:
    ~GlBackend() override
    {
        if (m_host && m_host->MakeCurrent()) {
            DeleteFramebuffer();
            if (m_blackTexture)
                glDeleteTextures(1, &m_blackTexture);
        }
    }

    HRESULT Start(const D3DPRESENT_PARAMETERS& params) override
    {
        m_host = params.hDeviceWindow ? MakeWindowHost(params.hDeviceWindow) : MakeOffscreenHost();
        if (!m_host)
            return params.hDeviceWindow ? D3DERR_INVALIDCALL : D3DERR_NOTAVAILABLE;
        m_params = params;
        return S_OK;
    }

    HRESULT Reset(const D3DPRESENT_PARAMETERS& params) override
    {
        if (params.hDeviceWindow && params.hDeviceWindow != m_params.hDeviceWindow)
            return D3DERR_INVALIDCALL;
        const HWND window = m_params.hDeviceWindow;
        m_params = params;
        m_params.hDeviceWindow = window;
        m_resized = true;
        return S_OK;
    }

    HRESULT Clear(const ShadowState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                  float z, DWORD stencil) override
    {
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
        const LONG vx2 = vx1 + static_cast<LONG>(vp.Width), vy2 = vy1 + static_cast<LONG>(vp.Height);
        auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
            x1 = std::max(x1, vx1);
            y1 = std::max(y1, vy1);
            x2 = std::min(x2, vx2);
            y2 = std::min(y2, vy2);
            if (x2 <= x1 || y2 <= y1)
                return;
            glScissor(x1, static_cast<GLint>(m_params.BackBufferHeight) - y2, x2 - x1, y2 - y1);
            glClear(bits);
        };
        if (count == 0)
            clearRect(vx1, vy1, vx2, vy2);
        for (DWORD i = 0; i < count; ++i)
            clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
        glDisable(GL_SCISSOR_TEST);
        return S_OK;
    }

    HRESULT Draw(const ShadowState& state, const DrawRequest& request) override
    {
        if (!Begin())
            return S_OK;
        VertexLayout layout;
        DescribeFvf(state.fvf, layout);
        const BYTE* base = request.vertices->Bytes().data();
        const GLsizei stride = static_cast<GLsizei>(state.streamStride);
        ResolveState(state, layout, base, stride);
        const GLenum mode = PrimitiveMode(request.type);
        if (request.indexed) {
            m_indices.resize(request.vertexCount);
            for (UINT i = 0; i < request.vertexCount; ++i)
                m_indices[i] = request.indices->IndexAt(request.startIndex + i) + state.baseVertexIndex;
            glDrawElements(mode, static_cast<GLsizei>(request.vertexCount), GL_UNSIGNED_INT, m_indices.data());
        } else {
            glDrawArrays(mode, static_cast<GLint>(request.startVertex), static_cast<GLsizei>(request.vertexCount));
        }
        DisableArrays();
        return glGetError() == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : S_OK;
    }

    HRESULT Present() override
    {
        if (!Begin())
            return S_OK;
        m_host->Show(m_fbo, static_cast<int>(m_params.BackBufferWidth), static_cast<int>(m_params.BackBufferHeight));
        return S_OK;
    }

    bool ReadBackBuffer(Picture& picture) override
    {
        if (!Begin())
            return false;
        const int w = static_cast<int>(m_params.BackBufferWidth);
        const int h = static_cast<int>(m_params.BackBufferHeight);
        std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        picture.width = w;
        picture.height = h;
        picture.rgba.resize(rows.size());
        const std::size_t rowBytes = std::size_t(w) * 4;
        for (int y = 0; y < h; ++y)
            std::memcpy(picture.rgba.data() + std::size_t(y) * rowBytes,
                        rows.data() + std::size_t(h - 1 - y) * rowBytes, rowBytes);
        return true;
    }

    HRESULT DrawTextQuads(const ShadowState&, Texture& atlas, const std::vector<TextQuad>& quads,
                          D3DCOLOR color) override
    {
        if (!Begin())
            return S_OK;
        const int w = static_cast<int>(m_params.BackBufferWidth);
        const int h = static_cast<int>(m_params.BackBufferHeight);
        ResetFixedFunction();
        glViewport(0, 0, w, h);
        glDepthRange(0.0, 1.0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, w, h, 0.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        BindTexture(atlas);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        SetCombiner(false, D3DTOP_SELECTARG1, 0, D3DTA_DIFFUSE, 0);
        SetCombiner(true, D3DTOP_MODULATE, 0, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        glColor4ub(static_cast<GLubyte>((color >> 16) & 0xFF), static_cast<GLubyte>((color >> 8) & 0xFF),
                   static_cast<GLubyte>(color & 0xFF), static_cast<GLubyte>((color >> 24) & 0xFF));
        glBegin(GL_QUADS);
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

    void Finish() override
    {
        if (Begin())
            glFinish();
    }

    void ForgetTexture(Texture& texture) override
    {
        if (texture.backendName && m_host && m_host->MakeCurrent()) {
            GLuint name = texture.backendName;
            glDeleteTextures(1, &name);
        }
        texture.backendName = 0;
    }

private:
    // Makes the context current and the back buffer the target; false while
    // the window cannot be drawn to.
    bool Begin()
    {
        if (!m_host->MakeCurrent())
            return false;
        if (!m_fbo || m_resized)
            CreateFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        return true;
    }

    void CreateFramebuffer()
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
        if (m_params.EnableAutoDepthStencil) {
            glGenRenderbuffers(1, &m_depthBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        }
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &m_units);
        m_units = std::clamp<GLint>(m_units, 1, static_cast<GLint>(D3DMAXTEXTURESTAGES));
    }

    void DeleteFramebuffer()
    {
        if (m_fbo) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &m_fbo);
        }
        if (m_colorBuffer)
            glDeleteRenderbuffers(1, &m_colorBuffer);
        if (m_depthBuffer)
            glDeleteRenderbuffers(1, &m_depthBuffer);
        m_fbo = m_colorBuffer = m_depthBuffer = 0;
    }

    // Uploads the texture's levels when they changed and binds it.
    void BindTexture(Texture& texture)
    {
        if (!texture.backendName) {
            GLuint name = 0;
            glGenTextures(1, &name);
            texture.backendName = name;
            texture.backendRevision = 0;
        }
        glBindTexture(GL_TEXTURE_2D, texture.backendName);
        if (texture.backendRevision == texture.Revision())
            return;
        GLint internal = GL_RGB8;
        if (texture.Format() == D3DFMT_A8R8G8B8)
            internal = GL_RGBA8;
        else if (texture.Format() == D3DFMT_A8)
            internal = GL_ALPHA8;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        const auto& levels = texture.Levels();
        for (std::size_t i = 0; i < levels.size(); ++i)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), internal, static_cast<GLsizei>(levels[i].width),
                         static_cast<GLsizei>(levels[i].height), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         levels[i].pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
        texture.backendRevision = texture.Revision();
    }

    // Opaque black, what a stage reads as TEXTURE when none is bound.
    void BindBlackTexture()
    {
        if (!m_blackTexture) {
            glGenTextures(1, &m_blackTexture);
            glBindTexture(GL_TEXTURE_2D, m_blackTexture);
            const GLubyte black[4] = {0, 0, 0, 255};
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_2D, m_blackTexture);
    }

    // Everything a previous draw may have switched on, off.
    void ResetFixedFunction()
    {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_FOG);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_NORMALIZE);
        glDisable(GL_RESCALE_NORMAL);
        for (int i = 0; i < static_cast<int>(MaxClipPlanes); ++i)
            glDisable(GL_CLIP_PLANE0 + i);
        for (int i = 0; i < static_cast<int>(MaxLights); ++i)
            glDisable(GL_LIGHT0 + i);
        for (GLint u = 0; u < m_units; ++u) {
            glActiveTexture(GL_TEXTURE0 + u);
            glClientActiveTexture(GL_TEXTURE0 + u);
            glDisable(GL_TEXTURE_2D);
            DisableTexGen();
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
        }
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
    }

    static void DisableTexGen()
    {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
    }

    void ResolveState(const ShadowState& s, const VertexLayout& layout, const BYTE* base, GLsizei stride)
    {
        const auto rs = [&](D3DRENDERSTATETYPE t) { return s.renderStates[t]; };
        const GLint bbHeight = static_cast<GLint>(m_params.BackBufferHeight);

        // Viewport: the device counts rows from the top.
        glViewport(static_cast<GLint>(s.viewport.X),
                   bbHeight - static_cast<GLint>(s.viewport.Y) - static_cast<GLint>(s.viewport.Height),
                   static_cast<GLsizei>(s.viewport.Width), static_cast<GLsizei>(s.viewport.Height));
        glDepthRange(s.viewport.MinZ, s.viewport.MaxZ);
        glDisable(GL_SCISSOR_TEST);

        // Rasterisation
        const DWORD fill = rs(D3DRS_FILLMODE);
        glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_WIREFRAME ? GL_LINE : (fill == D3DFILL_POINT ? GL_POINT : GL_FILL));
        glShadeModel(rs(D3DRS_SHADEMODE) == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        switch (rs(D3DRS_CULLMODE)) {
        case D3DCULL_CW:  // cull what appears clockwise on screen
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(GL_BACK);
            break;
        case D3DCULL_CCW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(GL_FRONT);
            break;
        default:
            glDisable(GL_CULL_FACE);
            break;
        }

        // Depth, stencil, alpha test, blending, write masks
        if (rs(D3DRS_ZENABLE) != D3DZB_FALSE && m_params.EnableAutoDepthStencil) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(CompareFunc(rs(D3DRS_ZFUNC)));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
        if (rs(D3DRS_STENCILENABLE) && m_params.EnableAutoDepthStencil) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(CompareFunc(rs(D3DRS_STENCILFUNC)), static_cast<GLint>(rs(D3DRS_STENCILREF) & 0xFF),
                          rs(D3DRS_STENCILMASK) & 0xFF);
            glStencilOp(StencilOp(rs(D3DRS_STENCILFAIL)), StencilOp(rs(D3DRS_STENCILZFAIL)),
                        StencilOp(rs(D3DRS_STENCILPASS)));
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        glStencilMask(rs(D3DRS_STENCILWRITEMASK) & 0xFF);
        if (rs(D3DRS_ALPHATESTENABLE)) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(CompareFunc(rs(D3DRS_ALPHAFUNC)), (rs(D3DRS_ALPHAREF) & 0xFF) / 255.0f);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        if (rs(D3DRS_ALPHABLENDENABLE)) {
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            glBlendFunc(BlendFactor(rs(D3DRS_SRCBLEND)), BlendFactor(rs(D3DRS_DESTBLEND)));
        } else {
            glDisable(GL_BLEND);
        }
        const DWORD mask = rs(D3DRS_COLORWRITEENABLE);
        glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                    (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
        if (rs(D3DRS_DITHERENABLE))
            glEnable(GL_DITHER);
        else
            glDisable(GL_DITHER);

        // Fog: the table mode when set, else the vertex mode.
        const DWORD fogMode = rs(D3DRS_FOGTABLEMODE) != D3DFOG_NONE ? rs(D3DRS_FOGTABLEMODE) : rs(D3DRS_FOGVERTEXMODE);
        if (rs(D3DRS_FOGENABLE) && fogMode != D3DFOG_NONE) {
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, fogMode == D3DFOG_LINEAR ? GL_LINEAR : (fogMode == D3DFOG_EXP ? GL_EXP : GL_EXP2));
            glFogf(GL_FOG_START, s.RenderStateFloat(D3DRS_FOGSTART));
            glFogf(GL_FOG_END, s.RenderStateFloat(D3DRS_FOGEND));
            glFogf(GL_FOG_DENSITY, s.RenderStateFloat(D3DRS_FOGDENSITY));
            float color[4];
            ColorOf(rs(D3DRS_FOGCOLOR) | 0xFF000000u, color);
            glFogfv(GL_FOG_COLOR, color);
            glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
            glHint(GL_FOG_HINT, rs(D3DRS_FOGTABLEMODE) != D3DFOG_NONE ? GL_NICEST : GL_FASTEST);
        } else {
            glDisable(GL_FOG);
        }

        // Texture stages (texture generation planes are given in eye space,
        // so the model-view is the identity while they are set).
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ResolveStages(s, layout, base, stride);

        // Lights and clip planes are given in world space: specify them with
        // the view (and the z flip) as model-view.
        const D3DMATRIX flip = FlipZ();
        const D3DMATRIX viewGl = Multiply(s.view, flip);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&viewGl.m[0][0]);
        ResolveLighting(s, layout);
        const DWORD planes = rs(D3DRS_CLIPPLANEENABLE);
        for (DWORD i = 0; i < MaxClipPlanes; ++i) {
            if (planes & (1u << i)) {
                const GLdouble eq[4] = {s.clipPlanes[i][0], s.clipPlanes[i][1], s.clipPlanes[i][2],
                                        s.clipPlanes[i][3]};
                glClipPlane(GL_CLIP_PLANE0 + i, eq);
                glEnable(GL_CLIP_PLANE0 + i);
            } else {
                glDisable(GL_CLIP_PLANE0 + i);
            }
        }

        const D3DMATRIX modelView = Multiply(Multiply(s.world, s.view), flip);
        glLoadMatrixf(&modelView.m[0][0]);
        const D3DMATRIX projection = Multiply(Multiply(flip, s.projection), DepthToGl());
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);

        // Vertex arrays
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, base + layout.position);
        if (layout.normal >= 0) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, stride, base + layout.normal);
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
            glNormal3f(0.0f, 0.0f, 0.0f);
        }
        if (layout.diffuse >= 0) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + layout.diffuse);
        } else {
            // Without a vertex colour the diffuse colour is opaque white.
            glDisableClientState(GL_COLOR_ARRAY);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }

    void ResolveLighting(const ShadowState& s, const VertexLayout& layout)
    {
        glDisable(GL_NORMALIZE);
        glDisable(GL_RESCALE_NORMAL);
        if (!s.renderStates[D3DRS_LIGHTING]) {
            glDisable(GL_LIGHTING);
            glDisable(GL_COLOR_MATERIAL);
            for (DWORD i = 0; i < MaxLights; ++i)
                glDisable(GL_LIGHT0 + i);
            return;
        }
        glEnable(GL_LIGHTING);
        const bool specular = s.renderStates[D3DRS_SPECULARENABLE] != FALSE;
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, s.renderStates[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        float ambient[4];
        ColorOf(s.renderStates[D3DRS_AMBIENT] | 0xFF000000u, ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

        // Material, with the vertex colour standing in where a source asks
        // for it and the vertex has one.
        glDisable(GL_COLOR_MATERIAL);
        const D3DMATERIAL8& m = s.material;
        const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &m.Specular.r : zero);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
        if (layout.diffuse >= 0 && s.renderStates[D3DRS_COLORVERTEX]) {
            const bool diffuse = s.renderStates[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
            const bool ambientSrc = s.renderStates[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
            GLenum track = 0;
            if (diffuse && ambientSrc)
                track = GL_AMBIENT_AND_DIFFUSE;
            else if (diffuse)
                track = GL_DIFFUSE;
            else if (ambientSrc)
                track = GL_AMBIENT;
            else if (s.renderStates[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1)
                track = GL_EMISSION;
            else if (specular && s.renderStates[D3DRS_SPECULARMATERIALSOURCE] == D3DMCS_COLOR1)
                track = GL_SPECULAR;
            if (track) {
                glColorMaterial(GL_FRONT_AND_BACK, track);
                glEnable(GL_COLOR_MATERIAL);
            }
        }

        for (DWORD i = 0; i < MaxLights; ++i) {
            const GLenum light = GL_LIGHT0 + i;
            if (!s.lightEnabled[i]) {
                glDisable(light);
                continue;
            }
            const D3DLIGHT8& l = s.lights[i];
            glEnable(light);
            glLightfv(light, GL_DIFFUSE, &l.Diffuse.r);
            glLightfv(light, GL_SPECULAR, &l.Specular.r);
            glLightfv(light, GL_AMBIENT, &l.Ambient.r);
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                // The device gives the direction the light travels.
                const float position[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
                glLightfv(light, GL_POSITION, position);
                glLightf(light, GL_SPOT_CUTOFF, 180.0f);
                glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
                continue;
            }
            const float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            glLightfv(light, GL_POSITION, position);
            float a0 = l.Attenuation0, a1 = l.Attenuation1, a2 = l.Attenuation2;
            if (a0 == 0.0f && a1 == 0.0f && a2 == 0.0f)
                a0 = 1.0f;
            glLightf(light, GL_CONSTANT_ATTENUATION, a0);
            glLightf(light, GL_LINEAR_ATTENUATION, a1);
            glLightf(light, GL_QUADRATIC_ATTENUATION, a2);
            if (l.Type == D3DLIGHT_SPOT) {
                const float direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                glLightfv(light, GL_SPOT_DIRECTION, direction);
                const float cutoff = std::min(90.0f, l.Phi * 0.5f * 57.29577951f);
                glLightf(light, GL_SPOT_CUTOFF, std::max(0.0f, cutoff));
                glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            } else {
                glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            }
        }
    }

    void ResolveStages(const ShadowState& s, const VertexLayout& layout, const BYTE* base, GLsizei stride)
    {
        float factor[4];
        ColorOf(s.renderStates[D3DRS_TEXTUREFACTOR], factor);
        const D3DMATRIX flip = FlipZ();
        bool enabled = true;
        for (GLint u = 0; u < m_units; ++u) {
            const auto& ts = s.stageStates[static_cast<std::size_t>(u)];
            glActiveTexture(GL_TEXTURE0 + u);
            glClientActiveTexture(GL_TEXTURE0 + u);
            if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE)
                enabled = false;
            if (!enabled) {
                glDisable(GL_TEXTURE_2D);
                DisableTexGen();
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                continue;
            }
            glEnable(GL_TEXTURE_2D);
            Texture* texture = AsTexture(s.textures[static_cast<std::size_t>(u)]);
            if (texture) {
                BindTexture(*texture);
                const bool mips = texture->Levels().size() > 1;
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                                ts[D3DTSS_MAGFILTER] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                static_cast<GLint>(MinFilter(ts[D3DTSS_MINFILTER], ts[D3DTSS_MIPFILTER], mips)));
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(ts[D3DTSS_ADDRESSU])));
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(ts[D3DTSS_ADDRESSV])));
                float border[4];
                ColorOf(ts[D3DTSS_BORDERCOLOR], border);
                glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
            } else {
                // A stage without a texture still runs its operation.
                BindBlackTexture();
            }

            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            SetCombiner(false, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG0], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]);
            SetCombiner(true, ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG0], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);

            // Coordinates: a set of the vertex, or generated in camera space.
            const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
            const DWORD set = index & 0xFFFF;
            const DWORD generate = index & 0xFFFF0000u;
            DisableTexGen();
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glMultiTexCoord4f(GL_TEXTURE0 + u, 0.0f, 0.0f, 0.0f, 1.0f);
            if (generate == D3DTSS_TCI_CAMERASPACENORMAL) {
                for (GLenum coord : {GL_S, GL_T, GL_R})
                    glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
                glEnable(GL_TEXTURE_GEN_S);
                glEnable(GL_TEXTURE_GEN_T);
                glEnable(GL_TEXTURE_GEN_R);
            } else if (generate == D3DTSS_TCI_CAMERASPACEPOSITION) {
                const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
                const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
                const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
                for (int c = 0; c < 4; ++c) {
                    glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
                    glTexGenfv(coords[c], GL_EYE_PLANE, planes[c]);
                    glEnable(enables[c]);
                }
            } else if (set < static_cast<DWORD>(layout.texCount)) {
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(2, GL_FLOAT, stride, base + layout.texCoords + 8 * set);
            }

            // Texture matrix: the device applies t' = t * M and uses the
            // first `count` results, dividing by the last when projected.
            glMatrixMode(GL_TEXTURE);
            const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
            const DWORD count = std::min<DWORD>(flags & 0xFF, 4);
            if (count == 0) {
                glLoadIdentity();
            } else {
                D3DMATRIX m = s.textureTransforms[static_cast<std::size_t>(u)];
                if (generate != 0)
                    m = Multiply(flip, m);  // GL's eye space is the camera space with z flipped
                D3DMATRIX g{};
                for (int r = 0; r < 4; ++r) {
                    for (DWORD c = 0; c < 3; ++c)
                        g.m[r][c] = c < count ? m.m[r][c] : 0.0f;
                    g.m[r][3] = (flags & D3DTTFF_PROJECTED) ? m.m[r][count - 1] : (r == 3 ? 1.0f : 0.0f);
                }
                glLoadMatrixf(&g.m[0][0]);
            }
            glMatrixMode(GL_MODELVIEW);
        }
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
    }

    void DisableArrays()
    {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        for (GLint u = 0; u < m_units; ++u) {
            glClientActiveTexture(GL_TEXTURE0 + u);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glClientActiveTexture(GL_TEXTURE0);
    }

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

} // namespace

std::unique_ptr<BackendImpl> MakeGlBackend()
{
    return std::make_unique<GlBackend>();
}

} // namespace d3d8::detail
