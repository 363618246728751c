#include "engine/effects/Texture.h"

#include "engine/core/Renderer.h"
#include "engine/core/SceneStream.h"


namespace Tnx {

TNX_IMPLEMENT_TYPE(Texture, Object)

namespace {

// The printed names of each enumeration, indexed by value.
const char* const CORRECTION_NAMES[] = {"AFFINE", "PERSPECTIVE"};
const char* const APPLY_NAMES[] = {"REPLACE", "DECAL", "MODULATE", "BLEND", "ADD", "COMBINE"};
const char* const WRAP_NAMES[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T", "WRAP_S_WRAP_T",
                                  "CLAMP_BORDER_S_CLAMP_BORDER_T"};
const char* const FILTER_NAMES[] = {"NEAREST", "LINEAR"};
const char* const MIPMAP_NAMES[] = {"NONE",           "NEAREST",        "LINEAR",        "NEAREST_NEAREST",
                                    "NEAREST_LINEAR", "LINEAR_NEAREST", "LINEAR_LINEAR"};
const char* const ENVMAP_NAMES[] = {"NONE", "IGNORE", "SPHERE"};
const char* const FUNCTION_NAMES[] = {"REPLACE",     "MODULATE", "ADD",      "ADD_SIGNED",
                                      "SUBTRACT",    "INTERPOLATE", "DOT3_RGB", "DOT3_RGBA"};
const char* const SOURCE_NAMES[] = {"TEXTURE", "PRIMARY_COLOR", "CONSTANT", "PREVIOUS"};
const char* const OPERAND_NAMES[] = {"SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA"};
const char* const SCALE_NAMES[] = {"ONE", "TWO", "FOUR"};

// "label NAME"; a value without a name leaves the line unset.
template <class E, std::size_t N>
void SetEnumLine(PrintTree& tree, int line, const char* label, E value, const char* const (&names)[N])
{
    const auto v = static_cast<std::int32_t>(value);
    if (v >= 0 && static_cast<std::size_t>(v) < N) tree.SetString(line, std::string(label) + names[v]);
}

template <class E>
void ReadEnum(SceneStream& stream, E& value)
{
    value = static_cast<E>(stream.ReadInt());
}

template <class E>
void WriteEnum(SceneStream& stream, E value)
{
    stream.WriteInt(static_cast<std::int32_t>(value));
}

} // namespace

Texture::~Texture()
{
    // Renderers may still look at the image while they drop their copy.
    Renderer::NotifyTextureDestroyed(this);
    image = nullptr;
}

// ---- Stream ----------------------------------------------------------------------

void Texture::Load(SceneStream& stream, ObjectLink& link)
{
    Object::Load(stream, link);
    ReadEnum(stream, correction);
    ReadEnum(stream, apply);
    blendColor = stream.ReadValue<ColorRGB>();
    ReadEnum(stream, uvMode);
    ReadEnum(stream, filter);
    ReadEnum(stream, mipmap);
    // On file the priority comes before the environment-map mode.
    priority = stream.ReadFloat();
    if (stream.GetVersion() >= StreamVersion(1, 3)) {
        ReadEnum(stream, envmap);
        borderColor = stream.ReadValue<ColorRGB>();
        ReadEnum(stream, combineFuncRGB);
        ReadEnum(stream, combineFuncAlpha);
        for (CombineSource& source : combineSrcRGB) ReadEnum(stream, source);
        for (CombineSource& source : combineSrcAlpha) ReadEnum(stream, source);
        for (CombineOperand& operand : combineOpRGB) ReadEnum(stream, operand);
        for (CombineOperand& operand : combineOpAlpha) ReadEnum(stream, operand);
        ReadEnum(stream, combineScaleRGB);
        ReadEnum(stream, combineScaleAlpha);
    }
    stream.ReadLink(link);
}

void Texture::Link(SceneStream& stream, ObjectLink& link)
{
    Object::Link(stream, link);
    image = ResolveLink<Image>(stream, link);
}

bool Texture::Register(SceneStream& stream) const
{
    if (!Object::Register(stream)) return false;
    if (image) image->Register(stream);
    return true;
}

void Texture::Save(SceneStream& stream) const
{
    Object::Save(stream);
    WriteEnum(stream, correction);
    WriteEnum(stream, apply);
    stream.WriteValue(blendColor);
    WriteEnum(stream, uvMode);
    WriteEnum(stream, filter);
    WriteEnum(stream, mipmap);
    stream.WriteFloat(priority);
    WriteEnum(stream, envmap);
    stream.WriteValue(borderColor);
    WriteEnum(stream, combineFuncRGB);
    WriteEnum(stream, combineFuncAlpha);
    for (CombineSource source : combineSrcRGB) WriteEnum(stream, source);
    for (CombineSource source : combineSrcAlpha) WriteEnum(stream, source);
    for (CombineOperand operand : combineOpRGB) WriteEnum(stream, operand);
    for (CombineOperand operand : combineOpAlpha) WriteEnum(stream, operand);
    WriteEnum(stream, combineScaleRGB);
    WriteEnum(stream, combineScaleAlpha);
    stream.WriteLink(image.get());
}

int Texture::GetStreamSize() const { return Object::GetStreamSize() + 120; }

int Texture::GetMemorySize() const
{
    return Object::GetMemorySize() + static_cast<int>(sizeof(Texture) - sizeof(Object));
}

// ---- Print and find --------------------------------------------------------------

std::unique_ptr<PrintTree> Texture::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(26, 0, image ? 2 : 1, 0);
    PrintTree& t = *tree;
    t.SetString(0, FormatHeader(Texture::TYPE, GetName()));
    SetEnumLine(t, 1, "correction = ", correction, CORRECTION_NAMES);
    SetEnumLine(t, 2, "apply = ", apply, APPLY_NAMES);
    SetEnumLine(t, 3, "CombFuncRGB = ", combineFuncRGB, FUNCTION_NAMES);
    SetEnumLine(t, 4, "CombineFuncAlpha = ", combineFuncAlpha, FUNCTION_NAMES);
    static const char* const srcRGB[] = {"CombineSrc0RGB = ", "CombineSrc1RGB = ", "CombineSrc2RGB = "};
    static const char* const srcAlpha[] = {"CombineSrc0Alpha = ", "CombineSrc1Alpha = ", "CombineSrc2Alpha = "};
    static const char* const opRGB[] = {"CombineOp0RGB = ", "CombineOp1RGB = ", "CombineOp2RGB = "};
    static const char* const opAlpha[] = {"CombineOp0Alpha = ", "CombineOp1Alpha = ", "CombineOp2Alpha = "};
    for (int i = 0; i < 3; ++i) {
        SetEnumLine(t, 5 + i, srcRGB[i], combineSrcRGB[i], SOURCE_NAMES);
        SetEnumLine(t, 8 + i, srcAlpha[i], combineSrcAlpha[i], SOURCE_NAMES);
        SetEnumLine(t, 11 + i, opRGB[i], combineOpRGB[i], OPERAND_NAMES);
        SetEnumLine(t, 14 + i, opAlpha[i], combineOpAlpha[i], OPERAND_NAMES);
    }
    SetEnumLine(t, 17, "CombineScaleRGB = ", combineScaleRGB, SCALE_NAMES);
    SetEnumLine(t, 18, "CombineScaleAlpha = ", combineScaleAlpha, SCALE_NAMES);
    SetEnumLine(t, 19, "uv mode = ", uvMode, WRAP_NAMES);
    SetEnumLine(t, 20, "filter = ", filter, FILTER_NAMES);
    SetEnumLine(t, 21, "mipmap = ", mipmap, MIPMAP_NAMES);
    SetEnumLine(t, 22, "envmap = ", envmap, ENVMAP_NAMES);
    t.SetString(23, FormatEntry("blend color =", blendColor));
    t.SetString(24, FormatEntry("priority =", priority));
    t.SetString(25, FormatEntry("border color =", borderColor));
    t.SetChild(0, Object::BuildPrintTree());
    if (image) t.SetChild(1, image->BuildPrintTree());
    return tree;
}

Object* Texture::FindByName(const char* name)
{
    if (Object* found = Object::FindByName(name)) return found;
    return image ? image->FindByName(name) : nullptr;
}

void Texture::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Object::FindAllByName(name, found);
    if (image) image->FindAllByName(name, found);
}

// ---- Load checks -------------------------------------------------------------------

void Texture::ForEachCountedLink(const std::function<void(Object*)>& fn) const
{
    Object::ForEachCountedLink(fn);
    if (image) fn(image.get());
}

void Texture::ReleaseLinks()
{
    Object::ReleaseLinks();
    image = nullptr;
}

} // namespace Tnx
