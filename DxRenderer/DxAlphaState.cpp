/*
 * Turns an engine alpha state into device render states: blending on or off, with source and
 * destination factors taken from tables indexed by the engine's enumerations, and alpha testing on
 * or off, with its comparison and reference. A null state stands for the default one, and any
 * failed device call throws a DxException tagged with this unit's name.
 */
#include "DxRenderer/DeviceValues.h"
#include "DxRenderer/DxException.h"
#include "DxRenderer/DxRenderer.h"
#include "engine/effects/AlphaState.h"

#include <iterator>

namespace Tnx {

namespace {

constexpr const char* UNIT = "TnxDxAlphaState";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

// By AlphaState::SourceBlend.
constexpr DWORD SOURCE_BLEND[] = {D3DBLEND_ZERO,         D3DBLEND_ONE,          D3DBLEND_DESTCOLOR,
                                  D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,     D3DBLEND_INVSRCALPHA,
                                  D3DBLEND_DESTALPHA,    D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};
// By AlphaState::DestinationBlend.
constexpr DWORD DESTINATION_BLEND[] = {D3DBLEND_ZERO,        D3DBLEND_ONE,         D3DBLEND_SRCCOLOR,
                                       D3DBLEND_INVSRCCOLOR, D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA,
                                       D3DBLEND_DESTALPHA,   D3DBLEND_INVDESTALPHA};

} // namespace

void DxRenderer::SetAlphaState(AlphaState* state)
{
    // A null state means the default alpha state.
    if (!state)
        state = static_cast<AlphaState*>(RenderState::GetDefault(RenderState::ALPHA));
    // The defaults are read even when a state is given, so that each out-of-range field can fall
    // back to the default state's value for that field.
    const AlphaState& defaults = *static_cast<AlphaState*>(RenderState::GetDefault(RenderState::ALPHA));
    IDirect3DDevice8* device = GetDevice();
    if (state->blendEnabled) {
        // CheckedEnum gets the table size as its bound and the default state's value to fall back
        // on, so the index stays inside SOURCE_BLEND.
        const int source = CheckedEnum(state->srcBlend, static_cast<int>(std::size(SOURCE_BLEND)), defaults.srcBlend,
                                       "AlphaState", "source blend");
        const int destination = CheckedEnum(state->dstBlend, static_cast<int>(std::size(DESTINATION_BLEND)),
                                            defaults.dstBlend, "AlphaState", "destination blend");
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_SRCBLEND, SOURCE_BLEND[source]));
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_DESTBLEND, DESTINATION_BLEND[destination]));
    } else {
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE));
    }
    if (state->testEnabled) {
        // Eight test functions are accepted, matching the eight device comparisons.
        const int test = CheckedEnum(state->test, 8, defaults.test, "AlphaState", "test function");
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE));
        // Engine test index 0..7 maps onto D3DCMP_NEVER..D3DCMP_ALWAYS (1..8), so test 0 gives 1.
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_ALPHAFUNC, static_cast<DWORD>(test) + 1));
        // AlphaReference gives reference x 255 truncated and clamped to 0..255, so 0.5 gives 127.
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_ALPHAREF, dx::AlphaReference(state->reference)));
    } else {
        DX_CHECK("SetRenderState", device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE));
    }
}

} // namespace Tnx
