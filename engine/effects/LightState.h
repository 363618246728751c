#pragma once
// The render state of up to eight lights. Slots may have holes (after a
// detach, or as a file has them); Attach always fills the lowest empty slot
// and never holds one light twice. The effective state of a drawable is the
// union of the light states on its path, packed from slot 0, so the renderer
// may read slots 0 to GetQuantity() - 1 of it; any other light state must be
// walked over all eight slots.

#include "engine/effects/ContainerState.h"
#include "engine/effects/Light.h"

namespace Tnx {

class LightState : public ContainerState<LightState, Light, 8> {
    TNX_DECLARE_TYPE
public:
    static constexpr int MAX_LIGHTS = 8;
    // What Attach and Detach return when no slot was filled or emptied.
    static constexpr int NO_SLOT = 8;

    LightState() = default;

    int GetType() const override { return LIGHT; }
    // The union of the light states of the stack array, default first, then
    // root side to the object; the first eight distinct lights are kept.
    RenderState* Extract(int count, RenderState* const* entries) override;

    // The slot the light went into; NO_SLOT for null, for a light already
    // held (same object ID) and when all slots are taken.
    int Attach(Light* light);
    // Empties the first slot holding the light (same object ID) and returns
    // it; NO_SLOT when none does.
    int Detach(Light* light);
    // The slot's light (null when empty) with a reference for the caller; the
    // slot is emptied. Null and no change for a slot above 7.
    RefPointer<Light> DetachSlot(int slot) { return TakeSlot(slot); }
    void DetachAll() { ReleaseAll(); }
    // The number of occupied slots.
    int GetQuantity() const { return Occupied(); }
    // No reference taken; null for an empty slot or one above 7.
    Light* Get(int slot) const { return IsSlot(slot) ? m_items[slot].get() : nullptr; }

private:
    int FindSlot(const Light* light) const;
};

} // namespace Tnx
