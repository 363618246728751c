#pragma once
// The adjacency of an indexed triangle mesh: for every vertex index the edges
// and triangles that touch it, for every undirected edge the triangles that
// share it, and one opaque data slot per vertex, edge and triangle. It holds
// indices only, never positions.
//
// Triangles come and go one at a time. A derived class watches every change
// through six hooks, called after the maps are complete on insertion and in
// the order vertices, edges, triangle on both insertion and removal; the
// data slots are the derived class's to fill and free (the topology never
// reads or frees them). A derived class that keeps objects in the slots calls
// RemoveAllTriangles from its own destructor: the base destructor calls no
// hook.
//
// Orders are behaviour: vertices iterate by ascending index, edges by their
// larger index and then the smaller, triangles by their third index, then
// the second, then the first (after rotation). In the per-vertex and per-edge
// lists the two orientations of one triangle are the same entry, while the
// triangle map keeps them apart.
//
// A derived class that overrides one InsertTriangle or RemoveTriangle
// overload brings the others back into scope with
// `using MeshTopology::InsertTriangle; using MeshTopology::RemoveTriangle;`.

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Tnx {

class MeshTopology {
public:
    // An undirected edge: the smaller index first.
    class Edge {
    public:
        Edge() = default;
        Edge(int i0, int i1);

        bool operator==(const Edge& edge) const { return vertex[0] == edge.vertex[0] && vertex[1] == edge.vertex[1]; }
        // The map order: by the larger index, then the smaller.
        bool operator<(const Edge& edge) const;

        int vertex[2] = {-1, -1};
    };

    // A triangle rotated so that its smallest index comes first, keeping its
    // orientation.
    class Triangle {
    public:
        Triangle() = default;
        Triangle(int i0, int i1, int i2);

        // The list equality: the same first index and the other two equal in
        // either order, so both orientations match.
        bool operator==(const Triangle& triangle) const;
        // The map order: by the third index, then the second, then the first
        // (both orientations are different keys).
        bool operator<(const Triangle& triangle) const;

        int vertex[3] = {-1, -1, -1};
    };

    // A short list searched linearly, kept in insertion order; it grows by a
    // fixed step when full.
    template <class T>
    class SmallSet {
    public:
        SmallSet(int capacity, int growBy)
            : m_capacity(capacity), m_growBy(growBy),
              m_elements(std::make_unique<T[]>(static_cast<std::size_t>(capacity)))
        {
        }
        SmallSet(const SmallSet& set)
            : m_capacity(set.m_capacity), m_growBy(set.m_growBy), m_quantity(set.m_quantity),
              m_elements(std::make_unique<T[]>(static_cast<std::size_t>(set.m_capacity)))
        {
            for (int i = 0; i < m_quantity; ++i) m_elements[i] = set.m_elements[i];
        }
        SmallSet& operator=(const SmallSet& set)
        {
            if (this != &set) *this = SmallSet(set);
            return *this;
        }
        SmallSet(SmallSet&&) noexcept = default;
        SmallSet& operator=(SmallSet&&) noexcept = default;

        // False, and no change, when an equal element is present.
        bool Insert(const T& element)
        {
            for (int i = 0; i < m_quantity; ++i) {
                if (m_elements[i] == element) return false;
            }
            if (m_quantity == m_capacity) {
                auto grown = std::make_unique<T[]>(static_cast<std::size_t>(m_capacity + m_growBy));
                for (int i = 0; i < m_quantity; ++i) grown[i] = m_elements[i];
                m_elements = std::move(grown);
                m_capacity += m_growBy;
            }
            m_elements[m_quantity++] = element;
            return true;
        }
        // The later elements move down one place.
        bool Remove(const T& element)
        {
            for (int i = 0; i < m_quantity; ++i) {
                if (m_elements[i] == element) {
                    for (int j = i + 1; j < m_quantity; ++j) m_elements[j - 1] = m_elements[j];
                    --m_quantity;
                    return true;
                }
            }
            return false;
        }

        int GetQuantity() const { return m_quantity; }
        int GetCapacity() const { return m_capacity; }
        int GetGrowBy() const { return m_growBy; }
        const T& operator[](int i) const { return m_elements[i]; }
        const T* begin() const { return m_elements.get(); }
        const T* end() const { return m_elements.get() + m_quantity; }

    private:
        int m_capacity;
        int m_growBy;
        int m_quantity = 0;
        std::unique_ptr<T[]> m_elements;
    };

    using EdgeSet = SmallSet<Edge>;
    using TriangleSet = SmallSet<Triangle>;

    struct VertexAttribute {
        void* data = nullptr;
        EdgeSet edges{8, 8};
        TriangleSet triangles{8, 8};
    };
    struct EdgeAttribute {
        void* data = nullptr;
        TriangleSet triangles{2, 2};
    };
    struct TriangleAttribute {
        void* data = nullptr;
    };

    using VertexMap = std::map<int, VertexAttribute>;
    using EdgeMap = std::map<Edge, EdgeAttribute>;
    using TriangleMap = std::map<Triangle, TriangleAttribute>;
    using TopologyList = std::vector<std::unique_ptr<MeshTopology>>;

    MeshTopology() = default;
    MeshTopology(const MeshTopology&) = delete;
    MeshTopology& operator=(const MeshTopology&) = delete;
    virtual ~MeshTopology();

    // A new, empty topology of the derived kind; the component queries make
    // their outputs with it.
    virtual std::unique_ptr<MeshTopology> CreateEmpty() const;

    // "created" is true when the call added the entry to its map;
    // "destroyed" when it takes the entry out.
    virtual void OnVertexInserted(int vertex, bool created, void*& data);
    virtual void OnVertexRemoved(int vertex, bool destroyed, void* data);
    virtual void OnEdgeInserted(const Edge& edge, bool created, void*& data);
    virtual void OnEdgeRemoved(const Edge& edge, bool destroyed, void* data);
    virtual void OnTriangleInserted(const Triangle& triangle, bool created, void*& data);
    virtual void OnTriangleRemoved(const Triangle& triangle, bool destroyed, void* data);

    // The Triangle forms call the three-index forms through the virtual
    // table. A triangle that repeats an index is refused: no change and no
    // hook. Removing an absent triangle does nothing.
    virtual void InsertTriangle(const Triangle& triangle);
    virtual void InsertTriangle(int i0, int i1, int i2);
    virtual void RemoveTriangle(const Triangle& triangle);
    virtual void RemoveTriangle(int i0, int i1, int i2);
    // Every triangle in map order through the three-index removal, so every
    // hook runs.
    virtual void RemoveAllTriangles();

    // ---- Lookups (null when absent; any vertex order finds an entry) ------------
    void* GetVertexData(int vertex) const;
    const EdgeSet* GetVertexEdges(int vertex) const;
    const TriangleSet* GetVertexTriangles(int vertex) const;
    void* GetEdgeData(int i0, int i1) const;
    void* GetEdgeData(const Edge& edge) const;
    const TriangleSet* GetEdgeTriangles(int i0, int i1) const;
    void* GetTriangleData(int i0, int i1, int i2) const;
    void* GetTriangleData(const Triangle& triangle) const;
    // Clear the set, then every key of the map.
    void GetVertices(std::set<int>& vertices) const;
    void GetEdges(std::set<Edge>& edges) const;
    void GetTriangles(std::set<Triangle>& triangles) const;

    const VertexMap& GetVertexMap() const { return m_vertices; }
    const EdgeMap& GetEdgeMap() const { return m_edges; }
    const TriangleMap& GetTriangleMap() const { return m_triangles; }

    // ---- Whole-mesh queries (an empty mesh answers true) -------------------------
    bool AllEdgesManifold() const; // no edge with more than 2 triangles
    bool AllEdgesInterior() const; // every edge with exactly 2 triangles
    bool IsSingleComponent() const; // every triangle reachable from the first across edges
    // Appends one new topology per connected component.
    void SplitComponents(TopologyList& components) const;
    // Every triangle as index triples, grouped by component (each in triangle
    // key order); offsets gets each component's start followed by the total
    // index count. Both empty when there are no triangles.
    void GetComponentIndices(std::vector<int>& offsets, std::vector<int>& connectivity) const;
    // Removes the component of the first triangle and returns its triangles
    // as index triples.
    std::vector<int> ExtractFirstComponent();
    // False, and no change, when an edge has more than 2 triangles. Else turns
    // triangles in this topology so that neighbours agree and appends one
    // new topology per component.
    bool SplitConsistentComponents(TopologyList& components);
    // Every triangle with its orientation reversed.
    std::unique_ptr<MeshTopology> CreateReversed() const;
    // The map sizes, the mean edges and triangles per vertex and triangles
    // per edge (not numbers for an empty mesh), and the three maxima.
    void ComputeStatistics(int& vertices, int& edges, int& triangles, float& edgesPerVertex, float& trianglesPerVertex,
                           float& trianglesPerEdge, int& maxEdgesPerVertex, int& maxTrianglesPerVertex,
                           int& maxTrianglesPerEdge) const;

private:
    // One traversal of the component walks: each component starts at the
    // first unvisited triangle in map order and grows through a last-in,
    // first-out stack across shared edges. visit receives each triangle as
    // it is popped, with the component number.
    template <class Visit>
    void WalkComponents(bool firstOnly, Visit visit) const;

    VertexMap m_vertices;
    EdgeMap m_edges;
    TriangleMap m_triangles;
};

} // namespace Tnx
