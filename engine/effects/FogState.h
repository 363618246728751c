#pragma once
// Distance fog.

#include "engine/effects/ValueState.h"

namespace Tnx {

class FogState : public ValueState<FogState, RenderState::FOG> {
    TNX_DECLARE_TYPE
public:
    enum DensityFunction : std::int32_t { DF_LINEAR, DF_EXP, DF_EXPSQR };
    enum ApplyFunction : std::int32_t { AF_VERTEX, AF_PIXEL };
    static const value_state::NameTable DENSITY_FUNCTION_NAMES;
    static const value_state::NameTable APPLY_FUNCTION_NAMES;

    FogState() = default;

    bool enabled = false;
    float start = 0.0f;
    float end = 1.0f;
    float density = 1.0f;
    ColorRGB color = ColorRGB(0.0f, 0.0f, 0.0f);
    DensityFunction densityFunction = DF_LINEAR;
    ApplyFunction applyFunction = AF_VERTEX;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Bool("enabled =", s.enabled);
        v.Float("start =", s.start);
        v.Float("end =", s.end);
        v.Float("density =", s.density);
        v.Color("color =", s.color);
        v.Enum("density func =", s.densityFunction, DENSITY_FUNCTION_NAMES);
        v.Enum("apply func =", s.applyFunction, APPLY_FUNCTION_NAMES);
    }
};

} // namespace Tnx
