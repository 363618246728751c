/*
 * A render state value with per-primitive enable flags and one scale and bias pair shared by all
 * three primitives.
 */
#pragma once
// Depth offset for filled, line and point polygons.

#include "engine/effects/ValueState.h"

namespace Tnx {

class PolygonOffsetState : public ValueState<PolygonOffsetState, RenderState::POLYGONOFFSET> {
    TNX_DECLARE_TYPE
public:
    PolygonOffsetState() = default;

    // All three flags start off, so a default state offsets nothing.
    bool fillEnabled = false;
    bool lineEnabled = false;
    bool pointEnabled = false;
    float scale = -1.0f;
    float bias = -2.0f;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("fill enabled =", s.fillEnabled);
        v.Field("line enabled =", s.lineEnabled);
        v.Field("point enabled =", s.pointEnabled);
        v.Field("scale =", s.scale);
        v.Field("bias =", s.bias);
    }
};

} // namespace Tnx
