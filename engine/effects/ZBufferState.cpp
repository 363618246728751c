/*
 * Registers the depth-buffer state's type record, based on RenderState.
 */
#include "engine/effects/ZBufferState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(ZBufferState, RenderState)

} // namespace Tnx
