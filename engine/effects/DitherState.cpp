/*
 * Runtime type for the dither state, with RenderState as its base.
 */
#include "engine/effects/DitherState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(DitherState, RenderState)

} // namespace Tnx
