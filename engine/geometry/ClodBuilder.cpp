#include "engine/geometry/ClodBuilder.h"

#include "engine/core/DebugOutput.h"
#include "engine/geometry/ClodHeap.h"
#include "engine/geometry/MeshTopology.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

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
                for (int j = i + 1; j < m_size; ++j) values[j - 1] = values[j];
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
    int m_inline[N] = {};
    std::unique_ptr<int[]> m_spill;
};

// Storage for the large work arrays, on huge pages where the system grants
// them. Collapses come in metric order, so consecutive ones land far apart in
// every array; with small pages nearly each of those visits would also miss
// the address translation cache. Small arrays come from the ordinary heap.
template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    static constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&)
    {
    }

    static bool IsLarge(std::size_t n) { return n * sizeof(T) >= HUGE_PAGE; }

    T* allocate(std::size_t n)
    {
        if (!IsLarge(n)) return std::allocator<T>().allocate(n);
        const std::size_t bytes = (n * sizeof(T) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* storage = std::aligned_alloc(HUGE_PAGE, bytes);
        if (!storage) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        // Only a hint: without huge pages the array works the same.
        madvise(storage, bytes, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(storage);
    }

    void deallocate(T* storage, std::size_t n)
    {
        if (IsLarge(n)) {
            std::free(storage);
        } else {
            std::allocator<T>().deallocate(storage, n);
        }
    }

    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const
    {
        return true;
    }
};

template <class T>
using LargeArray = std::vector<T, LargeArrayAllocator<T>>;

// The packed edge key; with non-negative indices its order is the edge
// order (larger index, then smaller).
std::uint64_t EdgeKey(int i0, int i1)
{
    const auto small = static_cast<std::uint32_t>(std::min(i0, i1));
    const auto large = static_cast<std::uint32_t>(std::max(i0, i1));
    return (static_cast<std::uint64_t>(large) << 32) | small;
}

// A triangle rotated as the topology stores it.
std::array<int, 3> Rotated(int i0, int i1, int i2)
{
    const MeshTopology::Triangle triangle(i0, i1, i2);
    return {triangle.vertex[0], triangle.vertex[1], triangle.vertex[2]};
}

// A freed slot, or a new one at the end.
template <class Slots>
int NewSlot(Slots& slots, std::vector<int>& freed)
{
    if (freed.empty()) {
        slots.emplace_back();
        return static_cast<int>(slots.size()) - 1;
    }
    const int slot = freed.back();
    freed.pop_back();
    return slot;
}

bool Same(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

} // namespace

// ---- The collapse run ----------------------------------------------------------------------------

// The topology and the builder's hooks in one: the same lists in the same
// orders as the ordered-map version, with the same hook-driven heap
// operations in the same sequence. Edges and triangles are numbered slots
// (reused once freed). Each triangle knows its three edges, and an edge is
// found through the triangles around one of its ends, which a collapse
// touches anyway: no table of all edges is needed.
class ClodBuilder::Work {
public:
    Work(int vertexQuantity, const Vector3* positions, int triangleQuantity, const std::int32_t* connectivity);

    void Run();

    // Output position to input vertex, input vertex to output position, the
    // input triangles in output order, each input triangle's output slot,
    // and the collapses.
    std::vector<int> vertexOrder;
    std::vector<int> vertexPosition;
    std::vector<std::int32_t> orderedTriangles;
    std::vector<int> triangleSlot;
    struct Collapse {
        int keep;
        int throwVertex;
        int vertices;
        int triangles;
        int movedEnd; // movedCorners[previous movedEnd, movedEnd) are this collapse's
    };
    std::vector<Collapse> collapses;
    // For each collapse, the input connectivity positions (3 t + corner of
    // input triangle t) of the corners that held throw in the triangles moved
    // to keep. These are exactly the corners the collapse's record rewrites:
    // the triangles that held throw and live on are the moved ones.
    std::vector<int> movedCorners;

private:
    // The triangle list of an edge: two inline (a manifold edge's), any
    // further ones in an overflow list of their own. The edge's place in the
    // heap and the metric the heap holds for it live here too, in half a
    // cache line: most recomputed metrics come out unchanged, and seeing that
    // then costs no visit to the heap.
    struct alignas(32) Edge {
        int first;
        int second;
        int count;
        int triangle[2];
        int more; // -1, or the overflow list holding triangles 2..count - 1
        int heapPosition; // -1 while not a candidate
        float metric; // the candidate's metric in the heap
    };
    static_assert(sizeof(Edge) == 32);
    struct Triangle {
        std::array<int, 3> vertex; // rotated; vertex[0] is -1 for a free slot
        std::array<int, 3> edge; // (v0, v1), (v1, v2), (v2, v0)
        // The input connectivity position of vertex[0]'s corner: input
        // triangle firstCorner / 3, whose corner firstCorner % 3 it is; the
        // other corners follow cyclically. -1 while unassigned.
        int firstCorner;
        Vector3 normal; // ComputeTriangleNormal of the rotated corners
    };
    struct Vertex {
        IntList<8> triangles;
    };
    struct HeapIndexOf {
        LargeArray<Edge>* edges;
        int& operator()(int edge) const { return (*edges)[static_cast<std::size_t>(edge)].heapPosition; }
    };

    int FindEdge(int from, int to) const;
    int CreateEdge(int i0, int i1);
    int EdgeTriangle(const Edge& edge, int i) const;
    void AddEdgeTriangle(Edge& edge, int triangle);
    void RemoveEdgeTriangle(Edge& edge, int triangle);

    int InsertTriangle(int i0, int i1, int i2, const int* knownEdges = nullptr);
    void RemoveTriangle(int triangle);
    void WriteOrdered(int triangle);
    float Metric(int edge) const;

    bool IsInterior(int vertex) const;
    bool WouldDuplicateTriangle(int keep, int throwVertex) const;
    void TryCollapseTop();
    void CollapseEdge(int edge, int keep, int throwVertex);
    void AssignRemaining();

    void UpdateMetric(int edge);
    void AddRemoved(int vertex);
    void EraseRemoved(int vertex);

    Edge& EdgeAt(int edge) { return m_edges[static_cast<std::size_t>(edge)]; }
    const Edge& EdgeAt(int edge) const { return m_edges[static_cast<std::size_t>(edge)]; }
    Triangle& TriangleAt(int triangle) { return m_triangles[static_cast<std::size_t>(triangle)]; }
    const Triangle& TriangleAt(int triangle) const { return m_triangles[static_cast<std::size_t>(triangle)]; }
    IntList<8>& TrianglesOf(int vertex) { return m_vertices[static_cast<std::size_t>(vertex)].triangles; }
    const IntList<8>& TrianglesOf(int vertex) const { return m_vertices[static_cast<std::size_t>(vertex)].triangles; }

    int m_vertexQuantity;
    // A copy of the positions in large-array storage, read all over the mesh.
    LargeArray<Vector3> m_positionCopy;
    const Vector3* m_positions;
    int m_triangleQuantity;
    const std::int32_t* m_connectivity;

    LargeArray<Vertex> m_vertices;
    LargeArray<Triangle> m_triangles;
    std::vector<int> m_freeTriangles;
    LargeArray<Edge> m_edges;
    std::vector<std::vector<int>> m_moreTriangles;
    std::vector<int> m_freeEdges;

    ClodHeap<int, HeapIndexOf, LargeArrayAllocator> m_heap{HeapIndexOf{&m_edges}};
    bool m_collapsing = false;
    std::vector<int> m_removedVertices; // ascending
    int m_nextVertex;
    int m_nextTriangle;
    std::vector<int> m_edgeTriangles;
    std::vector<int> m_throwTriangles;
    std::vector<std::pair<std::uint64_t, int>> m_aroundKeep;
};

ClodBuilder::Work::Work(int vertexQuantity, const Vector3* positions, int triangleQuantity,
                        const std::int32_t* connectivity)
    : vertexOrder(static_cast<std::size_t>(vertexQuantity)), vertexPosition(static_cast<std::size_t>(vertexQuantity)),
      orderedTriangles(3 * static_cast<std::size_t>(triangleQuantity)),
      triangleSlot(static_cast<std::size_t>(triangleQuantity)), m_vertexQuantity(vertexQuantity),
      m_positionCopy(positions, positions + vertexQuantity), m_positions(m_positionCopy.data()),
      m_triangleQuantity(triangleQuantity), m_connectivity(connectivity),
      m_vertices(static_cast<std::size_t>(vertexQuantity)), m_nextVertex(vertexQuantity - 1),
      m_nextTriangle(triangleQuantity - 1)
{
    m_triangles.reserve(static_cast<std::size_t>(triangleQuantity));
    // About one and a half edges per triangle on a closed surface.
    const std::size_t edges = 3 * static_cast<std::size_t>(triangleQuantity) / 2 + 16;
    m_edges.reserve(edges);
}

// The edge (from, to) through the triangles around from; -1 when none has it.
int ClodBuilder::Work::FindEdge(int from, int to) const
{
    for (int t : TrianglesOf(from)) {
        const Triangle& triangle = TriangleAt(t);
        // Side j runs from corner j to corner j + 1.
        for (std::size_t j = 0; j < 3; ++j) {
            if (triangle.vertex[j] != from) continue;
            if (triangle.vertex[(j + 1) % 3] == to) return triangle.edge[j];
            if (triangle.vertex[(j + 2) % 3] == to) return triangle.edge[(j + 2) % 3];
        }
    }
    return -1;
}

int ClodBuilder::Work::CreateEdge(int i0, int i1)
{
    const int edge = NewSlot(m_edges, m_freeEdges);
    Edge& created = EdgeAt(edge);
    created.first = std::min(i0, i1);
    created.second = std::max(i0, i1);
    created.count = 0;
    created.more = -1;
    created.heapPosition = -1;
    return edge;
}

int ClodBuilder::Work::EdgeTriangle(const Edge& edge, int i) const
{
    return i < 2 ? edge.triangle[i]
                 : m_moreTriangles[static_cast<std::size_t>(edge.more)][static_cast<std::size_t>(i - 2)];
}

void ClodBuilder::Work::AddEdgeTriangle(Edge& edge, int triangle)
{
    if (edge.count < 2) {
        edge.triangle[edge.count++] = triangle;
        return;
    }
    if (edge.more < 0) {
        edge.more = static_cast<int>(m_moreTriangles.size());
        m_moreTriangles.emplace_back();
    }
    m_moreTriangles[static_cast<std::size_t>(edge.more)].push_back(triangle);
    ++edge.count;
}

// The later triangles move down one place.
void ClodBuilder::Work::RemoveEdgeTriangle(Edge& edge, int triangle)
{
    int at = 0;
    while (at < edge.count && EdgeTriangle(edge, at) != triangle) ++at;
    if (at == edge.count) return;
    if (edge.count <= 2) {
        if (at == 0) edge.triangle[0] = edge.triangle[1];
    } else {
        std::vector<int>& more = m_moreTriangles[static_cast<std::size_t>(edge.more)];
        if (at < 2) {
            if (at == 0) edge.triangle[0] = edge.triangle[1];
            edge.triangle[1] = more.front();
            more.erase(more.begin());
        } else {
            more.erase(more.begin() + (at - 2));
        }
    }
    --edge.count;
}

float ClodBuilder::Work::Metric(int edge) const
{
    const Edge& e = EdgeAt(edge);
    if (e.count != 2) return NO_COLLAPSE;
    return CombineEdgeMetric(m_positions[e.first], m_positions[e.second], TriangleAt(e.triangle[0]).normal,
                             TriangleAt(e.triangle[1]).normal);
}

// A candidate in the heap gets its recomputed metric.
void ClodBuilder::Work::UpdateMetric(int edge)
{
    const int position = EdgeAt(edge).heapPosition;
    if (position < 0) return;
    assert(m_heap.GetMetric(position) == EdgeAt(edge).metric);
    // An equal metric would leave the heap as it is.
    const float metric = Metric(edge);
    if (metric == EdgeAt(edge).metric) return;
    EdgeAt(edge).metric = metric;
    m_heap.Update(position, metric);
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
// (e01, e12, e20 of the caller's order), triangle. Returns the triangle.
// knownEdges, when given, holds edges e01, e12, e20 already known to exist
// (-1 for the ones to look up).
int ClodBuilder::Work::InsertTriangle(int i0, int i1, int i2, const int* knownEdges)
{
    const std::array<int, 3> rotated = Rotated(i0, i1, i2);
    const int vertices[3] = {i0, i1, i2};
    const int ends[3][2] = {{i0, i1}, {i1, i2}, {i2, i0}};

    // Lookups first, while the lists show the mesh without this triangle.
    int edges[3];
    for (int k = 0; k < 3; ++k) {
        edges[k] = knownEdges && knownEdges[k] >= 0 ? knownEdges[k] : FindEdge(ends[k][0], ends[k][1]);
    }
    int triangle = -1;
    for (int t : TrianglesOf(i0)) {
        if (Same(TriangleAt(t).vertex, rotated)) triangle = t;
    }
    const bool created = triangle < 0;
    if (created) {
        triangle = NewSlot(m_triangles, m_freeTriangles);
        TriangleAt(triangle) = {rotated, {-1, -1, -1}, -1, ComputeTriangleNormal(m_positions, rotated.data())};
    }

    bool vertexCreated[3];
    for (int k = 0; k < 3; ++k) {
        IntList<8>& list = TrianglesOf(vertices[k]);
        vertexCreated[k] = list.Size() == 0;
        if (created) list.Append(triangle);
    }
    bool edgeCreated[3];
    for (int k = 0; k < 3; ++k) {
        edgeCreated[k] = edges[k] < 0;
        if (edgeCreated[k]) edges[k] = CreateEdge(ends[k][0], ends[k][1]);
        if (created) AddEdgeTriangle(EdgeAt(edges[k]), triangle);
    }
    if (created) {
        // The rotation starts at the caller's corner `shift`.
        const int shift = rotated[0] == i0 ? 0 : (rotated[0] == i1 ? 1 : 2);
        for (int j = 0; j < 3; ++j) TriangleAt(triangle).edge[static_cast<std::size_t>(j)] = edges[(j + shift) % 3];
    }

    if (!m_collapsing) return triangle;
    for (int k = 0; k < 3; ++k) {
        if (vertexCreated[k]) EraseRemoved(vertices[k]);
    }
    for (int k = 0; k < 3; ++k) {
        if (edgeCreated[k]) {
            const float metric = Metric(edges[k]);
            EdgeAt(edges[k]).metric = metric;
            m_heap.Insert(edges[k], metric);
        } else {
            UpdateMetric(edges[k]);
        }
    }
    return triangle;
}

// Removal in the triangle's rotated order: the lists, then the hooks in the
// order vertices, edges, triangle.
void ClodBuilder::Work::RemoveTriangle(int triangle)
{
    const Triangle removed = TriangleAt(triangle);
    for (int edge : removed.edge) RemoveEdgeTriangle(EdgeAt(edge), triangle);
    for (int vertex : removed.vertex) TrianglesOf(vertex).Remove(triangle);

    if (m_collapsing) {
        for (int vertex : removed.vertex) {
            if (TrianglesOf(vertex).Size() == 0) AddRemoved(vertex);
        }
    }
    for (int edge : removed.edge) {
        if (EdgeAt(edge).count > 0) continue;
        const int position = EdgeAt(edge).heapPosition;
        // The candidate leaves as if lifted to the top and removed there.
        if (position >= 0) m_heap.Remove(position);
        m_freeEdges.push_back(edge);
    }
    TriangleAt(triangle).vertex[0] = -1;
    m_freeTriangles.push_back(triangle);
}

void ClodBuilder::Work::WriteOrdered(int triangle)
{
    const int firstCorner = TriangleAt(triangle).firstCorner;
    if (firstCorner < 0) return;
    const int input = firstCorner / 3;
    triangleSlot[static_cast<std::size_t>(input)] = m_nextTriangle;
    const std::int32_t* corners = m_connectivity + 3 * static_cast<std::ptrdiff_t>(input);
    std::copy(corners, corners + 3, orderedTriangles.begin() + 3 * static_cast<std::ptrdiff_t>(m_nextTriangle));
    --m_nextTriangle;
}

// Every edge of the vertex has exactly two triangles. The vertex's edges are
// the sides through it of each of its triangles.
bool ClodBuilder::Work::IsInterior(int vertex) const
{
    for (int t : TrianglesOf(vertex)) {
        for (int edge : TriangleAt(t).edge) {
            const Edge& e = EdgeAt(edge);
            if ((e.first == vertex || e.second == vertex) && e.count != 2) return false;
        }
    }
    return true;
}

// Whether joining throw's triangles to keep would give a triangle keep
// already has, in either orientation.
bool ClodBuilder::Work::WouldDuplicateTriangle(int keep, int throwVertex) const
{
    const IntList<8>& keepTriangles = TrianglesOf(keep);
    for (int t : TrianglesOf(throwVertex)) {
        const std::array<int, 3>& vertex = TriangleAt(t).vertex;
        if (vertex[0] == keep || vertex[1] == keep || vertex[2] == keep) continue;
        const int at = vertex[0] == throwVertex ? 0 : (vertex[1] == throwVertex ? 1 : 2);
        const int m = vertex[static_cast<std::size_t>((at + 1) % 3)];
        const int o = vertex[static_cast<std::size_t>((at + 2) % 3)];
        for (int u : keepTriangles) {
            const std::array<int, 3>& other = TriangleAt(u).vertex;
            const bool hasM = other[0] == m || other[1] == m || other[2] == m;
            const bool hasO = other[0] == o || other[1] == o || other[2] == o;
            if (hasM && hasO) return true;
        }
    }
    return false;
}

void ClodBuilder::Work::TryCollapseTop()
{
    const int top = m_heap.GetTop();
    const int ends[2] = {EdgeAt(top).first, EdgeAt(top).second};
    for (int k = 0; k < 2; ++k) {
        const int throwVertex = ends[k];
        const int keep = ends[1 - k];
        if (!IsInterior(throwVertex)) continue;
        if (WouldDuplicateTriangle(keep, throwVertex)) break;
        m_heap.RemoveTop();
        CollapseEdge(top, keep, throwVertex);
        return;
    }
    EdgeAt(top).metric = NO_COLLAPSE;
    m_heap.Update(0, NO_COLLAPSE);
}

void ClodBuilder::Work::CollapseEdge(int edge, int keep, int throwVertex)
{
    m_removedVertices.clear();
    // The edge's own triangles leave, recorded; the edge goes with the last.
    m_edgeTriangles.clear();
    for (int i = 0; i < EdgeAt(edge).count; ++i) m_edgeTriangles.push_back(EdgeTriangle(EdgeAt(edge), i));
    for (int t : m_edgeTriangles) {
        WriteOrdered(t);
        RemoveTriangle(t);
    }

    // Throw's other triangles move to keep: each leaves and comes back with
    // its first throw replaced, in the order of throw's list.
    m_throwTriangles.assign(TrianglesOf(throwVertex).begin(), TrianglesOf(throwVertex).end());
    for (int t : m_throwTriangles) {
        const Triangle moved = TriangleAt(t);
        RemoveTriangle(t);
        const int at = moved.vertex[0] == throwVertex ? 0 : (moved.vertex[1] == throwVertex ? 1 : 2);
        std::array<int, 3> vertex = moved.vertex;
        vertex[static_cast<std::size_t>(at)] = keep;
        // The side opposite throw comes back unchanged; it still exists when
        // another triangle holds it.
        int known[3] = {-1, -1, -1};
        const int opposite = moved.edge[static_cast<std::size_t>((at + 1) % 3)];
        if (EdgeAt(opposite).count > 0) known[(at + 1) % 3] = opposite;
        Triangle& inserted = TriangleAt(InsertTriangle(vertex[0], vertex[1], vertex[2], known));
        // Corner j of the moved triangle is input corner firstCorner % 3 + j
        // (cyclically); the inserted one starts at the moved one's corner
        // `shift`.
        const int input = 3 * (moved.firstCorner / 3);
        const int corner = moved.firstCorner % 3;
        const int shift = inserted.vertex[0] == vertex[0] ? 0 : (inserted.vertex[0] == vertex[1] ? 1 : 2);
        inserted.firstCorner = input + (corner + shift) % 3;
        movedCorners.push_back(input + (corner + at) % 3);
    }

    // The edges of the triangles around keep, in edge order.
    m_aroundKeep.clear();
    for (int t : TrianglesOf(keep)) {
        for (int e : TriangleAt(t).edge) m_aroundKeep.emplace_back(EdgeKey(EdgeAt(e).first, EdgeAt(e).second), e);
    }
    std::sort(m_aroundKeep.begin(), m_aroundKeep.end());
    m_aroundKeep.erase(std::unique(m_aroundKeep.begin(), m_aroundKeep.end()), m_aroundKeep.end());
    for (const auto& [key, e] : m_aroundKeep) UpdateMetric(e);

    for (int vertex : m_removedVertices) {
        vertexOrder[static_cast<std::size_t>(m_nextVertex)] = vertex;
        vertexPosition[static_cast<std::size_t>(vertex)] = m_nextVertex;
        --m_nextVertex;
    }
    collapses.push_back({keep, throwVertex, static_cast<int>(m_removedVertices.size()),
                         static_cast<int>(m_edgeTriangles.size()), static_cast<int>(movedCorners.size())});
}

// No edge may collapse: the vertices left take the remaining slots in
// ascending order, then the triangles left in triangle order (third index,
// then second, then first of the rotated form).
void ClodBuilder::Work::AssignRemaining()
{
    for (int vertex = 0; vertex < m_vertexQuantity; ++vertex) {
        if (TrianglesOf(vertex).Size() == 0) continue;
        vertexOrder[static_cast<std::size_t>(m_nextVertex)] = vertex;
        vertexPosition[static_cast<std::size_t>(vertex)] = m_nextVertex;
        --m_nextVertex;
    }
    std::vector<int> remaining;
    for (std::size_t t = 0; t < m_triangles.size(); ++t) {
        if (m_triangles[t].vertex[0] >= 0) remaining.push_back(static_cast<int>(t));
    }
    std::sort(remaining.begin(), remaining.end(), [this](int a, int b) {
        const std::array<int, 3>& p = TriangleAt(a).vertex;
        const std::array<int, 3>& q = TriangleAt(b).vertex;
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
        const int first = rotated[0] == m_connectivity[3 * i] ? 0 : (rotated[0] == m_connectivity[3 * i + 1] ? 1 : 2);
        TriangleAt(InsertTriangle(rotated[0], rotated[1], rotated[2])).firstCorner = 3 * i + first;
    }

    // The candidates start in edge order.
    std::vector<std::pair<std::uint64_t, int>> order;
    order.reserve(m_edges.size());
    for (std::size_t e = 0; e < m_edges.size(); ++e) {
        order.emplace_back(EdgeKey(m_edges[e].first, m_edges[e].second), static_cast<int>(e));
    }
    std::sort(order.begin(), order.end());
    std::vector<int> candidates(order.size());
    std::vector<float> metrics(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        candidates[i] = order[i].second;
        metrics[i] = Metric(order[i].second);
        EdgeAt(order[i].second).metric = metrics[i];
    }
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

ClodBuilder::ClodBuilder(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* textures,
                         int triangleQuantity, std::int32_t* connectivity, std::vector<CollapseRecord>& records)
{
    records.clear();
    m_refusal = CheckInput(vertexQuantity, vertices, triangleQuantity, connectivity);
    if (!m_refusal.empty()) {
        OutputDebugString("ClodBuilder: " + m_refusal + "; no levels are built\n");
        return;
    }
    Work work(vertexQuantity, vertices, triangleQuantity, connectivity);
    work.Run();

    // The vertices in output order; the connectivity renumbered.
    PermuteVertices(work.vertexOrder, vertices, normals, colors, textures);
    const std::size_t indexQuantity = 3 * static_cast<std::size_t>(triangleQuantity);
    for (std::size_t i = 0; i < indexQuantity; ++i) {
        connectivity[i] = work.vertexPosition[static_cast<std::size_t>(work.orderedTriangles[i])];
    }

    // Record k + 1 lists the positions below 3 T(k + 1) that hold throw once
    // the collapses up to k are applied. Those are the throw corners of the
    // triangles collapse k moved to keep: every other triangle still holding
    // throw then was one of the edge's own, which sit at or beyond 3 T(k + 1).
    records.resize(work.collapses.size() + 1);
    records[0].vertexQuantity = vertexQuantity;
    records[0].triangleQuantity = triangleQuantity;
    int movedBegin = 0;
    for (std::size_t k = 0; k < work.collapses.size(); ++k) {
        const Work::Collapse& collapse = work.collapses[k];
        CollapseRecord& record = records[k + 1];
        record.keep = work.vertexPosition[static_cast<std::size_t>(collapse.keep)];
        record.throwVertex = work.vertexPosition[static_cast<std::size_t>(collapse.throwVertex)];
        record.vertexQuantity = records[k].vertexQuantity - collapse.vertices;
        record.triangleQuantity = records[k].triangleQuantity - collapse.triangles;
        const int movedEnd = collapse.movedEnd;
        if (record.triangleQuantity > 0) {
            record.positions.reserve(static_cast<std::size_t>(movedEnd - movedBegin));
            for (int m = movedBegin; m < movedEnd; ++m) {
                const int corner = work.movedCorners[static_cast<std::size_t>(m)];
                const int slot = work.triangleSlot[static_cast<std::size_t>(corner / 3)];
                record.positions.push_back(3 * slot + corner % 3);
            }
            std::sort(record.positions.begin(), record.positions.end());
        }
        movedBegin = movedEnd;
    }
}

ClodBuilder::~ClodBuilder() = default;

// ---- Shared pieces ---------------------------------------------------------------------------------

namespace {

template <class T>
void Permute(T* values, const std::vector<int>& order)
{
    if (!values) return;
    const std::vector<T> input(values, values + order.size());
    for (std::size_t p = 0; p < order.size(); ++p) values[p] = input[static_cast<std::size_t>(order[p])];
}

} // namespace

void ClodBuilder::PermuteVertices(const std::vector<int>& order, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                                  Vector2* textures)
{
    Permute(vertices, order);
    Permute(normals, order);
    Permute(colors, order);
    Permute(textures, order);
}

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
    return CombineEdgeMetric(positions[a], positions[b], ComputeTriangleNormal(positions, firstTriangle),
                             ComputeTriangleNormal(positions, secondTriangle));
}

Vector3 ClodBuilder::ComputeTriangleNormal(const Vector3* positions, const int* triangle)
{
    const Vector3& p = positions[triangle[0]];
    return (positions[triangle[1]] - p).Cross(positions[triangle[2]] - p);
}

float ClodBuilder::CombineEdgeMetric(const Vector3& a, const Vector3& b, const Vector3& firstNormal,
                                     const Vector3& secondNormal)
{
    const float metric = 10.0f * (b - a).Length() + firstNormal.Cross(secondNormal).Length();
    // Overflowing coordinates give infinities and then NaN, which every heap
    // comparison would take for equality.
    return std::isnan(metric) ? NO_COLLAPSE : metric;
}

} // namespace Tnx
