/*
 * Implements the owned per-vertex arrays of a drawable. The constructor, SetVertexData and
 * Reallocate install or rebuild the arrays and set both quantity and capacity, while
 * SetVertexQuantity only moves the drawn count inside that capacity. The model bound is computed
 * from the positions and is moved into the world by ComputeWorldBound. ResolveRenderStates copies
 * the effective states that Draw later sends, and the memory size and print tree both count the
 * streamed vertex quantity.
 */
#include "engine/core/Geometry.h"

#include "engine/core/Renderer.h"
#include "engine/core/SceneStream.h"

#include <cassert>

namespace Tnx {

TNX_IMPLEMENT_TYPE(Geometry, Spatial)

namespace {

template <class T>
std::unique_ptr<T[]> Zeroed(int quantity)
{
    // A negative quantity yields an empty array instead of being converted to a huge size_t count.
    return std::make_unique<T[]>(static_cast<std::size_t>(quantity > 0 ? quantity : 0));  // value-initialised
}

// Takes over a given array unless it is the one held.
template <class T>
void Replace(std::unique_ptr<T[]>& held, T* given)
{
    // Resetting to the pointer already held would free the array still in use, so that case is
    // left alone. A different pointer, including null, frees the old array.
    if (held.get() != given) held.reset(given);
}

} // namespace

// clang-format off
Geometry::Geometry(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
                   Vector2* texture1, Vector2* texture2, Vector2* texture3, Vector2* textureBump)
    : m_vertexQuantity(vertexQuantity), m_vertexCapacity(vertexQuantity > 0 ? vertexQuantity : 0),
      m_vertices(vertices), m_normals(normals), m_colors(colors),
      m_textures{std::unique_ptr<Vector2[]>(texture0), std::unique_ptr<Vector2[]>(texture1),
                 std::unique_ptr<Vector2[]>(texture2), std::unique_ptr<Vector2[]>(texture3),
                 std::unique_ptr<Vector2[]>(textureBump)}
{
    // The bump-map effect writes its light vectors into the colours.
    if (textureBump && !colors) m_colors = Zeroed<ColorRGB>(m_vertexCapacity);
    ComputeBoundFromVertices();
}
// clang-format on

Geometry::~Geometry() = default;

void Geometry::ComputeBoundFromVertices()
{
    // Null vertices give a bound over zero points, whatever the quantity says.
    modelBound.ComputeFromPoints(m_vertices ? m_vertexQuantity : 0, m_vertices.get());
}

void Geometry::ComputeModelBound()
{
    ComputeBoundFromVertices();
}

void Geometry::ComputeModelNormals() {}

void Geometry::SetVertexData(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                             Vector2* texture0, Vector2* texture1, Vector2* texture2, Vector2* texture3,
                             Vector2* textureBump)
{
    // One array given for two kinds would be freed twice.
    assert(!normals || static_cast<void*>(normals) != static_cast<void*>(vertices));
    assert(!texture0 || (texture0 != texture1 && texture0 != texture2 && texture0 != texture3 && texture0 != textureBump));
    m_vertexQuantity = vertexQuantity;
    m_vertexCapacity = vertexQuantity > 0 ? vertexQuantity : 0;
    // This must be checked before Replace, because afterwards the held pointer always equals
    // vertices and the change could no longer be detected.
    const bool newVertices = m_vertices.get() != vertices;
    Replace(m_vertices, vertices);
    Replace(m_normals, normals);
    Replace(m_colors, colors);
    Vector2* textures[TEXTURE_ARRAYS] = {texture0, texture1, texture2, texture3, textureBump};
    for (int unit = 0; unit < TEXTURE_ARRAYS; ++unit) Replace(m_textures[static_cast<std::size_t>(unit)], textures[unit]);
    // Passing the held vertices again keeps the old bound even if their contents were edited, so
    // the caller must run ComputeModelBound itself in that case.
    if (newVertices && vertices) ComputeModelBound();
}

void Geometry::SetVertexQuantity(int quantity)
{
    // The value is clamped into 0..capacity. For example, with a capacity of 100, a request of 120
    // gives 100 and a request of -5 gives 0.
    m_vertexQuantity = quantity < 0 ? 0 : (quantity > m_vertexCapacity ? m_vertexCapacity : quantity);
}

void Geometry::Reallocate(int vertexQuantity)
{
    m_vertexQuantity = vertexQuantity;
    m_vertexCapacity = vertexQuantity > 0 ? vertexQuantity : 0;
    // A quantity of zero or less frees every array, including those that were present.
    if (vertexQuantity <= 0) {
        m_vertices.reset();
        m_normals.reset();
        m_colors.reset();
        for (auto& texture : m_textures) texture.reset();
        return;
    }
    m_vertices = Zeroed<Vector3>(vertexQuantity);
    // Only arrays that already exist are remade, so the set of present arrays is kept. Old
    // contents are discarded, not copied.
    if (m_normals) m_normals = Zeroed<Vector3>(vertexQuantity);
    if (m_colors) m_colors = Zeroed<ColorRGB>(vertexQuantity);
    for (auto& texture : m_textures) {
        if (texture) texture = Zeroed<Vector2>(vertexQuantity);
    }
}

// ---- Passes --------------------------------------------------------------------

void Geometry::Draw(Renderer& renderer)
{
    if (m_states[RenderState::ALPHA]) renderer.SetStates(m_states.data());
}

void Geometry::ComputeWorldBound()
{
    worldBound = modelBound.TransformBy(worldRotate, worldTranslate, worldScale);
}

void Geometry::ResolveRenderStates(StateStack& stack)
{
    stack.CopyTo(m_states.data());
}

// ---- Memory and print ---------------------------------------------------------------

int Geometry::GetMemorySize() const
{
    const int streamed = GetStreamedVertexQuantity();
    const int q = streamed > 0 ? streamed : 0;
    // Each Vector3 or ColorRGB counts 12 bytes and each Vector2 counts 8. For example, 10 streamed
    // vertices with normals and one texture unit give 120 + 120 + 80 = 320 bytes over the base
    // size.
    int size = Streamed::GetMemorySize() + 12 * q;
    if (m_normals) size += 12 * q;
    if (m_colors) size += 12 * q;
    for (const auto& texture : m_textures) {
        if (texture) size += 8 * q;
    }
    return size;
}

std::unique_ptr<PrintTree> Geometry::BuildVertexList() const
{
    const int streamed = GetStreamedVertexQuantity();
    // Without vertices no vertex lines are printed, even if other arrays exist.
    const int q = m_vertices && streamed > 0 ? streamed : 0;
    // Slot 0 holds the heading, so vertex i goes into slot 1 + i.
    auto vertices = std::make_unique<PrintTree>(1 + q, 0, 0, 0);
    vertices->SetString(0, CopyText("vertices"));
    for (int i = 0; i < q; ++i) {
        const Vector3& v = m_vertices[static_cast<std::size_t>(i)];
        std::string line = FormatText("(x: %f, y: %f, z: %f)", v.x, v.y, v.z);
        if (m_normals) {
            const Vector3& n = m_normals[static_cast<std::size_t>(i)];
            line += FormatText("(nx: %f, ny: %f, nz: %f)", n.x, n.y, n.z);
        }
        if (m_colors) {
            const ColorRGB& c = m_colors[static_cast<std::size_t>(i)];
            line += FormatText("(r: %f, g: %f, b: %f)", c.r, c.g, c.b);
        }
        for (const auto& texture : m_textures) {
            if (texture) {
                const Vector2& t = texture[static_cast<std::size_t>(i)];
                line += FormatText("(tx: %f, ty: %f)", t.x, t.y);
            }
        }
        vertices->SetString(1 + i, std::move(line));
    }
    return vertices;
}

} // namespace Tnx
