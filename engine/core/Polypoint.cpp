#include "engine/core/Polypoint.h"

#include "engine/core/Renderer.h"
#include "engine/core/SceneStream.h"

#include <algorithm>
#include <numeric>

namespace Tnx {

TNX_IMPLEMENT_TYPE(Polypoint, Geometry)

Polypoint::Polypoint() = default;

Polypoint::Polypoint(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0)
    : Geometry(vertexQuantity, vertices, normals, colors, texture0), m_activeQuantity(vertexQuantity)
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

int Polypoint::ActiveInRange() const
{
    return std::clamp(m_activeQuantity, 0, std::max(GetVertexQuantity(), 0));
}

void Polypoint::ComputeModelNormals() {}

void Polypoint::Draw(Renderer& renderer)
{
    Geometry::Draw(renderer);
    renderer.Draw(*this);
}

void Polypoint::Load(SceneStream& stream, ObjectLink& link)
{
    Geometry::Load(stream, link);
    m_activeQuantity = stream.ReadInt();
    if (!stream.HasFailed()) BuildIndices();
}

void Polypoint::Save(SceneStream& stream) const
{
    Geometry::Save(stream);
    stream.WriteInt(m_activeQuantity);
}

int Polypoint::GetStreamSize() const { return Geometry::GetStreamSize() + 4; }

std::unique_ptr<PrintTree> Polypoint::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(2, 0, 1, 0);
    tree->SetString(0, FormatHeader(Polypoint::TYPE, GetName()));
    // The label keeps its own trailing blank: "active =  5".
    tree->SetString(1, FormatEntry("active = ", m_activeQuantity));
    tree->SetChild(0, Geometry::BuildPrintTree());
    return tree;
}

int Polypoint::GetMemorySize() const
{
    return Geometry::GetMemorySize() + static_cast<int>(sizeof(Polypoint) - sizeof(Geometry)) +
           4 * std::max(GetVertexQuantity(), 0);
}

} // namespace Tnx
