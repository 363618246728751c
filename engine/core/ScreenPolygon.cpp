#include "engine/core/ScreenPolygon.h"

#include "engine/core/Renderer.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(ScreenPolygon, Object)

ScreenPolygon::ScreenPolygon() = default;

ScreenPolygon::ScreenPolygon(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                             Vector2* texture0, Vector2* texture1, Vector2* texture2, Vector2* texture3,
                             Vector2* textureBump)
    : m_mesh(new TriMesh(vertexQuantity, vertices, normals, colors, texture0, FanTriangles(vertexQuantity),
                         BuildFan(vertexQuantity), texture1, texture2, texture3, textureBump))
{
}

ScreenPolygon::~ScreenPolygon() = default;

std::int32_t* ScreenPolygon::BuildFan(int corners)
{
    const int triangles = FanTriangles(corners);
    if (triangles == 0) return nullptr;
    auto* fan = new std::int32_t[3 * static_cast<std::size_t>(triangles)];
    for (int t = 0; t < triangles; ++t) {
        fan[3 * t] = 0;
        fan[3 * t + 1] = t + 1;
        fan[3 * t + 2] = t + 2;
    }
    return fan;
}

void ScreenPolygon::Draw(Renderer& renderer)
{
    if (!m_mesh) return;
    m_mesh->Geometry::Draw(renderer);  // the states only, not the mesh's own draw
    renderer.Draw(*this);
}

// ---- Find and load checks ---------------------------------------------------------

Object* ScreenPolygon::FindByName(const char* name)
{
    if (Object* found = Object::FindByName(name)) return found;
    return m_mesh ? m_mesh->FindByName(name) : nullptr;
}

void ScreenPolygon::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Object::FindAllByName(name, found);
    if (m_mesh) m_mesh->FindAllByName(name, found);
}

void ScreenPolygon::ForEachCountedLink(const std::function<void(Object*)>& fn) const
{
    Object::ForEachCountedLink(fn);
    if (m_mesh) fn(m_mesh.get());
}

void ScreenPolygon::ReleaseLinks()
{
    Object::ReleaseLinks();
    m_mesh = nullptr;
}

// ---- Description -------------------------------------------------------------------

std::unique_ptr<PrintTree> ScreenPolygon::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(1, 0, m_mesh ? 2 : 1, 0);
    tree->SetString(0, FormatHeader(ScreenPolygon::TYPE, GetName()));
    tree->SetChild(0, Object::BuildPrintTree());
    if (m_mesh) tree->SetChild(1, m_mesh->BuildPrintTree());
    return tree;
}

int ScreenPolygon::GetMemorySize() const
{
    return Object::GetMemorySize() + static_cast<int>(sizeof(ScreenPolygon) - sizeof(Object));
}

} // namespace Tnx
