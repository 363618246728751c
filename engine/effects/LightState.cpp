/*
 * Keeps a light state's fixed slots free of repeats. FindSlot matches lights by object ID, Attach
 * fills the lowest empty slot, and Extract merges several states into a new, packed one.
 */
#include "engine/effects/LightState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(LightState, RenderState)

int LightState::FindSlot(const Light* light) const
{
    for (int slot = 0; slot < MAX_LIGHTS; ++slot) {
        // Lights are compared by ID, not by pointer. light must not be null here; Attach and
        // Detach check for null first.
        if (m_items[slot] && m_items[slot]->GetID() == light->GetID()) return slot;
    }
    return NO_SLOT;
}

int LightState::Attach(Light* light)
{
    if (!light || FindSlot(light) != NO_SLOT) return NO_SLOT;
    for (int slot = 0; slot < MAX_LIGHTS; ++slot) {
        if (!m_items[slot]) {
            m_items[slot] = light;
            return slot;
        }
    }
    return NO_SLOT;
}

int LightState::Detach(Light* light)
{
    if (!light) return NO_SLOT;
    const int slot = FindSlot(light);
    if (slot != NO_SLOT) m_items[slot] = nullptr;
    return slot;
}

RenderState* LightState::Extract(int count, RenderState* const* entries)
{
    auto* merged = new LightState;
    for (int i = 0; i <= count; ++i) {
        // Null entries, and entries that CastTo does not return as a LightState, are skipped.
        const auto* state = entries[i] ? entries[i]->CastTo<LightState>() : nullptr;
        if (!state) continue;
        // Attach skips empty slots' nulls, repeats and what no longer fits,
        // and packs the result from slot 0.
        for (const RefPointer<Light>& light : state->m_items) merged->Attach(light.get());
    }
    return merged;
}

} // namespace Tnx
