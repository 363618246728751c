#pragma once
// The render state of the four texture units, one texture (or none) each;
// one texture may sit in several units. A drawable's effective texture state
// takes each unit from the nearest state on its path that sets it.

#include "engine/effects/ContainerState.h"
#include "engine/effects/Texture.h"

namespace Tnx {

class TextureState : public ContainerState<TextureState, Texture, 4> {
    TNX_DECLARE_TYPE
public:
    static constexpr int MAX_UNITS = 4;

    TextureState() = default;

    int GetType() const override { return TEXTURE; }
    // Per unit, the texture of the nearest entry (top first) that sets it.
    RenderState* Extract(int count, RenderState* const* entries) override;

    // Null clears the unit; a unit above 3 is ignored.
    void Set(int unit, Texture* texture)
    {
        if (IsSlot(unit)) m_items[unit] = texture;
    }
    // No reference taken; null for an empty unit or one above 3.
    Texture* Get(int unit) const { return IsSlot(unit) ? m_items[unit].get() : nullptr; }
    // The unit's texture with a reference for the caller; the unit is
    // emptied. Null and no change for a unit above 3.
    RefPointer<Texture> Remove(int unit) { return TakeSlot(unit); }
    void RemoveAll() { ReleaseAll(); }
    // The number of occupied units.
    int GetQuantity() const { return Occupied(); }
};

} // namespace Tnx
