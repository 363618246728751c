#pragma once
// Midpoint subdivision shared by the Bezier patch kinds (used inside
// engine/geometry only).
//
// Every new vertex lies at the parameter midpoint of an edge whose two ends
// are known: f(mid) = 1/2 ((f(a) + f(b)) - s D), D the mean of the second
// derivatives of f along the edge at its ends, s = 1/4 on the whole patch and
// a quarter of that at every halving. Second derivatives of polynomials of
// degree <= 3 are linear along the edge, so the midpoint's own second
// derivative is the mean of the ends', and the rule is exact: positions,
// colours, texture coordinates and the tangents carried for the normals all
// come out as the patch's values at the grid parameters.
//
// Each quantity (position, colour, texture coordinate, dP/du, dP/dv) is its
// own field and is subdivided alone; the templates work for Vector3,
// ColorRGB and Vector2.

#include "engine/core/TriMesh.h"

#include <cstdint>
#include <vector>

namespace Tnx::bezier {

// A value and its second derivative along the direction being halved.
template <class T>
struct Carried {
    T value;
    T second;
};

template <class T>
Carried<T> Midpoint(const Carried<T>& a, const Carried<T>& b, float s)
{
    const T second = 0.5f * (a.second + b.second);
    return {0.5f * ((a.value + b.value) - s * second), second};
}

// Fills out[lo+1 .. hi-1] (hi - lo a power of two) between two known ends.
template <class T>
void FillLine(T* out, int stride, const Carried<T>& a, const Carried<T>& b, int lo, int hi, float s)
{
    const int mid = (lo + hi) / 2;
    const Carried<T> m = Midpoint(a, b, s);
    out[mid * stride] = m.value;
    if (hi - lo > 2) {
        FillLine(out, stride, a, m, lo, mid, 0.25f * s);
        FillLine(out, stride, m, b, mid, hi, 0.25f * s);
    }
}

// ---- Tensor-product patches (rectangles; cylinders are degree 1 along v) -------

// The control number of b(i, j) in a net listed row by row (j along v).
struct TensorNet {
    const std::int32_t* indices;
    int degreeU;
    int degreeV;
    int Index(int i, int j) const { return indices[j * (degreeU + 1) + i]; }
};

inline float Binomial(int n, int k)
{
    float c = 1.0f;
    for (int i = 1; i <= k; ++i) c = c * static_cast<float>(n - k + i) / static_cast<float>(i);
    return c;
}

// d! / (d - a)!
inline float Falling(int d, int a)
{
    float f = 1.0f;
    for (int i = 0; i < a; ++i) f *= static_cast<float>(d - i);
    return f;
}

// d^(a+b) P / du^a dv^b at the corner (cornerU, cornerV) of the net: the
// forward differences of the a+1 by b+1 control points at that corner.
template <class T>
T CornerDerivative(const T* control, const TensorNet& net, int a, int b, int cornerU, int cornerV)
{
    if (a > net.degreeU || b > net.degreeV) return T{};
    const int i0 = cornerU ? net.degreeU - a : 0;
    const int j0 = cornerV ? net.degreeV - b : 0;
    T sum{};
    for (int l = 0; l <= b; ++l) {
        for (int k = 0; k <= a; ++k) {
            const float sign = ((a - k) + (b - l)) % 2 ? -1.0f : 1.0f;
            sum = sum + (sign * Binomial(a, k) * Binomial(b, l)) * control[net.Index(i0 + k, j0 + l)];
        }
    }
    return (Falling(net.degreeU, a) * Falling(net.degreeV, b)) * sum;
}

// A grid row's ends: the field and its second derivative along u, each
// carried with its second derivative along v.
template <class T>
struct RowEnd {
    Carried<T> f;
    Carried<T> fuu;
};

// Writes a row from its two ends: the ends, then the halving along u.
template <class T>
void FillRow(T* row, int n, const RowEnd<T>& left, const RowEnd<T>& right)
{
    row[0] = left.f.value;
    row[n] = right.f.value;
    if (n > 1) FillLine(row, 1, {left.f.value, left.fuu.value}, {right.f.value, right.fuu.value}, 0, n, 0.25f);
}

// The rows strictly between lo and hi, from the row ends at both.
template <class T>
void FillRows(T* out, int n, int lo, int hi, const RowEnd<T> (&low)[2], const RowEnd<T> (&high)[2], float s)
{
    const int mid = (lo + hi) / 2;
    const RowEnd<T> middle[2] = {{Midpoint(low[0].f, high[0].f, s), Midpoint(low[0].fuu, high[0].fuu, s)},
                                 {Midpoint(low[1].f, high[1].f, s), Midpoint(low[1].fuu, high[1].fuu, s)}};
    FillRow(out + mid * (n + 1), n, middle[0], middle[1]);
    if (hi - lo > 2) {
        FillRows(out, n, lo, mid, low, middle, 0.25f * s);
        FillRows(out, n, mid, hi, middle, high, 0.25f * s);
    }
}

// The field d^(a+b) P / du^a dv^b over an (n+1) x (m+1) grid (vertex (row j,
// column i) at j (n+1) + i): corners exact, the left and right columns
// halved along v, and every row halved along u.
template <class T>
void FillTensorField(T* out, const T* control, const TensorNet& net, int a, int b, int n, int m)
{
    RowEnd<T> ends[2][2];  // [v corner][u corner]
    for (int cv = 0; cv < 2; ++cv) {
        for (int cu = 0; cu < 2; ++cu) {
            ends[cv][cu] = {{CornerDerivative(control, net, a, b, cu, cv), CornerDerivative(control, net, a, b + 2, cu, cv)},
                            {CornerDerivative(control, net, a + 2, b, cu, cv),
                             CornerDerivative(control, net, a + 2, b + 2, cu, cv)}};
        }
    }
    FillRow(out, n, ends[0][0], ends[0][1]);
    FillRow(out + m * (n + 1), n, ends[1][0], ends[1][1]);
    if (m > 1) FillRows(out, n, 0, m, ends[0], ends[1], 0.25f);
}

// Triangles (a, a+1, b) and (a+1, b+1, b) per cell, b = a + n + 1, cells row
// by row; entries plus the vertex start.
inline void WriteGridTriangles(std::int32_t* out, int n, int m, int vertexStart)
{
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = vertexStart + j * (n + 1) + i;
            const int b = a + n + 1;
            *out++ = a;
            *out++ = a + 1;
            *out++ = b;
            *out++ = a + 1;
            *out++ = b + 1;
            *out++ = b;
        }
    }
}

// Writes a tensor patch at grid levels (levelU, levelV) into target and
// advances both starts. Colours and texture coordinates are written when the
// target and the control net both have them; normals when the target has
// them, as dP/du x dP/dv made unit length.
void TessellateTensor(const TensorNet& net, int levelU, int levelV, const Vector3* controlPoints,
                      const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                      int& vertexStart, int& triangleStart);

// ---- Triangle patches ----------------------------------------------------------

// Writes a triangle patch of the given degree (2 or 3; net row by row, j = 0
// first) at the level into target and advances both starts.
void TessellateTriangle(const std::int32_t* indices, int degree, int level, const Vector3* controlPoints,
                        const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                        int& vertexStart, int& triangleStart);

} // namespace Tnx::bezier
