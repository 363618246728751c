#pragma once
// The edge-collapse builder written step for step on the ordered maps of
// MeshTopology, with its hooks, the shared array heap and the quadratic
// record pass. Too slow for large meshes; it is the oracle the fast builder
// is compared with, bit for bit, and never ships. It does not check its
// input: callers give it meshes that pass ClodBuilder::CheckInput.

#include "engine/geometry/ClodBuilder.h"
#include "engine/geometry/ClodHeap.h"
#include "engine/geometry/MeshTopology.h"

#include <set>

namespace Tnx::test {

class ReferenceClodBuilder : public MeshTopology {
public:
    ReferenceClodBuilder(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* textures,
                         int triangleQuantity, std::int32_t* connectivity, std::vector<CollapseRecord>& records);
    ~ReferenceClodBuilder() override;

    using MeshTopology::InsertTriangle;
    using MeshTopology::RemoveTriangle;

    void OnVertexInserted(int vertex, bool created, void*& data) override;
    void OnVertexRemoved(int vertex, bool destroyed, void* data) override;
    void OnEdgeInserted(const Edge& edge, bool created, void*& data) override;
    void OnEdgeRemoved(const Edge& edge, bool destroyed, void* data) override;
    void OnTriangleInserted(const Triangle& triangle, bool created, void*& data) override;
    void OnTriangleRemoved(const Triangle& triangle, bool destroyed, void* data) override;
    // Records the triangle's input triple in the output order, then removes it.
    void RemoveTriangle(const Triangle& triangle) override;

private:
    struct EdgeCandidate {
        int first = -1;
        int second = -1;
        int heapIndex = -1;
    };
    struct HeapIndexOf {
        int& operator()(EdgeCandidate* candidate) const { return candidate->heapIndex; }
    };
    struct Collapse {
        int keep;
        int throwVertex;
        int vertices;
        int triangles;
    };

    float GetEdgeMetric(const Edge& edge) const;
    void InitializeHeap();
    bool IsInterior(int vertex) const;
    void TryCollapseTop();
    bool WouldDuplicateTriangle(int keep, int throwVertex) const;
    void CollapseEdge(int keep, int throwVertex);
    void ReplaceTriangleVertex(const Triangle& triangle, int throwVertex, int keep);
    void AssignRemaining();
    void ReorderVertices();
    void ComputeRecords(std::vector<CollapseRecord>& records);

    int m_vertexQuantity;
    Vector3* m_vertices;
    Vector3* m_normals;
    ColorRGB* m_colors;
    Vector2* m_textures;
    int m_triangleQuantity;
    std::int32_t* m_connectivity;

    ClodHeap<EdgeCandidate*, HeapIndexOf> m_heap;
    bool m_collapsing = false;
    std::set<int> m_removedVertices;
    int m_nextVertex;
    int m_nextTriangle;
    std::vector<int> m_vertexOrder;
    std::vector<int> m_vertexPosition;
    std::vector<int> m_orderedTriangles;
    std::vector<Collapse> m_collapses;
};

} // namespace Tnx::test
