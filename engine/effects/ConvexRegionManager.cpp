/*
 * Picks which part of a portal system to draw from the eye's position: the region holding it, else
 * the outside scene.
 */
#include "engine/effects/ConvexRegionManager.h"

#include "engine/core/Camera.h"
#include "engine/core/Renderer.h"
#include "engine/effects/ConvexRegion.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(ConvexRegionManager, BspNode)

ConvexRegionManager::ConvexRegionManager(bool useNearPlane) : m_useNearPlane(useNearPlane) {}

ConvexRegion* ConvexRegionManager::GetContainingRegion(const Vector3& point)
{
    BspNode* leaf = GetContainingNode(point);
    return leaf ? leaf->CastTo<ConvexRegion>() : nullptr;
}

void ConvexRegionManager::Draw(Renderer& renderer)
{
    const Camera* camera = renderer.GetCamera();
    if (!camera) return;
    Vector3 eye = camera->GetLocation();
    // The eye moves forward by the near distance: a camera at (0,0,5) looking along (0,0,-1) with
    // near 1 gives (0,0,4).
    if (m_useNearPlane) eye += camera->GetDirection() * camera->GetFrustumNear();
    if (ConvexRegion* region = GetContainingRegion(eye)) {
        region->Draw(renderer);
    } else if (Spatial* outside = GetOutside()) {
        outside->Draw(renderer);
    }
}

} // namespace Tnx
