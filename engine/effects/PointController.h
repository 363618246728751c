#pragma once
// Moves a Polypoint: the system motion and per-point motion of PointMotion,
// for the active points only (the active quantity clamped to the vertices
// and to the per-point arrays). An object that is not a Polypoint is left
// alone. Attaching the controller sizes the per-point arrays for the
// object's vertices.

#include "engine/core/FieldList.h"
#include "engine/effects/Controller.h"
#include "engine/effects/PointMotion.h"

namespace Tnx {

class PointController : public Streamed<PointController, Controller>, public PointMotion {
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

    // Controller's, then Reallocate for the vertex count of a Geometry (0
    // otherwise).
    void SetObject(Object* object) override;
    // While active: the system motion, then the point motion, with the
    // controller time. Always false.
    bool Update(float time) override;

    // No system motion, and n points without motion (no arrays for n < 1).
    virtual void Reallocate(int n);
    // The local transform of a Polypoint object.
    virtual void UpdateSystemMotion(float t);
    // The active points' vertices and normals.
    virtual void UpdatePointMotion(float t);
};

} // namespace Tnx
