/*
 * Registers the polygon offset state's type with RenderState as its base.
 */
#include "engine/effects/PolygonOffsetState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(PolygonOffsetState, RenderState)

} // namespace Tnx
