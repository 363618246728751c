/*
 * Fills the factory registry with the engine's stream classes. Each concrete class maps its type
 * name to its stream constructor, while abstract ones are recorded by name only. The core list is
 * followed by the effects list.
 */
#include "engine/core/EngineClasses.h"

#include "engine/core/BillboardNode.h"
#include "engine/core/Camera.h"
#include "engine/core/CameraNode.h"
#include "engine/core/DlodNode.h"
#include "engine/core/Geometry.h"
#include "engine/core/Image.h"
#include "engine/core/LightNode.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Particles.h"
#include "engine/core/Polyline.h"
#include "engine/core/Polypoint.h"
#include "engine/core/Renderer.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/core/SwitchNode.h"
#include "engine/core/TriMesh.h"

namespace Tnx {

void RegisterEngineClasses()
{
    // Re-running either list reassigns the same names, since the registry replaces an existing
    // entry.
    RegisterCoreClasses();
    RegisterEffectsClasses();
}

void RegisterCoreClasses()
{
    // The order of entries does not matter for lookup, because the registry is keyed by name.
    RegisterAbstractClass<Object>();
    // A named image record becomes the image of its file.
    FactoryRegistry::Instance().Register(Image::TYPE.GetName(), &Image::CreateFromStream);
    RegisterClass<Camera>();
    RegisterAbstractClass<Spatial>();
    RegisterClass<Node>();
    RegisterAbstractClass<Geometry>();
    RegisterClass<TriMesh>();
    RegisterClass<CameraNode>();
    RegisterClass<LightNode>();
    RegisterClass<Particles>();
    RegisterClass<Polyline>();
    RegisterClass<Polypoint>();
    RegisterClass<ScreenPolygon>();
    RegisterClass<BillboardNode>();
    RegisterClass<SwitchNode>();
    RegisterClass<DlodNode>();
    RegisterAbstractClass<Renderer>();
}

} // namespace Tnx
