/*
 * Implements the point set. Construction makes every vertex active and builds the identity index
 * array. Draw applies Geometry's states and then hands the set to the renderer.
 */
#include "engine/core/Polypoint.h"

#include "engine/core/Renderer.h"

#include <algorithm>
#include <numeric>

namespace Tnx {

TNX_IMPLEMENT_TYPE(Polypoint, Geometry)

Polypoint::Polypoint() = default;

Polypoint::Polypoint(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0)
    : Streamed(vertexQuantity, vertices, normals, colors, texture0), m_activeQuantity(vertexQuantity)
{
    BuildIndices();
}

Polypoint::~Polypoint() = default;

void Polypoint::BuildIndices()
{
    const int n = std::max(GetVertexQuantity(), 0);
    m_indices = std::make_unique<int[]>(static_cast<std::size_t>(n));
    std::iota(m_indices.get(), m_indices.get() + n, 0);
}

// Clamped at both ends: an active quantity of 12 with 10 vertices gives 10, and -3 gives 0.
int Polypoint::ActiveInRange() const { return std::clamp(m_activeQuantity, 0, std::max(GetVertexQuantity(), 0)); }

// Leaves any normals as they are.
void Polypoint::ComputeModelNormals() {}

void Polypoint::Draw(Renderer& renderer)
{
    Geometry::Draw(renderer);
    renderer.Draw(*this);
}

int Polypoint::GetMemorySize() const { return Streamed::GetMemorySize() + 4 * std::max(GetVertexQuantity(), 0); }

} // namespace Tnx
