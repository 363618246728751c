// The OpenGL back end's state resolution: the device's shadow state (render
// states, transforms, lights and material, texture stages) turned into
// fixed-function GL as a whole before every clear and draw.

#include "platform/d3d8/GlBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d8::detail {

namespace {

// Row-major product r = a·b. With the device's row vectors, v·a·b applies a first, so
// Multiply(world, view) moves by world and then by view.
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

// Negates z only. Applied twice it gives the identity, and ResolveState relies on that so that
// positions reach clip space just as the device would put them.
D3DMATRIX FlipZ()
{
    D3DMATRIX f = IdentityMatrix();
    f._33 = -1.0f;
    return f;
}

// z' = 2z - w, as a row-vector matrix.
D3DMATRIX DepthToGl()
{
    // The device's clip depth runs from 0 to w, and this maps it to GL's -w to w: z = 0 becomes -w
    // and z = w becomes w.
    D3DMATRIX z = IdentityMatrix();
    z._33 = 2.0f;
    z._43 = -1.0f;
    return z;
}

GLenum CompareFunc(DWORD f)
{
    // Unlisted values, D3DCMP_ALWAYS among them, fall to GL_ALWAYS, so the test passes.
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
    // Any unlisted factor becomes GL_ONE.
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
    // The device's saturating INCRSAT and DECRSAT match GL's clamping GL_INCR and GL_DECR, while
    // its wrapping INCR and DECR need the _WRAP forms. KEEP and any unlisted op keep the stored
    // value.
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

GLenum AddressMode(DWORD a)
{
    // WRAP and any unlisted mode repeat.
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
    // Anything but LINEAR filters by the nearest texel. Example: LINEAR with mip filter POINT on a
    // texture of 3 levels gives GL_LINEAR_MIPMAP_NEAREST, while the same states on a single-level
    // texture give GL_LINEAR.
    const bool linear = minFilter == D3DTEXF_LINEAR;
    if (!hasMips || mipFilter == D3DTEXF_NONE)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mipFilter == D3DTEXF_POINT)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    // Any mip filter other than NONE or POINT blends between levels.
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// A combiner input as GL takes it: which value to read (source) and which part of it (operand).
struct CombineArg {
    GLenum source;
    GLenum operand;
};

CombineArg Argument(DWORD arg, bool alpha)
{
    CombineArg a{GL_PREVIOUS, alpha ? GLenum(GL_SRC_ALPHA) : GLenum(GL_SRC_COLOR)};
    // The select bits pick the value. D3DTA_CURRENT and any unlisted selection read GL_PREVIOUS,
    // which on the first unit is the primary colour.
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: a.source = GL_PRIMARY_COLOR; break;
    case D3DTA_TEXTURE: a.source = GL_TEXTURE; break;
    case D3DTA_TFACTOR: a.source = GL_CONSTANT; break;
    default: a.source = GL_PREVIOUS; break;
    }
    const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    // An alpha combiner always reads alpha, and a colour argument with ALPHAREPLICATE reads alpha
    // into all three channels. COMPLEMENT turns x into 1 - x in both cases.
    if (alpha || (arg & D3DTA_ALPHAREPLICATE))
        a.operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        a.operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    return a;
}

} // namespace

// D3DCOLOR packs A, R, G, B from the high byte down, and out receives R, G, B, A in [0, 1].
// Example: 0x80FF0000 gives 1, 0, 0 and 128/255, about 0.502.
void ColorOf(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// One combiner (colour or alpha) of a texture unit from a stage operation
// and its three arguments.
void SetCombiner(bool alpha, DWORD op, DWORD arg0, DWORD arg1, DWORD arg2)
{
    // GL's combine modes read inputs SRCn/OPERANDn. REPLACE uses input 0; MODULATE, ADD,
    // ADD_SIGNED and SUBTRACT use inputs 0 and 1; INTERPOLATE computes in0·in2 + in1·(1 - in2).
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum sources[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
    const GLenum sourcesA[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
    const GLenum operands[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    const GLenum operandsA[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    // Writes input i into the RGB or the alpha slots of the active unit's texture environment.
    auto set = [&](int i, CombineArg a) {
        glTexEnvi(GL_TEXTURE_ENV, alpha ? sourcesA[i] : sources[i], static_cast<GLint>(a.source));
        glTexEnvi(GL_TEXTURE_ENV, alpha ? operandsA[i] : operands[i], static_cast<GLint>(a.operand));
    };
    auto setBoth = [&] {
        set(0, Argument(arg1, alpha));
        set(1, Argument(arg2, alpha));
    };
    // Mode and scale are written after the switch for every op, so a scale of 2 or 4 left by an
    // earlier draw goes back to 1.
    GLenum mode = GL_REPLACE;
    float scale = 1.0f;
    switch (op) {
    case D3DTOP_SELECTARG1: set(0, Argument(arg1, alpha)); break;
    case D3DTOP_SELECTARG2: set(0, Argument(arg2, alpha)); break;
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
        mode = GL_MODULATE;
        // GL multiplies the result by the scale and then clamps it, so MODULATE2X gives
        // 2·arg1·arg2.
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
        // ADD_SIGNED computes arg1 + arg2 - 0.5, which is then doubled for ADDSIGNED2X.
        scale = op == D3DTOP_ADDSIGNED ? 1.0f : 2.0f;
        setBoth();
        break;
    case D3DTOP_SUBTRACT:
        mode = GL_SUBTRACT;
        setBoth();
        break;
    case D3DTOP_BLENDTEXTUREALPHA:
        mode = GL_INTERPOLATE;
        // With input 2 set to the texture's alpha, the result is arg1·texA + arg2·(1 - texA).
        setBoth();
        set(2, CombineArg{GL_TEXTURE, GL_SRC_ALPHA});
        break;
    case D3DTOP_LERP:
        // arg0 * arg1 + (1 - arg0) * arg2
        mode = GL_INTERPOLATE;
        // The device's arg0 becomes GL's input 2, the interpolation weight.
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
    // This also catches every op the switch does not list, which then passes the previous colour
    // or alpha through.
    default:
        // An alpha operation of DISABLE on an enabled stage passes alpha on.
        set(0, CombineArg{GL_PREVIOUS, alpha ? GLenum(GL_SRC_ALPHA) : GLenum(GL_SRC_COLOR)});
        break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

// Everything a previous draw may have switched on, off.
void GlBackend::ResetFixedFunction()
{
    // Leaves unit 0 active for both server and client state, as ResolveStages does.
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
    // Every clip plane and light slot up to the fixed counts is turned off, whether or not a draw
    // used it.
    for (int i = 0; i < static_cast<int>(MaxClipPlanes); ++i)
        glDisable(GL_CLIP_PLANE0 + i);
    for (int i = 0; i < static_cast<int>(MaxLights); ++i)
        glDisable(GL_LIGHT0 + i);
    // TEXTURE_2D, texture generation and the texture matrix follow the active unit, while the
    // coordinate array follows the client active unit, so both are switched for each unit.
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
    // glClear obeys the colour and depth write masks, so they are reopened in full.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
}

void GlBackend::DisableTexGen()
{
    // All four coordinates are switched off, so a unit that generated R and Q for camera-space
    // position keeps none of them.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
}

void GlBackend::ResolveState(const ShadowState& s, const VertexLayout& layout, const BYTE* base, GLsizei stride)
{
    // rs reads a render state's raw DWORD; float states go through RenderStateFloat instead.
    const auto rs = [&](D3DRENDERSTATETYPE t) { return s.renderStates[t]; };
    // Used to turn the viewport's top-based Y into GL's bottom edge. Example: a back buffer 480
    // high with viewport Y 100 and height 200 gives 480 - 100 - 200 = 180.
    const GLint bbHeight = static_cast<GLint>(m_params.BackBufferHeight);

    // Viewport: the device counts rows from the top.
    glViewport(static_cast<GLint>(s.viewport.X),
               bbHeight - static_cast<GLint>(s.viewport.Y) - static_cast<GLint>(s.viewport.Height),
               static_cast<GLsizei>(s.viewport.Width), static_cast<GLsizei>(s.viewport.Height));
    glDepthRange(s.viewport.MinZ, s.viewport.MaxZ);
    // Scissor stays off for every draw.
    glDisable(GL_SCISSOR_TEST);

    // Rasterisation
    const DWORD fill = rs(D3DRS_FILLMODE);
    // Fill modes other than WIREFRAME and POINT fill.
    glPolygonMode(GL_FRONT_AND_BACK,
                  fill == D3DFILL_WIREFRAME ? GL_LINE : (fill == D3DFILL_POINT ? GL_POINT : GL_FILL));
    glShadeModel(rs(D3DRS_SHADEMODE) == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    // Under flat shading a primitive takes the colour of its first vertex.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Front faces are counter-clockwise, so culling BACK removes clockwise triangles and culling
    // FRONT removes counter-clockwise ones. NONE and any unlisted mode cull nothing.
    switch (rs(D3DRS_CULLMODE)) {
    case D3DCULL_CW: // cull what appears clockwise on screen
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        break;
    default: glDisable(GL_CULL_FACE); break;
    }

    // Depth, stencil, alpha test, blending, write masks
    if (rs(D3DRS_ZENABLE) != D3DZB_FALSE && m_params.EnableAutoDepthStencil) {
        // The depth test needs both the render state and a depth buffer created with the device;
        // without that buffer the test stays off.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs(D3DRS_ZFUNC)));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // The write mask is set even when the test is off, and GL then writes no depth anyway.
    glDepthMask(rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
    if (rs(D3DRS_STENCILENABLE) && m_params.EnableAutoDepthStencil) {
        glEnable(GL_STENCIL_TEST);
        // The reference and the read mask are cut to their low 8 bits.
        glStencilFunc(CompareFunc(rs(D3DRS_STENCILFUNC)), static_cast<GLint>(rs(D3DRS_STENCILREF) & 0xFF),
                      rs(D3DRS_STENCILMASK) & 0xFF);
        glStencilOp(StencilOp(rs(D3DRS_STENCILFAIL)), StencilOp(rs(D3DRS_STENCILZFAIL)),
                    StencilOp(rs(D3DRS_STENCILPASS)));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Like the depth mask, this is set whether or not the test is on.
    glStencilMask(rs(D3DRS_STENCILWRITEMASK) & 0xFF);
    if (rs(D3DRS_ALPHATESTENABLE)) {
        glEnable(GL_ALPHA_TEST);
        // The device's 0-255 reference becomes GL's 0-1 range, so 128 gives about 0.502.
        glAlphaFunc(CompareFunc(rs(D3DRS_ALPHAFUNC)), (rs(D3DRS_ALPHAREF) & 0xFF) / 255.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    if (rs(D3DRS_ALPHABLENDENABLE)) {
        glEnable(GL_BLEND);
        // The equation is fixed to addition; only the two factors come from render states.
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(BlendFactor(rs(D3DRS_SRCBLEND)), BlendFactor(rs(D3DRS_DESTBLEND)));
    } else {
        glDisable(GL_BLEND);
    }
    const DWORD mask = rs(D3DRS_COLORWRITEENABLE);
    // Each bit of COLORWRITEENABLE opens one channel, so a value of 0 writes no colour.
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
    if (rs(D3DRS_DITHERENABLE))
        glEnable(GL_DITHER);
    else
        glDisable(GL_DITHER);

    // Fog: the table mode when set, else the vertex mode.
    const DWORD fogMode = rs(D3DRS_FOGTABLEMODE) != D3DFOG_NONE ? rs(D3DRS_FOGTABLEMODE) : rs(D3DRS_FOGVERTEXMODE);
    // Fog needs FOGENABLE and a mode in either place. Any mode other than LINEAR or EXP becomes
    // EXP2.
    if (rs(D3DRS_FOGENABLE) && fogMode != D3DFOG_NONE) {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, fogMode == D3DFOG_LINEAR ? GL_LINEAR : (fogMode == D3DFOG_EXP ? GL_EXP : GL_EXP2));
        glFogf(GL_FOG_START, s.RenderStateFloat(D3DRS_FOGSTART));
        glFogf(GL_FOG_END, s.RenderStateFloat(D3DRS_FOGEND));
        glFogf(GL_FOG_DENSITY, s.RenderStateFloat(D3DRS_FOGDENSITY));
        float color[4];
        // The fog colour's alpha is forced to opaque.
        ColorOf(rs(D3DRS_FOGCOLOR) | 0xFF000000u, color);
        glFogfv(GL_FOG_COLOR, color);
        // The fog distance is the fragment's depth in GL eye space, so it depends on the
        // model-view loaded below.
        glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
        // Table fog asks for per-pixel quality (NICEST) and vertex fog for FASTEST; GL treats
        // hints only as advice.
        glHint(GL_FOG_HINT, rs(D3DRS_FOGTABLEMODE) != D3DFOG_NONE ? GL_NICEST : GL_FASTEST);
    } else {
        glDisable(GL_FOG);
    }

    // Texture stages (texture generation planes are given in eye space,
    // so the model-view is the identity while they are set).
    glMatrixMode(GL_MODELVIEW);
    // GL transforms glTexGen eye planes by the inverse of the model-view that is current when they
    // are given, so the identity keeps ResolveStages' planes as written.
    glLoadIdentity();
    ResolveStages(s, layout, base, stride);

    // Lights and clip planes are given in world space: specify them with
    // the view (and the z flip) as model-view.
    const D3DMATRIX flip = FlipZ();
    // Light positions and clip plane equations are transformed by the model-view current at the
    // call, which carries world-space values into GL eye space.
    const D3DMATRIX viewGl = Multiply(s.view, flip);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&viewGl.m[0][0]);
    ResolveLighting(s, layout);
    const DWORD planes = rs(D3DRS_CLIPPLANEENABLE);
    // Bit i of CLIPPLANEENABLE switches plane i; for example, 0b101 enables planes 0 and 2.
    for (DWORD i = 0; i < MaxClipPlanes; ++i) {
        if (planes & (1u << i)) {
            const GLdouble eq[4] = {s.clipPlanes[i][0], s.clipPlanes[i][1], s.clipPlanes[i][2], s.clipPlanes[i][3]};
            glClipPlane(GL_CLIP_PLANE0 + i, eq);
            glEnable(GL_CLIP_PLANE0 + i);
        } else {
            glDisable(GL_CLIP_PLANE0 + i);
        }
    }

    const D3DMATRIX modelView = Multiply(Multiply(s.world, s.view), flip);
    glLoadMatrixf(&modelView.m[0][0]);
    // This flip cancels the one in the model-view, so world·view·projection reaches clip space
    // unchanged apart from the depth remap.
    const D3DMATRIX projection = Multiply(Multiply(flip, s.projection), DepthToGl());
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);

    // Vertex arrays
    glEnableClientState(GL_VERTEX_ARRAY);
    // Positions are three floats at layout.position bytes into each vertex, with vertices stride
    // bytes apart.
    glVertexPointer(3, GL_FLOAT, stride, base + layout.position);
    if (layout.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, base + layout.normal);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // With no normal array, every vertex shares the normal (0, 0, 0).
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (layout.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        // Four unsigned bytes in GL_BGRA order read a D3DCOLOR stored little-endian, that is as
        // bytes B, G, R, A, without swapping.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + layout.diffuse);
    } else {
        // Without a vertex colour the diffuse colour is opaque white.
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void GlBackend::ResolveLighting(const ShadowState& s, const VertexLayout& layout)
{
    // Normals are used as given; neither normalisation switch is on.
    glDisable(GL_NORMALIZE);
    glDisable(GL_RESCALE_NORMAL);
    // With lighting off, every light and the colour material are switched off too.
    if (!s.renderStates[D3DRS_LIGHTING]) {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        for (DWORD i = 0; i < MaxLights; ++i)
            glDisable(GL_LIGHT0 + i);
        return;
    }
    glEnable(GL_LIGHTING);
    const bool specular = s.renderStates[D3DRS_SPECULARENABLE] != FALSE;
    // With SPECULARENABLE, GL adds the specular term after texturing; without it, the material's
    // specular below is black.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, s.renderStates[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
    // Only front faces are lit.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    float ambient[4];
    ColorOf(s.renderStates[D3DRS_AMBIENT] | 0xFF000000u, ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    // Material, with the vertex colour standing in where a source asks
    // for it and the vertex has one.
    glDisable(GL_COLOR_MATERIAL);
    const D3DMATERIAL8& m = s.material;
    // Black specular with alpha 1, used when specular is off.
    const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &m.Specular.r : zero);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
    // GL accepts shininess only in [0, 128], so a Power of 200 becomes 128 and -1 becomes 0.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
    if (layout.diffuse >= 0 && s.renderStates[D3DRS_COLORVERTEX]) {
        const bool diffuse = s.renderStates[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool ambientSrc = s.renderStates[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        // GL tracks only one material colour, or ambient with diffuse, so only the first match in
        // this order follows the vertex colour, and only COLOR1 counts. Example: diffuse and
        // emissive both COLOR1 track diffuse, and emissive comes from the material.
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
            // Every parameter that is not tracked keeps the material value set above.
            glEnable(GL_COLOR_MATERIAL);
        }
    }

    // Each slot up to MaxLights follows lightEnabled. Positions and directions are carried into
    // eye space by the view model-view that ResolveState loaded before this call.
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
            // A w of 0 makes a light at infinity in the given direction. Example: a Direction of
            // (0, -1, 0), pointing down, gives the position (0, 1, 0, 0).
            glLightfv(light, GL_POSITION, position);
            // A cutoff of 180 is GL's non-spot light, and a constant attenuation of 1 leaves the
            // light unattenuated.
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        const float position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
        glLightfv(light, GL_POSITION, position);
        float a0 = l.Attenuation0, a1 = l.Attenuation1, a2 = l.Attenuation2;
        // GL divides by a0 + a1·d + a2·d², which would be zero if all three were zero; a0 = 1
        // gives an unattenuated light instead.
        if (a0 == 0.0f && a1 == 0.0f && a2 == 0.0f)
            a0 = 1.0f;
        glLightf(light, GL_CONSTANT_ATTENUATION, a0);
        glLightf(light, GL_LINEAR_ATTENUATION, a1);
        glLightf(light, GL_QUADRATIC_ATTENUATION, a2);
        if (l.Type == D3DLIGHT_SPOT) {
            const float direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
            // Phi is the full cone angle in radians, while GL's cutoff is the half angle in
            // degrees (57.29577951 is 180/π). Example: Phi = π/2 gives 45°, and GL takes at most
            // 90.
            const float cutoff = std::min(90.0f, l.Phi * 0.5f * 57.29577951f);
            glLightf(light, GL_SPOT_CUTOFF, std::max(0.0f, cutoff));
            // GL's spot exponent, like shininess, must lie in [0, 128].
            glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
        } else {
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
    }
}

void GlBackend::ResolveStages(const ShadowState& s, const VertexLayout& layout, const BYTE* base, GLsizei stride)
{
    float factor[4];
    // The constant colour that GL_CONSTANT reads, so D3DTA_TFACTOR arguments see TEXTUREFACTOR.
    ColorOf(s.renderStates[D3DRS_TEXTUREFACTOR], factor);
    const D3DMATRIX flip = FlipZ();
    // Once a stage's colour op is DISABLE, that unit and every later one stay off. Example: with
    // stage 1 DISABLE, stage 2's MODULATE is ignored.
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
            // Filter, wrap and border are written after binding because GL keeps them on the bound
            // texture object.
            BindTexture(*texture);
            // More than one level counts as mipmapped.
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
        // Generation and the coordinate array are cleared first, so at most one of the coordinate
        // sources below applies.
        DisableTexGen();
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // A unit reads (0, 0, 0, 1) when no branch below matches, for example when the set index
        // is at or past layout.texCount.
        glMultiTexCoord4f(GL_TEXTURE0 + u, 0.0f, 0.0f, 0.0f, 1.0f);
        if (generate == D3DTSS_TCI_CAMERASPACENORMAL) {
            // NORMAL_MAP generates S, T and R from the eye-space normal.
            for (GLenum coord : {GL_S, GL_T, GL_R})
                glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glEnable(GL_TEXTURE_GEN_R);
        } else if (generate == D3DTSS_TCI_CAMERASPACEPOSITION) {
            // Eye-linear generation with identity planes makes (s, t, r, q) the eye-space position
            // (x, y, z, w).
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
            // Each set is two floats, so sets lie 8 bytes apart: set 1 starts at layout.texCoords
            // + 8.
            glTexCoordPointer(2, GL_FLOAT, stride, base + layout.texCoords + 8 * set);
        }

        // Texture matrix: the device applies t' = t * M and uses the
        // first `count` results, dividing by the last when projected.
        glMatrixMode(GL_TEXTURE);
        const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        // The low byte holds the count of results, capped at 4; the projected flag is read
        // separately below.
        const DWORD count = std::min<DWORD>(flags & 0xFF, 4);
        if (count == 0) {
            // A count of 0 leaves the coordinates unchanged.
            glLoadIdentity();
        } else {
            D3DMATRIX m = s.textureTransforms[static_cast<std::size_t>(u)];
            if (generate != 0)
                m = Multiply(flip, m); // GL's eye space is the camera space with z flipped
            D3DMATRIX g{};
            // GL reads this memory as a column-major matrix applied to column vectors, so column c
            // of g gives output c. Columns past count are zero, and column 3 (q) is the last used
            // result when projected, else 1. Example: count 2 with PROJECTED gives q = t·m column
            // 1, so GL divides by the second result.
            for (int r = 0; r < 4; ++r) {
                for (DWORD c = 0; c < 3; ++c)
                    g.m[r][c] = c < count ? m.m[r][c] : 0.0f;
                g.m[r][3] = (flags & D3DTTFF_PROJECTED) ? m.m[r][count - 1] : (r == 3 ? 1.0f : 0.0f);
            }
            glLoadMatrixf(&g.m[0][0]);
        }
        glMatrixMode(GL_MODELVIEW);
    }
    // Unit 0 is left active, as ResetFixedFunction leaves it.
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
}

} // namespace d3d8::detail
