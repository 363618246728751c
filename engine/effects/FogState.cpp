/*
 * Name tables for the fog enums; each name sits at its enum value's index, so EXPSQR is at 2 and
 * PIXEL at 1.
 */
#include "engine/effects/FogState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(FogState, RenderState)

namespace {
const char* const DENSITY_NAMES[] = {"LINEAR", "EXP", "EXPSQR"};
const char* const APPLY_NAMES[] = {"VERTEX", "PIXEL"};
} // namespace

const fields::NameTable FogState::DENSITY_FUNCTION_NAMES(DENSITY_NAMES);
const fields::NameTable FogState::APPLY_FUNCTION_NAMES(APPLY_NAMES);

} // namespace Tnx
