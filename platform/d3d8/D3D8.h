/*
 * Declares, as plain C++ types, the device interface the renderer draws through: result codes,
 * enumerations and bit constants, value records such as matrices, lights and present parameters,
 * and abstract reference-counted interfaces. Control enters at Direct3DCreate8, whose adapter
 * object reports the display mode and capabilities and creates a device. The device then creates
 * textures and buffers, holds transform, render and texture-stage state, and draws. Every
 * interface derives from IUnknown, so lifetimes follow AddRef and Release. Several capability
 * masks are laid out by the numbers of their enumeration's values, so a change to one needs the
 * same change to the other.
 */
#pragma once
// The 3D device interface the renderer draws through: an adapter object, a
// device with fixed-function state, vertex and index buffers and textures,
// reference counted, with the numbering and result codes the renderer uses.
//
// Two back ends stand behind it (see platform/d3d8/DeviceLayer.h): "gl" draws
// with OpenGL into an offscreen framebuffer shown in a wxGLCanvas (or kept
// offscreen through EGL when there is no window); "record" keeps the same
// state, draws nothing and records every call for tests.

#include "platform/d3d8/WinTypes.h"

// ---------------------------------------------------------------------------
// Result codes
// ---------------------------------------------------------------------------
constexpr HRESULT MakeD3DError(DWORD code)
{
    // The high half 0x8876 is fixed and sets the top bit, which marks a failure. The code fills
    // the low bits, so it must stay below 0x10000 to leave that half intact.
    return static_cast<HRESULT>(0x88760000u | code);
}
constexpr HRESULT D3DERR_DEVICELOST = MakeD3DError(2152);       // 0x88760868
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DError(2153);   // 0x88760869
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DError(2154);     // 0x8876086A
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DError(2156);      // 0x8876086C
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DError(380);  // 0x8876017C

constexpr UINT D3D_SDK_VERSION = 220;
// The only adapter number the adapter object accepts; for any other, its methods return
// D3DERR_INVALIDCALL.
constexpr UINT D3DADAPTER_DEFAULT = 0;

using D3DCOLOR = DWORD;

// ---------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------
enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

// Back-buffer, texture, depth (D3DFMT_D24S8) and index (INDEX16, INDEX32) formats share this
// numbering. D3DFMT_UNKNOWN as a back-buffer format is replaced by X8R8G8B8 when a device is
// created.
enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_A8 = 28,
    D3DFMT_D24S8 = 75,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
};

enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };

enum D3DMULTISAMPLE_TYPE : DWORD { D3DMULTISAMPLE_NONE = 0 };

enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };

// A device's behaviour flags must hold exactly one of these three bits. With none or more than
// one, for example 0x20 | 0x40, CreateDevice returns D3DERR_INVALIDCALL.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;

// These combine with OR in one Clear call: D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER = 0x3 clears colour
// and depth together.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Flexible vertex format bits (position, normal, diffuse colour, up to eight
// two-float texture coordinate sets, in that order in every vertex).
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
// A vertex's number of texture coordinate sets is (fvf & D3DFVF_TEXCOUNT_MASK) >>
// D3DFVF_TEXCOUNT_SHIFT. For D3DFVF_XYZ | D3DFVF_TEX2 = 0x202, that is 0x200 >> 8 = 2.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
// D3DFVF_TEXn is n << D3DFVF_TEXCOUNT_SHIFT for n from 0 to 8, matching the limit of eight sets;
// the mask's four bits could hold up to 15.
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;
constexpr DWORD D3DFVF_TEX4 = 0x400;
constexpr DWORD D3DFVF_TEX5 = 0x500;
constexpr DWORD D3DFVF_TEX6 = 0x600;
constexpr DWORD D3DFVF_TEX7 = 0x700;
constexpr DWORD D3DFVF_TEX8 = 0x800;

// Texture matrices are numbered D3DTS_TEXTURE0 + stage, from 16 to 23 for the D3DMAXTEXTURESTAGES
// stages. The world matrix stands apart at 256, so these numbers cannot index a compact array
// directly.
enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
};

// The numbers are sparse and fixed. A state stored by its number fits a table of D3DRS_COUNT
// entries, since the largest here, D3DRS_BLENDOP, is 171.
enum D3DRENDERSTATETYPE : DWORD {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
};
// Render states are numbered below this bound.
constexpr DWORD D3DRS_COUNT = 256;

enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
};
enum D3DBLENDOP : DWORD { D3DBLENDOP_ADD = 1 };
enum D3DFOGMODE : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DSTENCILOP : DWORD {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};
enum D3DMATERIALCOLORSOURCE : DWORD { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

// Each channel takes one bit, so writing all four is 0xF, and writing colour without alpha is 0x7.
constexpr DWORD D3DCOLORWRITEENABLE_RED = 0x1;
constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 0x2;
constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 0x4;
constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 0x8;

constexpr DWORD D3DCLIPPLANE0 = 0x1;

// Texture stages
constexpr DWORD D3DMAXTEXTURESTAGES = 8;

// Sparse like the render states: the largest, D3DTSS_ALPHAARG0, is 27, which stays below
// D3DTSS_COUNT, so stage state fits D3DMAXTEXTURESTAGES rows of 32 entries.
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
};
// Texture-stage states are numbered below this bound.
constexpr DWORD D3DTSS_COUNT = 32;

// The numbering starts at 1, so D3DTexOpCap gives D3DTOP_DISABLE bit 0. Gaps such as 11, 12 and 14
// to 23 leave their capability bits unused.
enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_LERP = 26,
};

// The low nibble picks the argument's source, and COMPLEMENT and ALPHAREPLICATE are modifier bits
// above it. So D3DTA_TEXTURE | D3DTA_COMPLEMENT = 0x12 still selects 0x12 & D3DTA_SELECTMASK =
// 0x02, the texture.
constexpr DWORD D3DTA_SELECTMASK = 0x0F;
constexpr DWORD D3DTA_DIFFUSE = 0x00;
constexpr DWORD D3DTA_CURRENT = 0x01;
constexpr DWORD D3DTA_TEXTURE = 0x02;
constexpr DWORD D3DTA_TFACTOR = 0x03;
constexpr DWORD D3DTA_COMPLEMENT = 0x10;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

enum D3DTEXTUREFILTERTYPE : DWORD { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};
// The COUNTn values fill the low bits, and D3DTTFF_PROJECTED is a flag OR-ed on top:
// D3DTTFF_COUNT3 | D3DTTFF_PROJECTED = 0x103.
enum D3DTEXTURETRANSFORMFLAGS : DWORD {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    D3DTTFF_PROJECTED = 0x100,
};
// These start at 0x10000, clear of the low 16 bits, so one can share a single value with a
// coordinate set number: D3DTSS_TCI_CAMERASPACENORMAL | 1 = 0x10001.
constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x00000;
constexpr DWORD D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
constexpr DWORD D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;

enum D3DLIGHTTYPE : DWORD { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// Capability bits
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x1;
// As with texture operations, each address mode m has bit 1 << (m - 1): D3DTADDRESS_WRAP (1) gives
// 0x1, and D3DTADDRESS_BORDER (4) gives 0x8.
constexpr DWORD D3DPTADDRESSCAPS_MIRROR = 0x2;
constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x4;
constexpr DWORD D3DPTADDRESSCAPS_BORDER = 0x8;

// A texture operation's capability bit is 1 << (operation - 1).
constexpr DWORD D3DTexOpCap(D3DTEXTUREOP op)
{
    // D3DTOP_MODULATE, which is 4, gives 1 << 3 = 0x8; D3DTOP_LERP, which is 26, gives 1 << 25 =
    // 0x2000000.
    return 1u << (static_cast<DWORD>(op) - 1u);
}
constexpr DWORD D3DTEXOPCAPS_ADD = D3DTexOpCap(D3DTOP_ADD);                   // 0x40
constexpr DWORD D3DTEXOPCAPS_DOTPRODUCT3 = D3DTexOpCap(D3DTOP_DOTPRODUCT3);   // 0x800000

// Each stencil operation op has bit 1 << (op - 1): D3DSTENCILOP_KEEP (1) gives 0x01,
// D3DSTENCILOP_INVERT (6) gives 0x20 and D3DSTENCILOP_DECR (8) gives 0x80, so all eight together
// are 0xFF.
constexpr DWORD D3DSTENCILCAPS_KEEP = 0x01;
constexpr DWORD D3DSTENCILCAPS_ZERO = 0x02;
constexpr DWORD D3DSTENCILCAPS_REPLACE = 0x04;
constexpr DWORD D3DSTENCILCAPS_INCRSAT = 0x08;
constexpr DWORD D3DSTENCILCAPS_DECRSAT = 0x10;
constexpr DWORD D3DSTENCILCAPS_INVERT = 0x20;
constexpr DWORD D3DSTENCILCAPS_INCR = 0x40;
constexpr DWORD D3DSTENCILCAPS_DECR = 0x80;

// Independent bits, each tested on its own. A device that can cull both ways and not at all
// reports 0x10 | 0x20 | 0x40 = 0x70.
constexpr DWORD D3DPMISCCAPS_MASKZ = 0x2;
constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x10;
constexpr DWORD D3DPMISCCAPS_CULLCW = 0x20;
constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x40;
constexpr DWORD D3DPMISCCAPS_COLORWRITEENABLE = 0x80;
constexpr DWORD D3DPMISCCAPS_BLENDOP = 0x800;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
struct D3DVECTOR {
    float x, y, z;
};

struct D3DCOLORVALUE {
    float r, g, b, a;
};

// Row-vector matrix: a point p becomes p * M, _41.._43 hold the translation.
struct D3DMATRIX {
    // The named fields and m share storage: _ij is m[i - 1][j - 1], so the translation _41, _42,
    // _43 is m[3][0], m[3][1], m[3][2].
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DRECT {
    LONG x1, y1, x2, y2;
};

// Y counts from the top of the render target.
struct D3DVIEWPORT8 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

// Position and direction are in world space.
struct D3DLIGHT8 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

// A null hDeviceWindow is filled from CreateDevice's window, and D3DFMT_UNKNOWN in
// BackBufferFormat becomes X8R8G8B8. Both are filled in a copy, so the caller's structure keeps
// what it passed.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};

// The adapter object copies these from its configuration for GetDeviceCaps and hands the same
// values to each device it creates. Only the default adapter's HAL device type reports them.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD PrimitiveMiscCaps;
    DWORD TextureAddressCaps;
    DWORD StencilCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
};

// LockRect fills this: pBits points at the first row, and Pitch is the step in bytes from one row
// to the next.
struct D3DLOCKED_RECT {
    INT Pitch;
    void* pBits;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Width;
    UINT Height;
};

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------
// Every object starts with one reference held by whoever created it; the
// release that drops the count to zero destroys it.
class IUnknown {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so code outside the object cannot delete it through an interface pointer; the
    // Release that drops the count to zero is how an object ends.
    virtual ~IUnknown() = default;
};

class IDirect3DDevice8;

class IDirect3DVertexBuffer8 : public IUnknown {
public:
    // sizeToLock 0 locks from offset to the end.
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

// Locked the same way as a vertex buffer; the index width is the D3DFMT_INDEX16 or D3DFMT_INDEX32
// format given to CreateIndexBuffer.
class IDirect3DIndexBuffer8 : public IUnknown {
public:
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DBaseTexture8 : public IUnknown {
public:
    // Residency priority; returns the previous one.
    virtual DWORD SetPriority(DWORD priority) = 0;
    virtual DWORD GetPriority() = 0;
    virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // Rows of 32-bit pixels 0xAARRGGBB (R8G8B8 and X8R8G8B8 textures ignore
    // the alpha byte); the whole level is locked (rect must be null).
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DDevice8 : public IUnknown {
public:
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                            const void* dirtyRegion) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;

    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture8** texture) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) = 0;

    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
    virtual HRESULT SetClipPlane(DWORD index, const float* plane) = 0;
    virtual HRESULT GetClipPlane(DWORD index, float* plane) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;

    // Takes the base interface, so any texture kind derived from IDirect3DBaseTexture8 can be
    // bound to a stage; GetTexture hands it back the same way.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;

    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT startIndex, UINT primitiveCount) = 0;

    // The fixed-function vertex format of the following draws.
    virtual HRESULT SetVertexShader(DWORD fvf) = 0;
    virtual HRESULT GetVertexShader(DWORD* fvf) = 0;
    virtual HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) = 0;
};

class IDirect3D8 : public IUnknown {
public:
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
    // The window is a wxGLCanvas, or null to render offscreen.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) = 0;
};

// The adapter object of the back end chosen at start-up (see DeviceLayer.h);
// null for any other version than D3D_SDK_VERSION.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
