#pragma once
// Abstract 3D curve over the parameter interval [tmin, tmax]. Derived curves
// supply position, derivatives, arc length, the inverse of arc length and a
// measure of how far the curve strays from a chord; the frame, curvature,
// torsion and subdivisions below are built on those.

#include "engine/core/Vector3.h"

#include <vector>

namespace Tnx {

class ParametricCurve {
public:
    virtual ~ParametricCurve() = default;

    virtual Vector3 GetPosition(float t) const = 0;
    virtual Vector3 GetFirstDerivative(float t) const = 0;
    virtual Vector3 GetSecondDerivative(float t) const = 0;
    virtual Vector3 GetThirdDerivative(float t) const = 0;
    // Arc length between two parameters.
    virtual float GetLength(float t0, float t1) const = 0;
    // The parameter at which the arc length from tmin equals length.
    virtual float GetTime(float length, int iterations, float tolerance) const = 0;
    // How far the curve departs from the chord p0-p1 over [t0, t1]; p0 and p1
    // are the positions at t0 and t1.
    virtual float GetVariation(float t0, float t1, const Vector3& p0, const Vector3& p1) const = 0;

    float GetMinTime() const { return m_tMin; }
    float GetMaxTime() const { return m_tMax; }

    float GetSpeed(float t) const;
    float GetTotalLength() const;
    // Unit tangent, normal and binormal (each left unscaled when shorter than
    // 1e-6, as in Vector3::Unitize).
    Vector3 GetTangent(float t) const;
    Vector3 GetNormal(float t) const;
    Vector3 GetBinormal(float t) const;
    void GetFrame(float t, Vector3& position, Vector3& tangent, Vector3& normal, Vector3& binormal) const;
    // 0 where the speed squared is below 1e-6.
    float GetCurvature(float t) const;
    // 0 where |D1 x D2| squared is below 1e-6.
    float GetTorsion(float t) const;

    // count points evenly spaced in the parameter (tmin and tmax included),
    // or in arc length. One point is the start; none for count <= 0.
    std::vector<Vector3> SubdivideByTime(int count) const;
    std::vector<Vector3> SubdivideByLength(int count) const;
    // Bisects [tmin, tmax] while a piece's variation exceeds minVariation, at
    // most maxLevel times deep; returns tmin's point and then the end point of
    // every piece kept, in curve order.
    std::vector<Vector3> SubdivideByVariation(float minVariation, int maxLevel) const;

protected:
    ParametricCurve(float tMin, float tMax) : m_tMin(tMin), m_tMax(tMax) {}

    float m_tMin;
    float m_tMax;

private:
    void SubdividePiece(int level, float minVariation, float t0, float t1, const Vector3& p0, const Vector3& p1,
                        std::vector<Vector3>& points) const;
};

} // namespace Tnx
