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
// own field; the templates work for Vector3, ColorRGB and Vector2. A patch is
// written in one pass over its grid that fills every field: tensor patches
// row by row, triangle patches level by level (TessellateTensor,
// TessellateTriangle). Each vertex is computed once, from its edge's ends,
// with the same operations in the same order whichever way the grid is
// walked, so the values do not depend on the walk.

#include "engine/core/TriMesh.h"

#include <cstdint>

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

// Grid of a triangle patch at m = 2^level: row r (v = r/m) holds the columns
// t = 0 .. m - r (u = t/m).
struct TriangleGrid {
    int m;
    int RowStart(int r) const { return r * (2 * m + 3 - r) / 2; }
    int Local(int r, int t) const { return RowStart(r) + t; }
};

// The net b(i, j) of a degree-d triangle patch.
template <class T>
struct TriangleNet {
    const T* control;
    const std::int32_t* indices;
    int degree;
    const T& operator()(int i, int j) const { return control[indices[j * (2 * degree + 3 - j) / 2 + i]]; }
};

// Corner values and the second derivatives along the three directions at the
// corners (constant for degree 2).
template <class T>
void TriangleValueData(const TriangleNet<T>& b, T (&values)[3], T (&second)[3][3])
{
    const int n = b.degree;
    values[0] = b(0, 0);
    values[1] = b(n, 0);
    values[2] = b(0, n);
    if (n == 2) {
        const T k[3] = {2.0f * ((b(0, 0) - 2.0f * b(1, 0)) + b(2, 0)), 2.0f * ((b(0, 0) - 2.0f * b(0, 1)) + b(0, 2)),
                        2.0f * ((b(2, 0) - 2.0f * b(1, 1)) + b(0, 2))};
        for (int d = 0; d < 3; ++d) second[d][0] = second[d][1] = second[d][2] = k[d];
        return;
    }
    auto diff = [](const T& p, const T& q, const T& r) { return 6.0f * ((p - 2.0f * q) + r); };
    second[0][0] = diff(b(0, 0), b(1, 0), b(2, 0));
    second[0][1] = diff(b(1, 0), b(2, 0), b(3, 0));
    second[0][2] = diff(b(0, 1), b(1, 1), b(2, 1));
    second[1][0] = diff(b(0, 0), b(0, 1), b(0, 2));
    second[1][1] = diff(b(1, 0), b(1, 1), b(1, 2));
    second[1][2] = diff(b(0, 1), b(0, 2), b(0, 3));
    second[2][0] = diff(b(2, 0), b(1, 1), b(0, 2));
    second[2][1] = diff(b(3, 0), b(2, 1), b(1, 2));
    second[2][2] = diff(b(2, 1), b(1, 2), b(0, 3));
}

// dP/du and dP/dv at the corners, and their (constant) second derivatives
// along the three directions: zero for degree 2.
inline void TriangleTangentData(const TriangleNet<Vector3>& b, Vector3 (&tu)[3], Vector3 (&tv)[3], Vector3 (&eu)[3][3],
                                Vector3 (&ev)[3][3])
{
    const int n = b.degree;
    const float d = static_cast<float>(n);
    tu[0] = d * (b(1, 0) - b(0, 0));
    tu[1] = d * (b(n, 0) - b(n - 1, 0));
    tu[2] = d * (b(1, n - 1) - b(0, n - 1));
    tv[0] = d * (b(0, 1) - b(0, 0));
    tv[1] = d * (b(n - 1, 1) - b(n - 1, 0));
    tv[2] = d * (b(0, n) - b(0, n - 1));
    Vector3 e[2][3]; // [u, v][direction]
    if (n == 3) {
        e[0][0] = 6.0f * (((b(3, 0) - 3.0f * b(2, 0)) + 3.0f * b(1, 0)) - b(0, 0));
        e[1][0] = 6.0f * (((((b(2, 1) - 2.0f * b(1, 1)) + b(0, 1)) - b(2, 0)) + 2.0f * b(1, 0)) - b(0, 0));
        e[0][1] = 6.0f * (((((b(1, 2) - 2.0f * b(1, 1)) + b(1, 0)) - b(0, 2)) + 2.0f * b(0, 1)) - b(0, 0));
        e[1][1] = 6.0f * (((b(0, 3) - 3.0f * b(0, 2)) + 3.0f * b(0, 1)) - b(0, 0));
        e[0][2] = 6.0f * (((((b(3, 0) - b(2, 0)) - 2.0f * b(2, 1)) + 2.0f * b(1, 1)) + b(1, 2)) - b(0, 2));
        e[1][2] = 6.0f * (((((b(2, 1) - b(2, 0)) + 2.0f * b(1, 1)) - 2.0f * b(1, 2)) - b(0, 2)) + b(0, 3));
    }
    for (int dir = 0; dir < 3; ++dir) {
        for (int c = 0; c < 3; ++c) {
            eu[dir][c] = e[0][dir];
            ev[dir][c] = e[1][dir];
        }
    }
}

// Writes a triangle patch of the given degree (2 or 3; net row by row, j = 0
// first) at the level into target and advances both starts.
void TessellateTriangle(const std::int32_t* indices, int degree, int level, const Vector3* controlPoints,
                        const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                        int& vertexStart, int& triangleStart);

} // namespace Tnx::bezier
