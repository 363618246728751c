/*
 * Defines the vertex-colour print tables, each ordered like its enum, so IGNORE is source 0 and
 * DIFFUSE is lighting 1.
 */
#include "engine/effects/VertexColorState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(VertexColorState, RenderState)

namespace {
const char* const SOURCE_NAMES[] = {"IGNORE", "EMISSIVE", "DIFFUSE"};
const char* const LIGHTING_NAMES[] = {"EMISSIVE", "DIFFUSE"};
} // namespace

const fields::NameTable VertexColorState::SOURCE_MODE_NAMES(SOURCE_NAMES);
const fields::NameTable VertexColorState::LIGHTING_MODE_NAMES(LIGHTING_NAMES);

} // namespace Tnx
