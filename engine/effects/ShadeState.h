/*
 * Shade render state holding one enumerated mode, streamed and printed through its name table.
 */
#pragma once
// Flat or smooth shading.

#include "engine/effects/ValueState.h"

namespace Tnx {

class ShadeState : public ValueState<ShadeState, RenderState::SHADE> {
    TNX_DECLARE_TYPE
public:
    enum ShadeMode : std::int32_t { SM_FLAT, SM_SMOOTH };
    static const fields::NameTable SHADE_MODE_NAMES;

    ShadeState() = default;

    // Smooth unless set otherwise, and the shared default instance keeps this value.
    ShadeMode mode = SM_SMOOTH;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Enum("mode =", s.mode, SHADE_MODE_NAMES);
    }
};

} // namespace Tnx
