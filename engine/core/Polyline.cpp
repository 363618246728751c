/*
 * Implements the open or closed line strip. Construction and SetVertexData both end by rebuilding
 * the identity index array, so it has one entry per vertex. GetSegment wraps the last segment back
 * to vertex 0 on a closed line. ComputeModelNormals derives bend normals from each vertex's
 * neighbours. Draw applies Geometry's states and then hands the line to the renderer.
 */
#include "engine/core/Polyline.h"

#include "engine/core/Renderer.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace Tnx {

TNX_IMPLEMENT_TYPE(Polyline, Geometry)

Polyline::Polyline() = default;

Polyline::Polyline(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
                   bool closed)
    : Streamed(vertexQuantity, vertices, normals, colors, texture0), m_closed(closed)
{
    BuildIndices();
}

Polyline::~Polyline() = default;

void Polyline::BuildIndices()
{
    // A negative vertex quantity counts as zero, which gives an empty array rather than a huge
    // allocation.
    const int n = std::max(GetVertexQuantity(), 0);
    m_indices = std::make_unique<int[]>(static_cast<std::size_t>(n));
    std::iota(m_indices.get(), m_indices.get() + n, 0);
}

void Polyline::SetVertexData(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                             Vector2* texture0, bool closed)
{
    Geometry::SetVertexData(vertexQuantity, vertices, normals, colors, texture0, nullptr, nullptr, nullptr, nullptr);
    m_closed = closed;
    BuildIndices();
}

void Polyline::GetSegment(int i, Vector3& end0, Vector3& end1) const
{
    const int n = GetVertexQuantity();
    assert(i >= 0 && i < n && (m_closed || i + 1 < n));
    const Vector3* v = GetVertices();
    end0 = v[i];
    // On a closed line the last vertex pairs with vertex 0; with n = 4, segment 3 is (v[3], v[0]).
    end1 = m_closed && i == n - 1 ? v[0] : v[i + 1];
}

void Polyline::ComputeModelNormals()
{
    Vector3* normal = GetNormals();
    const Vector3* v = GetVertices();
    const int n = GetVertexQuantity();
    if (!normal || !v || n <= 0) return;
    if (n < 2) {
        normal[0] = Vector3::ZERO;
        return;
    }
    auto unit = [](Vector3 x) {
        x.Unitize(1e-6f);
        return x;
    };
    auto bend = [&](int previous, int at, int next) {
        return unit(-(unit(v[previous] - v[at]) + unit(v[next] - v[at])));
    };
    for (int i = 1; i + 1 < n; ++i) normal[i] = bend(i - 1, i, i + 1);
    if (m_closed) {
        normal[0] = bend(n - 1, 0, 1);
        // The order of the two neighbours does not matter, because their unit vectors are summed.
        normal[n - 1] = bend(0, n - 1, n - 2);
    } else {
        normal[0] = normal[1];
        normal[n - 1] = normal[n - 2];
    }
}

void Polyline::Draw(Renderer& renderer)
{
    Geometry::Draw(renderer);
    renderer.Draw(*this);
}

// Adds four bytes per index entry to Geometry's count.
int Polyline::GetMemorySize() const { return Streamed::GetMemorySize() + 4 * std::max(GetVertexQuantity(), 0); }

} // namespace Tnx
