/*
 * Vertex-colour render state with two enumerated fields, streamed and printed in the order source,
 * then lighting.
 */
#pragma once
// Where per-vertex colours go in lighting.

#include "engine/effects/ValueState.h"

namespace Tnx {

class VertexColorState : public ValueState<VertexColorState, RenderState::VERTEXCOLOR> {
    TNX_DECLARE_TYPE
public:
    enum SourceMode : std::int32_t { SM_IGNORE, SM_EMISSIVE, SM_DIFFUSE };
    enum LightingMode : std::int32_t { LM_EMISSIVE, LM_DIFFUSE };
    static const fields::NameTable SOURCE_MODE_NAMES;
    static const fields::NameTable LIGHTING_MODE_NAMES;

    VertexColorState() = default;

    // By default vertex colours are ignored and lighting uses the diffuse mode; the shared default
    // instance keeps these values.
    SourceMode source = SM_IGNORE;
    LightingMode lighting = LM_DIFFUSE;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Enum("source =", s.source, SOURCE_MODE_NAMES);
        v.Enum("lighting =", s.lighting, LIGHTING_MODE_NAMES);
    }
};

} // namespace Tnx
