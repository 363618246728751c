#include "DxRenderer/DeviceValues.h"
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/PlanarReflection.h"

namespace Tnx {

namespace {

constexpr const char* UNIT = "TnxDxPlanarReflection";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

} // namespace

void DxRenderer::Draw(PlanarReflection& effect)
{
    Node* caster = effect.GetCaster();
    TriMesh* plane = effect.GetPlane();
    if (!caster || !plane) {
        // What there is, plainly.
        if (plane)
            DrawScene(plane);
        if (caster)
            DrawScene(caster);
        return;
    }
    if (!GetCapabilities().planarReflection) {
        DrawScene(plane);
        DrawScene(caster);
        return;
    }
    // Met while another reflection draws its mirrored caster: the caster,
    // then the plane, unmirrored.
    if (GetDrawingReflection()) {
        DrawScene(caster);
        ApplyPlaneStates(*plane);
        Draw(*plane);
        return;
    }
    const int stencil = effect.GetStencilValue();
    PlanarTarget target;
    if (!FindPlanarTarget(stencil, *plane, effect.GetPlaneNormal(), effect.GetPointOnPlane(), target)) {
        DrawScene(plane);
        DrawScene(caster);
        return;
    }
    const D3DXPLANE& mirror = target.plane;
    IDirect3DDevice8* device = GetDevice();
    auto renderState = [device](D3DRENDERSTATETYPE state, DWORD value) {
        DX_CHECK("SetRenderState", device->SetRenderState(state, value));
    };

    // Pass 1: the plane's visible pixels get the stencil value, nothing else.
    SetStencil(UNIT, D3DCMP_ALWAYS, stencil, D3DSTENCILOP_REPLACE);
    renderState(D3DRS_ZWRITEENABLE, FALSE);
    renderState(D3DRS_COLORWRITEENABLE, 0);
    Draw(*plane);
    ApplyPlaneStates(*plane);

    // Pass 2: those pixels get the plane's colour and the far depth, so the
    // mirrored caster can be drawn "behind" the plane.
    D3DVIEWPORT8 viewport{};
    DX_CHECK("GetViewport", device->GetViewport(&viewport));
    viewport.MinZ = 1.0f;
    viewport.MaxZ = 1.0f;
    DX_CHECK("SetViewport", device->SetViewport(&viewport));
    SetStencil(UNIT, D3DCMP_EQUAL, stencil, D3DSTENCILOP_KEEP);
    renderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    renderState(D3DRS_ZWRITEENABLE, TRUE);
    renderState(D3DRS_COLORWRITEENABLE, 0xF);
    Draw(*plane);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    DX_CHECK("SetViewport", device->SetViewport(&viewport));
    renderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);

    // Pass 3: the caster mirrored in the plane, clipped to its front side,
    // only on the plane's pixels. Mirroring flips the winding.
    D3DXMATRIX view;
    DX_CHECK("GetTransform", device->GetTransform(D3DTS_VIEW, &view));
    D3DXMATRIX reflect;
    D3DXMatrixReflect(&reflect, &mirror);
    D3DXMATRIX mirrored;
    D3DXMatrixMultiply(&mirrored, &reflect, &view);
    DX_CHECK("SetTransform", device->SetTransform(D3DTS_VIEW, &mirrored));
    DWORD clipPlanes = 0;
    DX_CHECK("GetRenderState", device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clipPlanes));
    const float clip[4] = {mirror.a, mirror.b, mirror.c, mirror.d};
    DX_CHECK("SetClipPlane", device->SetClipPlane(0, clip));
    renderState(D3DRS_CLIPPLANEENABLE, clipPlanes | D3DCLIPPLANE0);
    SetReverseCullFace(true);
    SetDrawingReflection(true);
    SetStencil(UNIT, D3DCMP_EQUAL, stencil, D3DSTENCILOP_KEEP);
    renderState(D3DRS_COLORWRITEENABLE, 0xF);
    DrawScene(caster);
    SetDrawingReflection(false);
    SetReverseCullFace(false);
    renderState(D3DRS_CLIPPLANEENABLE, clipPlanes);
    DX_CHECK("SetTransform", device->SetTransform(D3DTS_VIEW, &view));

    // Pass 4: the plane over the reflection, weighted by the reflectance;
    // its stencil values are inverted so that they match no later effect.
    ApplyPlaneStates(*plane);
    renderState(D3DRS_TEXTUREFACTOR, dx::ReflectanceFactor(effect.GetReflectance()));
    auto stageState = [device](DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        DX_CHECK("SetTextureStageState", device->SetTextureStageState(stage, type, value));
    };
    stageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    stageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    stageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    stageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    stageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    SetStencil(UNIT, D3DCMP_EQUAL, stencil, D3DSTENCILOP_INVERT);
    renderState(D3DRS_COLORWRITEENABLE, 0xF);
    renderState(D3DRS_ALPHABLENDENABLE, TRUE);
    renderState(D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA);
    renderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
    Draw(*plane);
    renderState(D3DRS_STENCILENABLE, FALSE);

    // The caster itself.
    DrawScene(caster);
}

} // namespace Tnx
