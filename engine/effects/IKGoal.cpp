#include "engine/effects/IKGoal.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(IKGoal, Object)

} // namespace Tnx
