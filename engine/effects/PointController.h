#pragma once
// Moves a Polypoint: the system motion and per-point motion of PointMotion,
// for the active points only (the active quantity clamped to the vertices
// and to the per-point arrays). An object that is not a Polypoint is left
// alone. Attaching the controller sizes the per-point arrays for the
// object's vertices.

#include "engine/effects/PointMotion.h"

namespace Tnx {

class PointController : public PointMotionController<PointController> {
    TNX_DECLARE_TYPE
public:
    PointController() = default;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        // The point quantity is the controller's own array length.
        MotionFields(s, v, 32);
    }

    // The per-point arrays.
    int GetMemorySize() const override;

    void Reallocate(int n) override;
    // The local transform of a Polypoint object.
    void UpdateSystemMotion(float t) override;
    // The active points' vertices and normals.
    void UpdatePointMotion(float t) override;
};

} // namespace Tnx
