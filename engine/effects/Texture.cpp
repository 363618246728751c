/*
 * Defines the printed names of Texture's enumerations, the destructor that warns renderers before
 * the image goes, and the name searches that reach through to the image.
 */
#include "engine/effects/Texture.h"

#include "engine/core/Renderer.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(Texture, Object)

namespace {

// Each table is indexed by the raw enum value, so its order must match the enum in the header:
// WM_WRAP_S_CLAMP_T, value 2, prints as WRAP_S_CLAMP_T.
const char* const CORRECTION_TEXTS[] = {"AFFINE", "PERSPECTIVE"};
const char* const APPLY_TEXTS[] = {"REPLACE", "DECAL", "MODULATE", "BLEND", "ADD", "COMBINE"};
const char* const WRAP_TEXTS[] = {"CLAMP_S_CLAMP_T", "CLAMP_S_WRAP_T", "WRAP_S_CLAMP_T", "WRAP_S_WRAP_T",
                                  "CLAMP_BORDER_S_CLAMP_BORDER_T"};
const char* const FILTER_TEXTS[] = {"NEAREST", "LINEAR"};
const char* const MIPMAP_TEXTS[] = {"NONE",           "NEAREST",        "LINEAR",       "NEAREST_NEAREST",
                                    "NEAREST_LINEAR", "LINEAR_NEAREST", "LINEAR_LINEAR"};
const char* const ENVMAP_TEXTS[] = {"NONE", "IGNORE", "SPHERE"};
const char* const FUNCTION_TEXTS[] = {"REPLACE",  "MODULATE",    "ADD",      "ADD_SIGNED",
                                      "SUBTRACT", "INTERPOLATE", "DOT3_RGB", "DOT3_RGBA"};
const char* const SOURCE_TEXTS[] = {"TEXTURE", "PRIMARY_COLOR", "CONSTANT", "PREVIOUS"};
const char* const OPERAND_TEXTS[] = {"SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA"};
const char* const SCALE_TEXTS[] = {"ONE", "TWO", "FOUR"};

} // namespace

const fields::NameTable Texture::CORRECTION_NAMES(CORRECTION_TEXTS);
const fields::NameTable Texture::APPLY_NAMES(APPLY_TEXTS);
const fields::NameTable Texture::WRAP_NAMES(WRAP_TEXTS);
const fields::NameTable Texture::FILTER_NAMES(FILTER_TEXTS);
const fields::NameTable Texture::MIPMAP_NAMES(MIPMAP_TEXTS);
const fields::NameTable Texture::ENVMAP_NAMES(ENVMAP_TEXTS);
const fields::NameTable Texture::FUNCTION_NAMES(FUNCTION_TEXTS);
const fields::NameTable Texture::SOURCE_NAMES(SOURCE_TEXTS);
const fields::NameTable Texture::OPERAND_NAMES(OPERAND_TEXTS);
const fields::NameTable Texture::SCALE_NAMES(SCALE_TEXTS);

Texture::~Texture()
{
    // Renderers may still look at the image while they drop their copy.
    Renderer::NotifyTextureDestroyed(this);
    // The image reference is dropped here, after the notification, rather than left to member
    // destruction.
    image = nullptr;
}

// ---- Find ------------------------------------------------------------------------

Object* Texture::FindByName(const char* name)
{
    // The texture's own match wins; the image is searched only when the base search finds nothing
    // and an image is attached.
    if (Object* found = Object::FindByName(name)) return found;
    return image ? image->FindByName(name) : nullptr;
}

void Texture::FindAllByName(const char* name, std::vector<Object*>& found)
{
    // The texture's matches go into found before the image's.
    Object::FindAllByName(name, found);
    if (image) image->FindAllByName(name, found);
}

} // namespace Tnx
