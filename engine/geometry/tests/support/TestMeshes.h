#pragma once
// Small deterministic meshes for the level-of-detail tests, the fixture scene
// and the builder benchmark: grids (noisy or flat), subdivided icosahedra,
// tori, a tetrahedron, a mesh with a fin on one edge, and a renumbered and
// shuffled copy of any of them. Header-only so that the benchmark can use it.

#include "engine/core/ColorRGB.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace Tnx::test {

struct TestMesh {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<ColorRGB> colors;
    std::vector<Vector2> textures;
    std::vector<std::int32_t> connectivity;

    int VertexQuantity() const { return static_cast<int>(vertices.size()); }
    int TriangleQuantity() const { return static_cast<int>(connectivity.size() / 3); }

    void AddTriangle(int a, int b, int c) { connectivity.insert(connectivity.end(), {a, b, c}); }

    // Normals, colours and texture coordinates that differ per vertex, so that
    // a wrong permutation of any of them shows.
    void FillAttributes()
    {
        const std::size_t n = vertices.size();
        normals.resize(n);
        colors.resize(n);
        textures.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const float f = static_cast<float>(i);
            normals[i] = Vector3(f, -f, 1.0f);
            colors[i] = ColorRGB(f / 7.0f, 0.5f, f);
            textures[i] = Vector2(f * 0.25f, -f);
        }
    }
};

// A new[] copy for the engine's array-taking constructors; null for none.
template <class T>
T* NewArray(const std::vector<T>& values)
{
    if (values.empty()) return nullptr;
    auto* array = new T[values.size()];
    std::copy(values.begin(), values.end(), array);
    return array;
}

// xorshift32: the same numbers on every machine and build.
class TestRandom {
public:
    explicit TestRandom(std::uint32_t seed) : m_state(seed ? seed : 1u) {}
    std::uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // In [-1, 1).
    float Symmetric() { return static_cast<float>(Next() >> 8) / 8388608.0f - 1.0f; }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t m_state;
};

// columns x rows vertices in z = 0 (noise moves z), unit spacing, two
// triangles per cell split along the same diagonal, counter-clockwise seen
// from +z.
inline TestMesh Grid(int columns, int rows, float noise, std::uint32_t seed = 7)
{
    TestMesh mesh;
    TestRandom random(seed);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float z = noise == 0.0f ? 0.0f : noise * random.Symmetric();
            mesh.vertices.emplace_back(static_cast<float>(c), static_cast<float>(r), z);
        }
    }
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            const int v = r * columns + c;
            mesh.AddTriangle(v, v + 1, v + columns + 1);
            mesh.AddTriangle(v, v + columns + 1, v + columns);
        }
    }
    mesh.FillAttributes();
    return mesh;
}

// The icosahedron with every face cut into frequency^2 triangles, projected
// onto the unit sphere: 20 frequency^2 triangles, closed.
inline TestMesh Icosphere(int frequency)
{
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const Vector3 corners[12] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                 {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    static const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                     {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                     {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                     {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    const int n = frequency;
    TestMesh mesh;
    auto project = [](const Vector3& v) { return v * (1.0f / v.Length()); };
    for (const Vector3& corner : corners) mesh.vertices.push_back(project(corner));
    // The points along each icosahedron edge, made once from its smaller end.
    std::map<std::pair<int, int>, std::vector<int>> edgePoints;
    auto edgePoint = [&](int a, int b, int step) {
        if (step == 0) return a;
        if (step == n) return b;
        const bool forward = a < b;
        const std::pair<int, int> key = forward ? std::make_pair(a, b) : std::make_pair(b, a);
        auto [entry, added] = edgePoints.try_emplace(key);
        if (added) {
            for (int s = 1; s < n; ++s) {
                const float w = static_cast<float>(s) / static_cast<float>(n);
                entry->second.push_back(static_cast<int>(mesh.vertices.size()));
                mesh.vertices.push_back(project(corners[key.first] * (1.0f - w) + corners[key.second] * w));
            }
        }
        return entry->second[static_cast<std::size_t>((forward ? step : n - step) - 1)];
    };
    for (const auto& face : faces) {
        const int a = face[0];
        const int b = face[1];
        const int c = face[2];
        // Point (i, j) lies i steps towards b and j towards c.
        std::vector<int> grid(static_cast<std::size_t>((n + 1) * (n + 1)), -1);
        auto at = [&](int i, int j) -> int& { return grid[static_cast<std::size_t>(i * (n + 1) + j)]; };
        for (int i = 0; i <= n; ++i) {
            for (int j = 0; i + j <= n; ++j) {
                if (j == 0) {
                    at(i, j) = edgePoint(a, b, i);
                } else if (i == 0) {
                    at(i, j) = edgePoint(a, c, j);
                } else if (i + j == n) {
                    at(i, j) = edgePoint(b, c, j);
                } else {
                    const float fi = static_cast<float>(i) / static_cast<float>(n);
                    const float fj = static_cast<float>(j) / static_cast<float>(n);
                    at(i, j) = static_cast<int>(mesh.vertices.size());
                    mesh.vertices.push_back(project(corners[a] * (1.0f - fi - fj) + corners[b] * fi + corners[c] * fj));
                }
            }
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; i + j < n; ++j) {
                mesh.AddTriangle(at(i, j), at(i + 1, j), at(i, j + 1));
                if (i + j + 1 < n) mesh.AddTriangle(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
            }
        }
    }
    mesh.FillAttributes();
    return mesh;
}

// A closed torus of major x minor quads, each two triangles.
inline TestMesh Torus(int major, int minor, float bigRadius = 3.0f, float smallRadius = 1.0f)
{
    TestMesh mesh;
    const float tau = 2.0f * std::numbers::pi_v<float>;
    for (int i = 0; i < major; ++i) {
        const float u = tau * static_cast<float>(i) / static_cast<float>(major);
        for (int j = 0; j < minor; ++j) {
            const float v = tau * static_cast<float>(j) / static_cast<float>(minor);
            const float ring = bigRadius + smallRadius * std::cos(v);
            mesh.vertices.emplace_back(ring * std::cos(u), ring * std::sin(u), smallRadius * std::sin(v));
        }
    }
    for (int i = 0; i < major; ++i) {
        for (int j = 0; j < minor; ++j) {
            const int a = i * minor + j;
            const int b = ((i + 1) % major) * minor + j;
            const int c = ((i + 1) % major) * minor + (j + 1) % minor;
            const int d = i * minor + (j + 1) % minor;
            mesh.AddTriangle(a, b, c);
            mesh.AddTriangle(a, c, d);
        }
    }
    mesh.FillAttributes();
    return mesh;
}

inline TestMesh Tetrahedron()
{
    TestMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.connectivity = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    mesh.FillAttributes();
    return mesh;
}

inline TestMesh SingleTriangle()
{
    TestMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.connectivity = {0, 1, 2};
    mesh.FillAttributes();
    return mesh;
}

// A noisy grid with a fin: one more vertex above the grid and a triangle
// that makes an interior edge carry three triangles.
inline TestMesh FinnedGrid(int columns, int rows)
{
    TestMesh mesh = Grid(columns, rows, 0.2f, 11);
    const int a = (rows / 2) * columns + columns / 2;
    const int b = a + 1;
    mesh.vertices.emplace_back(static_cast<float>(columns / 2) + 0.5f, static_cast<float>(rows / 2), 2.0f);
    mesh.AddTriangle(a, b, mesh.VertexQuantity() - 1);
    mesh.FillAttributes();
    return mesh;
}

// The same surface with its vertices renumbered and its triangles shuffled
// (each keeps its winding, starting at a random corner).
inline TestMesh Shuffled(const TestMesh& mesh, std::uint32_t seed)
{
    TestRandom random(seed);
    auto shuffle = [&random](std::vector<int>& values) {
        for (std::size_t i = values.size(); i-- > 1;) {
            std::swap(values[i], values[static_cast<std::size_t>(random.Below(static_cast<int>(i) + 1))]);
        }
    };
    std::vector<int> map(mesh.vertices.size());
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<int>(i);
    shuffle(map);
    TestMesh out;
    out.vertices.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < map.size(); ++i) out.vertices[static_cast<std::size_t>(map[i])] = mesh.vertices[i];
    std::vector<int> order(static_cast<std::size_t>(mesh.TriangleQuantity()));
    for (std::size_t t = 0; t < order.size(); ++t) order[t] = static_cast<int>(t);
    shuffle(order);
    for (int t : order) {
        const int start = random.Below(3);
        int corners[3];
        for (int k = 0; k < 3; ++k) {
            const std::int32_t corner = mesh.connectivity[static_cast<std::size_t>(3 * t + (start + k) % 3)];
            corners[k] = map[static_cast<std::size_t>(corner)];
        }
        out.AddTriangle(corners[0], corners[1], corners[2]);
    }
    out.FillAttributes();
    return out;
}

} // namespace Tnx::test
