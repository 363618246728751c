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
    return std::make_unique<T[]>(static_cast<std::size_t>(quantity > 0 ? quantity : 0));  // value-initialised
}

// Takes over a given array unless it is the one held.
template <class T>
void Replace(std::unique_ptr<T[]>& held, T* given)
{
    if (held.get() != given) held.reset(given);
}

// quantity elements; fails the load when they do not fit.
template <class T>
std::unique_ptr<T[]> ReadElements(SceneStream& stream, int quantity)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(quantity) * sizeof(T);
    if (bytes > stream.GetBytesLeft()) {
        stream.Fail("vertex data does not fit in the bytes left");
        return nullptr;
    }
    auto values = Zeroed<T>(quantity);
    stream.ReadRawBytes(values.get(), static_cast<std::size_t>(bytes));
    return values;
}

template <class T>
std::unique_ptr<T[]> ReadOptional(SceneStream& stream, int quantity)
{
    if (!stream.ReadPresence() || stream.HasFailed()) return nullptr;
    return ReadElements<T>(stream, quantity);
}

template <class T>
void WriteOptional(SceneStream& stream, const std::unique_ptr<T[]>& values, int quantity)
{
    stream.WritePresence(values != nullptr);
    if (values) stream.WriteArray(values.get(), static_cast<std::size_t>(quantity > 0 ? quantity : 0));
}

} // namespace

Geometry::Geometry(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
                   Vector2* texture1, Vector2* texture2, Vector2* texture3, Vector2* textureBump)
    : m_vertexQuantity(vertexQuantity), m_vertices(vertices), m_normals(normals), m_colors(colors),
      m_textures{std::unique_ptr<Vector2[]>(texture0), std::unique_ptr<Vector2[]>(texture1),
                 std::unique_ptr<Vector2[]>(texture2), std::unique_ptr<Vector2[]>(texture3),
                 std::unique_ptr<Vector2[]>(textureBump)}
{
    // The bump-map effect writes its light vectors into the colours.
    if (textureBump && !colors) m_colors = Zeroed<ColorRGB>(vertexQuantity);
    ComputeBoundFromVertices();
}

Geometry::~Geometry() = default;

void Geometry::ComputeBoundFromVertices()
{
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
    const bool newVertices = m_vertices.get() != vertices;
    Replace(m_vertices, vertices);
    Replace(m_normals, normals);
    Replace(m_colors, colors);
    Vector2* textures[TEXTURE_ARRAYS] = {texture0, texture1, texture2, texture3, textureBump};
    for (int unit = 0; unit < TEXTURE_ARRAYS; ++unit) Replace(m_textures[static_cast<std::size_t>(unit)], textures[unit]);
    if (newVertices && vertices) ComputeModelBound();
}

void Geometry::Reallocate(int vertexQuantity)
{
    m_vertexQuantity = vertexQuantity;
    if (vertexQuantity <= 0) {
        m_vertices.reset();
        m_normals.reset();
        m_colors.reset();
        for (auto& texture : m_textures) texture.reset();
        return;
    }
    m_vertices = Zeroed<Vector3>(vertexQuantity);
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

// ---- Stream ----------------------------------------------------------------------

void Geometry::Load(SceneStream& stream, ObjectLink& link)
{
    Spatial::Load(stream, link);
    const std::int32_t quantity = stream.ReadCount(sizeof(Vector3));
    if (stream.HasFailed()) return;
    m_vertexQuantity = quantity;
    m_vertices = ReadElements<Vector3>(stream, quantity);
    m_normals = ReadOptional<Vector3>(stream, quantity);
    m_colors = ReadOptional<ColorRGB>(stream, quantity);
    m_textures[0] = ReadOptional<Vector2>(stream, quantity);
    // Units 1 to 3 and the bump unit exist from layout 1.03 on.
    if (stream.GetVersion() >= StreamVersion(1, 3)) {
        for (int unit = 1; unit < TEXTURE_ARRAYS; ++unit) {
            m_textures[static_cast<std::size_t>(unit)] = ReadOptional<Vector2>(stream, quantity);
        }
    }
    // Stored, never recomputed: authored bounds survive.
    modelBound = stream.ReadValue<BoundingSphere>();
}

void Geometry::Save(SceneStream& stream) const
{
    Spatial::Save(stream);
    stream.WriteInt(m_vertexQuantity);
    if (m_vertexQuantity > 0) {
        if (m_vertices) {
            stream.WriteArray(m_vertices.get(), static_cast<std::size_t>(m_vertexQuantity));
        } else {
            const Vector3 zero;
            for (int i = 0; i < m_vertexQuantity; ++i) stream.WriteValue(zero);
        }
    }
    WriteOptional(stream, m_normals, m_vertexQuantity);
    WriteOptional(stream, m_colors, m_vertexQuantity);
    for (const auto& texture : m_textures) WriteOptional(stream, texture, m_vertexQuantity);
    stream.WriteValue(modelBound);
}

int Geometry::GetStreamSize() const
{
    const int q = m_vertexQuantity > 0 ? m_vertexQuantity : 0;
    int size = Spatial::GetStreamSize() + 48 + 12 * q;
    if (m_normals) size += 12 * q;
    if (m_colors) size += 12 * q;
    for (const auto& texture : m_textures) {
        if (texture) size += 8 * q;
    }
    return size;
}

int Geometry::GetMemorySize() const
{
    const int q = m_vertexQuantity > 0 ? m_vertexQuantity : 0;
    int size = Spatial::GetMemorySize() + static_cast<int>(sizeof(Geometry) - sizeof(Spatial)) + 12 * q;
    if (m_normals) size += 12 * q;
    if (m_colors) size += 12 * q;
    for (const auto& texture : m_textures) {
        if (texture) size += 8 * q;
    }
    return size;
}

std::unique_ptr<PrintTree> Geometry::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(3, 0, 2, 0);
    tree->SetString(0, FormatHeader(Geometry::TYPE, GetName()));
    tree->SetString(1, FormatEntry("model bound =", modelBound));
    tree->SetString(2, FormatEntry("vertex quantity =", m_vertexQuantity));
    tree->SetChild(0, Spatial::BuildPrintTree());

    const int q = m_vertices && m_vertexQuantity > 0 ? m_vertexQuantity : 0;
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
    tree->SetChild(1, std::move(vertices));
    return tree;
}

} // namespace Tnx
