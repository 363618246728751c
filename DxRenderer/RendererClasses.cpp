/*
 * Registers the DxCamera type through the engine's RegisterClass template, in a single call.
 */
#include "DxRenderer/RendererClasses.h"

#include "DxRenderer/DxCamera.h"
#include "engine/core/EngineClasses.h"

namespace Tnx {

void RegisterRendererClasses()
{
    RegisterClass<DxCamera>();
}

} // namespace Tnx
