#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/effects/CullState.h"

namespace Tnx {

namespace {
constexpr const char* UNIT = "TnxDxCullState";
}

void DxRenderer::SetCullState(CullState* state)
{
    if (!state)
        state = static_cast<CullState*>(RenderState::GetDefault(RenderState::CULL));
    const CullState& defaults = *static_cast<CullState*>(RenderState::GetDefault(RenderState::CULL));
    DWORD mode = D3DCULL_NONE;
    if (state->enabled) {
        // The front-face field plays no part: the device's front faces are
        // those the camera sees counter-clockwise.
        const int face = CheckedEnum(state->cullFace, 2, defaults.cullFace, "CullState", "cull face");
        mode = face == CullState::CT_FRONT ? D3DCULL_CCW : D3DCULL_CW;
        // A mirrored pass flips the winding.
        if (GetReverseCullFace())
            mode = mode == D3DCULL_CW ? D3DCULL_CCW : D3DCULL_CW;
    }
    TNX_DX_CHECK(UNIT, "SetRenderState", GetDevice()->SetRenderState(D3DRS_CULLMODE, mode));
}

} // namespace Tnx
