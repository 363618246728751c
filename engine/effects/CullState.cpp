/*
 * Name tables for the cull state's enums; each name sits at its enum value's index, CCW at 0 and
 * BACK at 1.
 */
#include "engine/effects/CullState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(CullState, RenderState)

namespace {
const char* const FRONT_NAMES[] = {"CCW", "CW"};
const char* const CULL_NAMES[] = {"FRONT", "BACK"};
} // namespace

const fields::NameTable CullState::FRONT_FACE_NAMES(FRONT_NAMES);
const fields::NameTable CullState::CULL_FACE_NAMES(CULL_NAMES);

} // namespace Tnx
