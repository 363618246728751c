/*
 * Binds the shared point motion to a Polypoint object: sizing goes to ResetMotion, and each update
 * casts the object, skipping anything that is not a Polypoint.
 */
#include "engine/effects/PointController.h"

#include "engine/core/Polypoint.h"

#include <algorithm>

namespace Tnx {

TNX_IMPLEMENT_TYPE(PointController, Controller)

int PointController::GetMemorySize() const { return PointMotionController::GetMemorySize() + MotionMemory(); }

void PointController::Reallocate(int n) { ResetMotion(n); }

void PointController::UpdateSystemMotion(float t)
{
    if (Polypoint* points = GetObject() ? GetObject()->CastTo<Polypoint>() : nullptr) MoveSystem(*points, t);
}

void PointController::UpdatePointMotion(float t)
{
    if (Polypoint* points = GetObject() ? GetObject()->CastTo<Polypoint>() : nullptr) {
        // MovePoints clamps the active count again to its arrays and to the vertices.
        MovePoints(*points, points->ActiveInRange(), t);
    }
}

} // namespace Tnx
