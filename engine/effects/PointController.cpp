#include "engine/effects/PointController.h"

#include "engine/core/Polypoint.h"

#include <algorithm>

namespace Tnx {

TNX_IMPLEMENT_TYPE(PointController, Controller)

int PointController::GetMemorySize() const { return Streamed::GetMemorySize() + MotionMemory(); }

void PointController::SetObject(Object* object)
{
    Controller::SetObject(object);
    const Geometry* geometry = object ? object->CastTo<Geometry>() : nullptr;
    Reallocate(geometry ? geometry->GetVertexQuantity() : 0);
}

bool PointController::Update(float time)
{
    if (!m_active) return false;
    const float t = GetControlTime(time);
    UpdateSystemMotion(t);
    UpdatePointMotion(t);
    return false;
}

void PointController::Reallocate(int n) { ResetMotion(n); }

void PointController::UpdateSystemMotion(float t)
{
    if (Polypoint* points = GetObject() ? GetObject()->CastTo<Polypoint>() : nullptr) MoveSystem(*points, t);
}

void PointController::UpdatePointMotion(float t)
{
    if (Polypoint* points = GetObject() ? GetObject()->CastTo<Polypoint>() : nullptr) {
        MovePoints(*points, points->ActiveInRange(), t);
    }
}

} // namespace Tnx
