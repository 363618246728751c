#pragma once
// The motion the particle and point controllers share. The system motion
// moves the whole object: a translation along one axis and a turn about
// another, both proportional to the controller time. The per-point motion
// moves each point along its own axis and turns its normal about its own
// axis. Every product uses the controller time t of the update itself, not
// the step since the previous one, so updates at times 1, 2, 3 move by 1,
// then 2, then 3.
//
// The per-point arrays all have the point quantity as length (normally the
// controlled object's vertex count, set when the controller is attached).
// The axes are used as given (unit length expected).
//
// PointMotionController adds the controller operations the two share
// (attaching, the update); each controller supplies its three motion slots.

#include "engine/core/FieldList.h"
#include "engine/core/Geometry.h"
#include "engine/core/Spatial.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Controller.h"

#include <memory>
#include <type_traits>

namespace Tnx {

class PointMotion {
public:
    float GetSystemLinearSpeed() const { return m_systemLinearSpeed; }
    void SetSystemLinearSpeed(float speed) { m_systemLinearSpeed = speed; }
    float GetSystemAngularSpeed() const { return m_systemAngularSpeed; }
    void SetSystemAngularSpeed(float speed) { m_systemAngularSpeed = speed; }
    const Vector3& GetSystemLinearAxis() const { return m_systemLinearAxis; }
    void SetSystemLinearAxis(const Vector3& axis) { m_systemLinearAxis = axis; }
    const Vector3& GetSystemAngularAxis() const { return m_systemAngularAxis; }
    void SetSystemAngularAxis(const Vector3& axis) { m_systemAngularAxis = axis; }

    // The length of every per-point array (0: none).
    int GetPointQuantity() const { return m_pointQuantity; }
    // Point quantity entries each, written in place; null without points.
    float* GetPointLinearSpeeds() const { return m_linearSpeeds.get(); }
    float* GetPointAngularSpeeds() const { return m_angularSpeeds.get(); }
    Vector3* GetPointLinearAxes() const { return m_linearAxes.get(); }
    Vector3* GetPointAngularAxes() const { return m_angularAxes.get(); }

protected:
    PointMotion() = default;
    ~PointMotion() = default;

    // The shared record: system speeds and axes, the point quantity (a point
    // takes bytesPerPoint in the whole record), then the four arrays.
    template <class Self, class V>
    static void MotionFields(Self& s, V& v, std::size_t bytesPerPoint)
    {
        using Motion = std::conditional_t<std::is_const_v<Self>, const PointMotion, PointMotion>;
        Motion& m = s;
        v.Field(nullptr, m.m_systemLinearSpeed);
        v.Field(nullptr, m.m_systemAngularSpeed);
        v.Field(nullptr, m.m_systemLinearAxis);
        v.Field(nullptr, m.m_systemAngularAxis);
        v.Count(nullptr, m.m_pointQuantity, bytesPerPoint);
        v.Array(m.m_linearSpeeds, m.m_pointQuantity, POINTS_DO_NOT_FIT);
        v.Array(m.m_angularSpeeds, m.m_pointQuantity, POINTS_DO_NOT_FIT);
        v.Array(m.m_linearAxes, m.m_pointQuantity, POINTS_DO_NOT_FIT);
        v.Array(m.m_angularAxes, m.m_pointQuantity, POINTS_DO_NOT_FIT);
    }
    static constexpr const char* POINTS_DO_NOT_FIT = "point motion does not fit in the bytes left";

    // System motion back to none (speeds 0, both axes z); n points of speed
    // 0 and axes z (none for n < 1).
    void ResetMotion(int n);
    // The object's local translation moved along the system axis, its local
    // rotation turned about the other axis (the turn multiplied in front).
    void MoveSystem(Spatial& object, float t) const;
    // The first n vertices moved along their axes and, when the geometry has
    // normals, their normals turned about theirs (then unitized); n is
    // clamped to the arrays and the vertices.
    void MovePoints(Geometry& geometry, int n, float t) const;
    // The arrays' bytes.
    int MotionMemory() const { return 32 * m_pointQuantity; }

private:
    float m_systemLinearSpeed = 0.0f;
    float m_systemAngularSpeed = 0.0f;
    Vector3 m_systemLinearAxis = Vector3::UNIT_Z;
    Vector3 m_systemAngularAxis = Vector3::UNIT_Z;
    int m_pointQuantity = 0;
    std::unique_ptr<float[]> m_linearSpeeds;
    std::unique_ptr<float[]> m_angularSpeeds;
    std::unique_ptr<Vector3[]> m_linearAxes;
    std::unique_ptr<Vector3[]> m_angularAxes;
};

// The controller operations the particle and point controllers share; each
// supplies its own three motion slots. Derived is the controller class (its
// field list and type record).
template <class Derived>
class PointMotionController : public Streamed<Derived, Controller>, public PointMotion {
public:
    // Controller's, then Reallocate for the vertex count of a Geometry (0
    // for anything else or null).
    void SetObject(Object* object) override
    {
        Controller::SetObject(object);
        const Geometry* geometry = object ? object->CastTo<Geometry>() : nullptr;
        Reallocate(geometry ? geometry->GetVertexQuantity() : 0);
    }
    // While active: UpdateSystemMotion, then UpdatePointMotion, both with the
    // controller time. Always false.
    bool Update(float time) override
    {
        if (!this->IsActive()) return false;
        const float t = this->GetControlTime(time);
        UpdateSystemMotion(t);
        UpdatePointMotion(t);
        return false;
    }

    // No system motion, and n points without motion (no arrays for n < 1).
    virtual void Reallocate(int n) = 0;
    virtual void UpdateSystemMotion(float t) = 0;
    virtual void UpdatePointMotion(float t) = 0;
};

} // namespace Tnx
