/*
 * Enters the effects classes through RegisterClass, or through RegisterAbstractClass for the
 * abstract Controller, RenderState and Light, and then asks RenderState for a default state. The
 * list runs in groups: animation classes, render states, textures, lights, BSP and portal nodes,
 * then the gloss, bump, reflection and shadow effects.
 */
#include "engine/core/EngineClasses.h"

#include "engine/effects/AlphaState.h"
#include "engine/effects/BspTree.h"
#include "engine/effects/BumpMap.h"
#include "engine/effects/Controller.h"
#include "engine/effects/ConvexRegion.h"
#include "engine/effects/ConvexRegionManager.h"
#include "engine/effects/CullState.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/GlossMap.h"
#include "engine/effects/IKController.h"
#include "engine/effects/IKGoal.h"
#include "engine/effects/IKJoint.h"
#include "engine/effects/KeyframeController.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/MorphController.h"
#include "engine/effects/ParticleController.h"
#include "engine/effects/PlanarReflection.h"
#include "engine/effects/PlanarShadow.h"
#include "engine/effects/PointController.h"
#include "engine/effects/PolygonOffsetState.h"
#include "engine/effects/Portal.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/SkinController.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"
#include "engine/effects/VertexColorState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"

namespace Tnx {

void RegisterEffectsClasses()
{
    RegisterAbstractClass<Controller>();
    RegisterClass<KeyframeController>();
    RegisterClass<MorphController>();
    RegisterClass<ParticleController>();
    RegisterClass<PointController>();
    RegisterClass<SkinController>();
    RegisterClass<IKGoal>();
    RegisterClass<IKJoint>();
    RegisterClass<IKController>();
    // RenderState comes before the states derived from it, such as CullState, DitherState and
    // FogState.
    RegisterAbstractClass<RenderState>();
    RegisterClass<AlphaState>();
    RegisterClass<DitherState>();
    RegisterClass<CullState>();
    RegisterClass<FogState>();
    RegisterClass<MaterialState>();
    RegisterClass<PolygonOffsetState>();
    RegisterClass<ShadeState>();
    RegisterClass<VertexColorState>();
    RegisterClass<WireframeState>();
    RegisterClass<ZBufferState>();
    RegisterClass<LightState>();
    RegisterClass<TextureState>();
    RegisterClass<Texture>();
    RegisterAbstractClass<Light>();
    RegisterClass<AmbientLight>();
    RegisterClass<DirectionalLight>();
    RegisterClass<PointLight>();
    RegisterClass<SpotLight>();
    // BspNode comes before ConvexRegion and ConvexRegionManager, both of which derive from it.
    RegisterClass<BspNode>();
    RegisterClass<BspTree>();
    RegisterClass<Portal>();
    RegisterClass<ConvexRegion>();
    RegisterClass<ConvexRegionManager>();
    RegisterClass<BumpMap>();
    RegisterClass<GlossMap>();
    RegisterClass<PlanarReflection>();
    RegisterClass<PlanarShadow>();
    // The default states exist before the first scene is loaded or drawn.
    RenderState::GetDefault(RenderState::ALPHA);
}

} // namespace Tnx
