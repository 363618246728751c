// Default device state and vertex layouts.

#include "platform/d3d8/ShadowState.h"

#include <cstring>

namespace d3d8 {

// Builds the state that a new or reset device starts with, and the byte layout of the vertex
// formats the layer draws. Defaults fills the render and texture-stage states it lists, sets all
// matrices to identity and sets a viewport covering the back buffer. RenderStateFloat and
// FloatBits move float values into and out of the DWORD state slots bit for bit. DescribeFvf turns
// an FVF code into per-part byte offsets, accepting only position, normal, diffuse and texture
// coordinate sets.
D3DMATRIX IdentityMatrix()
{
    D3DMATRIX m{};
    // Only the diagonal is set; every other element stays zero from value-initialisation.
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DLIGHT8 DefaultLight()
{
    // A white directional light pointing along +z; every other member stays zero.
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    return light;
}

float ShadowState::RenderStateFloat(D3DRENDERSTATETYPE s) const
{
    float f;
    // Reinterprets the stored bits as a float; memcpy keeps this within the aliasing rules.
    std::memcpy(&f, &renderStates[s], sizeof f);
    return f;
}

namespace {
DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}
} // namespace

ShadowState ShadowState::Defaults(UINT width, UINT height, bool depthStencil)
{
    ShadowState s;
    auto& rs = s.renderStates;
    // Depth testing starts on only when the device was created with a depth-stencil surface.
    rs[D3DRS_ZENABLE] = depthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_DITHERENABLE] = FALSE;
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_FOGENABLE] = FALSE;
    rs[D3DRS_SPECULARENABLE] = FALSE;
    rs[D3DRS_FOGCOLOR] = 0;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    // Float states are stored as bit patterns so that RenderStateFloat reads them back unchanged.
    rs[D3DRS_FOGSTART] = FloatBits(0.0f);
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_STENCILENABLE] = FALSE;
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILREF] = 0;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_AMBIENT] = 0;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_NORMALIZENORMALS] = FALSE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_CLIPPLANEENABLE] = 0;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

    for (DWORD stage = 0; stage < D3DMAXTEXTURESTAGES; ++stage) {
        auto& ts = s.stageStates[stage];
        // Only stage 0 starts active, modulating the texture by the current colour and taking
        // alpha from the texture; all later stages start disabled.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the coordinate set with its own number.
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_BORDERCOLOR] = 0;
        ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    }

    s.world = s.view = s.projection = IdentityMatrix();
    for (auto& m : s.textureTransforms)
        m = IdentityMatrix();
    // Covers the whole back buffer, with a depth range of 0 to 1.
    s.viewport = D3DVIEWPORT8{0, 0, width, height, 0.0f, 1.0f};
    return s;
}

bool DescribeFvf(DWORD fvf, VertexLayout& layout)
{
    const DWORD known = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEXCOUNT_MASK;
    // Formats with bits outside those handled here, or without D3DFVF_XYZ, are rejected, and
    // layout is then left untouched.
    if ((fvf & ~known) != 0 || !(fvf & D3DFVF_XYZ))
        return false;
    const int texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // The count field can hold numbers above eight, and such counts are rejected.
    if (texCount > 8)
        return false;
    // Resetting first leaves every absent part at -1.
    layout = VertexLayout{};
    int offset = 0;
    layout.position = offset;
    // Parts follow in a fixed order: position and normal take three floats (12 bytes) each,
    // diffuse takes one DWORD, and each coordinate set takes two floats. Example:
    // XYZ|NORMAL|DIFFUSE|TEX1 gives position 0, normal 12, diffuse 24, texCoords 28 and size 36.
    offset += 12;
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = offset;
        offset += 4;
    }
    layout.texCount = texCount;
    if (texCount > 0) {
        layout.texCoords = offset;
        offset += 8 * texCount;
    }
    layout.size = offset;
    return true;
}

} // namespace d3d8
