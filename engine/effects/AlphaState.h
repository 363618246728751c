#pragma once
// Frame-buffer blending and the alpha test. With the defaults, setting
// blendEnabled gives the usual translucency blend.

#include "engine/effects/ValueState.h"

namespace Tnx {

class AlphaState : public ValueState<AlphaState, RenderState::ALPHA> {
    TNX_DECLARE_TYPE
public:
    enum SourceBlend : std::int32_t {
        SBF_ZERO,
        SBF_ONE,
        SBF_DST_COLOR,
        SBF_ONE_MINUS_DST_COLOR,
        SBF_SRC_ALPHA,
        SBF_ONE_MINUS_SRC_ALPHA,
        SBF_DST_ALPHA,
        SBF_ONE_MINUS_DST_ALPHA,
        SBF_SRC_ALPHA_SATURATE
    };
    // Not the source list: the colour pair is the source colour's, and there
    // is no saturate factor.
    enum DestinationBlend : std::int32_t {
        DBF_ZERO,
        DBF_ONE,
        DBF_SRC_COLOR,
        DBF_ONE_MINUS_SRC_COLOR,
        DBF_SRC_ALPHA,
        DBF_ONE_MINUS_SRC_ALPHA,
        DBF_DST_ALPHA,
        DBF_ONE_MINUS_DST_ALPHA
    };
    // Shared with the z-buffer state.
    enum TestFunction : std::int32_t {
        TF_NEVER,
        TF_LESS,
        TF_EQUAL,
        TF_LEQUAL,
        TF_GREATER,
        TF_NOTEQUAL,
        TF_GEQUAL,
        TF_ALWAYS
    };
    static const fields::NameTable SOURCE_BLEND_NAMES;
    static const fields::NameTable DESTINATION_BLEND_NAMES;
    static const fields::NameTable TEST_FUNCTION_NAMES;

    AlphaState() = default;

    bool blendEnabled = false;
    SourceBlend srcBlend = SBF_SRC_ALPHA;
    DestinationBlend dstBlend = DBF_ONE_MINUS_SRC_ALPHA;
    bool testEnabled = false;
    TestFunction test = TF_ALWAYS;
    float reference = 0.0f;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("blend =", s.blendEnabled);
        v.Enum("src blend =", s.srcBlend, SOURCE_BLEND_NAMES);
        v.Enum("dst blend =", s.dstBlend, DESTINATION_BLEND_NAMES);
        v.Field("test =", s.testEnabled);
        v.Enum("test func =", s.test, TEST_FUNCTION_NAMES);
        v.Field("test ref =", s.reference);
    }
};

} // namespace Tnx
