/*
 * Builds a screen-space polygon as a TriMesh whose triangles fan out from corner 0, and loads it
 * from scene files. The constructor and LoadInline both give the mesh new[] arrays plus a fan from
 * BuildFan. Draw applies the mesh's states and then the renderer's polygon draw. Files in the
 * current layout go through the field list. Older files are read by LoadInline, which queues
 * render-state links; Link then resolves those links in the same order and attaches them to the
 * mesh. Name searches check the polygon before its mesh.
 */
#include "engine/core/ScreenPolygon.h"

#include "engine/core/Renderer.h"
#include "engine/core/SceneStream.h"

#include <algorithm>
#include <vector>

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

// Example: 5 corners give 3 triangles, so 9 indices: (0,1,2), (0,2,3), (0,3,4). Every triangle
// shares corner 0, and the mesh takes over the returned new[] array.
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
    // The qualified call skips TriMesh::Draw, which after the same state step would also issue the
    // renderer's mesh draw.
    m_mesh->Geometry::Draw(renderer); // the states only, not the mesh's own draw
    renderer.Draw(*this);
}

// ---- Find ------------------------------------------------------------------------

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

// ---- Stream ----------------------------------------------------------------------

void ScreenPolygon::Load(SceneStream& stream, ObjectLink& link)
{
    // Version 1.04 and later use the field list, which holds one link to the mesh record; older
    // files need Object's part followed by the hand-read inline record.
    if (!IsInlineLayout(stream.GetVersion())) {
        Streamed::Load(stream, link);
        return;
    }
    Object::Load(stream, link);
    LoadInline(stream, link);
}

namespace {

// A new[] copy of the values read, or null.
template <class T>
T* Copied(const std::vector<T>& values, bool present)
{
    if (!present) return nullptr;
    auto* array = new T[values.size()];
    std::copy(values.begin(), values.end(), array);
    return array;
}

} // namespace

void ScreenPolygon::LoadInline(SceneStream& stream, ObjectLink& link)
{
    const StreamVersion& version = stream.GetVersion();
    const std::int32_t corners = stream.ReadCount(sizeof(Vector3));
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<ColorRGB> colors;
    std::vector<Vector2> texture0;
    stream.ReadArray(vertices, corners);
    bool hasNormals = false;
    bool hasColors = false;
    if (version == StreamVersion(1, 3)) {
        hasNormals = stream.ReadPresence();
        if (hasNormals) stream.ReadArray(normals, corners);
        hasColors = stream.ReadPresence();
        if (hasColors) stream.ReadArray(colors, corners);
    }
    const bool hasTexture0 = stream.ReadPresence();
    if (hasTexture0) stream.ReadArray(texture0, corners);
    // Only the link entries are consumed here; Link must resolve the same number of them, in the
    // same order, after Object's links.
    for (int i = 0; i < InlineStateLinks(version); ++i) stream.ReadLink(link);
    // On a failed read no mesh is built from partial arrays, so m_mesh stays as it was.
    if (stream.HasFailed()) return;
    // The vectors are copied into new[] arrays because the mesh takes over raw arrays; an absent
    // array is passed as null.
    m_mesh = new TriMesh(corners, Copied(vertices, true), Copied(normals, hasNormals), Copied(colors, hasColors),
                         Copied(texture0, hasTexture0), FanTriangles(corners), BuildFan(corners));
}

void ScreenPolygon::Link(SceneStream& stream, ObjectLink& link)
{
    if (!IsInlineLayout(stream.GetVersion())) {
        Streamed::Link(stream, link);
        return;
    }
    Object::Link(stream, link);
    // The inline layout's state links: each render state named there is
    // attached to the mesh (replacing one of its type); other objects are
    // not states and are ignored.
    for (int i = 0; i < InlineStateLinks(stream.GetVersion()); ++i) {
        RenderState* state = ResolveLink<RenderState>(stream, link);
        // m_mesh can be null here when LoadInline stopped on a failed read, and the resolved
        // states are then dropped.
        if (state && m_mesh) m_mesh->SetRenderState(state);
    }
}

} // namespace Tnx
