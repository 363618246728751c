#pragma once
// Depth buffering. The default has depth testing and writes off; scenes that
// want depth buffering attach one with both on and a compare function such
// as LEQUAL.

#include "engine/effects/AlphaState.h"

namespace Tnx {

class ZBufferState : public ValueState<ZBufferState, RenderState::ZBUFFER> {
    TNX_DECLARE_TYPE
public:
    using CompareFunction = AlphaState::TestFunction;

    ZBufferState() = default;

    bool enabled = false;
    bool writable = false;
    CompareFunction compare = AlphaState::TF_ALWAYS;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("enabled =", s.enabled);
        v.Field("write =", s.writable);
        v.Enum("compare func =", s.compare, AlphaState::TEST_FUNCTION_NAMES);
    }
};

} // namespace Tnx
