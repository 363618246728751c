#include "engine/core/EngineClasses.h"

#include "engine/core/Image.h"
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
    // A named image record becomes the image of its file.
    FactoryRegistry::Instance().Register(Image::TYPE.GetName(), &Image::CreateFromStream);
}

} // namespace Tnx
