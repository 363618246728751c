/*
 * Registers the wireframe state's type record, based on RenderState.
 */
#include "engine/effects/WireframeState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(WireframeState, RenderState)

} // namespace Tnx
