/*
 * The render state whose one field, enabled, is streamed and printed, and is false until set.
 */
#pragma once
// Dithering on or off.

#include "engine/effects/ValueState.h"

namespace Tnx {

class DitherState : public ValueState<DitherState, RenderState::DITHER> {
    TNX_DECLARE_TYPE
public:
    DitherState() = default;

    bool enabled = false;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("enabled =", s.enabled);
    }
};

} // namespace Tnx
