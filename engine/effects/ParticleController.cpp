/*
 * Adds size growth on top of the PointMotion movement and keeps the per-point size changes sized
 * with the motion arrays.
 */
#include "engine/effects/ParticleController.h"

#include "engine/core/Particles.h"

#include <algorithm>

namespace Tnx {

TNX_IMPLEMENT_TYPE(ParticleController, Controller)

int ParticleController::GetMemorySize() const
{
    // Adds four bytes per point for the size changes.
    return PointMotionController::GetMemorySize() + MotionMemory() + 4 * GetPointQuantity();
}

void ParticleController::Reallocate(int n)
{
    ResetMotion(n);
    m_systemSizeChange = 0.0f;
    m_sizeChanges.reset();
    // For n below 1 there are no size changes. make_unique value-initialises the array, so new
    // size changes start at zero.
    if (n >= 1) m_sizeChanges = std::make_unique<float[]>(static_cast<std::size_t>(n));
}

void ParticleController::UpdateSystemMotion(float t)
{
    Particles* particles = GetObject() ? GetObject()->CastTo<Particles>() : nullptr;
    if (!particles) return;
    float sizeAdjust = particles->GetSizeAdjust() + t * m_systemSizeChange;
    // Only the set-wide size adjust is clamped at 0; per-particle sizes are not clamped.
    if (sizeAdjust < 0.0f) sizeAdjust = 0.0f;
    particles->SetSizeAdjust(sizeAdjust);
    MoveSystem(*particles, t);
}

void ParticleController::UpdatePointMotion(float t)
{
    Particles* particles = GetObject() ? GetObject()->CastTo<Particles>() : nullptr;
    if (!particles) return;
    // Only particles within both the set's active range and the controller's arrays are touched.
    const int n = std::min(particles->ActiveInRange(), GetPointQuantity());
    if (float* sizes = particles->GetSizes(); sizes && m_sizeChanges) {
        for (int i = 0; i < n; ++i) sizes[i] += t * m_sizeChanges[i];
    }
    MovePoints(*particles, n, t);
}

} // namespace Tnx
