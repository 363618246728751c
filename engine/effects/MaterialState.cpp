/*
 * Registers MaterialState's type record with RenderState as its base.
 */
#include "engine/effects/MaterialState.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(MaterialState, RenderState)

} // namespace Tnx
