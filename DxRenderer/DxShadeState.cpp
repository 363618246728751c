/*
 * Sets the device's shade mode from a ShadeState, using the default state when none is given; flat
 * mode gives flat shading and every other checked mode value gives Gouraud shading.
 */
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/effects/ShadeState.h"

namespace Tnx {

namespace {
constexpr const char* UNIT = "TnxDxShadeState";
}

void DxRenderer::SetShadeState(ShadeState* state)
{
    if (!state)
        state = static_cast<ShadeState*>(RenderState::GetDefault(RenderState::SHADE));
    const ShadeState& defaults = *static_cast<ShadeState*>(RenderState::GetDefault(RenderState::SHADE));
    const int mode = CheckedEnum(state->mode, 2, defaults.mode, "ShadeState", "mode");
    TNX_DX_CHECK(
        UNIT, "SetRenderState",
        GetDevice()->SetRenderState(D3DRS_SHADEMODE, mode == ShadeState::SM_FLAT ? D3DSHADE_FLAT : D3DSHADE_GOURAUD));
}

} // namespace Tnx
