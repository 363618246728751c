// The numerical decompositions of Matrix3: symmetric eigen-decomposition
// (tridiagonal reduction and implicit-shift QL), singular values (Householder
// bidiagonalisation and Golub-Kahan sweeps), QDU and the spectral norm. All
// in single floats on local copies.

#include "engine/core/Matrix3.h"

#include <cmath>

namespace Tnx {

namespace {

// Plane rotations of two columns or two rows: p becomes cs p - sn q, q
// becomes sn p + cs q.
void RotateColumns(Matrix3& a, int p, int q, float cs, float sn)
{
    for (int row = 0; row < 3; ++row) {
        float* r = a[row];
        const float vp = r[p], vq = r[q];
        r[p] = cs * vp - sn * vq;
        r[q] = sn * vp + cs * vq;
    }
}

void RotateRows(Matrix3& a, int p, int q, float cs, float sn)
{
    for (int col = 0; col < 3; ++col) {
        const float vp = a[p][col], vq = a[q][col];
        a[p][col] = cs * vp - sn * vq;
        a[q][col] = sn * vp + cs * vq;
    }
}

// Cosine and sine of the angle whose tangent is t; an infinite tangent (or one
// whose square overflows) is a quarter turn.
void RotationFromTangent(float t, float& cs, float& sn)
{
    const float t2 = t * t;
    if (std::isinf(t2)) {
        cs = std::isinf(t) ? 0.0f : 1.0f / std::fabs(t);
        sn = t > 0.0f ? 1.0f : -1.0f;
        return;
    }
    cs = 1.0f / std::sqrt(t2 + 1.0f);
    sn = t * cs;
}

// The same for the tangent num / den, a zero den being a quarter turn toward
// the sign of num (no turn when both vanish).
void RotationFromRatio(float num, float den, float& cs, float& sn)
{
    if (den == 0.0f) {
        cs = num == 0.0f ? 1.0f : 0.0f;
        sn = num == 0.0f ? 0.0f : (num > 0.0f ? 1.0f : -1.0f);
        return;
    }
    RotationFromTangent(num / den, cs, sn);
}

// Householder reflection I + t v v^T for the vector x of length n (2 or 3),
// v = (1, x1 / w, ...), w = x0 + sign(x0) |x| with sign(0) = -1. False when x
// has zero length (no reflection).
bool Householder(const float* x, int n, float v[3], float& t)
{
    float length2 = 0.0f;
    for (int i = 0; i < n; ++i) length2 += x[i] * x[i];
    const float length = std::sqrt(length2);
    if (length == 0.0f) return false;
    const float w = x[0] + (x[0] > 0.0f ? length : -length);
    const float inv = 1.0f / w;
    v[0] = 1.0f;
    float vv = 1.0f;
    for (int i = 1; i < n; ++i) {
        v[i] = x[i] * inv;
        vv += v[i] * v[i];
    }
    t = -2.0f / vv;
    return true;
}

// Applies the reflection (acting on indices first..first+n-1) from the left
// to the rows of a, or from the right to its columns.
void ReflectRows(Matrix3& a, int first, int n, const float v[3], float t)
{
    for (int col = 0; col < 3; ++col) {
        float dot = 0.0f;
        for (int i = 0; i < n; ++i) dot += v[i] * a[first + i][col];
        const float k = t * dot;
        for (int i = 0; i < n; ++i) a[first + i][col] += k * v[i];
    }
}

void ReflectColumns(Matrix3& a, int first, int n, const float v[3], float t)
{
    for (int row = 0; row < 3; ++row) {
        float dot = 0.0f;
        for (int i = 0; i < n; ++i) dot += a[row][first + i] * v[i];
        const float k = t * dot;
        for (int i = 0; i < n; ++i) a[row][first + i] += k * v[i];
    }
}

// The closed-form finish of a 2x2 upper-triangular block [[a, b], [0, c]]
// whose b is not negligible: a rotation (cs, sn) for the block's columns of
// L and (cs2, sn2) for its rows of R that leave it diagonal, and the two
// diagonal values. With t = sn / cs, t is the root of
// b c t^2 - (a^2 + b^2 - c^2) t - b c = 0 taken with the plus sign; a zero
// product b c leaves the root t = 0, a zero a the quarter turn for R. The
// leading block (b00, b01, b11) and the trailing one (b11, b12, b22) both
// finish this way: the leading block needs the same equation, not its
// mirror image, or its off-diagonal entry survives.
void FinishBlock(float a, float b, float c, float& cs, float& sn, float& cs2, float& sn2, float& s0,
                 float& s1)
{
    const float bc = c * b;
    float t = 0.0f;
    if (bc != 0.0f) {
        const float tau = (a * a - c * c + b * b) / bc;
        const float tau2 = tau * tau;
        if (std::isinf(tau2)) {
            t = tau > 0.0f ? tau : -1.0f / tau;  // the root's limit
        } else {
            t = 0.5f * (tau + std::sqrt(tau2 + 4.0f));
        }
    }
    RotationFromTangent(t, cs, sn);
    RotationFromRatio(b - t * c, a, cs2, sn2);
    s0 = cs * cs2 * a + sn2 * (cs * b - sn * c);
    s1 = cs2 * (sn * b + cs * c) - sn * sn2 * a;
}

} // namespace

void Matrix3::Tridiagonalize(float diagonal[3], float subdiagonal[3])
{
    const float a00 = m[0], a01 = m[1], a02 = m[2];
    const float a11 = m[4], a12 = m[5], a22 = m[8];
    diagonal[0] = a00;
    subdiagonal[2] = 0.0f;
    if (std::fabs(a02) >= 1e-6f) {
        const float length = std::sqrt(a01 * a01 + a02 * a02);
        const float inv = 1.0f / length;
        const float u = a01 * inv;
        const float v = a02 * inv;
        const float q = v * (a22 - a11) + 2.0f * u * a12;
        diagonal[1] = a11 + v * q;
        diagonal[2] = a22 - v * q;
        subdiagonal[0] = length;
        subdiagonal[1] = a12 - u * q;
        *this = Matrix3(1, 0, 0, 0, u, v, 0, v, -u);
    } else {
        diagonal[1] = a11;
        diagonal[2] = a22;
        subdiagonal[0] = a01;
        subdiagonal[1] = a12;
        *this = IDENTITY;
    }
}

bool Matrix3::QLIterate(float d[3], float e[3])
{
    const int maxSteps = 32;
    for (int i = 0; i < 2; ++i) {
        int steps = 0;
        for (;;) {
            // The first k >= i whose coupling e[k] is negligible beside its
            // diagonal neighbours (e[2] is always 0).
            int k = i;
            for (; k < 2; ++k) {
                const float sum = std::fabs(d[k]) + std::fabs(d[k + 1]);
                if (sum + std::fabs(e[k]) == sum) break;
            }
            if (k == i) break;

            // Wilkinson shift from the leading 2x2 block of i..k.
            float g = (d[i + 1] - d[i]) / (2.0f * e[i]);
            float r = std::sqrt(g * g + 1.0f);
            g = d[k] - d[i] + e[i] / (g + (g < 0.0f ? -r : r));
            float sn = 1.0f, cs = 1.0f, p = 0.0f;
            bool deflated = false;
            for (int j = k - 1; j >= i; --j) {
                const float f = sn * e[j];
                const float b = cs * e[j];
                r = std::sqrt(f * f + g * g);
                e[j + 1] = r;
                if (r == 0.0f) {
                    // An exact zero split the block: undo the shift and go on.
                    d[j + 1] -= p;
                    e[k] = 0.0f;
                    deflated = true;
                    break;
                }
                sn = f / r;
                cs = g / r;
                g = d[j + 1] - p;
                r = (d[j] - g) * sn + 2.0f * cs * b;
                p = sn * r;
                d[j + 1] = g + p;
                g = cs * r - b;
                RotateColumns(*this, j, j + 1, cs, sn);
            }
            if (!deflated) {
                d[i] -= p;
                e[i] = g;
                e[k] = 0.0f;
            }
            if (++steps == maxSteps) return false;
        }
    }
    return true;
}

void Matrix3::EigenDecomposition(float values[3], Vector3 vectors[3]) const
{
    Matrix3 work = *this;
    float subdiagonal[3];
    work.Tridiagonalize(values, subdiagonal);
    work.QLIterate(values, subdiagonal);
    for (int i = 0; i < 3; ++i) vectors[i] = work.GetColumn(i);
    if (vectors[0].Dot(vectors[1].Cross(vectors[2])) < 0.0f) vectors[2] = -vectors[2];
}

void Matrix3::Bidiagonalize(Matrix3& left, Matrix3& right)
{
    left = IDENTITY;
    right = IDENTITY;
    float v[3], t;

    // Column 0, rows 0-2, from the left.
    const float col0[3] = {m[0], m[3], m[6]};
    if (Householder(col0, 3, v, t)) {
        ReflectRows(*this, 0, 3, v, t);
        ReflectColumns(left, 0, 3, v, t);
    }
    // Row 0, columns 1-2, from the right.
    const float row0[2] = {m[1], m[2]};
    if (Householder(row0, 2, v, t)) {
        ReflectColumns(*this, 1, 2, v, t);
        ReflectRows(right, 1, 2, v, t);
    }
    // Column 1, rows 1-2, from the left.
    const float col1[2] = {m[4], m[7]};
    if (Householder(col1, 2, v, t)) {
        ReflectRows(*this, 1, 2, v, t);
        ReflectColumns(left, 1, 2, v, t);
    }
}

void Matrix3::ShiftedQRSweep(Matrix3& left, Matrix3& right)
{
    Matrix3& b = *this;
    // Shift: the eigenvalue of the trailing 2x2 block of transpose(B) B
    // nearer its last diagonal entry (the larger on a tie).
    const float t11 = b[0][1] * b[0][1] + b[1][1] * b[1][1];
    const float t12 = b[1][1] * b[1][2];
    const float t22 = b[1][2] * b[1][2] + b[2][2] * b[2][2];
    const float mean = 0.5f * (t11 + t22);
    const float half = 0.5f * (t11 - t22);
    const float radius = std::sqrt(half * half + t12 * t12);
    const float high = mean + radius, low = mean - radius;
    const float mu = std::fabs(high - t22) <= std::fabs(low - t22) ? high : low;

    // A plane rotation from the pair (x, y); none when both vanish.
    const auto rotation = [](float x, float y, float& cs, float& sn) {
        const float r = std::sqrt(x * x + y * y);
        if (r == 0.0f) return false;
        cs = -x / r;
        sn = y / r;
        return true;
    };
    const auto rightRotation = [&](int p, int q, float x, float y) {
        float cs, sn;
        if (!rotation(x, y, cs, sn)) return;
        RotateColumns(b, p, q, cs, sn);
        RotateRows(right, p, q, cs, sn);
    };
    const auto leftRotation = [&](int p, int q, float x, float y) {
        float cs, sn;
        if (!rotation(x, y, cs, sn)) return;
        RotateRows(b, p, q, cs, sn);
        RotateColumns(left, p, q, cs, sn);
    };
    rightRotation(0, 1, b[0][0] - mu, b[0][1]);
    leftRotation(0, 1, b[0][0], b[1][0]);
    rightRotation(1, 2, b[0][1], b[0][2]);
    leftRotation(1, 2, b[1][1], b[2][1]);
}

void Matrix3::SingularValueDecompose(Matrix3& left, Vector3& s, Matrix3& right) const
{
    Matrix3 b = *this;
    b.Bidiagonalize(left, right);
    // Unless a finish below writes them, the singular values are B's diagonal
    // as the sweeps left it.
    bool done = false;
    for (int sweep = 0; sweep < 32 && !done; ++sweep) {
        const bool small01 = std::fabs(b[0][1]) <= 0.0001f * (std::fabs(b[0][0]) + std::fabs(b[1][1]));
        const bool small12 = std::fabs(b[1][2]) <= 0.0001f * (std::fabs(b[1][1]) + std::fabs(b[2][2]));
        if (small01 && small12) {
            s = Vector3(b[0][0], b[1][1], b[2][2]);
            done = true;
        } else if (small01) {
            float cs, sn, cs2, sn2;
            s.x = b[0][0];
            FinishBlock(b[1][1], b[1][2], b[2][2], cs, sn, cs2, sn2, s.y, s.z);
            RotateColumns(left, 1, 2, cs, sn);
            RotateRows(right, 1, 2, cs2, -sn2);
            done = true;
        } else if (small12) {
            float cs, sn, cs2, sn2;
            FinishBlock(b[0][0], b[0][1], b[1][1], cs, sn, cs2, sn2, s.x, s.y);
            s.z = b[2][2];
            RotateColumns(left, 0, 1, cs, sn);
            RotateRows(right, 0, 1, cs2, -sn2);
            done = true;
        } else {
            b.ShiftedQRSweep(left, right);
        }
    }
    if (!done) s = Vector3(b[0][0], b[1][1], b[2][2]);

    for (int i = 0; i < 3; ++i) {
        if (s[i] < 0.0f) {
            s[i] = -s[i];
            for (int col = 0; col < 3; ++col) right[i][col] = -right[i][col];
        }
    }
}

void Matrix3::SingularValueCompose(const Matrix3& left, const Vector3& s, const Matrix3& right)
{
    Matrix3 scaled;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) scaled[row][col] = s[row] * right[row][col];
    }
    *this = left * scaled;
}

void Matrix3::QDUDecompose(Matrix3& q, Vector3& d, Vector3& u) const
{
    q = *this;
    q.Orthonormalize();
    if (q.Determinant() < 0.0f) q = -q;
    const Matrix3 r = q.TransposeMultiply(*this);
    d = Vector3(r[0][0], r[1][1], r[2][2]);
    u = Vector3(r[0][1] / r[0][0], r[0][2] / r[0][0], r[1][2] / r[1][1]);
}

float Matrix3::SpectralNorm() const
{
    Matrix3 p = TransposeMultiply(*this);
    float largest = 0.0f;
    for (float entry : p.m) {
        if (entry > largest) largest = entry;
    }
    if (largest == 0.0f) return 0.0f;  // the zero matrix
    for (float& entry : p.m) entry /= largest;

    const float minor0 = p[1][1] * p[2][2] - p[1][2] * p[2][1];
    const float minor1 = p[0][0] * p[2][2] - p[0][2] * p[2][0];
    const float minor2 = p[0][0] * p[1][1] - p[0][1] * p[1][0];
    const Vector3 k(-p.Determinant(), minor0 + minor1 + minor2, -(p[0][0] + p[1][1] + p[2][2]));
    const float root = CubicRoot(k);
    // The roots are eigenvalues of a positive semi-definite matrix; Newton may
    // land a hair below zero.
    return root > 0.0f ? std::sqrt(largest * root) : 0.0f;
}

float Matrix3::CubicRoot(const Vector3& k)
{
    const float c0 = k.x, c1 = k.y, c2 = k.z;
    if (c2 * c2 - 3.0f * c1 <= 1e-6f) return -c2 / 3.0f;

    float x = 1.0f;
    if (1.0f + c2 + c1 + c0 < 0.0f) {
        x = std::fabs(c0);
        const float b1 = 1.0f + std::fabs(c1);
        const float b2 = 1.0f + std::fabs(c2);
        if (b1 > x) x = b1;
        if (b2 > x) x = b2;
    }
    for (int step = 0; step < 16; ++step) {
        const float p = ((x + c2) * x + c1) * x + c0;
        if (std::fabs(p) <= 1e-6f) break;
        const float slope = (3.0f * x + 2.0f * c2) * x + c1;
        if (slope == 0.0f) break;  // a flat point: Newton cannot move on
        x -= p / slope;
    }
    return x;
}

} // namespace Tnx
