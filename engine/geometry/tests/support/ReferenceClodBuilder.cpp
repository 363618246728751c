/*
 * Builds the reference edge-collapse sequence on MeshTopology. The constructor loads the input
 * triangles, fills a heap of edge candidates (smallest metric on top), and keeps collapsing the
 * top edge whose thrown end is interior until the best remaining metric is FLT_MAX. The topology
 * hooks keep the heap in step with every edge created, changed or destroyed, and they gather the
 * vertices each collapse destroys. Vertices and triangles take output slots from the back as they
 * disappear, so survivors come first. ReorderVertices then permutes the caller's arrays in place,
 * and ComputeRecords turns the collapses into the records.
 */
#include "engine/geometry/tests/support/ReferenceClodBuilder.h"

#include <cfloat>

namespace Tnx::test {

ReferenceClodBuilder::ReferenceClodBuilder(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                                           Vector2* textures, int triangleQuantity, std::int32_t* connectivity,
                                           std::vector<CollapseRecord>& records)
    : m_vertexQuantity(vertexQuantity), m_vertices(vertices), m_normals(normals), m_colors(colors),
      m_textures(textures), m_triangleQuantity(triangleQuantity), m_connectivity(connectivity),
      m_nextVertex(vertexQuantity - 1), m_nextTriangle(triangleQuantity - 1),
      m_vertexOrder(static_cast<std::size_t>(vertexQuantity)),
      m_vertexPosition(static_cast<std::size_t>(vertexQuantity)),
      m_orderedTriangles(3 * static_cast<std::size_t>(triangleQuantity))
{
    for (int i = 0; i < triangleQuantity; ++i) {
        // Each triangle's data, created as -1 by OnTriangleInserted, is set to its input index so
        // that its original triple can be recovered when it is ordered.
        const Triangle triangle(connectivity[3 * i], connectivity[3 * i + 1], connectivity[3 * i + 2]);
        InsertTriangle(triangle);
        *static_cast<int*>(GetTriangleData(triangle)) = i;
    }
    // Edges created during the insert loop got candidates without ends or heap slots, because
    // m_collapsing was still false; InitializeHeap fills both at once.
    InitializeHeap();
    m_collapsing = true;
    while (!m_heap.IsEmpty()) {
        // A rejected edge is raised to FLT_MAX, so an FLT_MAX top means no remaining edge can be
        // collapsed now. The vertices and triangles that are left then take the front slots.
        if (m_heap.GetMetric(0) == FLT_MAX) {
            AssignRemaining();
            break;
        }
        TryCollapseTop();
    }
    m_collapsing = false;
    ReorderVertices();
    ComputeRecords(records);
}

ReferenceClodBuilder::~ReferenceClodBuilder() { RemoveAllTriangles(); }

// ---- Hooks -----------------------------------------------------------------------------

void ReferenceClodBuilder::OnVertexInserted(int vertex, bool created, void*&)
{
    // A vertex destroyed and recreated within the same collapse is not counted as removed.
    if (created && m_collapsing) m_removedVertices.erase(vertex);
}

void ReferenceClodBuilder::OnVertexRemoved(int vertex, bool destroyed, void*)
{
    if (destroyed && m_collapsing) m_removedVertices.insert(vertex);
}

void ReferenceClodBuilder::OnEdgeInserted(const Edge& edge, bool created, void*& data)
{
    if (created) {
        auto* candidate = new EdgeCandidate;
        data = candidate;
        if (m_collapsing) {
            candidate->first = edge.vertex[0];
            candidate->second = edge.vertex[1];
            // Edges created mid-collapse, such as keep-m when ReplaceTriangleVertex moves a
            // triangle, enter the heap with their current metric.
            m_heap.Insert(candidate, GetEdgeMetric(edge));
        }
    } else if (m_collapsing) {
        auto* candidate = static_cast<EdgeCandidate*>(data);
        // An existing edge that gains another triangle reference gets its metric refreshed, unless
        // it is no longer in the heap.
        if (candidate->heapIndex >= 0) m_heap.Update(candidate->heapIndex, GetEdgeMetric(edge));
    }
}

void ReferenceClodBuilder::OnEdgeRemoved(const Edge&, bool destroyed, void* data)
{
    if (!destroyed) return;
    auto* candidate = static_cast<EdgeCandidate*>(data);
    if (candidate->heapIndex >= 0) {
        // Lowering the metric to -FLT_MAX lifts the entry to the top so that RemoveTop can take it
        // out of the middle of the heap.
        m_heap.Update(candidate->heapIndex, -FLT_MAX);
        m_heap.RemoveTop();
    }
    delete candidate;
}

void ReferenceClodBuilder::OnTriangleInserted(const Triangle&, bool created, void*& data)
{
    if (created) data = new int(-1);
}

void ReferenceClodBuilder::OnTriangleRemoved(const Triangle&, bool destroyed, void* data)
{
    if (destroyed) delete static_cast<int*>(data);
}

void ReferenceClodBuilder::RemoveTriangle(const Triangle& triangle)
{
    const int* index = static_cast<const int*>(GetTriangleData(triangle));
    // Only triangles that carry an input index are written into the ordered list. Slots fill from
    // the back, so the first triangles removed end up last.
    if (index && *index >= 0) {
        for (int k = 0; k < 3; ++k) {
            m_orderedTriangles[static_cast<std::size_t>(3 * m_nextTriangle + k)] = m_connectivity[3 * *index + k];
        }
        --m_nextTriangle;
    }
    // ReplaceTriangleVertex calls the base removal directly, so a moved triangle is not ordered as
    // removed.
    MeshTopology::RemoveTriangle(triangle);
}

// ---- Collapsing ------------------------------------------------------------------------------

float ReferenceClodBuilder::GetEdgeMetric(const Edge& edge) const
{
    const TriangleSet* triangles = GetEdgeTriangles(edge.vertex[0], edge.vertex[1]);
    // Only an edge with exactly two triangles passes their corners to the metric; boundary and fin
    // edges pass nulls.
    const int count = triangles ? triangles->GetQuantity() : 0;
    return ClodBuilder::ComputeEdgeMetric(m_vertices, edge.vertex[0], edge.vertex[1], count,
                                          count == 2 ? (*triangles)[0].vertex : nullptr,
                                          count == 2 ? (*triangles)[1].vertex : nullptr);
}

void ReferenceClodBuilder::InitializeHeap()
{
    std::vector<EdgeCandidate*> candidates;
    std::vector<float> metrics;
    // Twice the edge count leaves headroom for candidates inserted while collapsing.
    m_heap.Reserve(2 * static_cast<int>(GetEdgeMap().size()));
    for (const auto& [edge, attribute] : GetEdgeMap()) {
        auto* candidate = static_cast<EdgeCandidate*>(attribute.data);
        candidate->first = edge.vertex[0];
        candidate->second = edge.vertex[1];
        candidates.push_back(candidate);
        metrics.push_back(GetEdgeMetric(edge));
    }
    m_heap.Initialize(candidates, metrics);
}

bool ReferenceClodBuilder::IsInterior(int vertex) const
{
    // The vertex's edges are assumed to have triangle sets; any edge on the boundary or on a fin
    // makes the vertex non-interior.
    for (const Edge& edge : *GetVertexEdges(vertex)) {
        if (GetEdgeTriangles(edge.vertex[0], edge.vertex[1])->GetQuantity() != 2) return false;
    }
    return true;
}

void ReferenceClodBuilder::TryCollapseTop()
{
    const EdgeCandidate* top = m_heap.GetTop();
    const int ends[2] = {top->first, top->second};
    for (int k = 0; k < 2; ++k) {
        const int throwVertex = ends[k];
        const int keep = ends[1 - k];
        if (!IsInterior(throwVertex)) continue;
        // A duplicate rejects the edge without trying the other direction.
        if (WouldDuplicateTriangle(keep, throwVertex)) break;
        m_heap.RemoveTop();
        CollapseEdge(keep, throwVertex);
        return;
    }
    // A rejected top sinks behind all finite metrics. It can rise again when a later collapse
    // around one of its ends refreshes its metric.
    m_heap.Update(0, FLT_MAX);
}

bool ReferenceClodBuilder::WouldDuplicateTriangle(int keep, int throwVertex) const
{
    for (const Triangle& triangle : *GetVertexTriangles(throwVertex)) {
        int at = 0;
        bool hasKeep = false;
        for (int j = 0; j < 3; ++j) {
            // For a triangle (t, m, o) with t the thrown vertex, the rotation from `at` makes the
            // replaced triangle (keep, m, o). Both windings are looked up.
            if (triangle.vertex[j] == throwVertex) at = j;
            if (triangle.vertex[j] == keep) hasKeep = true;
        }
        if (hasKeep) continue;
        const int m = triangle.vertex[(at + 1) % 3];
        const int o = triangle.vertex[(at + 2) % 3];
        if (GetTriangleMap().count(Triangle(keep, m, o)) || GetTriangleMap().count(Triangle(keep, o, m))) return true;
    }
    return false;
}

void ReferenceClodBuilder::CollapseEdge(int keep, int throwVertex)
{
    m_removedVertices.clear();
    // Copies are taken because removing and re-inserting triangles changes the sets being
    // iterated.
    const TriangleSet edgeTriangles = *GetEdgeTriangles(keep, throwVertex);
    for (const Triangle& triangle : edgeTriangles) RemoveTriangle(triangle);

    if (const TriangleSet* around = GetVertexTriangles(throwVertex)) {
        const TriangleSet triangles = *around;
        for (const Triangle& triangle : triangles) ReplaceTriangleVertex(triangle, throwVertex, keep);
    }

    // Every edge of the triangles now around keep is refreshed, not only new ones, because their
    // neighbouring triangles changed.
    std::set<Edge> edges;
    if (const TriangleSet* around = GetVertexTriangles(keep)) {
        for (const Triangle& triangle : *around) {
            for (int j = 0; j < 3; ++j) edges.insert(Edge(triangle.vertex[j], triangle.vertex[(j + 1) % 3]));
        }
    }
    for (const Edge& edge : edges) {
        const auto* candidate = static_cast<const EdgeCandidate*>(GetEdgeData(edge));
        if (candidate->heapIndex >= 0) m_heap.Update(candidate->heapIndex, GetEdgeMetric(edge));
    }

    // Destroyed vertices take descending slots. With 10 vertices, the first thrown vertex gets
    // position 9.
    for (int vertex : m_removedVertices) {
        m_vertexOrder[static_cast<std::size_t>(m_nextVertex)] = vertex;
        m_vertexPosition[static_cast<std::size_t>(vertex)] = m_nextVertex;
        --m_nextVertex;
    }
    // The counts are what this collapse removed; ComputeRecords subtracts them from the previous
    // level.
    m_collapses.push_back({keep, throwVertex, static_cast<int>(m_removedVertices.size()), edgeTriangles.GetQuantity()});
}

void ReferenceClodBuilder::ReplaceTriangleVertex(const Triangle& triangle, int throwVertex, int keep)
{
    // The index is read before removal because OnTriangleRemoved deletes the data. Only the first
    // corner equal to throwVertex is replaced, so the winding is kept.
    const int index = *static_cast<const int*>(GetTriangleData(triangle));
    MeshTopology::RemoveTriangle(triangle);
    Triangle replaced = triangle;
    for (int& vertex : replaced.vertex) {
        if (vertex == throwVertex) {
            vertex = keep;
            break;
        }
    }
    InsertTriangle(replaced);
    *static_cast<int*>(GetTriangleData(replaced)) = index;
}

void ReferenceClodBuilder::AssignRemaining()
{
    for (const auto& entry : GetVertexMap()) {
        m_vertexOrder[static_cast<std::size_t>(m_nextVertex)] = entry.first;
        m_vertexPosition[static_cast<std::size_t>(entry.first)] = m_nextVertex;
        --m_nextVertex;
    }
    for (const auto& entry : GetTriangleMap()) {
        const int index = *static_cast<const int*>(entry.second.data);
        // A triangle whose data is still -1 has no input triple to write.
        if (index < 0) continue;
        for (int k = 0; k < 3; ++k) {
            m_orderedTriangles[static_cast<std::size_t>(3 * m_nextTriangle + k)] = m_connectivity[3 * index + k];
        }
        --m_nextTriangle;
    }
}

// ---- Output ----------------------------------------------------------------------------------

void ReferenceClodBuilder::ReorderVertices()
{
    ClodBuilder::PermuteVertices(m_vertexOrder, m_vertices, m_normals, m_colors, m_textures);
    for (int i = 0; i < 3 * m_triangleQuantity; ++i) {
        // m_orderedTriangles holds input vertex numbers; m_vertexPosition maps each to its new
        // slot.
        m_connectivity[i] = m_vertexPosition[static_cast<std::size_t>(m_orderedTriangles[static_cast<std::size_t>(i)])];
    }
    for (Collapse& collapse : m_collapses) {
        collapse.keep = m_vertexPosition[static_cast<std::size_t>(collapse.keep)];
        collapse.throwVertex = m_vertexPosition[static_cast<std::size_t>(collapse.throwVertex)];
    }
}

void ReferenceClodBuilder::ComputeRecords(std::vector<CollapseRecord>& records)
{
    // Record 0 is the full mesh. For example, 10 vertices and 12 triangles after a collapse that
    // removed 1 vertex and 2 triangles gives record 1 with 9 and 10.
    records.assign(m_collapses.size() + 1, CollapseRecord());
    records[0].vertexQuantity = m_vertexQuantity;
    records[0].triangleQuantity = m_triangleQuantity;
    for (std::size_t k = 0; k < m_collapses.size(); ++k) {
        const Collapse& collapse = m_collapses[k];
        CollapseRecord& record = records[k + 1];
        record.keep = collapse.keep;
        record.throwVertex = collapse.throwVertex;
        record.vertexQuantity = records[k].vertexQuantity - collapse.vertices;
        record.triangleQuantity = records[k].triangleQuantity - collapse.triangles;
        // Removed triangles sit at the back, so the first triangleQuantity triples are exactly the
        // live ones at this level. The keep substitutions accumulate from level to level.
        if (record.triangleQuantity <= 0) continue;
        for (int p = 0; p < 3 * record.triangleQuantity; ++p) {
            if (m_connectivity[p] == record.throwVertex) {
                m_connectivity[p] = record.keep;
                record.positions.push_back(p);
            }
        }
    }
    // Undoing in reverse restores the full-resolution connectivity. A position changed first to a
    // keep that a later record throws must be reset by the later record first.
    for (std::size_t n = records.size() - 1; n >= 1; --n) {
        for (std::int32_t p : records[n].positions) m_connectivity[p] = records[n].throwVertex;
    }
}

} // namespace Tnx::test
