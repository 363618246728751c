/*
 * Keeps an adjacency index of a triangle mesh: each vertex maps to its edges and triangles, each
 * edge maps to its triangles, and a separate map holds the triangles, all keyed by canonical Edge
 * and Triangle values. InsertTriangle and RemoveTriangle update the three maps together. They then
 * call a hook for each vertex, edge and triangle, passing a flag for whether the entry was created
 * or destroyed and the entry's data slot. The whole-mesh queries flood-fill triangles across
 * shared edges, and the ones that split the mesh build each part through CreateEmpty and
 * InsertTriangle.
 */
#include "engine/geometry/MeshTopology.h"

#include <algorithm>

namespace Tnx {

// ---- Keys --------------------------------------------------------------------------

MeshTopology::Edge::Edge(int i0, int i1)
{
    // The smaller index goes first, so (4, 1) and (1, 4) build the same key.
    if (i0 < i1) {
        vertex[0] = i0;
        vertex[1] = i1;
    } else {
        vertex[0] = i1;
        vertex[1] = i0;
    }
}

bool MeshTopology::Edge::operator<(const Edge& edge) const
{
    // Orders by the larger end first, then by the smaller end.
    if (vertex[1] != edge.vertex[1]) return vertex[1] < edge.vertex[1];
    return vertex[0] < edge.vertex[0];
}

MeshTopology::Triangle::Triangle(int i0, int i1, int i2)
{
    // Rotates the smallest index to the front and keeps the cyclic order, so orientation survives:
    // (5, 2, 7) becomes (2, 7, 5), and (5, 7, 2) becomes (2, 5, 7).
    if (i0 < i1) {
        if (i0 < i2) {
            vertex[0] = i0;
            vertex[1] = i1;
            vertex[2] = i2;
        } else {
            vertex[0] = i2;
            vertex[1] = i0;
            vertex[2] = i1;
        }
    } else if (i1 < i2) {
        vertex[0] = i1;
        vertex[1] = i2;
        vertex[2] = i0;
    } else {
        vertex[0] = i2;
        vertex[1] = i0;
        vertex[2] = i1;
    }
}

bool MeshTopology::Triangle::operator==(const Triangle& triangle) const
{
    // Two triangles are equal when the smallest vertex matches and the other two match in either
    // order, so both orientations, (2, 7, 5) and (2, 5, 7), compare equal.
    if (vertex[0] != triangle.vertex[0]) return false;
    return (vertex[1] == triangle.vertex[1] && vertex[2] == triangle.vertex[2]) ||
           (vertex[1] == triangle.vertex[2] && vertex[2] == triangle.vertex[1]);
}

bool MeshTopology::Triangle::operator<(const Triangle& triangle) const
{
    // Compares from the last slot down and tells orientations apart, putting (2, 7, 5) before (2,
    // 5, 7). A map ordered by it therefore holds both orientations as separate keys, even though
    // == joins them.
    if (vertex[2] != triangle.vertex[2]) return vertex[2] < triangle.vertex[2];
    if (vertex[1] != triangle.vertex[1]) return vertex[1] < triangle.vertex[1];
    return vertex[0] < triangle.vertex[0];
}

// ---- Hooks and changes ---------------------------------------------------------------

MeshTopology::~MeshTopology() = default;

// The split and reverse methods build their results through this.
std::unique_ptr<MeshTopology> MeshTopology::CreateEmpty() const { return std::make_unique<MeshTopology>(); }

// The hooks do nothing here. Insert hooks get the data slot by reference so they can store into
// it, while remove hooks get its value and whether the entry is about to be erased.
void MeshTopology::OnVertexInserted(int, bool, void*&) {}
void MeshTopology::OnVertexRemoved(int, bool, void*) {}
void MeshTopology::OnEdgeInserted(const Edge&, bool, void*&) {}
void MeshTopology::OnEdgeRemoved(const Edge&, bool, void*) {}
void MeshTopology::OnTriangleInserted(const Triangle&, bool, void*&) {}
void MeshTopology::OnTriangleRemoved(const Triangle&, bool, void*) {}

void MeshTopology::InsertTriangle(const Triangle& triangle)
{
    InsertTriangle(triangle.vertex[0], triangle.vertex[1], triangle.vertex[2]);
}

void MeshTopology::InsertTriangle(int i0, int i1, int i2)
{
    // A repeated index would make an edge from a vertex to itself.
    if (i0 == i1 || i1 == i2 || i2 == i0) return;
    // The key is rotated, but the edges and vertices keep the caller's order.
    const Triangle triangle(i0, i1, i2);
    const Edge edges[3] = {Edge(i0, i1), Edge(i1, i2), Edge(i2, i0)};
    const int vertices[3] = {i0, i1, i2};

    // An existing triangle of the same orientation is not duplicated, and its hook then gets
    // false.
    const auto [triangleEntry, triangleAdded] = m_triangles.try_emplace(triangle);

    // Vertex k touches the edges k and k + 2 (mod 3): i0 e01 e20, i1 e01 e12,
    // i2 e12 e20.
    VertexMap::iterator vertexEntries[3];
    bool vertexAdded[3];
    // A vertex entry is created on first use, and the triangle is inserted into its list whether
    // the vertex is new or not.
    for (int k = 0; k < 3; ++k) {
        auto [entry, added] = m_vertices.try_emplace(vertices[k]);
        vertexEntries[k] = entry;
        vertexAdded[k] = added;
        VertexAttribute& attribute = entry->second;
        if (k == 0) {
            attribute.edges.Insert(edges[0]);
            attribute.edges.Insert(edges[2]);
        } else if (k == 1) {
            attribute.edges.Insert(edges[0]);
            attribute.edges.Insert(edges[1]);
        } else {
            attribute.edges.Insert(edges[1]);
            attribute.edges.Insert(edges[2]);
        }
        attribute.triangles.Insert(triangle);
    }

    EdgeMap::iterator edgeEntries[3];
    bool edgeAdded[3];
    for (int k = 0; k < 3; ++k) {
        auto [entry, added] = m_edges.try_emplace(edges[k]);
        edgeEntries[k] = entry;
        edgeAdded[k] = added;
        entry->second.triangles.Insert(triangle);
    }

    // The hooks run only after all three maps hold the triangle, vertices first, then edges, then
    // the triangle, so each hook sees the finished adjacency.
    for (int k = 0; k < 3; ++k) OnVertexInserted(vertices[k], vertexAdded[k], vertexEntries[k]->second.data);
    for (int k = 0; k < 3; ++k) OnEdgeInserted(edgeEntries[k]->first, edgeAdded[k], edgeEntries[k]->second.data);
    OnTriangleInserted(triangleEntry->first, triangleAdded, triangleEntry->second.data);
}

void MeshTopology::RemoveTriangle(const Triangle& triangle)
{
    RemoveTriangle(triangle.vertex[0], triangle.vertex[1], triangle.vertex[2]);
}

void MeshTopology::RemoveTriangle(int i0, int i1, int i2)
{
    const Triangle triangle(i0, i1, i2);
    // A triangle not held in this orientation changes nothing and calls no hook.
    const auto triangleEntry = m_triangles.find(triangle);
    if (triangleEntry == m_triangles.end()) return;
    const Edge edges[3] = {Edge(i0, i1), Edge(i1, i2), Edge(i2, i0)};
    const int vertices[3] = {i0, i1, i2};

    // Both orientations of a triangle share one list entry, so the first of
    // two opposite twins to leave takes the entries of both: the other one's
    // vertices and edges may be gone. Missing entries are skipped.
    EdgeMap::iterator edgeEntries[3];
    VertexMap::iterator vertexEntries[3];
    for (int k = 0; k < 3; ++k) {
        edgeEntries[k] = m_edges.find(edges[k]);
        if (edgeEntries[k] != m_edges.end()) edgeEntries[k]->second.triangles.Remove(triangle);
    }
    for (int k = 0; k < 3; ++k) {
        vertexEntries[k] = m_vertices.find(vertices[k]);
        if (vertexEntries[k] != m_vertices.end()) vertexEntries[k]->second.triangles.Remove(triangle);
    }
    // An edge left with no triangle leaves the edge lists of both its ends, so the vertex pass
    // below can find a vertex with nothing left.
    for (int k = 0; k < 3; ++k) {
        if (edgeEntries[k] == m_edges.end() || edgeEntries[k]->second.triangles.GetQuantity() > 0) continue;
        for (int end : edges[k].vertex) {
            const auto vertex = m_vertices.find(end);
            if (vertex != m_vertices.end()) vertex->second.edges.Remove(edges[k]);
        }
    }

    for (int k = 0; k < 3; ++k) {
        if (vertexEntries[k] == m_vertices.end()) continue;
        const VertexAttribute& attribute = vertexEntries[k]->second;
        const bool destroyed = attribute.edges.GetQuantity() == 0 && attribute.triangles.GetQuantity() == 0;
        // Every vertex still present gets the hook, with destroyed set only when it has neither
        // edges nor triangles. Erasing comes after, so the hook can still read the data.
        OnVertexRemoved(vertices[k], destroyed, attribute.data);
        if (destroyed) m_vertices.erase(vertexEntries[k]);
    }
    for (int k = 0; k < 3; ++k) {
        if (edgeEntries[k] == m_edges.end()) continue;
        const bool destroyed = edgeEntries[k]->second.triangles.GetQuantity() == 0;
        // Edges follow the same rule: destroyed means no triangle is left.
        OnEdgeRemoved(edges[k], destroyed, edgeEntries[k]->second.data);
        if (destroyed) m_edges.erase(edgeEntries[k]);
    }
    // The triangle hook always gets true, since this entry is erased next.
    OnTriangleRemoved(triangle, true, triangleEntry->second.data);
    m_triangles.erase(triangleEntry);
}

void MeshTopology::RemoveAllTriangles()
{
    auto entry = m_triangles.begin();
    while (entry != m_triangles.end()) {
        const Triangle triangle = entry->first;
        // The iterator moves on before the removal erases the entry it pointed to.
        ++entry;
        RemoveTriangle(triangle.vertex[0], triangle.vertex[1], triangle.vertex[2]);
    }
}

// ---- Lookups ---------------------------------------------------------------------------

void* MeshTopology::GetVertexData(int vertex) const
{
    const auto entry = m_vertices.find(vertex);
    return entry == m_vertices.end() ? nullptr : entry->second.data;
}

const MeshTopology::EdgeSet* MeshTopology::GetVertexEdges(int vertex) const
{
    const auto entry = m_vertices.find(vertex);
    return entry == m_vertices.end() ? nullptr : &entry->second.edges;
}

const MeshTopology::TriangleSet* MeshTopology::GetVertexTriangles(int vertex) const
{
    const auto entry = m_vertices.find(vertex);
    return entry == m_vertices.end() ? nullptr : &entry->second.triangles;
}

void* MeshTopology::GetEdgeData(int i0, int i1) const { return GetEdgeData(Edge(i0, i1)); }

void* MeshTopology::GetEdgeData(const Edge& edge) const
{
    // Rebuilding the Edge puts the two ends in canonical order before the lookup.
    const auto entry = m_edges.find(Edge(edge.vertex[0], edge.vertex[1]));
    return entry == m_edges.end() ? nullptr : entry->second.data;
}

const MeshTopology::TriangleSet* MeshTopology::GetEdgeTriangles(int i0, int i1) const
{
    const auto entry = m_edges.find(Edge(i0, i1));
    return entry == m_edges.end() ? nullptr : &entry->second.triangles;
}

void* MeshTopology::GetTriangleData(int i0, int i1, int i2) const
{
    // The lookup uses the triangle map's ordering, so it finds only this orientation.
    const auto entry = m_triangles.find(Triangle(i0, i1, i2));
    return entry == m_triangles.end() ? nullptr : entry->second.data;
}

void* MeshTopology::GetTriangleData(const Triangle& triangle) const
{
    return GetTriangleData(triangle.vertex[0], triangle.vertex[1], triangle.vertex[2]);
}

void MeshTopology::GetVertices(std::set<int>& vertices) const
{
    vertices.clear();
    // Inserting at the end hint appends cheaply while keys arrive in ascending order.
    for (const auto& entry : m_vertices) vertices.insert(vertices.end(), entry.first);
}

void MeshTopology::GetEdges(std::set<Edge>& edges) const
{
    edges.clear();
    for (const auto& entry : m_edges) edges.insert(edges.end(), entry.first);
}

void MeshTopology::GetTriangles(std::set<Triangle>& triangles) const
{
    triangles.clear();
    for (const auto& entry : m_triangles) triangles.insert(triangles.end(), entry.first);
}

// ---- Whole-mesh queries ------------------------------------------------------------------

bool MeshTopology::AllEdgesManifold() const
{
    // True when no edge lies in more than two triangles. An empty mesh gives true.
    return std::all_of(m_edges.begin(), m_edges.end(),
                       [](const auto& entry) { return entry.second.triangles.GetQuantity() <= 2; });
}

bool MeshTopology::AllEdgesInterior() const
{
    // Every edge must have exactly two triangles, which means there is no boundary edge.
    return std::all_of(m_edges.begin(), m_edges.end(),
                       [](const auto& entry) { return entry.second.triangles.GetQuantity() == 2; });
}

// A depth-first flood fill over edge-sharing triangles. It numbers components from 0 in the order
// of their first unvisited triangle and calls visit once for each triangle reached. Neighbours
// come from the edge lists, and entries that the triangle map does not hold are skipped.
template <class Visit>
void MeshTopology::WalkComponents(bool firstOnly, Visit visit) const
{
    std::map<Triangle, bool> visited;
    for (const auto& entry : m_triangles) visited.emplace_hint(visited.end(), entry.first, false);
    auto next = visited.begin();
    std::vector<Triangle> stack;
    for (int component = 0; next != visited.end(); ++component) {
        next->second = true;
        stack.push_back(next->first);
        while (!stack.empty()) {
            const Triangle triangle = stack.back();
            stack.pop_back();
            visit(triangle, component);
            for (int i = 0; i < 3; ++i) {
                const TriangleSet* neighbours = GetEdgeTriangles(triangle.vertex[i], triangle.vertex[(i + 1) % 3]);
                if (!neighbours) continue;
                for (const Triangle& neighbour : *neighbours) {
                    const auto mark = visited.find(neighbour);
                    if (mark == visited.end() || mark->second) continue;
                    mark->second = true;
                    stack.push_back(neighbour);
                }
            }
        }
        // Otherwise, the next unvisited triangle in key order seeds the next component.
        if (firstOnly) return;
        while (next != visited.end() && next->second) ++next;
    }
}

bool MeshTopology::IsSingleComponent() const
{
    std::size_t reached = 0;
    WalkComponents(true, [&](const Triangle&, int) { ++reached; });
    // If every triangle is reached from the first one, there is one component. An empty mesh
    // reaches 0 of 0 and counts as one.
    return reached == m_triangles.size();
}

// Appends one topology per component to components without clearing it, starting a new one
// whenever the component number changes.
void MeshTopology::SplitComponents(TopologyList& components) const
{
    int current = -1;
    WalkComponents(false, [&](const Triangle& triangle, int component) {
        if (component != current) {
            components.push_back(CreateEmpty());
            current = component;
        }
        components.back()->InsertTriangle(triangle);
    });
}

void MeshTopology::GetComponentIndices(std::vector<int>& offsets, std::vector<int>& connectivity) const
{
    // offsets[k] is where component k starts in connectivity, and a final entry closes the list:
    // components of 2 and 1 triangles give offsets 0, 6, 9. Each component's triangles come out in
    // Triangle order, rotated so the smallest index is first. An empty mesh leaves both lists
    // empty.
    offsets.clear();
    connectivity.clear();
    if (m_triangles.empty()) return;
    connectivity.reserve(3 * m_triangles.size());
    std::unique_ptr<MeshTopology> part;
    // Copies the finished part into connectivity and drops it. Nothing happens before the first
    // part exists.
    auto flush = [&] {
        if (!part) return;
        std::set<Triangle> triangles;
        part->GetTriangles(triangles);
        part.reset();
        offsets.push_back(static_cast<int>(connectivity.size()));
        for (const Triangle& triangle : triangles) {
            connectivity.insert(connectivity.end(), triangle.vertex, triangle.vertex + 3);
        }
    };
    int current = -1;
    WalkComponents(false, [&](const Triangle& triangle, int component) {
        if (component != current) {
            flush();
            part = CreateEmpty();
            current = component;
        }
        part->InsertTriangle(triangle);
    });
    flush();
    offsets.push_back(3 * static_cast<int>(m_triangles.size()));
}

// Removes from this mesh the component holding the first triangle in key order and returns its
// vertices, three per triangle, in canonical rotation. Calling it again peels off the next
// component.
std::vector<int> MeshTopology::ExtractFirstComponent()
{
    std::vector<int> indices;
    if (m_triangles.empty()) return indices;
    std::set<Triangle> pending{m_triangles.begin()->first};
    while (!pending.empty()) {
        const Triangle triangle = *pending.begin();
        // Neighbours are gathered before RemoveTriangle erases the edge lists that lead to them.
        for (int i = 0; i < 3; ++i) {
            const TriangleSet* neighbours = GetEdgeTriangles(triangle.vertex[i], triangle.vertex[(i + 1) % 3]);
            if (!neighbours) continue;
            for (const Triangle& neighbour : *neighbours) {
                // Only triangles the map holds: a list entry left behind by an
                // opposite twin is never taken twice.
                if (!(neighbour == triangle) && m_triangles.count(neighbour)) pending.insert(neighbour);
            }
        }
        indices.insert(indices.end(), triangle.vertex, triangle.vertex + 3);
        pending.erase(pending.begin());
        RemoveTriangle(triangle);
    }
    return indices;
}

bool MeshTopology::SplitConsistentComponents(TopologyList& components)
{
    // Orients each edge-connected component consistently and changes this mesh as well. It fails
    // at once, adding nothing, when an edge has more than two triangles; otherwise it appends one
    // topology per component and returns true.
    if (!AllEdgesManifold()) return false;
    std::map<Triangle, bool> visited;
    for (const auto& entry : m_triangles) visited.emplace_hint(visited.end(), entry.first, false);
    auto next = visited.begin();
    std::vector<Triangle> stack;
    while (next != visited.end()) {
        components.push_back(CreateEmpty());
        MeshTopology& component = *components.back();
        // The seed keeps its orientation, and the rest of its component is turned to match it.
        next->second = true;
        stack.push_back(next->first);
        while (!stack.empty()) {
            const Triangle triangle = stack.back();
            stack.pop_back();
            component.InsertTriangle(triangle);
            for (int i = 0; i < 3; ++i) {
                const int from = triangle.vertex[i];
                const int to = triangle.vertex[(i + 1) % 3];
                const TriangleSet* shared = GetEdgeTriangles(from, to);
                // Boundary edges, which have only one triangle, lead nowhere.
                if (!shared || shared->GetQuantity() != 2) continue;
                const Triangle other = (*shared)[0] == triangle ? (*shared)[1] : (*shared)[0];
                const auto mark = visited.find(other);
                if (mark == visited.end() || mark->second) continue;
                // Running along the edge the same way as this triangle means
                // the opposite orientation: turn it over.
                bool same = false;
                // Example: from (0, 1, 2) along 0 to 1, the neighbour (0, 1, 3) also runs 0 to 1.
                // It is therefore reinserted as (1, 0, 3), stored as (0, 3, 1), which runs 1 to 0.
                for (int j = 0; j < 3; ++j) {
                    if (other.vertex[j] == from && other.vertex[(j + 1) % 3] == to) same = true;
                }
                Triangle reached = other;
                if (same) {
                    RemoveTriangle(other.vertex[0], other.vertex[1], other.vertex[2]);
                    InsertTriangle(other.vertex[1], other.vertex[0], other.vertex[2]);
                    reached = Triangle(other.vertex[1], other.vertex[0], other.vertex[2]);
                    // The flipped triangle is a different map key, so its visited mark moves to
                    // the new key.
                    visited.erase(mark);
                    visited[reached] = true;
                } else {
                    mark->second = true;
                }
                stack.push_back(reached);
            }
        }
        while (next != visited.end() && next->second) ++next;
    }
    return true;
}

std::unique_ptr<MeshTopology> MeshTopology::CreateReversed() const
{
    std::unique_ptr<MeshTopology> reversed = CreateEmpty();
    for (const auto& entry : m_triangles) {
        const Triangle& triangle = entry.first;
        // Swapping the last two vertices reverses each triangle; this mesh is left as it is.
        reversed->InsertTriangle(triangle.vertex[0], triangle.vertex[2], triangle.vertex[1]);
    }
    return reversed;
}

void MeshTopology::ComputeStatistics(int& vertices, int& edges, int& triangles, float& edgesPerVertex,
                                     float& trianglesPerVertex, float& trianglesPerEdge, int& maxEdgesPerVertex,
                                     int& maxTrianglesPerVertex, int& maxTrianglesPerEdge) const
{
    vertices = static_cast<int>(m_vertices.size());
    edges = static_cast<int>(m_edges.size());
    triangles = static_cast<int>(m_triangles.size());
    // Each edge is counted at both its ends here. A single triangle gives 3 vertices, 3 edges and
    // 1 triangle, with averages of 2, 1 and 1.
    int edgeSum = 0;
    int vertexTriangleSum = 0;
    int edgeTriangleSum = 0;
    maxEdgesPerVertex = 0;
    maxTrianglesPerVertex = 0;
    maxTrianglesPerEdge = 0;
    for (const auto& entry : m_vertices) {
        const int edgeCount = entry.second.edges.GetQuantity();
        const int triangleCount = entry.second.triangles.GetQuantity();
        edgeSum += edgeCount;
        vertexTriangleSum += triangleCount;
        maxEdgesPerVertex = std::max(maxEdgesPerVertex, edgeCount);
        maxTrianglesPerVertex = std::max(maxTrianglesPerVertex, triangleCount);
    }
    for (const auto& entry : m_edges) {
        const int triangleCount = entry.second.triangles.GetQuantity();
        edgeTriangleSum += triangleCount;
        maxTrianglesPerEdge = std::max(maxTrianglesPerEdge, triangleCount);
    }
    // An empty mesh divides zero by zero: not numbers.
    edgesPerVertex = static_cast<float>(edgeSum) / static_cast<float>(vertices);
    trianglesPerVertex = static_cast<float>(vertexTriangleSum) / static_cast<float>(vertices);
    trianglesPerEdge = static_cast<float>(edgeTriangleSum) / static_cast<float>(edges);
}

} // namespace Tnx
