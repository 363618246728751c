#include "engine/core/EngineClasses.h"

#include "engine/core/Object.h"

namespace Tnx {

void RegisterEngineClasses()
{
    RegisterCoreClasses();
    RegisterEffectsClasses();
}

void RegisterCoreClasses()
{
    RegisterAbstractClass<Object>();
}

} // namespace Tnx
