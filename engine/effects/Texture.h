#pragma once
// An image bound to the settings one texture unit samples and combines it
// with. Texture states hold textures, one per unit; the renderer applies them
// and keeps its device texture in the renderer handle.
//
// The renderer handle belongs to the renderer that drew the texture: it is
// never streamed, printed or freed here. A dying texture first tells every
// live renderer (Renderer::NotifyTextureDestroyed), so the one that created a
// device texture for it can free that at once.

#include "engine/core/ColorRGB.h"
#include "engine/core/FieldList.h"
#include "engine/core/Image.h"
#include "engine/core/Object.h"

#include <cstdint>

namespace Tnx {

class Texture : public Streamed<Texture, Object> {
    TNX_DECLARE_TYPE
public:
    enum CorrectionMode : std::int32_t { CM_AFFINE, CM_PERSPECTIVE };
    enum ApplyMode : std::int32_t { AM_REPLACE, AM_DECAL, AM_MODULATE, AM_BLEND, AM_ADD, AM_COMBINE };
    // S is the first texture coordinate, T the second.
    enum WrapMode : std::int32_t {
        WM_CLAMP_S_CLAMP_T,
        WM_CLAMP_S_WRAP_T,
        WM_WRAP_S_CLAMP_T,
        WM_WRAP_S_WRAP_T,
        WM_CLAMP_BORDER_S_CLAMP_BORDER_T
    };
    enum FilterMode : std::int32_t { FM_NEAREST, FM_LINEAR };
    // Two words: the filter within a mip level, then between levels.
    enum MipmapMode : std::int32_t {
        MM_NONE,
        MM_NEAREST,
        MM_LINEAR,
        MM_NEAREST_NEAREST,
        MM_NEAREST_LINEAR,
        MM_LINEAR_NEAREST,
        MM_LINEAR_LINEAR
    };
    enum EnvmapMode : std::int32_t { EM_NONE, EM_IGNORE, EM_SPHERE };
    enum CombineFunction : std::int32_t {
        CF_REPLACE,
        CF_MODULATE,
        CF_ADD,
        CF_ADD_SIGNED,
        CF_SUBTRACT,
        CF_INTERPOLATE,
        CF_DOT3_RGB,
        CF_DOT3_RGBA
    };
    // CONSTANT is the blend colour.
    enum CombineSource : std::int32_t { CS_TEXTURE, CS_PRIMARY_COLOR, CS_CONSTANT, CS_PREVIOUS };
    enum CombineOperand : std::int32_t {
        CO_SRC_COLOR,
        CO_ONE_MINUS_SRC_COLOR,
        CO_SRC_ALPHA,
        CO_ONE_MINUS_SRC_ALPHA
    };
    enum CombineScale : std::int32_t { CSC_ONE, CSC_TWO, CSC_FOUR };

    // The printed names of each enumeration.
    static const fields::NameTable CORRECTION_NAMES;
    static const fields::NameTable APPLY_NAMES;
    static const fields::NameTable WRAP_NAMES;
    static const fields::NameTable FILTER_NAMES;
    static const fields::NameTable MIPMAP_NAMES;
    static const fields::NameTable ENVMAP_NAMES;
    static const fields::NameTable FUNCTION_NAMES;
    static const fields::NameTable SOURCE_NAMES;
    static const fields::NameTable OPERAND_NAMES;
    static const fields::NameTable SCALE_NAMES;

    Texture() = default;
    // Tells every renderer first, then lets the image go.
    ~Texture() override;

    // The print lines come in another order than the fields: the stream
    // entries are unlabelled and the lines follow them.
    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field(nullptr, s.correction);
        v.Field(nullptr, s.apply);
        v.Field(nullptr, s.blendColor);
        v.Field(nullptr, s.uvMode);
        v.Field(nullptr, s.filter);
        v.Field(nullptr, s.mipmap);
        // On file the priority comes before the environment-map mode.
        v.Field(nullptr, s.priority);
        if (v.Since(1, 3)) {
            v.Field(nullptr, s.envmap);
            v.Field(nullptr, s.borderColor);
            v.Field(nullptr, s.combineFuncRGB);
            v.Field(nullptr, s.combineFuncAlpha);
            for (auto& source : s.combineSrcRGB) v.Field(nullptr, source);
            for (auto& source : s.combineSrcAlpha) v.Field(nullptr, source);
            for (auto& operand : s.combineOpRGB) v.Field(nullptr, operand);
            for (auto& operand : s.combineOpAlpha) v.Field(nullptr, operand);
            v.Field(nullptr, s.combineScaleRGB);
            v.Field(nullptr, s.combineScaleAlpha);
        }
        v.Link(s.image);

        v.Show("correction =", s.correction, CORRECTION_NAMES);
        v.Show("apply =", s.apply, APPLY_NAMES);
        v.Show("CombFuncRGB =", s.combineFuncRGB, FUNCTION_NAMES);
        v.Show("CombineFuncAlpha =", s.combineFuncAlpha, FUNCTION_NAMES);
        static const char* const srcRGB[] = {"CombineSrc0RGB =", "CombineSrc1RGB =", "CombineSrc2RGB ="};
        static const char* const srcAlpha[] = {"CombineSrc0Alpha =", "CombineSrc1Alpha =", "CombineSrc2Alpha ="};
        static const char* const opRGB[] = {"CombineOp0RGB =", "CombineOp1RGB =", "CombineOp2RGB ="};
        static const char* const opAlpha[] = {"CombineOp0Alpha =", "CombineOp1Alpha =", "CombineOp2Alpha ="};
        for (int i = 0; i < 3; ++i) v.Show(srcRGB[i], s.combineSrcRGB[i], SOURCE_NAMES);
        for (int i = 0; i < 3; ++i) v.Show(srcAlpha[i], s.combineSrcAlpha[i], SOURCE_NAMES);
        for (int i = 0; i < 3; ++i) v.Show(opRGB[i], s.combineOpRGB[i], OPERAND_NAMES);
        for (int i = 0; i < 3; ++i) v.Show(opAlpha[i], s.combineOpAlpha[i], OPERAND_NAMES);
        v.Show("CombineScaleRGB =", s.combineScaleRGB, SCALE_NAMES);
        v.Show("CombineScaleAlpha =", s.combineScaleAlpha, SCALE_NAMES);
        v.Show("uv mode =", s.uvMode, WRAP_NAMES);
        v.Show("filter =", s.filter, FILTER_NAMES);
        v.Show("mipmap =", s.mipmap, MIPMAP_NAMES);
        v.Show("envmap =", s.envmap, ENVMAP_NAMES);
        v.Show("blend color =", s.blendColor);
        v.Show("priority =", s.priority);
        v.Show("border color =", s.borderColor);
    }

    // The texture itself, else the image's search.
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    RefPointer<Image> image;
    CorrectionMode correction = CM_PERSPECTIVE;
    ApplyMode apply = AM_REPLACE;
    ColorRGB blendColor;
    WrapMode uvMode = WM_CLAMP_S_CLAMP_T;
    FilterMode filter = FM_NEAREST;
    MipmapMode mipmap = MM_NONE;
    EnvmapMode envmap = EM_NONE;
    // Residency priority, 0 to 1.
    float priority = 1.0f;
    // Owned by the renderer that drew the texture (its device texture).
    void* rendererHandle = nullptr;
    // Used by the clamp-to-border uv mode only.
    ColorRGB borderColor;
    // The combine settings matter only with the COMBINE apply mode; index 0
    // to 2 of the sources and operands is the argument.
    CombineFunction combineFuncRGB = CF_REPLACE;
    CombineFunction combineFuncAlpha = CF_REPLACE;
    CombineSource combineSrcRGB[3] = {CS_TEXTURE, CS_TEXTURE, CS_TEXTURE};
    CombineSource combineSrcAlpha[3] = {CS_TEXTURE, CS_TEXTURE, CS_TEXTURE};
    CombineOperand combineOpRGB[3] = {CO_SRC_COLOR, CO_SRC_COLOR, CO_SRC_COLOR};
    CombineOperand combineOpAlpha[3] = {CO_SRC_COLOR, CO_SRC_COLOR, CO_SRC_COLOR};
    CombineScale combineScaleRGB = CSC_ONE;
    CombineScale combineScaleAlpha = CSC_ONE;
};

} // namespace Tnx
