#pragma once
// The Bezier tessellation as it was first written, one recursive midpoint
// call per vertex and field: the oracle the iterative tessellation is
// compared with bit for bit (both halve edges with the same operations on
// the same operands; only the order in which the vertices are visited
// differs). Only the vertex arrays are written here: the triangles were not
// changed.

#include "engine/geometry/BezierTessellation.h"

#include <cstdint>
#include <vector>

namespace Tnx::test::recursive {

using bezier::Carried;
using bezier::CornerDerivative;
using bezier::Midpoint;
using bezier::RowEnd;
using bezier::TensorNet;
using bezier::TriangleGrid;
using bezier::TriangleNet;
using bezier::TriangleTangentData;
using bezier::TriangleValueData;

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
    RowEnd<T> ends[2][2]; // [v corner][u corner]
    for (int cv = 0; cv < 2; ++cv) {
        for (int cu = 0; cu < 2; ++cu) {
            ends[cv][cu] = {
                {CornerDerivative(control, net, a, b, cu, cv), CornerDerivative(control, net, a, b + 2, cu, cv)},
                {CornerDerivative(control, net, a + 2, b, cu, cv),
                 CornerDerivative(control, net, a + 2, b + 2, cu, cv)}};
        }
    }
    FillRow(out, n, ends[0][0], ends[0][1]);
    FillRow(out + m * (n + 1), n, ends[1][0], ends[1][1]);
    if (m > 1) FillRows(out, n, 0, m, ends[0], ends[1], 0.25f);
}

// dP/du x dP/dv made unit length; the tangent fields only live during the call.
template <class FillU, class FillV>
void WriteNormals(Vector3* normals, int quantity, FillU fillU, FillV fillV)
{
    std::vector<Vector3> tu(static_cast<std::size_t>(quantity));
    std::vector<Vector3> tv(static_cast<std::size_t>(quantity));
    fillU(tu.data());
    fillV(tv.data());
    for (int k = 0; k < quantity; ++k)
        normals[k] = tu[static_cast<std::size_t>(k)].UnitCross(tv[static_cast<std::size_t>(k)]);
}

inline void TessellateTensor(const TensorNet& net, int levelU, int levelV, const Vector3* controlPoints,
                             const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                             int& vertexStart, int& triangleStart)
{
    const int n = 1 << levelU;
    const int m = 1 << levelV;
    const int quantity = (n + 1) * (m + 1);
    const int first = vertexStart;

    FillTensorField(target.GetVertices() + first, controlPoints, net, 0, 0, n, m);
    if (ColorRGB* colors = target.GetColors(); colors && controlColors) {
        FillTensorField(colors + first, controlColors, net, 0, 0, n, m);
    }
    if (Vector2* textures = target.GetTextures(0); textures && controlTextures) {
        FillTensorField(textures + first, controlTextures, net, 0, 0, n, m);
    }
    if (Vector3* normals = target.GetNormals()) {
        WriteNormals(
            normals + first, quantity, [&](Vector3* tu) { FillTensorField(tu, controlPoints, net, 1, 0, n, m); },
            [&](Vector3* tv) { FillTensorField(tv, controlPoints, net, 0, 1, n, m); });
    }
    vertexStart += quantity;
    triangleStart += 2 * n * m;
}

// ---- Triangle patches ----------------------------------------------------------

// A vertex of a recursion triangle with its second derivatives along the
// three edge directions: 0 along u, 1 along v, 2 from (1,0) toward (0,1).
template <class T>
struct TriangleCorner {
    int r;
    int t;
    T k[3];
};

template <class T>
class TriangleFill {
public:
    TriangleFill(T* out, const TriangleGrid& grid) : m_out(out), m_grid(grid) {}

    // Corner values and second derivatives at (0,0), (1,0), (0,1).
    void Run(const T (&values)[3], const T (&second)[3][3], int level)
    {
        const int m = m_grid.m;
        TriangleCorner<T> corners[3] = {{0, 0, {}}, {0, m, {}}, {m, 0, {}}};
        for (int c = 0; c < 3; ++c) {
            At(corners[c]) = values[c];
            for (int d = 0; d < 3; ++d) corners[c].k[d] = second[d][c];
        }
        if (level > 0) Upright(corners[0], corners[1], corners[2], level - 1, 0.25f);
    }

private:
    T& At(const TriangleCorner<T>& c) { return m_out[m_grid.Local(c.r, c.t)]; }

    TriangleCorner<T> Mid(const TriangleCorner<T>& a, const TriangleCorner<T>& b, int direction, float s)
    {
        TriangleCorner<T> mid{(a.r + b.r) / 2, (a.t + b.t) / 2, {}};
        for (int d = 0; d < 3; ++d) mid.k[d] = 0.5f * (a.k[d] + b.k[d]);
        At(mid) = 0.5f * ((At(a) + At(b)) - s * mid.k[direction]);
        return mid;
    }

    // A = (r, t), B = (r, t + h), D = (r + h, t).
    void Upright(const TriangleCorner<T>& a, const TriangleCorner<T>& b, const TriangleCorner<T>& d, int depth, float s)
    {
        const TriangleCorner<T> ab = Mid(a, b, 0, s);
        const TriangleCorner<T> ad = Mid(a, d, 1, s);
        const TriangleCorner<T> bd = Mid(b, d, 2, s);
        if (depth == 0) return;
        s *= 0.25f;
        Upright(a, ab, ad, depth - 1, s);
        Upright(ab, b, bd, depth - 1, s);
        Upright(ad, bd, d, depth - 1, s);
        Inverted(ab, bd, ad, depth - 1, s);
    }

    // A = (r, t), B = (r + h, t), D = (r + h, t - h).
    void Inverted(const TriangleCorner<T>& a, const TriangleCorner<T>& b, const TriangleCorner<T>& d, int depth,
                  float s)
    {
        const TriangleCorner<T> ab = Mid(a, b, 1, s);
        const TriangleCorner<T> ad = Mid(a, d, 2, s);
        const TriangleCorner<T> bd = Mid(b, d, 0, s);
        if (depth == 0) return;
        s *= 0.25f;
        Inverted(ad, bd, d, depth - 1, s);
        Inverted(ab, b, bd, depth - 1, s);
        Inverted(a, ab, ad, depth - 1, s);
        Upright(ad, ab, bd, depth - 1, s);
    }

    T* m_out;
    TriangleGrid m_grid;
};

template <class T>
void FillTriangleValues(T* out, const T* control, const std::int32_t* indices, int degree, int level)
{
    T values[3];
    T second[3][3];
    TriangleValueData(TriangleNet<T>{control, indices, degree}, values, second);
    TriangleFill<T>(out, TriangleGrid{1 << level}).Run(values, second, level);
}

inline void TessellateTriangle(const std::int32_t* indices, int degree, int level, const Vector3* controlPoints,
                               const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                               int& vertexStart, int& triangleStart)
{
    const TriangleGrid grid{1 << level};
    const int m = grid.m;
    const int quantity = (m + 1) * (m + 2) / 2;
    const int first = vertexStart;

    FillTriangleValues(target.GetVertices() + first, controlPoints, indices, degree, level);
    if (ColorRGB* colors = target.GetColors(); colors && controlColors) {
        FillTriangleValues(colors + first, controlColors, indices, degree, level);
    }
    if (Vector2* textures = target.GetTextures(0); textures && controlTextures) {
        FillTriangleValues(textures + first, controlTextures, indices, degree, level);
    }
    if (Vector3* normals = target.GetNormals()) {
        Vector3 tu[3];
        Vector3 tv[3];
        Vector3 eu[3][3];
        Vector3 ev[3][3];
        TriangleTangentData(TriangleNet<Vector3>{controlPoints, indices, degree}, tu, tv, eu, ev);
        WriteNormals(
            normals + first, quantity, [&](Vector3* field) { TriangleFill<Vector3>(field, grid).Run(tu, eu, level); },
            [&](Vector3* field) { TriangleFill<Vector3>(field, grid).Run(tv, ev, level); });
    }
    vertexStart += quantity;
    triangleStart += m * m;
}

} // namespace Tnx::test::recursive
