#pragma once
// The device state both back ends keep: every value the device was given,
// answered by the Get calls and resolved into drawing at Clear, draw and
// Present time. The recording back end copies it into every draw snapshot.

#include "platform/d3d8/D3D8.h"

#include <array>

namespace d3d8 {

constexpr DWORD MaxLights = 8;
constexpr DWORD MaxClipPlanes = 6;

struct ShadowState {
    std::array<DWORD, D3DRS_COUNT> renderStates{};
    std::array<std::array<DWORD, D3DTSS_COUNT>, D3DMAXTEXTURESTAGES> stageStates{};
    // Bound textures; the device holds a reference to each (a snapshot only
    // names them).
    std::array<IDirect3DBaseTexture8*, D3DMAXTEXTURESTAGES> textures{};

    D3DMATRIX world{};
    D3DMATRIX view{};
    D3DMATRIX projection{};
    std::array<D3DMATRIX, D3DMAXTEXTURESTAGES> textureTransforms{};

    D3DVIEWPORT8 viewport{};
    D3DMATERIAL8 material{};
    std::array<D3DLIGHT8, MaxLights> lights{};
    std::array<BOOL, MaxLights> lightEnabled{};
    std::array<std::array<float, 4>, MaxClipPlanes> clipPlanes{};

    DWORD fvf = 0;
    IDirect3DVertexBuffer8* streamSource = nullptr;
    UINT streamStride = 0;
    IDirect3DIndexBuffer8* indices = nullptr;
    UINT baseVertexIndex = 0;

    DWORD RenderState(D3DRENDERSTATETYPE s) const { return renderStates[s]; }
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t) const { return stageStates[stage][t]; }
    float RenderStateFloat(D3DRENDERSTATETYPE s) const;

    // The state of a fresh (or reset) device with a back buffer of the given
    // size; nothing is bound.
    static ShadowState Defaults(UINT width, UINT height, bool depthStencil);
};

D3DMATRIX IdentityMatrix();
// The default light LightEnable gives a light index that was never set.
D3DLIGHT8 DefaultLight();

// Vertex layout of a fixed-function vertex format: byte offsets of each part,
// -1 when absent. Valid only for the formats the layer accepts.
struct VertexLayout {
    int position = -1;
    int normal = -1;
    int diffuse = -1;
    int texCoords = -1;  // first set; set i at texCoords + 8 * i
    int texCount = 0;
    int size = 0;
};
// False for a format with parts the layer does not draw.
bool DescribeFvf(DWORD fvf, VertexLayout& layout);

} // namespace d3d8
