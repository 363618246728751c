/*
 * Face-culling render state with three public fields, streamed and printed in the order enabled,
 * front face, cull face; the two enums go through their name tables.
 */
#pragma once
// Face culling: on by default, counter-clockwise front faces, back faces
// culled.

#include "engine/effects/ValueState.h"

namespace Tnx {

class CullState : public ValueState<CullState, RenderState::CULL> {
    TNX_DECLARE_TYPE
public:
    // Values start at 0, so each one indexes its name in the matching table.
    enum FrontFace : std::int32_t { FT_CCW, FT_CW };
    enum CullFace : std::int32_t { CT_FRONT, CT_BACK };
    static const fields::NameTable FRONT_FACE_NAMES;
    static const fields::NameTable CULL_FACE_NAMES;

    CullState() = default;

    bool enabled = true;
    FrontFace frontFace = FT_CCW;
    CullFace cullFace = CT_BACK;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("enabled =", s.enabled);
        v.Enum("front face =", s.frontFace, FRONT_FACE_NAMES);
        v.Enum("cull face =", s.cullFace, CULL_FACE_NAMES);
    }
};

} // namespace Tnx
