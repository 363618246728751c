#pragma once
// Moves a Particles set: the system motion and per-point motion of
// PointMotion, plus growth: the set's size adjust changes by t times the
// system size change (never below 0), each particle's size by t times its
// own size change (not clamped). Only the active particles move (the active
// quantity clamped to the set's vertices and to the per-point arrays). An
// object that is not a Particles set is left alone.
//
// ---- What subclasses rely on (keep it stable) ----------------------------
// The client's dust derives from this class without a type record of its
// own (it reports ParticleController's type), replaces UpdatePointMotion and
// the destructor, and relies on exactly this:
// - the defaults of the constructor: no system motion (speeds 0, both axes
//   z, size change 0), no per-point arrays;
// - Object::AttachController sizing the per-point arrays for the set
//   through SetObject, which calls Reallocate with the vertex count of a
//   Geometry (0 for anything else or null);
// - Update calling UpdateSystemMotion and then UpdatePointMotion, both
//   through the virtual slots, with the controller time (GetControlTime),
//   only while active, on whatever object it has;
// - the destructor freeing the per-point arrays;
// - the inherited stream operations.

#include "engine/effects/PointMotion.h"

namespace Tnx {

class ParticleController : public PointMotionController<ParticleController> {
    TNX_DECLARE_TYPE
public:
    ParticleController() = default;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        // The point quantity is the controller's own array length.
        MotionFields(s, v, 36);
        v.Field(nullptr, s.m_systemSizeChange);
        // Four bytes of unknown use before layout 1.04.
        if (v.UpTo(1, 3)) v.Skip(4);
        v.Array(s.m_sizeChanges, s.GetPointQuantity(), POINTS_DO_NOT_FIT);
    }

    // The per-point arrays.
    int GetMemorySize() const override;

    // Also no size changes.
    void Reallocate(int n) override;
    // The size adjust, then the local transform of a Particles object.
    void UpdateSystemMotion(float t) override;
    // The active particles' sizes, locations and normals.
    void UpdatePointMotion(float t) override;

    float GetSystemSizeChange() const { return m_systemSizeChange; }
    void SetSystemSizeChange(float change) { m_systemSizeChange = change; }
    // Point quantity entries, written in place; null without points.
    float* GetPointSizeChanges() const { return m_sizeChanges.get(); }

private:
    float m_systemSizeChange = 0.0f;
    std::unique_ptr<float[]> m_sizeChanges;
};

} // namespace Tnx
