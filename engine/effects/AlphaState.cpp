/*
 * Defines the text name tables that AlphaState's Fields visitor uses for its three enums, and
 * registers AlphaState as a type derived from RenderState.
 */
#include "engine/effects/AlphaState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(AlphaState, RenderState)

namespace {
// Each array lists its enum's names in declaration order, so a value's name is the entry at its
// index; reordering either side breaks the mapping.
const char* const SOURCE_NAMES[] = {"ZERO",      "ONE",       "DST_COLOR",           "ONE_MINUS_DST_COLOR",
                                    "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA",
                                    "SRC_ALPHA_SATURATE"};
const char* const DESTINATION_NAMES[] = {"ZERO",      "ONE",       "SRC_COLOR",           "ONE_MINUS_SRC_COLOR",
                                         "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA"};
const char* const FUNCTION_NAMES[] = {"NEVER", "LESS", "EQUAL", "LEQUAL", "GREATER", "NOTEQUAL", "GEQUAL", "ALWAYS"};
} // namespace

const fields::NameTable AlphaState::SOURCE_BLEND_NAMES(SOURCE_NAMES);
const fields::NameTable AlphaState::DESTINATION_BLEND_NAMES(DESTINATION_NAMES);
const fields::NameTable AlphaState::TEST_FUNCTION_NAMES(FUNCTION_NAMES);

} // namespace Tnx
