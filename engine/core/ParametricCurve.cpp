/*
 * Builds the frame, curvature, torsion and subdivisions of a curve from the derived class's
 * position and derivative functions. The normal is the part of the second derivative across the
 * first, and the binormal is tangent cross normal. Subdivision samples positions at even parameter
 * steps, at even arc-length steps found through GetTime, or by recursive bisection guided by
 * GetVariation.
 */
#include "engine/core/ParametricCurve.h"

#include <cmath>

namespace Tnx {

namespace {

// (D1 . D1) D2 - (D1 . D2) D1: the part of the acceleration across the
// direction of travel, scaled by the speed squared.
Vector3 NormalDirection(const Vector3& d1, const Vector3& d2)
{
    // This equals D1 x (D2 x D1), so it is perpendicular to D1 and the normal stays orthogonal to
    // the tangent.
    return d2 * d1.Dot(d1) - d1 * d1.Dot(d2);
}

Vector3 Unit(Vector3 v)
{
    v.Unitize(1e-6f);
    return v;
}

} // namespace

float ParametricCurve::GetSpeed(float t) const { return GetFirstDerivative(t).Length(); }

float ParametricCurve::GetTotalLength() const { return GetLength(m_tMin, m_tMax); }

Vector3 ParametricCurve::GetTangent(float t) const { return Unit(GetFirstDerivative(t)); }

Vector3 ParametricCurve::GetNormal(float t) const
{
    return Unit(NormalDirection(GetFirstDerivative(t), GetSecondDerivative(t)));
}

Vector3 ParametricCurve::GetBinormal(float t) const { return GetTangent(t).Cross(GetNormal(t)); }

void ParametricCurve::GetFrame(float t, Vector3& position, Vector3& tangent, Vector3& normal,
                               Vector3& binormal) const
{
    position = GetPosition(t);
    const Vector3 d1 = GetFirstDerivative(t);
    const Vector3 d2 = GetSecondDerivative(t);
    // Both derivatives are evaluated once here, whereas calling GetTangent and GetNormal would
    // each evaluate the first derivative again.
    tangent = Unit(d1);
    normal = Unit(NormalDirection(d1, d2));
    binormal = tangent.Cross(normal);
}

float ParametricCurve::GetCurvature(float t) const
{
    const Vector3 d1 = GetFirstDerivative(t);
    const float s = d1.SquaredLength();
    if (s < 1e-6f) return 0.0f;
    const Vector3 d2 = GetSecondDerivative(t);
    // |D1 x D2| / |D1|^3, with s = |D1|^2. A circle of radius r traced by angle has |D1| = |D2| =
    // r at right angles, giving r^2 / r^3 = 1/r.
    return d1.Cross(d2).Length() / std::pow(s, 1.5f);
}

float ParametricCurve::GetTorsion(float t) const
{
    const Vector3 k = GetFirstDerivative(t).Cross(GetSecondDerivative(t));
    const float q = k.SquaredLength();
    if (q < 1e-6f) return 0.0f;
    // (D1 x D2) . D3 divided by |D1 x D2|^2; a straight line has D1 x D2 = 0 and returns through
    // the guard.
    return k.Dot(GetThirdDerivative(t)) / q;
}

std::vector<Vector3> ParametricCurve::SubdivideByTime(int count) const
{
    std::vector<Vector3> points;
    if (count <= 0) return points;
    if (count == 1) return {GetPosition(m_tMin)};
    points.resize(static_cast<std::size_t>(count));
    const float range = m_tMax - m_tMin;
    const float last = static_cast<float>(count - 1);
    // Dividing by count - 1 puts the last sample at tmax: count 3 over [0, 2] samples t = 0, 1 and
    // 2.
    for (int i = 0; i < count; ++i) points[i] = GetPosition(m_tMin + static_cast<float>(i) * range / last);
    return points;
}

std::vector<Vector3> ParametricCurve::SubdivideByLength(int count) const
{
    std::vector<Vector3> points;
    if (count <= 0) return points;
    if (count == 1) return {GetPosition(m_tMin)};
    points.resize(static_cast<std::size_t>(count));
    const float step = GetTotalLength() / static_cast<float>(count - 1);
    // With a total length of 10 and count 3, this asks GetTime for lengths 0, 5 and 10.
    for (int i = 0; i < count; ++i) points[i] = GetPosition(GetTime(static_cast<float>(i) * step, 32, 1e-6f));
    return points;
}

std::vector<Vector3> ParametricCurve::SubdivideByVariation(float minVariation, int maxLevel) const
{
    std::vector<Vector3> points;
    const Vector3 start = GetPosition(m_tMin);
    points.push_back(start);
    SubdividePiece(maxLevel, minVariation, m_tMin, m_tMax, start, GetPosition(m_tMax), points);
    return points;
}

void ParametricCurve::SubdividePiece(int level, float minVariation, float t0, float t1, const Vector3& p0,
                                     const Vector3& p1, std::vector<Vector3>& points) const
{
    if (level > 0 && GetVariation(t0, t1, p0, p1) > minVariation) {
        const float tm = 0.5f * (t0 + t1);
        const Vector3 pm = GetPosition(tm);
        SubdividePiece(level - 1, minVariation, t0, tm, p0, pm, points);
        SubdividePiece(level - 1, minVariation, tm, t1, pm, p1, points);
        return;
    }
    // Neighbouring pieces share an end, so only each piece's end is added. maxLevel n yields at
    // most 2^n + 1 points, and maxLevel 0 yields just the two ends.
    points.push_back(p1);
}

} // namespace Tnx
