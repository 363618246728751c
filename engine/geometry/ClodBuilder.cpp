#include "engine/geometry/ClodBuilder.h"

#include "engine/geometry/ClodHeap.h"
#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

namespace Tnx {

namespace {

// Ints in insertion order, the first N inline; removal keeps the order.
template <int N>
class IntList {
public:
    IntList() = default;
    IntList(const IntList&) = delete;
    IntList& operator=(const IntList&) = delete;

    int Size() const { return m_size; }
    const int* Data() const { return m_spill ? m_spill.get() : m_inline; }
    const int* begin() const { return Data(); }
    const int* end() const { return Data() + m_size; }

    void Append(int value)
    {
        if (m_size == Capacity()) {
            const int capacity = 2 * Capacity();
            auto grown = std::make_unique<int[]>(static_cast<std::size_t>(capacity));
            std::copy(begin(), end(), grown.get());
            m_spill = std::move(grown);
            m_spillCapacity = capacity;
        }
        Mutable()[m_size++] = value;
    }

    void Remove(int value)
    {
        int* values = Mutable();
        for (int i = 0; i < m_size; ++i) {
            if (values[i] == value) {
                std::copy(values + i + 1, values + m_size, values + i);
                --m_size;
                return;
            }
        }
    }

private:
    int Capacity() const { return m_spill ? m_spillCapacity : N; }
    int* Mutable() { return m_spill ? m_spill.get() : m_inline; }

    int m_size = 0;
    int m_spillCapacity = 0;
    int m_inline[N];
    std::unique_ptr<int[]> m_spill;
};

// The packed edge key; with non-negative indices its order is the edge
// order (larger index, then smaller).
std::uint64_t EdgeKey(int i0, int i1)
{
    const auto small = static_cast<std::uint32_t>(std::min(i0, i1));
    const auto large = static_cast<std::uint32_t>(std::max(i0, i1));
    return (static_cast<std::uint64_t>(large) << 32) | small;
}

// A triangle rotated so that its smallest index comes first, orientation
// kept.
std::array<int, 3> Rotated(int i0, int i1, int i2)
{
    if (i0 < i1) return i0 < i2 ? std::array<int, 3>{i0, i1, i2} : std::array<int, 3>{i2, i0, i1};
    return i1 < i2 ? std::array<int, 3>{i1, i2, i0} : std::array<int, 3>{i2, i0, i1};
}

} // namespace

// ---- The collapse run ----------------------------------------------------------------------------

class ClodBuilder::Work {
public:
    Work(int vertexQuantity, const Vector3* positions, int triangleQuantity, const std::int32_t* connectivity);

    void Run();

    // Output position to input vertex, input vertex to output position, the
    // input triangles in output order, and the collapses.
    std::vector<int> vertexOrder;
    std::vector<int> vertexPosition;
    std::vector<std::int32_t> orderedTriangles;
    struct Collapse {
        int keep;
        int throwVertex;
        int vertices;
        int triangles;
    };
    std::vector<Collapse> collapses;

private:
    struct Edge {
        int first;
        int second;
        int heapIndex;
        IntList<2> triangles;
    };
    struct Triangle {
        std::array<int, 3> vertex;  // rotated; vertex[0] is -1 for a free slot
        int input;
    };
    struct Vertex {
        IntList<8> triangles;
    };

    // ---- Edges: pooled (the heap holds pointers) and found by packed key ----------------------------
    Edge* FindEdge(int i0, int i1) const;
    Edge* CreateEdge(int i0, int i1);
    void FreeEdge(Edge* edge);
    void GrowTable();

    // ---- The topology's operations with the builder's hooks inlined --------------------------------
    int InsertTriangle(int i0, int i1, int i2);
    void RemoveTriangle(int triangle);
    void RemoveRecorded(int triangle);
    float Metric(const Edge& edge) const;

    bool IsInterior(int vertex) const;
    bool WouldDuplicateTriangle(int keep, int throwVertex) const;
    void TryCollapseTop();
    void CollapseEdge(Edge* edge, int keep, int throwVertex);
    void AssignRemaining();
    void WriteOrdered(int triangle);

    void AddRemoved(int vertex);
    void EraseRemoved(int vertex);

    int m_vertexQuantity;
    const Vector3* m_positions;
    int m_triangleQuantity;
    const std::int32_t* m_connectivity;

    std::vector<Vertex> m_vertices;
    std::vector<Triangle> m_triangles;
    std::vector<int> m_freeTriangles;

    static constexpr int CHUNK_BITS = 12;
    std::vector<std::unique_ptr<Edge[]>> m_edgeChunks;
    int m_edgeSlots = 0;
    std::vector<Edge*> m_freeEdges;
    struct Slot {
        std::uint64_t key;
        Edge* edge;  // null when empty
    };
    std::vector<Slot> m_table;
    int m_tableShift = 64;
    int m_edgeCount = 0;

    ClodHeap<Edge> m_heap;
    bool m_collapsing = false;
    std::vector<int> m_removedVertices;  // ascending
    int m_nextVertex;
    int m_nextTriangle;
    std::vector<int> m_edgeTriangles;
    std::vector<int> m_throwTriangles;
    std::vector<std::uint64_t> m_aroundKeep;
};

ClodBuilder::Work::Work(int vertexQuantity, const Vector3* positions, int triangleQuantity,
                        const std::int32_t* connectivity)
    : vertexOrder(static_cast<std::size_t>(vertexQuantity)), vertexPosition(static_cast<std::size_t>(vertexQuantity)),
      orderedTriangles(3 * static_cast<std::size_t>(triangleQuantity)), m_vertexQuantity(vertexQuantity),
      m_positions(positions), m_triangleQuantity(triangleQuantity), m_connectivity(connectivity),
      m_vertices(static_cast<std::size_t>(vertexQuantity)), m_nextVertex(vertexQuantity - 1),
      m_nextTriangle(triangleQuantity - 1)
{
    m_triangles.reserve(static_cast<std::size_t>(triangleQuantity));
    // Room for about three edges per triangle at half load.
    int bits = 4;
    while (bits < 40 && (std::uint64_t{1} << bits) < 3 * static_cast<std::uint64_t>(triangleQuantity)) ++bits;
    m_table.assign(std::size_t{1} << bits, Slot{0, nullptr});
    m_tableShift = 64 - bits;
}

ClodBuilder::Work::Edge* ClodBuilder::Work::FindEdge(int i0, int i1) const
{
    const std::uint64_t key = EdgeKey(i0, i1);
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t at = (key * 0x9E3779B97F4A7C15ull) >> m_tableShift;; at = (at + 1) & mask) {
        const Slot& slot = m_table[at];
        if (!slot.edge) return nullptr;
        if (slot.key == key) return slot.edge;
    }
}

ClodBuilder::Work::Edge* ClodBuilder::Work::CreateEdge(int i0, int i1)
{
    if (2 * static_cast<std::size_t>(m_edgeCount + 1) > m_table.size()) GrowTable();
    Edge* edge;
    if (!m_freeEdges.empty()) {
        edge = m_freeEdges.back();
        m_freeEdges.pop_back();
    } else {
        if ((m_edgeSlots >> CHUNK_BITS) == static_cast<int>(m_edgeChunks.size())) {
            m_edgeChunks.push_back(std::make_unique<Edge[]>(std::size_t{1} << CHUNK_BITS));
        }
        edge = &m_edgeChunks[static_cast<std::size_t>(m_edgeSlots >> CHUNK_BITS)]
                            [static_cast<std::size_t>(m_edgeSlots & ((1 << CHUNK_BITS) - 1))];
        ++m_edgeSlots;
    }
    edge->first = std::min(i0, i1);
    edge->second = std::max(i0, i1);
    edge->heapIndex = -1;
    const std::uint64_t key = EdgeKey(i0, i1);
    const std::size_t mask = m_table.size() - 1;
    std::size_t at = (key * 0x9E3779B97F4A7C15ull) >> m_tableShift;
    while (m_table[at].edge) at = (at + 1) & mask;
    m_table[at] = {key, edge};
    ++m_edgeCount;
    return edge;
}

void ClodBuilder::Work::FreeEdge(Edge* edge)
{
    // Linear probing with backward-shift deletion: no tombstones.
    const std::uint64_t key = EdgeKey(edge->first, edge->second);
    const std::size_t mask = m_table.size() - 1;
    std::size_t hole = (key * 0x9E3779B97F4A7C15ull) >> m_tableShift;
    while (m_table[hole].edge != edge) hole = (hole + 1) & mask;
    for (std::size_t at = (hole + 1) & mask; m_table[at].edge; at = (at + 1) & mask) {
        const std::size_t home = (m_table[at].key * 0x9E3779B97F4A7C15ull) >> m_tableShift;
        // The entry may fill the hole when its home does not lie in (hole, at].
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            m_table[hole] = m_table[at];
            hole = at;
        }
    }
    m_table[hole] = {0, nullptr};
    --m_edgeCount;
    m_freeEdges.push_back(edge);
}

void ClodBuilder::Work::GrowTable()
{
    std::vector<Slot> old = std::move(m_table);
    m_table.assign(2 * old.size(), Slot{0, nullptr});
    --m_tableShift;
    const std::size_t mask = m_table.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.edge) continue;
        std::size_t at = (slot.key * 0x9E3779B97F4A7C15ull) >> m_tableShift;
        while (m_table[at].edge) at = (at + 1) & mask;
        m_table[at] = slot;
    }
}

float ClodBuilder::Work::Metric(const Edge& edge) const
{
    const int count = edge.triangles.Size();
    if (count != 2) return NO_COLLAPSE;
    const int* triangles = edge.triangles.Data();
    return ComputeEdgeMetric(m_positions, edge.first, edge.second, count,
                             m_triangles[static_cast<std::size_t>(triangles[0])].vertex.data(),
                             m_triangles[static_cast<std::size_t>(triangles[1])].vertex.data());
}

void ClodBuilder::Work::AddRemoved(int vertex)
{
    const auto at = std::lower_bound(m_removedVertices.begin(), m_removedVertices.end(), vertex);
    if (at == m_removedVertices.end() || *at != vertex) m_removedVertices.insert(at, vertex);
}

void ClodBuilder::Work::EraseRemoved(int vertex)
{
    const auto at = std::lower_bound(m_removedVertices.begin(), m_removedVertices.end(), vertex);
    if (at != m_removedVertices.end() && *at == vertex) m_removedVertices.erase(at);
}

// Insertion: the lists first, then the hooks in the order vertices, edges
// (e01, e12, e20), triangle. Returns the triangle's slot.
int ClodBuilder::Work::InsertTriangle(int i0, int i1, int i2)
{
    const std::array<int, 3> rotated = Rotated(i0, i1, i2);
    const int vertices[3] = {i0, i1, i2};
    const int ends[3][2] = {{i0, i1}, {i1, i2}, {i2, i0}};

    int triangle = -1;
    if (const Edge* edge = FindEdge(i0, i1)) {
        for (int t : edge->triangles) {
            if (m_triangles[static_cast<std::size_t>(t)].vertex == rotated) triangle = t;
        }
    }
    const bool created = triangle < 0;
    if (created) {
        if (!m_freeTriangles.empty()) {
            triangle = m_freeTriangles.back();
            m_freeTriangles.pop_back();
            m_triangles[static_cast<std::size_t>(triangle)] = {rotated, -1};
        } else {
            triangle = static_cast<int>(m_triangles.size());
            m_triangles.push_back({rotated, -1});
        }
    }

    bool vertexCreated[3];
    for (int k = 0; k < 3; ++k) {
        IntList<8>& list = m_vertices[static_cast<std::size_t>(vertices[k])].triangles;
        vertexCreated[k] = list.Size() == 0;
        if (created) list.Append(triangle);
    }
    Edge* edges[3];
    bool edgeCreated[3];
    for (int k = 0; k < 3; ++k) {
        edges[k] = FindEdge(ends[k][0], ends[k][1]);
        edgeCreated[k] = edges[k] == nullptr;
        if (edgeCreated[k]) edges[k] = CreateEdge(ends[k][0], ends[k][1]);
        if (created) edges[k]->triangles.Append(triangle);
    }

    if (!m_collapsing) return triangle;
    for (int k = 0; k < 3; ++k) {
        if (vertexCreated[k]) EraseRemoved(vertices[k]);
    }
    for (int k = 0; k < 3; ++k) {
        if (edgeCreated[k]) {
            m_heap.Insert(edges[k], Metric(*edges[k]));
        } else if (edges[k]->heapIndex >= 0) {
            m_heap.Update(edges[k]->heapIndex, Metric(*edges[k]));
        }
    }
    return triangle;
}

// Removal in the triangle's rotated order: the lists, then the hooks in the
// order vertices, edges, triangle.
void ClodBuilder::Work::RemoveTriangle(int triangle)
{
    const std::array<int, 3> vertices = m_triangles[static_cast<std::size_t>(triangle)].vertex;
    Edge* edges[3];
    for (int k = 0; k < 3; ++k) {
        edges[k] = FindEdge(vertices[static_cast<std::size_t>(k)], vertices[static_cast<std::size_t>((k + 1) % 3)]);
        edges[k]->triangles.Remove(triangle);
    }
    for (int vertex : vertices) m_vertices[static_cast<std::size_t>(vertex)].triangles.Remove(triangle);

    if (m_collapsing) {
        for (int vertex : vertices) {
            if (m_vertices[static_cast<std::size_t>(vertex)].triangles.Size() == 0) AddRemoved(vertex);
        }
    }
    for (Edge* edge : edges) {
        if (edge->triangles.Size() > 0) continue;
        if (edge->heapIndex >= 0) {
            m_heap.Update(edge->heapIndex, -FLT_MAX);
            m_heap.RemoveTop();
        }
        FreeEdge(edge);
    }
    m_triangles[static_cast<std::size_t>(triangle)].vertex[0] = -1;
    m_freeTriangles.push_back(triangle);
}

void ClodBuilder::Work::WriteOrdered(int triangle)
{
    const int input = m_triangles[static_cast<std::size_t>(triangle)].input;
    if (input < 0) return;
    std::copy(m_connectivity + 3 * static_cast<std::ptrdiff_t>(input),
              m_connectivity + 3 * static_cast<std::ptrdiff_t>(input) + 3,
              orderedTriangles.begin() + 3 * static_cast<std::ptrdiff_t>(m_nextTriangle));
    --m_nextTriangle;
}

void ClodBuilder::Work::RemoveRecorded(int triangle)
{
    WriteOrdered(triangle);
    RemoveTriangle(triangle);
}

// Every edge of the vertex has exactly two triangles. The vertex's edges are
// the two sides through it of each of its triangles.
bool ClodBuilder::Work::IsInterior(int vertex) const
{
    for (int t : m_vertices[static_cast<std::size_t>(vertex)].triangles) {
        for (int other : m_triangles[static_cast<std::size_t>(t)].vertex) {
            if (other != vertex && FindEdge(vertex, other)->triangles.Size() != 2) return false;
        }
    }
    return true;
}

// Whether joining throw's triangles to keep would give a triangle keep
// already has, in either orientation.
bool ClodBuilder::Work::WouldDuplicateTriangle(int keep, int throwVertex) const
{
    const IntList<8>& keepTriangles = m_vertices[static_cast<std::size_t>(keep)].triangles;
    for (int t : m_vertices[static_cast<std::size_t>(throwVertex)].triangles) {
        const std::array<int, 3>& vertex = m_triangles[static_cast<std::size_t>(t)].vertex;
        if (vertex[0] == keep || vertex[1] == keep || vertex[2] == keep) continue;
        const int at = vertex[0] == throwVertex ? 0 : (vertex[1] == throwVertex ? 1 : 2);
        const int m = vertex[static_cast<std::size_t>((at + 1) % 3)];
        const int o = vertex[static_cast<std::size_t>((at + 2) % 3)];
        for (int u : keepTriangles) {
            const std::array<int, 3>& other = m_triangles[static_cast<std::size_t>(u)].vertex;
            const bool hasM = other[0] == m || other[1] == m || other[2] == m;
            const bool hasO = other[0] == o || other[1] == o || other[2] == o;
            if (hasM && hasO) return true;
        }
    }
    return false;
}

void ClodBuilder::Work::TryCollapseTop()
{
    Edge* top = m_heap.GetTop();
    const int ends[2] = {top->first, top->second};
    for (int k = 0; k < 2; ++k) {
        const int throwVertex = ends[k];
        const int keep = ends[1 - k];
        if (!IsInterior(throwVertex)) continue;
        if (WouldDuplicateTriangle(keep, throwVertex)) break;
        m_heap.RemoveTop();
        CollapseEdge(top, keep, throwVertex);
        return;
    }
    m_heap.Update(0, NO_COLLAPSE);
}

void ClodBuilder::Work::CollapseEdge(Edge* edge, int keep, int throwVertex)
{
    m_removedVertices.clear();
    // The edge's own triangles leave, recorded; the edge goes with the last.
    m_edgeTriangles.assign(edge->triangles.begin(), edge->triangles.end());
    for (int t : m_edgeTriangles) RemoveRecorded(t);

    // Throw's other triangles move to keep: each leaves and comes back with
    // its first throw replaced, in the order of throw's list.
    const IntList<8>& around = m_vertices[static_cast<std::size_t>(throwVertex)].triangles;
    m_throwTriangles.assign(around.begin(), around.end());
    for (int t : m_throwTriangles) {
        const Triangle moved = m_triangles[static_cast<std::size_t>(t)];
        RemoveTriangle(t);
        std::array<int, 3> vertex = moved.vertex;
        *std::find(vertex.begin(), vertex.end(), throwVertex) = keep;
        const int inserted = InsertTriangle(vertex[0], vertex[1], vertex[2]);
        m_triangles[static_cast<std::size_t>(inserted)].input = moved.input;
    }

    // The edges of the triangles around keep, in edge order.
    m_aroundKeep.clear();
    for (int t : m_vertices[static_cast<std::size_t>(keep)].triangles) {
        const std::array<int, 3>& vertex = m_triangles[static_cast<std::size_t>(t)].vertex;
        for (int j = 0; j < 3; ++j) {
            m_aroundKeep.push_back(EdgeKey(vertex[static_cast<std::size_t>(j)], vertex[static_cast<std::size_t>((j + 1) % 3)]));
        }
    }
    std::sort(m_aroundKeep.begin(), m_aroundKeep.end());
    m_aroundKeep.erase(std::unique(m_aroundKeep.begin(), m_aroundKeep.end()), m_aroundKeep.end());
    for (std::uint64_t key : m_aroundKeep) {
        Edge* around = FindEdge(static_cast<int>(key & 0xffffffffu), static_cast<int>(key >> 32));
        if (around->heapIndex >= 0) m_heap.Update(around->heapIndex, Metric(*around));
    }

    for (int vertex : m_removedVertices) {
        vertexOrder[static_cast<std::size_t>(m_nextVertex)] = vertex;
        vertexPosition[static_cast<std::size_t>(vertex)] = m_nextVertex;
        --m_nextVertex;
    }
    collapses.push_back({keep, throwVertex, static_cast<int>(m_removedVertices.size()),
                         static_cast<int>(m_edgeTriangles.size())});
}

// No edge may collapse: the vertices left take the remaining slots in
// ascending order, then the triangles left in triangle order (third index,
// then second, then first of the rotated form).
void ClodBuilder::Work::AssignRemaining()
{
    for (int vertex = 0; vertex < m_vertexQuantity; ++vertex) {
        if (m_vertices[static_cast<std::size_t>(vertex)].triangles.Size() == 0) continue;
        vertexOrder[static_cast<std::size_t>(m_nextVertex)] = vertex;
        vertexPosition[static_cast<std::size_t>(vertex)] = m_nextVertex;
        --m_nextVertex;
    }
    std::vector<int> remaining;
    for (std::size_t t = 0; t < m_triangles.size(); ++t) {
        if (m_triangles[t].vertex[0] >= 0) remaining.push_back(static_cast<int>(t));
    }
    std::sort(remaining.begin(), remaining.end(), [this](int a, int b) {
        const std::array<int, 3>& p = m_triangles[static_cast<std::size_t>(a)].vertex;
        const std::array<int, 3>& q = m_triangles[static_cast<std::size_t>(b)].vertex;
        if (p[2] != q[2]) return p[2] < q[2];
        if (p[1] != q[1]) return p[1] < q[1];
        return p[0] < q[0];
    });
    for (int t : remaining) WriteOrdered(t);
}

void ClodBuilder::Work::Run()
{
    for (int i = 0; i < m_triangleQuantity; ++i) {
        const std::array<int, 3> rotated =
            Rotated(m_connectivity[3 * i], m_connectivity[3 * i + 1], m_connectivity[3 * i + 2]);
        const int triangle = InsertTriangle(rotated[0], rotated[1], rotated[2]);
        m_triangles[static_cast<std::size_t>(triangle)].input = i;
    }

    // The candidates start in edge order.
    std::vector<Edge*> candidates;
    candidates.reserve(static_cast<std::size_t>(m_edgeCount));
    for (const Slot& slot : m_table) {
        if (slot.edge) candidates.push_back(slot.edge);
    }
    std::sort(candidates.begin(), candidates.end(), [](const Edge* a, const Edge* b) {
        return EdgeKey(a->first, a->second) < EdgeKey(b->first, b->second);
    });
    std::vector<float> metrics(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) metrics[i] = Metric(*candidates[i]);
    m_heap.Reserve(2 * static_cast<int>(candidates.size()));
    m_heap.Initialize(candidates, metrics);

    m_collapsing = true;
    while (!m_heap.IsEmpty()) {
        if (m_heap.GetMetric(0) == FLT_MAX) {
            AssignRemaining();
            break;
        }
        TryCollapseTop();
    }
    m_collapsing = false;
}

// ---- The builder ----------------------------------------------------------------------------------

namespace {

template <class T>
void Permute(T* values, const std::vector<int>& order)
{
    if (!values) return;
    const std::vector<T> input(values, values + order.size());
    for (std::size_t p = 0; p < order.size(); ++p) values[p] = input[static_cast<std::size_t>(order[p])];
}

} // namespace

ClodBuilder::ClodBuilder(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                         Vector2* textures, int triangleQuantity, std::int32_t* connectivity,
                         std::vector<CollapseRecord>& records)
{
    records.clear();
    m_refusal = CheckInput(vertexQuantity, vertices, triangleQuantity, connectivity);
    if (!m_refusal.empty()) {
        platform::win32::OutputDebugString("ClodBuilder: " + m_refusal + "; no levels are built\n");
        return;
    }
    Work work(vertexQuantity, vertices, triangleQuantity, connectivity);
    work.Run();

    // The vertices in output order; the connectivity renumbered.
    Permute(vertices, work.vertexOrder);
    Permute(normals, work.vertexOrder);
    Permute(colors, work.vertexOrder);
    Permute(textures, work.vertexOrder);
    const std::size_t indexQuantity = 3 * static_cast<std::size_t>(triangleQuantity);
    for (std::size_t i = 0; i < indexQuantity; ++i) {
        connectivity[i] = work.vertexPosition[static_cast<std::size_t>(work.orderedTriangles[i])];
    }

    // Record k + 1 lists the positions below 3 T(k + 1) that hold throw once
    // the collapses up to k are applied. Each vertex keeps a linked list of
    // the positions that hold it; a position at or beyond 3 T(k + 1) leaves
    // for good, since triangle quantities never grow.
    records.resize(work.collapses.size() + 1);
    records[0].vertexQuantity = vertexQuantity;
    records[0].triangleQuantity = triangleQuantity;
    std::vector<int> head(static_cast<std::size_t>(vertexQuantity), -1);
    std::vector<int> next(indexQuantity, -1);
    for (std::size_t p = indexQuantity; p-- > 0;) {
        next[p] = head[static_cast<std::size_t>(connectivity[p])];
        head[static_cast<std::size_t>(connectivity[p])] = static_cast<int>(p);
    }
    for (std::size_t k = 0; k < work.collapses.size(); ++k) {
        const Work::Collapse& collapse = work.collapses[k];
        CollapseRecord& record = records[k + 1];
        record.keep = work.vertexPosition[static_cast<std::size_t>(collapse.keep)];
        record.throwVertex = work.vertexPosition[static_cast<std::size_t>(collapse.throwVertex)];
        record.vertexQuantity = records[k].vertexQuantity - collapse.vertices;
        record.triangleQuantity = records[k].triangleQuantity - collapse.triangles;
        if (record.triangleQuantity <= 0) continue;
        const int limit = 3 * record.triangleQuantity;
        int p = head[static_cast<std::size_t>(record.throwVertex)];
        head[static_cast<std::size_t>(record.throwVertex)] = -1;
        while (p >= 0) {
            const int following = next[static_cast<std::size_t>(p)];
            if (p < limit) {
                connectivity[p] = record.keep;
                record.positions.push_back(p);
                next[static_cast<std::size_t>(p)] = head[static_cast<std::size_t>(record.keep)];
                head[static_cast<std::size_t>(record.keep)] = p;
            }
            p = following;
        }
        std::sort(record.positions.begin(), record.positions.end());
    }
    for (std::size_t n = records.size() - 1; n >= 1; --n) {
        for (std::int32_t p : records[n].positions) connectivity[p] = records[n].throwVertex;
    }
}

ClodBuilder::~ClodBuilder() = default;

// ---- Shared pieces ---------------------------------------------------------------------------------

std::string ClodBuilder::CheckInput(int vertexQuantity, const Vector3* vertices, int triangleQuantity,
                                    const std::int32_t* connectivity)
{
    if (triangleQuantity <= 0) return "the mesh has no triangles";
    if (vertexQuantity <= 0) return "the mesh has no vertices";
    if (triangleQuantity > INT_MAX / 3) return "the mesh has more triangles than an index can count";
    if (!vertices || !connectivity) return "the mesh lacks its positions or its triangles";

    std::vector<bool> used(static_cast<std::size_t>(vertexQuantity), false);
    // Each triangle's vertex set, ascending, then its number.
    std::vector<std::array<int, 4>> sorted(static_cast<std::size_t>(triangleQuantity));
    for (int t = 0; t < triangleQuantity; ++t) {
        std::array<int, 4>& triangle = sorted[static_cast<std::size_t>(t)];
        triangle[3] = t;
        for (int k = 0; k < 3; ++k) {
            const int index = connectivity[3 * t + k];
            if (index < 0 || index >= vertexQuantity) {
                return "triangle " + std::to_string(t) + " names vertex " + std::to_string(index) +
                       ", which the mesh does not have";
            }
            used[static_cast<std::size_t>(index)] = true;
            triangle[static_cast<std::size_t>(k)] = index;
        }
        std::sort(triangle.begin(), triangle.begin() + 3);
        if (triangle[0] == triangle[1] || triangle[1] == triangle[2]) {
            return "triangle " + std::to_string(t) + " names one vertex twice";
        }
    }
    for (int v = 0; v < vertexQuantity; ++v) {
        if (!used[static_cast<std::size_t>(v)]) return "vertex " + std::to_string(v) + " belongs to no triangle";
        const Vector3& p = vertices[v];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return "vertex " + std::to_string(v) + " has a position that is not a finite number";
        }
    }
    std::sort(sorted.begin(), sorted.end());
    const auto same = std::adjacent_find(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    });
    if (same != sorted.end()) {
        return "triangles " + std::to_string((*same)[3]) + " and " + std::to_string((*(same + 1))[3]) +
               " join the same three vertices";
    }
    return "";
}

float ClodBuilder::ComputeEdgeMetric(const Vector3* positions, int a, int b, int triangleCount,
                                     const int* firstTriangle, const int* secondTriangle)
{
    if (triangleCount != 2) return NO_COLLAPSE;
    const Vector3& p0 = positions[firstTriangle[0]];
    const Vector3 n0 = (positions[firstTriangle[1]] - p0).Cross(positions[firstTriangle[2]] - p0);
    const Vector3& p1 = positions[secondTriangle[0]];
    const Vector3 n1 = (positions[secondTriangle[1]] - p1).Cross(positions[secondTriangle[2]] - p1);
    const float metric = 10.0f * (positions[b] - positions[a]).Length() + n0.Cross(n1).Length();
    // Overflowing coordinates give infinities and then NaN, which every heap
    // comparison would take for equality.
    return std::isnan(metric) ? NO_COLLAPSE : metric;
}

} // namespace Tnx
