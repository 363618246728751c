/*
 * Stores an indexed triangle list over Geometry's vertex arrays and does the per-triangle work:
 * vertex normals, ray picks and stream checks. The connectivity holds m_triangleCapacity
 * triangles, and m_triangleQuantity, clamped to that by SetTriangleQuantity, chooses how many are
 * picked and counted. Reallocate and SetVertexData reset both counts along with Geometry's arrays.
 * GetTriangle and GetTriangleVertices are the indexed reads the loops use.
 */
#include "engine/core/TriMesh.h"

#include "engine/core/Renderer.h"
#include "engine/core/SceneStream.h"

#include <cassert>

namespace Tnx {

TNX_IMPLEMENT_TYPE(TriMesh, Geometry)

TriMesh::TriMesh(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
                 int triangleQuantity, std::int32_t* connectivity, Vector2* texture1, Vector2* texture2,
                 Vector2* texture3, Vector2* textureBump)
    : Streamed(vertexQuantity, vertices, normals, colors, texture0, texture1, texture2, texture3, textureBump),
      m_triangleQuantity(triangleQuantity > 0 ? triangleQuantity : 0), m_triangleCapacity(m_triangleQuantity),
      m_connectivity(connectivity)
{
}

TriMesh::~TriMesh() = default;

void TriMesh::Reallocate(int vertexQuantity, int triangleQuantity)
{
    Geometry::Reallocate(vertexQuantity);
    // Negative counts become 0 and the capacity follows the new count; make_unique
    // value-initialises, so 4 triangles give 12 zero indices.
    m_triangleQuantity = triangleQuantity > 0 ? triangleQuantity : 0;
    m_triangleCapacity = m_triangleQuantity;
    m_connectivity.reset();
    if (m_triangleQuantity > 0) {
        m_connectivity = std::make_unique<std::int32_t[]>(3 * static_cast<std::size_t>(m_triangleQuantity));
    }
}

void TriMesh::SetVertexData(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                            Vector2* texture0, int triangleQuantity, std::int32_t* connectivity, Vector2* texture1,
                            Vector2* texture2, Vector2* texture3, Vector2* textureBump)
{
    Geometry::SetVertexData(vertexQuantity, vertices, normals, colors, texture0, texture1, texture2, texture3,
                            textureBump);
    m_triangleQuantity = triangleQuantity > 0 ? triangleQuantity : 0;
    // A different pointer is taken over, the old array is freed by reset, and the capacity is set
    // to the new count; with the held pointer the capacity can only rise. Example: a held array of
    // 10 triangles passed again with 6 keeps capacity 10, so SetTriangleQuantity(10) restores
    // them.
    if (m_connectivity.get() != connectivity) {
        m_connectivity.reset(connectivity);
        m_triangleCapacity = m_triangleQuantity;
    } else if (m_triangleQuantity > m_triangleCapacity) {
        m_triangleCapacity = m_triangleQuantity;
    }
}

void TriMesh::SetTriangleQuantity(int quantity)
{
    // Example: with capacity 8, requests of 12 and -3 give 8 and 0.
    m_triangleQuantity = quantity < 0 ? 0 : (quantity > m_triangleCapacity ? m_triangleCapacity : quantity);
}

void TriMesh::GetTriangle(int index, int& i0, int& i1, int& i2) const
{
    // The assert vanishes under NDEBUG; callers must keep index below the triangle quantity.
    assert(index >= 0 && index < m_triangleQuantity);
    const std::int32_t* triangle = &m_connectivity[3 * static_cast<std::size_t>(index)];
    i0 = triangle[0];
    i1 = triangle[1];
    i2 = triangle[2];
}

void TriMesh::GetTriangleVertices(int index, Vector3& p0, Vector3& p1, Vector3& p2) const
{
    int i0 = 0;
    int i1 = 0;
    int i2 = 0;
    GetTriangle(index, i0, i1, i2);
    assert(i0 >= 0 && i0 < GetVertexQuantity() && i1 >= 0 && i1 < GetVertexQuantity() && i2 >= 0 &&
           i2 < GetVertexQuantity());
    const Vector3* vertices = GetVertices();
    p0 = vertices[i0];
    p1 = vertices[i1];
    p2 = vertices[i2];
}

// ---- Normals, drawing, picking ---------------------------------------------------------

void TriMesh::ComputeModelNormals()
{
    const int quantity = GetVertexQuantity();
    if (!GetVertices() || quantity <= 0) return;
    if (!GetNormals()) {
        // Made for every vertex the arrays hold, so that a vertex quantity
        // restored later stays inside it.
        const int capacity = GetVertexCapacity();
        // Passing the held connectivity and triangle quantity takes SetVertexData's same-pointer
        // branch, so the triangles are kept.
        SetVertexData(capacity, GetVertices(), new Vector3[static_cast<std::size_t>(capacity)](), GetColors(),
                      GetTextures(0), m_triangleQuantity, m_connectivity.get(), GetTextures(1), GetTextures(2),
                      GetTextures(3), GetTextures(BUMP_UNIT));
        // SetVertexData made the vertex quantity equal to the capacity, so this restores the
        // active count read before.
        SetVertexQuantity(quantity);
    }
    Vector3* normals = GetNormals();
    for (int i = 0; i < quantity; ++i) normals[i] = Vector3::ZERO;
    for (int t = 0; t < m_triangleQuantity; ++t) {
        int i0 = 0;
        int i1 = 0;
        int i2 = 0;
        GetTriangle(t, i0, i1, i2);
        Vector3 p0;
        Vector3 p1;
        Vector3 p2;
        GetTriangleVertices(t, p0, p1, p2);
        // Not unit length: larger triangles weigh more.
        const Vector3 normal = (p1 - p0).Cross(p2 - p0);
        normals[i0] += normal;
        normals[i1] += normal;
        normals[i2] += normal;
    }
    for (int i = 0; i < quantity; ++i) normals[i].Unitize(1e-6f);
}

void TriMesh::Draw(Renderer& renderer)
{
    Geometry::Draw(renderer);
    renderer.Draw(*this);
}

bool TriMesh::IntersectRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& p0,
                                   const Vector3& p1, const Vector3& p2, float& b0, float& b1, float& b2, float& t)
{
    const Vector3 d = origin - p0;
    const Vector3 e1 = p1 - p0;
    const Vector3 e2 = p2 - p0;
    const Vector3 n = e1.Cross(e2);

    // The sign makes s positive for either winding and is applied to u, w and q too, so one set of
    // tests covers both windings.
    float s = direction.Dot(n);
    float sign = 0.0f;
    if (s > 1e-6f) {
        sign = 1.0f;
    } else if (s < -1e-6f) {
        sign = -1.0f;
        s = -s;
    } else {
        return false;  // parallel to the plane
    }
    // u and w are b1 and b2 scaled by s, so u + w > s means b0 < 0. Example: p0 (0,0,0), p1
    // (1,0,0), p2 (0,1,0), origin (0.25,0.25,1), direction (0,0,-1): s = 1, u = w = 0.25, q = 1,
    // so b0 = 0.5, b1 = b2 = 0.25 and t = 1.
    const float u = sign * direction.Dot(d.Cross(e2));
    if (u < 0.0f) return false;
    const float w = sign * direction.Dot(e1.Cross(d));
    if (w < 0.0f) return false;
    if (u + w > s) return false;
    const float q = -sign * d.Dot(n);
    if (q < 0.0f) return false;  // the plane lies behind the origin

    b1 = u / s;
    b2 = w / s;
    b0 = 1.0f - b1 - b2;
    t = q / s;
    return true;
}

void TriMesh::Pick(const Vector3& origin, const Vector3& direction, PickArray& results)
{
    // A collapsed mesh cannot be hit (and 1/0 would make every test NaN).
    if (worldScale == 0.0f || !GetVertices()) return;
    // The direction is divided by the scale as well, so t is the same in model and world space: a
    // model hit at t lies at origin + t * direction in the world.
    const float inverse = 1.0f / worldScale;
    // Rotate^T v is the row-vector product v Rotate.
    const Vector3 modelOrigin = ((origin - worldTranslate) * worldRotate) * inverse;
    const Vector3 modelDirection = (direction * worldRotate) * inverse;
    for (int t = 0; t < m_triangleQuantity; ++t) {
        Vector3 p0;
        Vector3 p1;
        Vector3 p2;
        GetTriangleVertices(t, p0, p1, p2);
        float b0 = 0.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float parameter = 0.0f;
        if (IntersectRayTriangle(modelOrigin, modelDirection, p0, p1, p2, b0, b1, b2, parameter)) {
            // Each hit gets its own record holding the triangle index and the barycentric
            // coordinates, and results owns it.
            results.push_back(std::make_unique<PickResult>(this, parameter, t, b0, b1, b2));
        }
    }
}

// ---- Stream ----------------------------------------------------------------------

bool TriMesh::IndicesWithin(int vertexQuantity) const
{
    // Only the active triangles are checked; a quantity of 0 reads no index.
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(m_triangleQuantity); ++i) {
        if (m_connectivity[i] < 0 || m_connectivity[i] >= vertexQuantity) return false;
    }
    return true;
}

// 12 bytes per triangle: three 4-byte indices.
int TriMesh::GetMemorySize() const { return Streamed::GetMemorySize() + 12 * GetStreamedTriangleQuantity(); }

std::unique_ptr<PrintTree> TriMesh::BuildTriangleList() const
{
    const int quantity = GetStreamedTriangleQuantity();
    // A negative streamed count from a subclass prints only the heading.
    const int shown = quantity > 0 ? quantity : 0;
    // String 0 holds the heading, and strings 1 to shown hold one triangle each.
    auto triangles = std::make_unique<PrintTree>(1 + shown, 0, 0, 0);
    triangles->SetString(0, CopyText("triangles"));
    for (int t = 0; t < shown; ++t) {
        const std::int32_t* triangle = &m_connectivity[3 * static_cast<std::size_t>(t)];
        triangles->SetString(1 + t, FormatText("<%5d,%5d,%5d>", triangle[0], triangle[1], triangle[2]));
    }
    return triangles;
}

} // namespace Tnx
