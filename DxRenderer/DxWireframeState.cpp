/*
 * Switches the device fill mode between wireframe and solid from a WireframeState, using the
 * default state when none is given.
 */
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/effects/WireframeState.h"

namespace Tnx {

namespace {
constexpr const char* UNIT = "TnxDxWireframeState";
}

void DxRenderer::SetWireframeState(WireframeState* state)
{
    if (!state)
        state = static_cast<WireframeState*>(RenderState::GetDefault(RenderState::WIREFRAME));
    TNX_DX_CHECK(UNIT, "SetRenderState",
                 GetDevice()->SetRenderState(D3DRS_FILLMODE, state->enabled ? D3DFILL_WIREFRAME : D3DFILL_SOLID));
}

} // namespace Tnx
