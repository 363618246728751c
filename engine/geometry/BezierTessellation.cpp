#include "engine/geometry/BezierTessellation.h"

namespace Tnx::bezier {

namespace {

// dP/du x dP/dv made unit length; the tangent fields only live during the call.
template <class FillU, class FillV>
void WriteNormals(Vector3* normals, int quantity, FillU fillU, FillV fillV)
{
    std::vector<Vector3> tu(static_cast<std::size_t>(quantity));
    std::vector<Vector3> tv(static_cast<std::size_t>(quantity));
    fillU(tu.data());
    fillV(tv.data());
    for (int k = 0; k < quantity; ++k) normals[k] = tu[static_cast<std::size_t>(k)].UnitCross(tv[static_cast<std::size_t>(k)]);
}

} // namespace

void TessellateTensor(const TensorNet& net, int levelU, int levelV, const Vector3* controlPoints,
                      const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                      int& vertexStart, int& triangleStart)
{
    const int n = 1 << levelU;
    const int m = 1 << levelV;
    const int quantity = (n + 1) * (m + 1);
    const int first = vertexStart;

    WriteGridTriangles(target.GetConnectivity() + 3 * static_cast<std::size_t>(triangleStart), n, m, first);
    FillTensorField(target.GetVertices() + first, controlPoints, net, 0, 0, n, m);
    if (ColorRGB* colors = target.GetColors(); colors && controlColors) {
        FillTensorField(colors + first, controlColors, net, 0, 0, n, m);
    }
    if (Vector2* textures = target.GetTextures(0); textures && controlTextures) {
        FillTensorField(textures + first, controlTextures, net, 0, 0, n, m);
    }
    if (Vector3* normals = target.GetNormals()) {
        WriteNormals(
            normals + first, quantity,
            [&](Vector3* tu) { FillTensorField(tu, controlPoints, net, 1, 0, n, m); },
            [&](Vector3* tv) { FillTensorField(tv, controlPoints, net, 0, 1, n, m); });
    }
    vertexStart += quantity;
    triangleStart += 2 * n * m;
}

// ---- Triangle patches ----------------------------------------------------------

namespace {

// Grid of a triangle patch at m = 2^level: row r (v = r/m) holds the columns
// t = 0 .. m - r (u = t/m).
struct TriangleGrid {
    int m;
    int RowStart(int r) const { return r * (2 * m + 3 - r) / 2; }
    int Local(int r, int t) const { return RowStart(r) + t; }
};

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
    void Upright(const TriangleCorner<T>& a, const TriangleCorner<T>& b, const TriangleCorner<T>& d, int depth,
                 float s)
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
void TriangleTangentData(const TriangleNet<Vector3>& b, Vector3 (&tu)[3], Vector3 (&tv)[3], Vector3 (&eu)[3][3],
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
    Vector3 e[2][3];  // [u, v][direction]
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

template <class T>
void FillTriangleValues(T* out, const T* control, const std::int32_t* indices, int degree, int level)
{
    T values[3];
    T second[3][3];
    TriangleValueData(TriangleNet<T>{control, indices, degree}, values, second);
    TriangleFill<T>(out, TriangleGrid{1 << level}).Run(values, second, level);
}

} // namespace

void TessellateTriangle(const std::int32_t* indices, int degree, int level, const Vector3* controlPoints,
                        const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                        int& vertexStart, int& triangleStart)
{
    const TriangleGrid grid{1 << level};
    const int m = grid.m;
    const int quantity = (m + 1) * (m + 2) / 2;
    const int first = vertexStart;

    std::int32_t* out = target.GetConnectivity() + 3 * static_cast<std::size_t>(triangleStart);
    for (int r = 0; r < m; ++r) {
        for (int t = 0; t < m - r; ++t) {
            *out++ = first + grid.Local(r, t);
            *out++ = first + grid.Local(r, t + 1);
            *out++ = first + grid.Local(r + 1, t);
            if (r + t + 1 < m) {
                *out++ = first + grid.Local(r, t + 1);
                *out++ = first + grid.Local(r + 1, t + 1);
                *out++ = first + grid.Local(r + 1, t);
            }
        }
    }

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

} // namespace Tnx::bezier
