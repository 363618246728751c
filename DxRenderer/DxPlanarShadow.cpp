#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/Light.h"
#include "engine/effects/PlanarShadow.h"

namespace Tnx {

namespace {

constexpr const char* UNIT = "TnxDxPlanarShadow";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

// Black at alpha 127: the shadowed pixels keep 128/255 of their colour.
constexpr DWORD SHADOW_FACTOR = 0x7F000000u;

// The light as the shadow matrix takes it: a direction towards the light
// (w = 0) or a position (w = 1).
D3DXVECTOR4 ShadowLight(const Light& light)
{
    switch (light.GetType()) {
    case Light::LT_DIRECTIONAL: {
        const Vector3& d = static_cast<const DirectionalLight&>(light).direction;
        return D3DXVECTOR4{-d.x, -d.y, -d.z, 0.0f};
    }
    case Light::LT_POINT:
    case Light::LT_SPOT: {
        const Vector3& p = static_cast<const PointLight&>(light).location;
        return D3DXVECTOR4{p.x, p.y, p.z, 1.0f};
    }
    default: return D3DXVECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    }
}

} // namespace

void DxRenderer::Draw(PlanarShadow& effect)
{
    Node* caster = effect.GetCaster();
    TriMesh* plane = effect.GetPlane();
    const Light* light = effect.GetLight();
    if (!caster || !plane || !light || light->GetType() == Light::LT_AMBIENT) {
        // What there is, plainly; no light casts no shadow.
        if (caster)
            DrawScene(caster);
        if (plane)
            DrawScene(plane);
        return;
    }
    const int stencil = effect.GetStencilValue();
    PlanarTarget target;
    if (!GetCapabilities().planarShadow ||
        !FindPlanarTarget(stencil, *plane, effect.GetPlaneNormal(), effect.GetPointOnPlane(), target)) {
        DrawScene(plane);
        DrawScene(caster);
        return;
    }
    IDirect3DDevice8* device = GetDevice();
    auto renderState = [device](D3DRENDERSTATETYPE state, DWORD value) {
        DX_CHECK("SetRenderState", device->SetRenderState(state, value));
    };

    // The caster, then the plane's visible pixels marked.
    renderState(D3DRS_ZENABLE, TRUE);
    renderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    renderState(D3DRS_ZWRITEENABLE, TRUE);
    DrawScene(caster);
    SetStencil(UNIT, D3DCMP_ALWAYS, stencil, D3DSTENCILOP_REPLACE);
    ApplyPlaneStates(*plane);
    Draw(*plane);

    // A caster whose centre lies behind the plane casts nothing onto it;
    // later draws must not stamp the value.
    if (target.normal.Dot(caster->worldBound.center) - target.normal.Dot(target.point) < 0.0f) {
        renderState(D3DRS_STENCILENABLE, FALSE);
        return;
    }

    // The caster flattened onto the plane along the light, darkening each
    // marked pixel once (its stencil value is zeroed as it darkens).
    const D3DXVECTOR4 toLight = ShadowLight(*light);
    D3DXMATRIX view;
    DX_CHECK("GetTransform", device->GetTransform(D3DTS_VIEW, &view));
    D3DXMATRIX flatten;
    D3DXMatrixShadow(&flatten, &toLight, &target.plane);
    D3DXMATRIX shadowView;
    D3DXMatrixMultiply(&shadowView, &flatten, &view);
    DX_CHECK("SetTransform", device->SetTransform(D3DTS_VIEW, &shadowView));
    renderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    renderState(D3DRS_ZWRITEENABLE, FALSE);
    renderState(D3DRS_LIGHTING, FALSE);
    renderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    renderState(D3DRS_TEXTUREFACTOR, SHADOW_FACTOR);
    auto stageState = [device](DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        DX_CHECK("SetTextureStageState", device->SetTextureStageState(stage, type, value));
    };
    stageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    stageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    stageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    stageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    stageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    renderState(D3DRS_ALPHABLENDENABLE, TRUE);
    renderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    renderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetStencil(UNIT, D3DCMP_EQUAL, stencil, D3DSTENCILOP_ZERO);
    // Every geometry of the caster keeps these settings.
    SetStatesSuspended(true);
    DrawScene(caster);
    SetStatesSuspended(false);
    renderState(D3DRS_STENCILENABLE, FALSE);
    DX_CHECK("SetTransform", device->SetTransform(D3DTS_VIEW, &view));
}

} // namespace Tnx
