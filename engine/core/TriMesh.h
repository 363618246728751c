#pragma once
// The indexed triangle list: a Geometry plus three vertex indices per
// triangle (the stored order is the winding). It computes vertex normals from
// its triangles, draws itself through the renderer's mesh operation and
// answers ray picks with the triangle hit and its barycentric coordinates.
//
// The connectivity is owned like the vertex arrays (allocated with new[],
// taken over by the constructor and SetVertexData). Indices outside the
// vertex range are caller errors; a scene file that holds one fails to load.

#include "engine/core/Geometry.h"

#include <cstdint>

namespace Tnx {

class TriMesh : public Streamed<TriMesh, Geometry> {
    TNX_DECLARE_TYPE
public:
    class PickResult : public Geometry::PickResult {
    public:
        PickResult(TriMesh* mesh, float parameter, int triangleIndex, float bary0, float bary1, float bary2)
            : Geometry::PickResult(mesh, parameter), triangle(triangleIndex), b0(bary0), b1(bary1), b2(bary2)
        {
        }
        int triangle;
        // The hit point is b0 p0 + b1 p1 + b2 p2 in connectivity order.
        float b0;
        float b1;
        float b2;
    };

    TriMesh() = default;
    TriMesh(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
            int triangleQuantity, std::int32_t* connectivity, Vector2* texture1 = nullptr,
            Vector2* texture2 = nullptr, Vector2* texture3 = nullptr, Vector2* textureBump = nullptr);
    ~TriMesh() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        // A load reads the count into the quantity; the walks that only read
        // (save, size, print) take the count the record holds.
        int recorded = s.GetStreamedTriangleQuantity();
        int& q = RecordedCount(s.m_triangleQuantity, recorded);
        v.Count("triangle quantity =", q, 12);
        v.Array(s.m_connectivity, 3 * static_cast<std::int64_t>(q));
        // Every index must name a vertex the mesh has: normals, picks and the
        // renderer index the vertex arrays with them.
        v.Check([&s] { return s.IndicesWithin(s.GetVertexQuantity()); },
                "a triangle names a vertex the mesh does not have");
        v.AfterLoad(s, [](TriMesh& mesh) {
            mesh.m_triangleCapacity = mesh.m_triangleQuantity;
            if (mesh.m_triangleQuantity == 0) mesh.m_connectivity.reset();
        });
        v.ShowChild([&s] { return s.BuildTriangleList(); });
    }

    int GetMemorySize() const override;

    // Every hit of the world-space ray, in triangle order (not sorted); ray
    // parameters are world distances along the given direction. A mesh of
    // world scale 0 has no hits.
    void Pick(const Vector3& origin, const Vector3& direction, PickArray& results) override;
    // The effective states, then the renderer's mesh operation.
    void Draw(Renderer& renderer) override;
    // Area-weighted vertex normals of the active vertices; a vertex no
    // triangle uses gets 0. The normal array is created, for the full vertex
    // capacity, when there is none.
    void ComputeModelNormals() override;

    // Geometry::Reallocate, then a new connectivity of 3 x triangleQuantity
    // zeroed indices (none for a quantity <= 0).
    void Reallocate(int vertexQuantity, int triangleQuantity);
    // Geometry::SetVertexData, then the connectivity (taken over unless it is
    // the one held) and the triangle quantity.
    void SetVertexData(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                       Vector2* texture0, int triangleQuantity, std::int32_t* connectivity,
                       Vector2* texture1 = nullptr, Vector2* texture2 = nullptr, Vector2* texture3 = nullptr,
                       Vector2* textureBump = nullptr);

    int GetTriangleQuantity() const { return m_triangleQuantity; }
    // Lowers (or restores) the number of triangles drawn, saved and picked,
    // up to the number the connectivity was made for; level-of-detail meshes
    // use it.
    void SetTriangleQuantity(int quantity);
    std::int32_t* GetConnectivity() const { return m_connectivity.get(); }
    void GetTriangle(int index, int& i0, int& i1, int& i2) const;
    void GetTriangleVertices(int index, Vector3& p0, Vector3& p1, Vector3& p2) const;

    // Ray against triangle, both windings, edges and vertices included. On a
    // hit: the barycentric coordinates and the ray parameter t (origin +
    // t direction is the hit point). The parallel test is absolute on the
    // unnormalised direction . (e1 x e2).
    static bool IntersectRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& p0,
                                     const Vector3& p1, const Vector3& p2, float& b0, float& b1, float& b2,
                                     float& t);

protected:
    // The triangle count Save, GetStreamSize, GetMemorySize and the print
    // tree use: the current quantity. A class that draws fewer triangles
    // than it keeps may stream another count, up to the number the
    // connectivity was made for.
    virtual int GetStreamedTriangleQuantity() const { return m_triangleQuantity; }

private:
    // True when every index of the triangles names one of vertexQuantity
    // vertices.
    bool IndicesWithin(int vertexQuantity) const;
    // One "<i0, i1, i2>" line per triangle, under "triangles".
    std::unique_ptr<PrintTree> BuildTriangleList() const;

    int m_triangleQuantity = 0;
    // The triangles the connectivity holds.
    int m_triangleCapacity = 0;
    std::unique_ptr<std::int32_t[]> m_connectivity;
};

} // namespace Tnx
