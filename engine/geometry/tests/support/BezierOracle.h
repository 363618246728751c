#pragma once
// Closed-form evaluation of Bezier patches in double precision: the oracle the
// tessellation tests compare against, and small helpers to build patches.

#include "engine/core/TriMesh.h"
#include "engine/core/Vector3.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Tnx::test {

struct D3 {
    double x = 0;
    double y = 0;
    double z = 0;
    D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    D3 operator*(double s) const { return {x * s, y * s, z * s}; }
    D3 Cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    D3 Unit() const { return *this * (1.0 / Length()); }
};

inline D3 ToD3(const Vector3& v) { return {v.x, v.y, v.z}; }

inline double Choose(int n, int k)
{
    double c = 1;
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return c;
}

inline double Bernstein(int d, int i, double t)
{
    if (i < 0 || i > d) return 0;
    return Choose(d, i) * std::pow(t, i) * std::pow(1 - t, d - i);
}

// d/dt of the Bernstein polynomial.
inline double BernsteinDerivative(int d, int i, double t)
{
    return d * (Bernstein(d - 1, i - 1, t) - Bernstein(d - 1, i, t));
}

// A tensor net of degree (du, dv), b(i, j) = net[j (du+1) + i]; what = 0
// position, 1 d/du, 2 d/dv.
template <class Get>
D3 TensorEval(int du, int dv, Get b, double u, double v, int what)
{
    D3 sum;
    for (int j = 0; j <= dv; ++j) {
        for (int i = 0; i <= du; ++i) {
            const double wu = what == 1 ? BernsteinDerivative(du, i, u) : Bernstein(du, i, u);
            const double wv = what == 2 ? BernsteinDerivative(dv, j, v) : Bernstein(dv, j, v);
            sum = sum + b(i, j) * (wu * wv);
        }
    }
    return sum;
}

// A Bezier triangle of degree n, b(i, j) for i + j <= n; what as above.
template <class Get>
D3 TriangleEval(int n, Get b, double u, double v, int what)
{
    auto coefficient = [&](int d, int i, int j) {
        const int k = d - i - j;
        if (i < 0 || j < 0 || k < 0) return 0.0;
        double c = 1;
        for (int q = 2; q <= d; ++q) c *= q;
        for (int q = 2; q <= i; ++q) c /= q;
        for (int q = 2; q <= j; ++q) c /= q;
        for (int q = 2; q <= k; ++q) c /= q;
        return c * std::pow(u, i) * std::pow(v, j) * std::pow(1 - u - v, k);
    };
    D3 sum;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i + j <= n; ++i) {
            double w = 0;
            if (what == 0) w = coefficient(n, i, j);
            if (what == 1) w = n * (coefficient(n - 1, i - 1, j) - coefficient(n - 1, i, j));
            if (what == 2) w = n * (coefficient(n - 1, i, j - 1) - coefficient(n - 1, i, j));
            sum = sum + b(i, j) * w;
        }
    }
    return sum;
}

// A target mesh sized for vertexQuantity vertices and triangleQuantity triangles.
inline TriMesh MakeTarget(int vertices, int triangles, bool normals, bool colors, bool textures)
{
    return TriMesh(vertices, new Vector3[static_cast<std::size_t>(vertices)](),
                   normals ? new Vector3[static_cast<std::size_t>(vertices)]() : nullptr,
                   colors ? new ColorRGB[static_cast<std::size_t>(vertices)]() : nullptr,
                   textures ? new Vector2[static_cast<std::size_t>(vertices)]() : nullptr, triangles,
                   new std::int32_t[3 * static_cast<std::size_t>(triangles)]());
}

inline std::int32_t* Indices(int first, int count)
{
    auto* indices = new std::int32_t[static_cast<std::size_t>(count)];
    for (int i = 0; i < count; ++i) indices[i] = first + i;
    return indices;
}

} // namespace Tnx::test
