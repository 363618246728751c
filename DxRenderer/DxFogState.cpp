/*
 * Turns an engine fog state, or the default one for null, into device fog states. Disabled fog
 * only clears the enable flag. Enabled fog sends start, end, colour and density, then sets the
 * density function's fog mode on either the per-pixel (table) or the per-vertex mode.
 */
#include "DxRenderer/DeviceValues.h"
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/effects/FogState.h"

#include <iterator>

namespace Tnx {

namespace {

constexpr const char* UNIT = "TnxDxFogState";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

// By FogState::DensityFunction.
constexpr DWORD FOG_MODE[] = {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};

} // namespace

void DxRenderer::SetFogState(FogState* state)
{
    if (!state)
        state = static_cast<FogState*>(RenderState::GetDefault(RenderState::FOG));
    const FogState& defaults = *static_cast<FogState*>(RenderState::GetDefault(RenderState::FOG));
    IDirect3DDevice8* device = GetDevice();
    // Nothing else is written here, so the other fog states keep whatever values they last had.
    if (!state->enabled) {
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_FOGENABLE, FALSE));
        return;
    }
    // The index picks from FOG_MODE: 0 is linear (uses start and end), 1 and 2 are exponential
    // (use density).
    const int density = CheckedEnum(state->densityFunction, static_cast<int>(std::size(FOG_MODE)),
                                    defaults.densityFunction, "FogState", "density function");
    // Only two apply functions exist; anything else falls back to the default state's choice.
    const int apply = CheckedEnum(state->applyFunction, 2, defaults.applyFunction, "FogState", "apply function");
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_FOGENABLE, TRUE));
    // The device takes these floats through a DWORD, so their bits are passed unchanged.
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_FOGSTART, dx::FloatBits(state->start)));
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_FOGEND, dx::FloatBits(state->end)));
    // Sent as 0x00rrggbb; channels outside 0..1 wrap rather than clamp.
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_FOGCOLOR, dx::RgbColor(state->color)));
    DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_FOGDENSITY, dx::FloatBits(state->density)));
    // The other of the two modes keeps its value.
    const D3DRENDERSTATETYPE mode = apply == FogState::AF_PIXEL ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE;
    DX_CHECK("SetRenderState", device->SetRenderState(mode, FOG_MODE[density]));
}

} // namespace Tnx
