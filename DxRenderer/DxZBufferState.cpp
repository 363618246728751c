/*
 * Maps a ZBufferState, or the default state when none is given, onto the device's depth comparison
 * and depth writes. Turning the state off changes only the comparison, to always, and leaves the
 * depth test itself on.
 */
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/effects/ZBufferState.h"

namespace Tnx {

namespace {
constexpr const char* UNIT = "TnxDxZBufferState";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)
} // namespace

void DxRenderer::SetZBufferState(ZBufferState* state)
{
    if (!state)
        state = static_cast<ZBufferState*>(RenderState::GetDefault(RenderState::ZBUFFER));
    const ZBufferState& defaults = *static_cast<ZBufferState*>(RenderState::GetDefault(RenderState::ZBUFFER));
    // Depth testing stays on (RestoreDefaultStates); a disabled state lets
    // every fragment pass.
    DWORD function = D3DCMP_ALWAYS;
    if (state->enabled) {
        // Adds 1 because D3DCMPFUNC starts at D3DCMP_NEVER = 1, so a checked compare value of 0
        // becomes 1.
        function =
            static_cast<DWORD>(CheckedEnum(state->compare, 8, defaults.compare, "ZBufferState", "compare function")) +
            1;
    }
    IDirect3DDevice8* device = GetDevice();
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_ZFUNC, function));
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_ZWRITEENABLE, state->writable ? TRUE : FALSE));
}

} // namespace Tnx
