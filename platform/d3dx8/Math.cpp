// Row-vector matrix and plane helpers.

#include "platform/d3dx8/D3DX8.h"

#include <cmath>

// The fields are stored row by row. With row vectors the fourth row carries the translation.
D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
    : D3DMATRIX{}
{
    _11 = m11, _12 = m12, _13 = m13, _14 = m14;
    _21 = m21, _22 = m22, _23 = m23, _24 = m24;
    _31 = m31, _32 = m32, _33 = m33, _34 = m34;
    _41 = m41, _42 = m42, _43 = m43, _44 = m44;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// The product goes into a temporary first, so `out` may alias `a` or `b` safely. With row vectors,
// v·a·b applies a first.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a->m[i][k] * b->m[k][j];
            r.m[i][j] = sum;
        }
    *out = r;
    return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m->m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    // The determinant is the product of the pivots, with the sign flipped once per row swap.
    double det = 1.0;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // Only an exactly zero best pivot counts as singular; near-zero pivots are used as they
        // are.
        if (a[pivot][col] == 0.0) {
            if (determinant)
                *determinant = 0.0f;
            return nullptr;
        }
        if (pivot != col) {
            for (int j = 0; j < 8; ++j)
                std::swap(a[col][j], a[pivot][j]);
            det = -det;
        }
        det *= a[col][col];
        const double inv = 1.0 / a[col][col];
        for (int j = 0; j < 8; ++j)
            a[col][j] *= inv;
        // Clears the column in every other row, above and below the pivot, which makes this
        // Gauss-Jordan rather than plain forward elimination.
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0)
                continue;
            const double f = a[r][col];
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[col][j];
        }
    }
    if (determinant)
        *determinant = static_cast<float>(det);
    // An infinite or NaN determinant also fails. The determinant is written out before this check
    // either way.
    if (!std::isfinite(det) || det == 0.0)
        return nullptr;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = static_cast<float>(a[i][j + 4]);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                             float zf)
{
    *out = D3DXMATRIX(2 * zn / (r - l), 0, 0, 0,
                      0, 2 * zn / (t - b), 0, 0,
                      (l + r) / (r - l), (t + b) / (t - b), zf / (zn - zf), -1,
                      0, 0, zn * zf / (zn - zf), 0);
    return out;
}

// Maps z = −zn to depth 0 and z = −zf to depth 1, with w staying 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf)
{
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0,
                      0, 2 / (t - b), 0, 0,
                      0, 0, 1 / (zn - zf), 0,
                      (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

namespace {
// A zero vector comes back unchanged rather than being divided by zero.
D3DXVECTOR3 Normalise(const D3DXVECTOR3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f)
        return v;
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const D3DVECTOR& a, const D3DVECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXPLANE NormalisePlane(const D3DXPLANE& p)
{
    const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (length == 0.0f)
        return p;
    return D3DXPLANE{p.a / length, p.b / length, p.c / length, p.d / length};
}
} // namespace

// The camera looks down −z, so z points from the target to the eye. The axes go in as columns,
// which undoes the camera's rotation, and the last row undoes its position.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up)
{
    const D3DXVECTOR3 z = Normalise(D3DXVECTOR3(eye->x - at->x, eye->y - at->y, eye->z - at->z));
    const D3DXVECTOR3 x = Normalise(Cross(*up, z));
    const D3DXVECTOR3 y = Cross(z, x);
    *out = D3DXMATRIX(x.x, y.x, z.x, 0,
                      x.y, y.y, z.y, 0,
                      x.z, y.z, z.z, 0,
                      -Dot(x, *eye), -Dot(y, *eye), -Dot(z, *eye), 1);
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal)
{
    *out = D3DXPLANE{normal->x, normal->y, normal->z, -Dot(*normal, *point)};
    return out;
}

// For a normalised plane this maps v to v − 2(P·v)n, where P·v includes d.
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane)
{
    const D3DXPLANE p = NormalisePlane(*plane);
    const float a = p.a, b = p.b, c = p.c, d = p.d;
    *out = D3DXMATRIX(1 - 2 * a * a, -2 * b * a, -2 * c * a, 0,
                      -2 * a * b, 1 - 2 * b * b, -2 * c * b, 0,
                      -2 * a * c, -2 * b * c, 1 - 2 * c * c, 0,
                      -2 * a * d, -2 * b * d, -2 * c * d, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane)
{
    const D3DXPLANE p = NormalisePlane(*plane);
    const float pv[4] = {p.a, p.b, p.c, p.d};
    const float lv[4] = {light->x, light->y, light->z, light->w};
    // d is the plane evaluated at the light. It is 0 when the light lies on the plane, which
    // leaves only the −(P·v)L term.
    const float d = pv[0] * lv[0] + pv[1] * lv[1] + pv[2] * lv[2] + pv[3] * lv[3];
    // v * M = d v - (P . v) L
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = (i == j ? d : 0.0f) - pv[i] * lv[j];
    return out;
}
