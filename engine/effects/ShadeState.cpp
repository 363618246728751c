/*
 * Defines the shade-mode print names, in the order of the ShadeMode values.
 */
#include "engine/effects/ShadeState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(ShadeState, RenderState)

namespace {
const char* const MODE_NAMES[] = {"FLAT", "SMOOTH"};
} // namespace

const fields::NameTable ShadeState::SHADE_MODE_NAMES(MODE_NAMES);

} // namespace Tnx
