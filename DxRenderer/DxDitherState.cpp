/*
 * Sends the dither flag of an engine dither state, or of the default state when given null, to the
 * device; a failed call throws.
 */
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/effects/DitherState.h"

namespace Tnx {

namespace {
constexpr const char* UNIT = "TnxDxDitherState";
}

void DxRenderer::SetDitherState(DitherState* state)
{
    if (!state)
        state = static_cast<DitherState*>(RenderState::GetDefault(RenderState::DITHER));
    TNX_DX_CHECK(UNIT, "SetRenderState",
                 GetDevice()->SetRenderState(D3DRS_DITHERENABLE, state->enabled ? TRUE : FALSE));
}

} // namespace Tnx
