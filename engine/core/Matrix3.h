#pragma once
// 3x3 single-precision matrix, row-major: entry (row i, column j) is element
// 3i + j, and M[i][j] reads it. It acts on column vectors (M * v); v * M treats
// v as a row vector. The columns of a rotation are the axes of the frame it
// describes (a camera takes them as left, up and direction).
//
// Comparison is exact. Products and conversions work on local copies and
// write the result once, so a product may be assigned to one of its operands.
// Angles are radians.

#include "engine/core/Vector3.h"

#include <type_traits>

namespace Tnx {

class Matrix3 {
public:
    constexpr Matrix3() = default;
    constexpr Matrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                      float m21, float m22)
        : m{m00, m01, m02, m10, m11, m12, m20, m21, m22}
    {
    }
    // From nine consecutive floats, row by row.
    explicit Matrix3(const float* entries);

    static const Matrix3 ZERO;
    static const Matrix3 IDENTITY;

    float* operator[](int row) { return m + 3 * row; }
    const float* operator[](int row) const { return m + 3 * row; }
    Vector3 GetColumn(int col) const { return {m[col], m[3 + col], m[6 + col]}; }

    bool operator==(const Matrix3& o) const;
    bool operator!=(const Matrix3& o) const { return !(*this == o); }

    Matrix3 operator+(const Matrix3& o) const;
    Matrix3 operator-(const Matrix3& o) const;
    Matrix3 operator-() const;
    Matrix3 operator*(float s) const;
    Matrix3 operator*(const Matrix3& o) const;
    Vector3 operator*(const Vector3& v) const;

    // transpose(this) * o and this * transpose(o).
    Matrix3 TransposeMultiply(const Matrix3& o) const;
    Matrix3 MultiplyTranspose(const Matrix3& o) const;
    Matrix3 Transpose() const;

    // Writes the adjugate into out; when |det| > tolerance scales it by 1/det
    // and returns true, otherwise returns false with the adjugate left in out.
    bool Inverse(Matrix3& out, float tolerance = 1e-6f) const;
    // The inverse, or ZERO when |det| <= tolerance.
    Matrix3 Inverse(float tolerance = 1e-6f) const;
    float Determinant() const;

    // The axis must have unit length; it is not normalised here.
    void FromAxisAngle(const Vector3& axis, float angle);
    // A rotation of angle 0 reports the axis (1, 0, 0); a half turn takes the
    // axis from the diagonal.
    void ToAxisAngle(Vector3& axis, float& angle) const;

    // this = R_P(a1) * R_Q(a2) * R_R(a3) for the order PQR of the name.
    void FromEulerAnglesXYZ(float xAngle, float yAngle, float zAngle);
    void FromEulerAnglesXZY(float xAngle, float zAngle, float yAngle);
    void FromEulerAnglesYXZ(float yAngle, float xAngle, float zAngle);
    void FromEulerAnglesYZX(float yAngle, float zAngle, float xAngle);
    void FromEulerAnglesZXY(float zAngle, float xAngle, float yAngle);
    void FromEulerAnglesZYX(float zAngle, float yAngle, float xAngle);
    // The angles in the order of the name; true when they are unique. At the
    // gimbal edge (middle angle +-pi/2) the first angle takes the combined
    // rotation, the third is 0, and the result is false.
    bool ToEulerAnglesXYZ(float& xAngle, float& yAngle, float& zAngle) const;
    bool ToEulerAnglesXZY(float& xAngle, float& zAngle, float& yAngle) const;
    bool ToEulerAnglesYXZ(float& yAngle, float& xAngle, float& zAngle) const;
    bool ToEulerAnglesYZX(float& yAngle, float& zAngle, float& xAngle) const;
    bool ToEulerAnglesZXY(float& zAngle, float& xAngle, float& yAngle) const;
    bool ToEulerAnglesZYX(float& zAngle, float& yAngle, float& xAngle) const;

    // Rotation from r0 (t = 0) to r1 (t = 1) about the axis of the relative
    // rotation transpose(r0) * r1.
    static Matrix3 Slerp(float t, const Matrix3& r0, const Matrix3& r1);

    // Gram-Schmidt on the columns, without tolerance: a zero or dependent
    // column turns into infinities or NaN.
    void Orthonormalize();
    // Entry (i, j) = u_i * v_j.
    void OuterProduct(const Vector3& u, const Vector3& v);

    // ---- decompositions ----
    // Symmetric matrices: this = V diag(values) transpose(V) with the vectors
    // as V's columns, a right-handed frame; values unsorted.
    void EigenDecomposition(float values[3], Vector3 vectors[3]) const;
    // Symmetric matrices: this becomes the orthogonal Q of the reduction to
    // tridiagonal form (diagonal, subdiagonal).
    void Tridiagonalize(float diagonal[3], float subdiagonal[3]);
    // Implicit-shift QL on the tridiagonal form, rotations applied to this
    // matrix's columns; false after 32 steps on one index without converging.
    bool QLIterate(float diagonal[3], float subdiagonal[3]);

    // this = left * diag(s) * right, s >= 0 and unsorted, left and right
    // orthogonal. Superdiagonal entries below 1e-4 of their neighbours count
    // as zero; the sweeps converge linearly, and a bidiagonal form still
    // coupled after 32 of them gives its diagonal as s.
    void SingularValueDecompose(Matrix3& left, Vector3& s, Matrix3& right) const;
    void SingularValueCompose(const Matrix3& left, const Vector3& s, const Matrix3& right);
    // In place: reduces this to upper bidiagonal B with (old this) = L B R.
    void Bidiagonalize(Matrix3& left, Matrix3& right);
    // One Golub-Kahan sweep on the bidiagonal this, keeping L B R constant.
    void ShiftedQRSweep(Matrix3& left, Matrix3& right);

    // this = q * diag(d) * U with q a rotation and U unit upper triangular;
    // u holds U's entries (0,1), (0,2), (1,2).
    void QDUDecompose(Matrix3& q, Vector3& d, Vector3& u) const;

    // Square root of a root of the characteristic cubic of transpose(M) M:
    // an estimate of the largest singular value (the cubic root finder need
    // not find the largest root). 0 for the zero matrix.
    float SpectralNorm() const;
    // A real root of x^3 + k.z x^2 + k.y x + k.x by Newton's method from a
    // fixed start; when the cubic has no two distinct critical points it
    // returns -k.z / 3, which is a root only for (x + k.z/3)^3 forms.
    static float CubicRoot(const Vector3& k);

    float m[9] = {};
};

inline constexpr Matrix3 Matrix3::ZERO{0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr Matrix3 Matrix3::IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

inline Matrix3 operator*(float s, const Matrix3& a) { return a * s; }
// v as a row vector: component j is v . column j.
Vector3 operator*(const Vector3& v, const Matrix3& a);

static_assert(sizeof(Matrix3) == 36 && std::is_trivially_copyable_v<Matrix3>);

} // namespace Tnx
