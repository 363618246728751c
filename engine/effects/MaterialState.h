/*
 * Declares the lighting material as a value state whose Fields list sets the stream and print
 * order.
 */
#pragma once
// Surface material for lighting. Stream and print order: emissive, ambient,
// diffuse, specular, shininess, alpha.

#include "engine/effects/ValueState.h"

namespace Tnx {

class MaterialState : public ValueState<MaterialState, RenderState::MATERIAL> {
    TNX_DECLARE_TYPE
public:
    MaterialState() = default;

    ColorRGB emissive = ColorRGB(0.0f, 0.0f, 0.0f);
    // Defaults are grey ambient 0.2 and diffuse 0.8, no emission or specular, and full alpha.
    ColorRGB ambient = ColorRGB(0.2f, 0.2f, 0.2f);
    ColorRGB diffuse = ColorRGB(0.8f, 0.8f, 0.8f);
    ColorRGB specular = ColorRGB(0.0f, 0.0f, 0.0f);
    float shininess = 1.0f;
    float alpha = 1.0f;

    // The order of the Field calls is the stream layout; reordering them changes how records are
    // read.
    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("emissive =", s.emissive);
        v.Field("ambient =", s.ambient);
        v.Field("diffuse =", s.diffuse);
        v.Field("specular =", s.specular);
        v.Field("shininess =", s.shininess);
        v.Field("alpha =", s.alpha);
    }
};

} // namespace Tnx
