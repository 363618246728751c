/*
 * Turns an engine material state, or the default one for null, into a device material and the
 * render states that choose where each reflectance comes from. Diffuse and specular come from a
 * mesh's vertex colours; ambient and emissive come from the material.
 */
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/effects/MaterialState.h"

namespace Tnx {

namespace {

constexpr const char* UNIT = "TnxDxMaterialState";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

D3DCOLORVALUE ColorValue(const ColorRGB& color, float alpha)
{
    return D3DCOLORVALUE{color.r, color.g, color.b, alpha};
}

} // namespace

void DxRenderer::SetMaterialState(MaterialState* state)
{
    if (!state)
        state = static_cast<MaterialState*>(RenderState::GetDefault(RenderState::MATERIAL));
    D3DMATERIAL8 material{};
    // Diffuse, ambient and specular carry the material's alpha; emissive is always opaque.
    material.Diffuse = ColorValue(state->diffuse, state->alpha);
    material.Ambient = ColorValue(state->ambient, state->alpha);
    material.Specular = ColorValue(state->specular, state->alpha);
    material.Emissive = ColorValue(state->emissive, 1.0f);
    // The specular exponent is the engine's shininess as it stands.
    material.Power = state->shininess;
    IDirect3DDevice8* device = GetDevice();
    DX_CHECK("SetMaterial", device->SetMaterial(&material));
    // Vertex colours, where a mesh has them, stand for the diffuse
    // reflectance; the rest comes from the material.
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_COLORVERTEX, TRUE));
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1));
    // The specular reflectance comes from a mesh's second vertex colour.
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2));
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL));
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL));
}

} // namespace Tnx
