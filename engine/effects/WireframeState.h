/*
 * Wireframe render state with a single boolean field.
 */
#pragma once
// Wireframe drawing on or off.

#include "engine/effects/ValueState.h"

namespace Tnx {

class WireframeState : public ValueState<WireframeState, RenderState::WIREFRAME> {
    TNX_DECLARE_TYPE
public:
    WireframeState() = default;

    // Off in the shared default instance that drawables without their own wireframe state receive.
    bool enabled = false;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("enabled =", s.enabled);
    }
};

} // namespace Tnx
