/*
 * Merges a stack of texture states into one new state, unit by unit.
 */
#include "engine/effects/TextureState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(TextureState, RenderState)

RenderState* TextureState::Extract(int count, RenderState* const* entries)
{
    auto* merged = new TextureState;
    // From the top down to the default at index 0, the first state that sets a unit supplies it.
    for (int i = count; i >= 0; --i) {
        const auto* state = entries[i] ? entries[i]->CastTo<TextureState>() : nullptr;
        if (!state) continue;
        for (int unit = 0; unit < MAX_UNITS; ++unit) {
            if (!merged->m_items[unit]) merged->m_items[unit] = state->m_items[unit];
        }
    }
    return merged;
}

} // namespace Tnx
