#pragma once
// The utility pieces the renderer uses beside the device: row-vector matrix
// and plane helpers, fonts described like desktop fonts (face, cell height,
// weight, italic) and drawn through the device, and textures made from an
// in-memory bitmap file.

#include "platform/d3d8/D3D8.h"

// ---------------------------------------------------------------------------
// Math
// ---------------------------------------------------------------------------
struct D3DXVECTOR3 : D3DVECTOR {
    D3DXVECTOR3() : D3DVECTOR{0.0f, 0.0f, 0.0f} {}
    D3DXVECTOR3(float x_, float y_, float z_) : D3DVECTOR{x_, y_, z_} {}
};

struct D3DXVECTOR4 {
    float x, y, z, w;
};

// The plane a x + b y + c z + d = 0.
struct D3DXPLANE {
    float a, b, c, d;
};

struct D3DXMATRIX : D3DMATRIX {
    D3DXMATRIX() : D3DMATRIX{} {}
    D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
    D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
               float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    float& operator()(int row, int column) { return m[row][column]; }
    float operator()(int row, int column) const { return m[row][column]; }
};

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
// out = a * b (a applies first). out may be a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// The inverse, or null (out untouched) when m is singular; determinant
// (optional) receives m's determinant.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
// Right-handed perspective of the view volume left..right, bottom..top on the
// near plane, depths zn..zf mapped to 0..1.
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float left, float right, float bottom, float top,
                                             float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float left, float right, float bottom, float top,
                                       float zn, float zf);
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
// Mirror through the plane (normalised first).
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane);
// Flattens onto the plane (normalised first) away from the light: a
// direction (w = 0) or a position (w = 1).
D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane);

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------
// A font description made by CreateFontA; freed by DeleteObject.
struct GdiFont;
using HFONT = GdiFont*;

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD VARIABLE_PITCH = 2;

constexpr DWORD DT_TOP = 0x0;
constexpr DWORD DT_LEFT = 0x0;
constexpr DWORD DT_BOTTOM = 0x8;
constexpr DWORD DT_SINGLELINE = 0x20;
constexpr DWORD DT_CALCRECT = 0x400;

// A positive height is the cell height in pixels (ascent plus descent), a
// negative one the character (em) height. The face is resolved through the
// system's font configuration ("Arial" finds a metric-compatible sans face;
// an empty face the default sans face). Null when no face can be found.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* face);
BOOL DeleteObject(HFONT font);

class ID3DXFont : public IUnknown {
public:
    virtual HRESULT Begin() = 0;
    // Text in UTF-8; count -1 for a zero-terminated text. Lines break only at
    // line feeds. DT_CALCRECT measures: rect's right becomes left plus the
    // widest line, its bottom top plus the lines' height, nothing is drawn.
    // Otherwise draws with the first line's top at rect's top (DT_BOTTOM
    // counts only with DT_SINGLELINE), clipped to rect. Returns the text's
    // height; 0 for an empty text or missing arguments.
    virtual INT DrawTextA(const char* text, INT count, RECT* rect, DWORD format, D3DCOLOR color) = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// The font keeps a copy of the description; the HFONT may be deleted after.
HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out);

// ---------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------
constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3DError(2905);  // 0x88760B59

// Reads an uncompressed bitmap file held in memory: a 108-byte header
// version, rows top down, 24 bits (RGB) or 32 bits with the masks
// 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000. Width and height 0 (or
// D3DX_DEFAULT) take the file's size; mip levels 0 (or D3DX_DEFAULT) a full
// chain, box filtered; format R8G8B8, X8R8G8B8, A8R8G8B8 or UNKNOWN (from the
// file). Anything else, and any file whose rows lie outside `size`, fails
// with D3DXERR_INVALIDDATA or D3DERR_INVALIDCALL. Source information and
// palette must be null; the colour key must be 0.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            void* sourceInfo, void* palette, IDirect3DTexture8** texture);
