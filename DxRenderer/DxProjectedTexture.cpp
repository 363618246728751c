/*
 * Draws a subtree with a texture projected onto it from a camera used as a projector. The device
 * generates texture coordinates from each vertex's camera-space position. A texture transform
 * carries them through the inverse view, the projector's view and frustum and a bias into the
 * texture. A unit is reserved for the draw and freed after it. Any step that cannot be done falls
 * back to drawing the subtree plainly.
 */
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/effects/ProjectedTexture.h"

namespace Tnx {

namespace {

constexpr const char* UNIT = "TnxDxProjectedTexture";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

D3DXVECTOR3 DeviceVector(const Vector3& v)
{
    return D3DXVECTOR3(v.x, v.y, v.z);
}

} // namespace

void DxRenderer::Draw(ProjectedTexture& effect)
{
    Node* objects = effect.GetObjects();
    if (!objects)
        return;
    const Camera* projector = effect.GetProjector();
    Texture* texture = effect.GetTexture();
    TextureState* carrier = effect.GetTextureState();
    // Drawn without projection: a member missing, one texture unit, or a
    // texture without the size the bias needs.
    const Image* image = texture ? texture->image.get() : nullptr;
    if (!projector || !carrier || !image || image->GetWidth() <= 0 || image->GetHeight() <= 0 ||
        !GetCapabilities().multitexture) {
        DrawScene(objects);
        return;
    }
    IDirect3DDevice8* device = GetDevice();
    // Camera space back to the world: nothing to project through without it.
    D3DXMATRIX view;
    DX_CHECK("GetTransform", device->GetTransform(D3DTS_VIEW, &view));
    D3DXMATRIX toWorld;
    if (!D3DXMatrixInverse(&toWorld, nullptr, &view)) {
        DrawScene(objects);
        return;
    }
    // -1 asks for any free unit; a negative result means none was free, and the scene is drawn
    // plainly.
    const int unit = AllocateTextureUnit(-1);
    if (unit < 0) {
        DrawScene(objects);
        return;
    }
    // The carrier only hands the texture to the stage, which keeps it.
    carrier->Set(unit, texture);
    SetTextureState(carrier);
    carrier->Remove(unit);

    // World to the projector's frame, its frustum, then -1..1 to 0..1 with
    // the half-texel offset.
    const D3DXVECTOR3 eye = DeviceVector(projector->GetLocation());
    const D3DXVECTOR3 at = DeviceVector(projector->GetLocation() + projector->GetDirection());
    const D3DXVECTOR3 up = DeviceVector(projector->GetUp());
    D3DXMATRIX projectorView;
    D3DXMatrixLookAtRH(&projectorView, &eye, &at, &up);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveOffCenterRH(&projection, projector->GetFrustumLeft(), projector->GetFrustumRight(),
                                     projector->GetFrustumBottom(), projector->GetFrustumTop(),
                                     projector->GetFrustumNear(), projector->GetFrustumFar());
    D3DXMATRIX bias;
    bias(0, 0) = 0.5f;
    bias(1, 1) = 0.5f;
    bias(2, 2) = 1.0f;
    // The offset adds half a texel in texture coordinates: for a 256-pixel-wide image, 0.5 + 0.5 /
    // 256 = 0.501953125.
    bias(3, 0) = 0.5f + 0.5f / static_cast<float>(image->GetWidth());
    bias(3, 1) = 0.5f + 0.5f / static_cast<float>(image->GetHeight());
    bias(3, 3) = 1.0f;
    D3DXMATRIX worldToProjector;
    // The device applies matrices to row vectors, so v * A * B applies A first: camera space to
    // world, world to the projector's view, then its frustum and the bias.
    D3DXMatrixMultiply(&worldToProjector, &toWorld, &projectorView);
    D3DXMATRIX projectionToTexture;
    D3DXMatrixMultiply(&projectionToTexture, &projection, &bias);
    D3DXMATRIX textureMatrix;
    D3DXMatrixMultiply(&textureMatrix, &worldToProjector, &projectionToTexture);

    const DWORD stage = static_cast<DWORD>(unit);
    DX_CHECK("SetTransform",
             device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + unit), &textureMatrix));
    // Each vertex's camera-space position is the stage's input; the stage's own index is or-ed
    // into the low bits, where the coordinate index goes.
    DX_CHECK("SetTextureStageState",
             device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | stage));
    // Four coordinates, divided by the fourth, which carries the perspective divide of the
    // projector's frustum.
    DX_CHECK("SetTextureStageState",
             device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED));
    DrawScene(objects);
    ReleaseTextureUnit(unit);
}

} // namespace Tnx
