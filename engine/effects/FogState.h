/*
 * Fog render state with seven public fields, streamed and printed in declaration order; the two
 * enums go through their name tables.
 */
#pragma once
// Distance fog.

#include "engine/effects/ValueState.h"

namespace Tnx {

class FogState : public ValueState<FogState, RenderState::FOG> {
    TNX_DECLARE_TYPE
public:
    // Values start at 0 and match their names' positions in the tables, so DF_EXPSQR is 2.
    enum DensityFunction : std::int32_t { DF_LINEAR, DF_EXP, DF_EXPSQR };
    enum ApplyFunction : std::int32_t { AF_VERTEX, AF_PIXEL };
    static const fields::NameTable DENSITY_FUNCTION_NAMES;
    static const fields::NameTable APPLY_FUNCTION_NAMES;

    FogState() = default;

    // The defaults are fog off, start 0, end 1, density 1, black, linear and per vertex.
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
        v.Field("enabled =", s.enabled);
        v.Field("start =", s.start);
        v.Field("end =", s.end);
        v.Field("density =", s.density);
        v.Field("color =", s.color);
        v.Enum("density func =", s.densityFunction, DENSITY_FUNCTION_NAMES);
        v.Enum("apply func =", s.applyFunction, APPLY_FUNCTION_NAMES);
    }
};

} // namespace Tnx
