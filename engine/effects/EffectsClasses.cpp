#include "engine/core/EngineClasses.h"

#include "engine/effects/Controller.h"

namespace Tnx {

void RegisterEffectsClasses()
{
    RegisterAbstractClass<Controller>();
}

} // namespace Tnx
