#include "engine/geometry/BezierTessellation.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace Tnx::bezier {

// ---- Tensor-product patches ----------------------------------------------------

namespace {

// One field of a tensor patch, d^(a+b) P / du^a dv^b over an (n+1) x (m+1)
// grid: the ends of every row are found first (corners exact, then the
// halving along v), and each row is then written on its own by the halving
// along u, coarsest level first.
template <class T>
class TensorField {
public:
    TensorField(const T* control, const TensorNet& net, int a, int b, int n, int m)
        : m_ends(static_cast<std::size_t>(m) + 1), m_seconds(static_cast<std::size_t>(n) + 1), m_n(n)
    {
        for (int cv = 0; cv < 2; ++cv) {
            Ends& row = m_ends[cv ? static_cast<std::size_t>(m) : 0];
            for (int cu = 0; cu < 2; ++cu) {
                (cu ? row.right : row.left) = RowEnd<T>{
                    {CornerDerivative(control, net, a, b, cu, cv), CornerDerivative(control, net, a, b + 2, cu, cv)},
                    {CornerDerivative(control, net, a + 2, b, cu, cv),
                     CornerDerivative(control, net, a + 2, b + 2, cu, cv)}};
            }
        }
        float s = 0.25f;
        for (int h = m; h > 1; h /= 2, s *= 0.25f) {
            for (int lo = 0; lo < m; lo += h) {
                const Ends& low = m_ends[static_cast<std::size_t>(lo)];
                const Ends& high = m_ends[static_cast<std::size_t>(lo + h)];
                m_ends[static_cast<std::size_t>(lo + h / 2)] = {
                    {Midpoint(low.left.f, high.left.f, s), Midpoint(low.left.fuu, high.left.fuu, s)},
                    {Midpoint(low.right.f, high.right.f, s), Midpoint(low.right.fuu, high.right.fuu, s)}};
            }
        }
    }

    // Writes row j's n + 1 values.
    void Row(int j, T* row)
    {
        const Ends& ends = m_ends[static_cast<std::size_t>(j)];
        T* second = m_seconds.data();
        row[0] = ends.left.f.value;
        row[m_n] = ends.right.f.value;
        second[0] = ends.left.fuu.value;
        second[m_n] = ends.right.fuu.value;
        float s = 0.25f;
        for (int h = m_n; h > 1; h /= 2, s *= 0.25f) {
            // Midpoint, written out on the row's own arrays.
            for (int lo = 0; lo < m_n; lo += h) {
                const T mid = 0.5f * (second[lo] + second[lo + h]);
                row[lo + h / 2] = 0.5f * ((row[lo] + row[lo + h]) - s * mid);
                second[lo + h / 2] = mid;
            }
        }
    }

private:
    struct Ends {
        RowEnd<T> left;
        RowEnd<T> right;
    };
    std::vector<Ends> m_ends;
    std::vector<T> m_seconds; // along u, for the row being written
    int m_n;
};

} // namespace

void TessellateTensor(const TensorNet& net, int levelU, int levelV, const Vector3* controlPoints,
                      const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                      int& vertexStart, int& triangleStart)
{
    const int n = 1 << levelU;
    const int m = 1 << levelV;
    const auto first = static_cast<std::size_t>(vertexStart);

    WriteGridTriangles(target.GetConnectivity() + 3 * static_cast<std::size_t>(triangleStart), n, m, vertexStart);
    Vector3* positions = target.GetVertices() + first;
    ColorRGB* colors = target.GetColors() && controlColors ? target.GetColors() + first : nullptr;
    Vector2* textures = target.GetTextures(0) && controlTextures ? target.GetTextures(0) + first : nullptr;
    Vector3* normals = target.GetNormals() ? target.GetNormals() + first : nullptr;

    TensorField<Vector3> position(controlPoints, net, 0, 0, n, m);
    std::optional<TensorField<ColorRGB>> color;
    if (colors) color.emplace(controlColors, net, 0, 0, n, m);
    std::optional<TensorField<Vector2>> textureField;
    if (textures) textureField.emplace(controlTextures, net, 0, 0, n, m);
    // The tangents live one row at a time.
    std::optional<TensorField<Vector3>> du;
    std::optional<TensorField<Vector3>> dv;
    std::vector<Vector3> tu;
    std::vector<Vector3> tv;
    if (normals) {
        du.emplace(controlPoints, net, 1, 0, n, m);
        dv.emplace(controlPoints, net, 0, 1, n, m);
        tu.resize(static_cast<std::size_t>(n) + 1);
        tv.resize(static_cast<std::size_t>(n) + 1);
    }
    for (int j = 0; j <= m; ++j) {
        const std::size_t row = static_cast<std::size_t>(j) * (static_cast<std::size_t>(n) + 1);
        position.Row(j, positions + row);
        if (color) color->Row(j, colors + row);
        if (textureField) textureField->Row(j, textures + row);
        if (normals) {
            du->Row(j, tu.data());
            dv->Row(j, tv.data());
            for (int i = 0; i <= n; ++i)
                normals[row + static_cast<std::size_t>(i)] =
                    tu[static_cast<std::size_t>(i)].UnitCross(tv[static_cast<std::size_t>(i)]);
        }
    }
    vertexStart += (n + 1) * (m + 1);
    triangleStart += 2 * n * m;
}

// ---- Triangle patches ----------------------------------------------------------

namespace {

// Where the vertices of a triangle grid of side m sit: row r starts at
// Start(r).
class TriangleRows {
public:
    explicit TriangleRows(int m) : m_starts(static_cast<std::size_t>(m) + 1)
    {
        const TriangleGrid grid{m};
        for (int r = 0; r <= m; ++r) m_starts[static_cast<std::size_t>(r)] = static_cast<std::size_t>(grid.RowStart(r));
    }
    std::size_t Start(int r) const { return m_starts[static_cast<std::size_t>(r)]; }

private:
    std::vector<std::size_t> m_starts;
};

// Working arrays of one field, kept by each thread from one patch to the
// next (Grow never shrinks them, and nothing is read before it is written).
template <class T>
struct FieldWork {
    std::vector<std::array<T, 3>> seconds;
    std::vector<T> values;

    template <class V>
    static void Grow(V& array, std::size_t size)
    {
        if (array.size() < size) array.resize(size);
    }
    std::size_t Bytes() const { return seconds.capacity() * sizeof(seconds[0]) + values.capacity() * sizeof(T); }
};

// True when halving between two ends that both carry k gives k again
// exactly: finite components no larger than half the largest float.
template <class T>
bool HalvesToItself(const T& k)
{
    static_assert(sizeof(T) % sizeof(float) == 0, "fields are made of floats");
    float components[sizeof(T) / sizeof(float)];
    std::memcpy(components, &k, sizeof(T));
    return std::all_of(std::begin(components), std::end(components),
                       [](float c) { return std::isfinite(c) && std::fabs(c) <= 0.5f * FLT_MAX; });
}

// One field of a triangle patch, written level by level: a level's new
// vertices are the midpoints of the previous level's edges, each halved with
// the second derivatives carried by its two ends. The ends of every level
// are the vertices of even row and column; their carried second derivatives
// (and, for a field that is not kept whole, their values) live on that
// half-size grid. The finest level's vertices are never ends. Where every
// corner carries the same second derivatives (quadratic patches, the
// tangents) every vertex carries them too, and nothing is kept for them.
template <class T>
class TriangleField {
public:
    // Values go to out (the whole grid, rows as in `rows`), or with out null
    // only to the half-size grid: new values are then handed to the caller
    // row by row.
    TriangleField(T* out, int m, const TriangleRows& rows, const TriangleRows& halfRows, const T (&values)[3],
                  const T (&second)[3][3], FieldWork<T>& work)
        : m_out(out), m_m(m), m_rows(rows), m_halfRows(halfRows), m_work(work)
    {
        m_constant = true;
        for (int d = 0; d < 3; ++d) {
            m_k[d] = second[d][0];
            m_constant = m_constant && HalvesToItself(second[d][0]) &&
                         std::memcmp(&second[d][0], &second[d][1], sizeof(T)) == 0 &&
                         std::memcmp(&second[d][0], &second[d][2], sizeof(T)) == 0;
        }
        const int corners[3][2] = {{0, 0}, {0, m}, {m, 0}};
        if (m > 1) {
            const std::size_t halfQuantity = halfRows.Start(m / 2) + 1;
            if (!m_constant) FieldWork<T>::Grow(work.seconds, halfQuantity);
            if (!m_out) FieldWork<T>::Grow(work.values, halfQuantity);
        }
        for (int c = 0; c < 3; ++c) {
            const int r = corners[c][0];
            const int t = corners[c][1];
            if (m_out) m_out[m_rows.Start(r) + static_cast<std::size_t>(t)] = values[c];
            if (m > 1) {
                const std::size_t k = Half(r, t);
                if (!m_constant) {
                    for (int d = 0; d < 3; ++d) work.seconds[k][static_cast<std::size_t>(d)] = second[d][c];
                }
                if (!m_out) work.values[k] = values[c];
            }
        }
    }

    // The level's new vertices of row r (known vertices h apart, step s);
    // with `handed`, their values also go to handed[t].
    void HalveRow(int r, int h, float s, T* handed)
    {
        const int half = h / 2;
        if (r % h == 0) {
            Halve(r, half, h, r, -half, r, half, 0, s, handed);
            return;
        }
        Halve(r, 0, h, r - half, 0, r + half, 0, 1, s, handed);
        Halve(r, half, h, r - half, half, r + half, -half, 2, s, handed);
    }

private:
    // The vertices t = first, first + step, ... of row r, each the midpoint
    // of (ar, t + aShift) and (br, t + bShift) along the direction.
    void Halve(int r, int first, int step, int ar, int aShift, int br, int bShift, int direction, float s, T* handed)
    {
        const bool keep = step > 2;
        const auto dir = static_cast<std::size_t>(direction);
        const int last = m_m - r;
        T* out = m_out ? m_out + m_rows.Start(r) : nullptr;
        const T* aValues = m_out ? m_out + m_rows.Start(ar) : nullptr;
        const T* bValues = m_out ? m_out + m_rows.Start(br) : nullptr;
        // Rows of the half-size grid (only even rows are ends or kept).
        const std::size_t aHalf = m_halfRows.Start(ar / 2);
        const std::size_t bHalf = m_halfRows.Start(br / 2);
        const std::size_t rHalf = m_halfRows.Start(r / 2);
        for (int t = first; t <= last; t += step) {
            const int at = t + aShift;
            const int bt = t + bShift;
            if (bt > m_m - br || at > m_m - ar) break;
            T second;
            if (m_constant) {
                second = m_k[dir];
            } else {
                const std::array<T, 3>& ka = m_work.seconds[aHalf + static_cast<std::size_t>(at / 2)];
                const std::array<T, 3>& kb = m_work.seconds[bHalf + static_cast<std::size_t>(bt / 2)];
                second = 0.5f * (ka[dir] + kb[dir]);
                if (keep) {
                    std::array<T, 3>& kept = m_work.seconds[rHalf + static_cast<std::size_t>(t / 2)];
                    for (std::size_t d = 0; d < 3; ++d) kept[d] = d == dir ? second : 0.5f * (ka[d] + kb[d]);
                }
            }
            const T& a = aValues ? aValues[at] : m_work.values[aHalf + static_cast<std::size_t>(at / 2)];
            const T& b = bValues ? bValues[bt] : m_work.values[bHalf + static_cast<std::size_t>(bt / 2)];
            const T value = 0.5f * ((a + b) - s * second);
            if (out) out[t] = value;
            if (handed) handed[t] = value;
            if (keep && !out) m_work.values[rHalf + static_cast<std::size_t>(t / 2)] = value;
        }
    }

    std::size_t Half(int r, int t) const { return m_halfRows.Start(r / 2) + static_cast<std::size_t>(t / 2); }

    T* m_out;
    int m_m;
    const TriangleRows& m_rows;
    const TriangleRows& m_halfRows;
    FieldWork<T>& m_work;
    bool m_constant = false;
    T m_k[3];
};

// What a thread keeps between triangle patches.
struct TriangleWork {
    FieldWork<Vector3> position;
    FieldWork<ColorRGB> color;
    FieldWork<Vector2> texture;
    FieldWork<Vector3> tu;
    FieldWork<Vector3> tv;
    std::vector<Vector3> tuRow;
    std::vector<Vector3> tvRow;

    // Work arrays of the largest patches are given back afterwards.
    static constexpr std::size_t KEPT_BYTES = std::size_t{8} << 20;
    std::size_t Bytes() const
    {
        return position.Bytes() + color.Bytes() + texture.Bytes() + tu.Bytes() + tv.Bytes() +
               (tuRow.capacity() + tvRow.capacity()) * sizeof(Vector3);
    }
};

// The field of the control values when there is somewhere to write it.
template <class T>
std::optional<TriangleField<T>> ValueField(T* out, const T* control, const std::int32_t* indices, int degree, int m,
                                           const TriangleRows& rows, const TriangleRows& halfRows, FieldWork<T>& work)
{
    if (!out) return std::nullopt;
    T values[3];
    T second[3][3];
    TriangleValueData(TriangleNet<T>{control, indices, degree}, values, second);
    return std::optional<TriangleField<T>>(std::in_place, out, m, rows, halfRows, values, second, work);
}

// Every field of a triangle patch of side m, its vertices from `first` on.
void FillTriangleFields(const std::int32_t* indices, int degree, int m, const Vector3* controlPoints,
                        const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                        std::size_t first, TriangleWork& work)
{
    ColorRGB* colors = target.GetColors() && controlColors ? target.GetColors() + first : nullptr;
    Vector2* textures = target.GetTextures(0) && controlTextures ? target.GetTextures(0) + first : nullptr;
    Vector3* normals = target.GetNormals() ? target.GetNormals() + first : nullptr;

    const TriangleRows rows(m);
    const TriangleRows halfRows(m / 2);
    auto position =
        ValueField(target.GetVertices() + first, controlPoints, indices, degree, m, rows, halfRows, work.position);
    auto color = ValueField(colors, controlColors, indices, degree, m, rows, halfRows, work.color);
    auto texture = ValueField(textures, controlTextures, indices, degree, m, rows, halfRows, work.texture);
    // The tangents are kept only where later levels halve from them; each
    // vertex's normal is written as soon as its tangents are known.
    std::optional<TriangleField<Vector3>> du;
    std::optional<TriangleField<Vector3>> dv;
    if (normals) {
        Vector3 tu[3];
        Vector3 tv[3];
        Vector3 eu[3][3];
        Vector3 ev[3][3];
        TriangleTangentData(TriangleNet<Vector3>{controlPoints, indices, degree}, tu, tv, eu, ev);
        du.emplace(nullptr, m, rows, halfRows, tu, eu, work.tu);
        dv.emplace(nullptr, m, rows, halfRows, tv, ev, work.tv);
        FieldWork<Vector3>::Grow(work.tuRow, static_cast<std::size_t>(m) + 1);
        FieldWork<Vector3>::Grow(work.tvRow, static_cast<std::size_t>(m) + 1);
        const int corners[3][2] = {{0, 0}, {0, m}, {m, 0}};
        for (int c = 0; c < 3; ++c) {
            normals[rows.Start(corners[c][0]) + static_cast<std::size_t>(corners[c][1])] = tu[c].UnitCross(tv[c]);
        }
    }

    // Level by level, and within a level row by row, every field at once.
    float s = 0.25f;
    for (int h = m; h > 1; h /= 2, s *= 0.25f) {
        const int half = h / 2;
        for (int r = 0; r <= m; r += half) {
            position->HalveRow(r, h, s, nullptr);
            if (color) color->HalveRow(r, h, s, nullptr);
            if (texture) texture->HalveRow(r, h, s, nullptr);
            if (!normals) continue;
            du->HalveRow(r, h, s, work.tuRow.data());
            dv->HalveRow(r, h, s, work.tvRow.data());
            // The row's new vertices: between its known ones, or all of a new row.
            const bool knownRow = r % h == 0;
            Vector3* rowNormals = normals + rows.Start(r);
            for (int t = knownRow ? half : 0; t <= m - r; t += knownRow ? h : half) {
                const auto k = static_cast<std::size_t>(t);
                rowNormals[t] = work.tuRow[k].UnitCross(work.tvRow[k]);
            }
        }
    }
}

} // namespace

void TessellateTriangle(const std::int32_t* indices, int degree, int level, const Vector3* controlPoints,
                        const ColorRGB* controlColors, const Vector2* controlTextures, TriMesh& target,
                        int& vertexStart, int& triangleStart)
{
    const TriangleGrid grid{1 << level};
    const int m = grid.m;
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

    thread_local TriangleWork work;
    FillTriangleFields(indices, degree, m, controlPoints, controlColors, controlTextures, target,
                       static_cast<std::size_t>(first), work);
    if (work.Bytes() > TriangleWork::KEPT_BYTES) work = TriangleWork();
    vertexStart += (m + 1) * (m + 2) / 2;
    triangleStart += m * m;
}

} // namespace Tnx::bezier
