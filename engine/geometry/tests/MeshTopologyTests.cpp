/*
 * Tests MeshTopology's vertex, edge and triangle maps and the lists each entry keeps. The tests
 * cover how triangle and edge keys are normalised and ordered, the order in which insertion and
 * removal fire the hooks (seen through the logging Recorder), and the handling of twin triangles,
 * where both orientations are present. A seeded random run checks the lists against a brute-force
 * model, and the last tests cover the whole-mesh queries. Name, Maps and Apply turn a topology
 * into text and drive step lists, so most checks compare strings.
 */
#include "engine/geometry/MeshTopology.h"
#include "engine/geometry/tests/support/TestMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace Tnx;
using namespace Tnx::test;

namespace {

using Edge = MeshTopology::Edge;
using Triangle = MeshTopology::Triangle;

// Prints the stored pair. The stored pair is always smallest first: Edge(7, 3) prints "(3,7)".
std::string Name(const Edge& e) { return "(" + std::to_string(e.vertex[0]) + "," + std::to_string(e.vertex[1]) + ")"; }

// Prints the stored vertices. The key is rotated so that the smallest index leads while the
// orientation is kept: (4,9,2) and (9,2,4) both print "<2,4,9>".
std::string Name(const Triangle& t)
{
    return "<" + std::to_string(t.vertex[0]) + "," + std::to_string(t.vertex[1]) + "," + std::to_string(t.vertex[2]) +
           ">";
}

// Logs every hook and every three-index removal.
class Recorder : public MeshTopology {
public:
    using MeshTopology::InsertTriangle;
    using MeshTopology::RemoveTriangle;

    // Each hook appends one line. The flag says whether the entry was new or already present on
    // insertion, and whether it was destroyed or kept on removal. The pointer argument is not
    // touched.
    void OnVertexInserted(int vertex, bool created, void*&) override
    {
        log.push_back("V+ " + std::to_string(vertex) + (created ? " new" : " old"));
    }
    void OnVertexRemoved(int vertex, bool destroyed, void*) override
    {
        log.push_back("V- " + std::to_string(vertex) + (destroyed ? " gone" : " kept"));
    }
    void OnEdgeInserted(const Edge& edge, bool created, void*&) override
    {
        log.push_back("E+ " + Name(edge) + (created ? " new" : " old"));
    }
    void OnEdgeRemoved(const Edge& edge, bool destroyed, void*) override
    {
        log.push_back("E- " + Name(edge) + (destroyed ? " gone" : " kept"));
    }
    void OnTriangleInserted(const Triangle& triangle, bool created, void*&) override
    {
        log.push_back("T+ " + Name(triangle) + (created ? " new" : " old"));
    }
    void OnTriangleRemoved(const Triangle& triangle, bool destroyed, void*) override
    {
        log.push_back("T- " + Name(triangle) + (destroyed ? " gone" : " kept"));
    }
    // Logs before delegating, so each "remove" line comes ahead of the hooks that the base call
    // fires. The log also shows removals that find nothing and fire no hook.
    void RemoveTriangle(int i0, int i1, int i2) override
    {
        log.push_back("remove " + std::to_string(i0) + " " + std::to_string(i1) + " " + std::to_string(i2));
        MeshTopology::RemoveTriangle(i0, i1, i2);
    }

    // The tests clear this after setup, so only the steps under test are compared.
    std::vector<std::string> log;
};

// The three maps as one line: vertices | edges | triangles, in map order.
std::string Maps(const MeshTopology& topology)
{
    // The separators are written even when the maps are empty, so an empty topology gives "| |".
    std::string text;
    for (const auto& entry : topology.GetVertexMap()) text += std::to_string(entry.first) + " ";
    text += "|";
    for (const auto& entry : topology.GetEdgeMap()) text += " " + Name(entry.first);
    text += " |";
    for (const auto& entry : topology.GetTriangleMap()) text += " " + Name(entry.first);
    return text;
}

// One operation for Apply: insert is true to insert i0, i1, i2 and false to remove them.
struct Step {
    bool insert;
    int i0, i1, i2;
};

// Runs the steps in list order. RemoveTriangle is virtual, so a Recorder passed here still logs
// its removals.
void Apply(MeshTopology& topology, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (step.insert) {
            topology.InsertTriangle(step.i0, step.i1, step.i2);
        } else {
            topology.RemoveTriangle(step.i0, step.i1, step.i2);
        }
    }
}

} // namespace

TEST(MeshTopologyKeys, RotationAndOrders)
{
    // Every rotation of one orientation gives the same key.
    for (const auto& t : {Triangle(4, 9, 2), Triangle(9, 2, 4), Triangle(2, 4, 9)}) EXPECT_EQ(Name(t), "<2,4,9>");
    // Swapping two indices reverses the orientation and gives another key, rotated to "<2,9,4>".
    EXPECT_EQ(Name(Triangle(4, 2, 9)), "<2,9,4>");
    // In lists the two orientations are one entry; as map keys they differ.
    EXPECT_TRUE(Triangle(2, 4, 9) == Triangle(2, 9, 4));
    // Equality ignores orientation, but one orientation still orders before the other. A set or
    // map therefore keeps both as separate keys.
    EXPECT_TRUE(Triangle(2, 4, 9) < Triangle(2, 9, 4) || Triangle(2, 9, 4) < Triangle(2, 4, 9));
    EXPECT_EQ(Name(Edge(7, 3)), "(3,7)");

    // Edges by the larger index, triangles by the third: (3,4) comes before
    // (0,5), and <1,3,2> before <0,2,9>; with equal thirds the second decides.
    MeshTopology topology;
    // Traced: the triangle keys have thirds 2, 3, 3, 8 and 9. <1,4,3> and <0,5,3> tie on the
    // third, and the second index (4 before 5) puts <1,4,3> first.
    Apply(topology, {{true, 0, 2, 9}, {true, 1, 3, 2}, {true, 0, 5, 3}, {true, 1, 4, 3}, {true, 3, 4, 8}});
    std::set<Edge> edges;
    topology.GetEdges(edges);
    std::string edgeText;
    for (const Edge& e : edges) edgeText += Name(e);
    EXPECT_EQ(edgeText, "(0,2)(1,2)(0,3)(1,3)(2,3)(1,4)(3,4)(0,5)(3,5)(3,8)(4,8)(0,9)(2,9)");
    std::set<Triangle> triangles;
    topology.GetTriangles(triangles);
    std::string triangleText;
    for (const Triangle& t : triangles) triangleText += Name(t);
    EXPECT_EQ(triangleText, "<1,3,2><1,4,3><0,5,3><3,4,8><0,2,9>");
}

TEST(MeshTopologyHooks, OperationSequencesCallTheHooksInOrder)
{
    // Per case: setup runs first and its log is dropped, then the steps run. If removeAll is set,
    // RemoveAllTriangles follows. The resulting log and maps must then match exactly.
    const struct {
        const char* what;
        std::vector<Step> setup;
        std::vector<Step> steps;
        bool removeAll;
        std::vector<std::string> log;
        std::string maps;
    } cases[] = {
        {"insert: vertices in the caller's order, then e01, e12, e20, then the triangle",
         {},
         {{true, 5, 2, 7}},
         false,
         {"V+ 5 new", "V+ 2 new", "V+ 7 new", "E+ (2,5) new", "E+ (2,7) new", "E+ (5,7) new", "T+ <2,7,5> new"},
         "2 5 7 | (2,5) (2,7) (5,7) | <2,7,5>"},
        {"the same triangle again changes nothing and creates nothing",
         {{true, 5, 2, 7}},
         {{true, 2, 7, 5}},
         false,
         {"V+ 2 old", "V+ 7 old", "V+ 5 old", "E+ (2,7) old", "E+ (5,7) old", "E+ (2,5) old", "T+ <2,7,5> old"},
         "2 5 7 | (2,5) (2,7) (5,7) | <2,7,5>"},
        {"a rotation removes it",
         {{true, 5, 2, 7}},
         {{false, 7, 5, 2}},
         false,
         {"remove 7 5 2", "V- 7 gone", "V- 5 gone", "V- 2 gone", "E- (5,7) gone", "E- (2,5) gone", "E- (2,7) gone",
          "T- <2,7,5> gone"},
         "| |"},
        {"the other rotation removes it too",
         {{true, 5, 2, 7}},
         {{false, 2, 7, 5}},
         false,
         {"remove 2 7 5", "V- 2 gone", "V- 7 gone", "V- 5 gone", "E- (2,7) gone", "E- (5,7) gone", "E- (2,5) gone",
          "T- <2,7,5> gone"},
         "| |"},
        {"the last triangle around a vertex: the vertex goes before its edges",
         {{true, 1, 2, 3}, {true, 1, 3, 4}},
         {{false, 1, 3, 4}},
         false,
         {"remove 1 3 4", "V- 1 kept", "V- 3 kept", "V- 4 gone", "E- (1,3) kept", "E- (3,4) gone", "E- (1,4) gone",
          "T- <1,3,4> gone"},
         "1 2 3 | (1,2) (1,3) (2,3) | <1,2,3>"},
        {"an absent triangle calls no hook",
         {{true, 1, 2, 3}},
         {{false, 1, 3, 2}, {false, 1, 2, 4}},
         false,
         {"remove 1 3 2", "remove 1 2 4"},
         "1 2 3 | (1,2) (1,3) (2,3) | <1,2,3>"},
        {"a repeated index is refused", {}, {{true, 1, 1, 2}}, false, {}, "| |"},
        {"removing everything walks the triangle map through the three-index removal",
         {{true, 1, 2, 3}, {true, 0, 5, 1}, {true, 2, 4, 3}},
         {},
         true,
         {"remove 0 5 1",  "V- 0 gone",       "V- 5 gone",     "V- 1 kept",       "E- (0,5) gone", "E- (1,5) gone",
          "E- (0,1) gone", "T- <0,5,1> gone", "remove 1 2 3",  "V- 1 gone",       "V- 2 kept",     "V- 3 kept",
          "E- (1,2) gone", "E- (2,3) kept",   "E- (1,3) gone", "T- <1,2,3> gone", "remove 2 4 3",  "V- 2 gone",
          "V- 4 gone",     "V- 3 gone",       "E- (2,4) gone", "E- (3,4) gone",   "E- (2,3) gone", "T- <2,4,3> gone"},
         "| |"},
    };
    // A fresh Recorder per case keeps state from leaking between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder topology;
        Apply(topology, c.setup);
        // Drops the setup's hook lines, so a case such as re-insertion shows only the "old"
        // reports.
        topology.log.clear();
        Apply(topology, c.steps);
        // The expected log starts each triangle with a "remove" line. So the bulk removal goes
        // through the virtual three-index removal, in triangle-map order: <0,5,1> (third 1), then
        // <1,2,3> before <2,4,3> (tied on third 3, second 2 before 4).
        if (c.removeAll) topology.RemoveAllTriangles();
        EXPECT_EQ(topology.log, c.log);
        EXPECT_EQ(Maps(topology), c.maps);
    }
}

TEST(MeshTopologyTwins, RemovingBothOrientationsInEitherOrderEmptiesTheTopology)
{
    for (bool sameFirst : {true, false}) {
        SCOPED_TRACE(sameFirst ? "the first inserted leaves first" : "the second inserted leaves first");
        Recorder topology;
        // Inserts both orientations of one triangle. They become two map keys but compare equal in
        // the lists.
        topology.InsertTriangle(3, 6, 8);
        topology.InsertTriangle(3, 8, 6);
        // Two keys, one list entry.
        EXPECT_EQ(topology.GetTriangleMap().size(), 2u);
        // The twins share one list entry, because list membership uses the orientation-blind
        // equality.
        EXPECT_EQ(topology.GetVertexTriangles(3)->GetQuantity(), 1);
        EXPECT_EQ(topology.GetEdgeTriangles(6, 8)->GetQuantity(), 1);

        topology.log.clear();
        // The first removal deletes the shared vertex and edge entries. That leaves the remaining
        // twin key with no lists at all.
        topology.RemoveTriangle(3, sameFirst ? 6 : 8, sameFirst ? 8 : 6);
        // The shared entries went with the first; the second finds none and
        // reports only itself.
        EXPECT_EQ(topology.GetVertexMap().size(), 0u);
        // Clears the log so only the second removal's reports are compared.
        topology.log.clear();
        topology.RemoveTriangle(3, sameFirst ? 8 : 6, sameFirst ? 6 : 8);
        EXPECT_EQ(topology.log, (std::vector<std::string>{sameFirst ? "remove 3 8 6" : "remove 3 6 8",
                                                          sameFirst ? "T- <3,8,6> gone" : "T- <3,6,8> gone"}));
        EXPECT_EQ(Maps(topology), "| |");

        // The component walks and removal of everything survive a twin left
        // without lists too.
        topology.InsertTriangle(3, 6, 8);
        topology.InsertTriangle(3, 8, 6);
        // Leaves a twin key whose vertex and edge entries have already gone. The component queries
        // below must cope with that.
        topology.RemoveTriangle(3, 6, 8);
        std::vector<int> offsets;
        std::vector<int> connectivity;
        // The offsets give where each component's indices start, plus the final end. {0, 3} is one
        // component of one triangle.
        topology.GetComponentIndices(offsets, connectivity);
        EXPECT_EQ(offsets, (std::vector<int>{0, 3}));
        EXPECT_TRUE(topology.IsSingleComponent());
        // Returns the remaining twin's indices and removes it, which empties the maps.
        EXPECT_EQ(topology.ExtractFirstComponent(), (std::vector<int>{3, 8, 6}));
        EXPECT_EQ(Maps(topology), "| |");
    }
}

TEST(MeshTopologyLists, RandomChangesAgreeWithABruteForceModel)
{
    // The model keeps the lists as plain vectors in insertion order. Twins
    // (both orientations present) are left out: their shared list entry is
    // covered above.
    struct Model {
        // Plain containers in insertion order. Each vertex or edge list is compared element by
        // element with the topology's list.
        std::set<Triangle> triangles;
        std::map<int, std::vector<Edge>> vertexEdges;
        std::map<int, std::vector<Triangle>> vertexTriangles;
        std::map<Edge, std::vector<Triangle>> edgeTriangles;
    } model;
    // Appends only when the value is absent, so each value appears once, as in the topology's
    // lists.
    auto add = [](auto& list, const auto& value) {
        if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
    };
    // Removes the first match. An absent value is a no-op.
    auto erase = [](auto& list, const auto& value) {
        const auto at = std::find(list.begin(), list.end(), value);
        if (at != list.end()) list.erase(at);
    };

    MeshTopology topology;
    // The fixed seed makes every run draw the same 3000 steps.
    TestRandom random(2024);
    for (int step = 0; step < 3000; ++step) {
        int v[3];
        // Redraws until the three indices, drawn from Below(9), are all different. Repeated
        // indices are refused by the topology and are covered in the hook test.
        do {
            for (int& i : v) i = random.Below(9);
        } while (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]);
        const Triangle key(v[0], v[1], v[2]);
        const Triangle twin(v[0], v[2], v[1]);
        const Edge edges[3] = {Edge(v[0], v[1]), Edge(v[1], v[2]), Edge(v[2], v[0])};
        // Below(3) picks between insertion (nonzero) and removal (zero).
        if (random.Below(3) != 0) {
            // Skips the step, and this step's checks with it, when the reverse orientation is
            // present, so the model never holds twins.
            if (model.triangles.count(twin)) continue;
            topology.InsertTriangle(v[0], v[1], v[2]);
            // The topology is called even for a duplicate. The model changes only when the key is
            // new, since re-insertion must leave the lists unchanged.
            if (model.triangles.insert(key).second) {
                // Each vertex gets its two incident edges in this order. The comparisons below are
                // order-sensitive, so this order is the one the topology must append in.
                add(model.vertexEdges[v[0]], edges[0]);
                add(model.vertexEdges[v[0]], edges[2]);
                add(model.vertexEdges[v[1]], edges[0]);
                add(model.vertexEdges[v[1]], edges[1]);
                add(model.vertexEdges[v[2]], edges[1]);
                add(model.vertexEdges[v[2]], edges[2]);
                for (int i : v) add(model.vertexTriangles[i], key);
                for (const Edge& e : edges) add(model.edgeTriangles[e], key);
            }
        } else {
            // The topology is always called. The model changes only if the key was present,
            // because removing an absent triangle must change nothing.
            topology.RemoveTriangle(v[0], v[1], v[2]);
            if (model.triangles.erase(key)) {
                // An edge leaves the model only when its last triangle goes. Its two vertices then
                // lose it from their edge lists.
                for (const Edge& e : edges) {
                    erase(model.edgeTriangles[e], key);
                    if (!model.edgeTriangles[e].empty()) continue;
                    model.edgeTriangles.erase(e);
                    erase(model.vertexEdges[e.vertex[0]], e);
                    erase(model.vertexEdges[e.vertex[1]], e);
                }
                for (int i : v) {
                    erase(model.vertexTriangles[i], key);
                    // A vertex is dropped only when it has neither triangles nor edges left, which
                    // matches the invariant asserted below.
                    if (model.vertexTriangles[i].empty() && model.vertexEdges[i].empty()) {
                        model.vertexTriangles.erase(i);
                        model.vertexEdges.erase(i);
                    }
                }
            }
        }

        // The map sizes must agree after every step, not just at the end.
        ASSERT_EQ(topology.GetTriangleMap().size(), model.triangles.size()) << "step " << step;
        ASSERT_EQ(topology.GetVertexMap().size(), model.vertexTriangles.size()) << "step " << step;
        ASSERT_EQ(topology.GetEdgeMap().size(), model.edgeTriangles.size()) << "step " << step;
        for (const auto& [vertex, attribute] : topology.GetVertexMap()) {
            const std::vector<Edge> edgeList(attribute.edges.begin(), attribute.edges.end());
            const std::vector<Triangle> triangleList(attribute.triangles.begin(), attribute.triangles.end());
            ASSERT_EQ(edgeList, model.vertexEdges[vertex]) << "step " << step << " vertex " << vertex;
            ASSERT_EQ(triangleList, model.vertexTriangles[vertex]) << "step " << step << " vertex " << vertex;
            // The invariants: every vertex has an edge or a triangle.
            ASSERT_GT(attribute.edges.GetQuantity() + attribute.triangles.GetQuantity(), 0);
        }
        for (const auto& [edge, attribute] : topology.GetEdgeMap()) {
            const std::vector<Triangle> triangleList(attribute.triangles.begin(), attribute.triangles.end());
            ASSERT_EQ(triangleList, model.edgeTriangles[edge]) << "step " << step << " edge " << Name(edge);
            ASSERT_GT(attribute.triangles.GetQuantity(), 0);
        }
        // Every triangle must be reachable from each of its vertices and from each edge (k, k+1
        // mod 3) around it.
        for (const auto& entry : topology.GetTriangleMap()) {
            const Triangle& t = entry.first;
            for (int k = 0; k < 3; ++k) {
                const MeshTopology::TriangleSet* around = topology.GetVertexTriangles(t.vertex[k]);
                ASSERT_TRUE(around);
                ASSERT_NE(std::find(around->begin(), around->end(), t), around->end());
                const MeshTopology::TriangleSet* shared = topology.GetEdgeTriangles(t.vertex[k], t.vertex[(k + 1) % 3]);
                ASSERT_TRUE(shared);
                ASSERT_NE(std::find(shared->begin(), shared->end(), t), shared->end());
            }
        }
    }

    // Lists grow by their step: a vertex with 9 edges holds 16, an edge with
    // 3 triangles holds 4.
    MeshTopology fan;
    // Vertex 0 gets edges to 1 through 9, so 9 edges. Vertex 1 has only (0,1) and (1,2), so 2
    // edges.
    for (int i = 1; i <= 8; ++i) fan.InsertTriangle(0, i, i + 1);
    ASSERT_EQ(fan.GetVertexEdges(0)->GetQuantity(), 9);
    // 9 edges overflow a capacity of 8, and the list grows to 16. Vertex 1's 2 edges fit in the
    // first 8.
    EXPECT_EQ(fan.GetVertexEdges(0)->GetCapacity(), 16);
    EXPECT_EQ(fan.GetVertexEdges(1)->GetCapacity(), 8);
    // Edge (0,1) already carries (0,1,2). These two make 3 triangles, which need capacity 4. Edge
    // (1,2) keeps its single triangle in capacity 2.
    fan.InsertTriangle(0, 1, 20);
    fan.InsertTriangle(0, 1, 21);
    ASSERT_EQ(fan.GetEdgeTriangles(0, 1)->GetQuantity(), 3);
    EXPECT_EQ(fan.GetEdgeTriangles(0, 1)->GetCapacity(), 4);
    EXPECT_EQ(fan.GetEdgeTriangles(1, 2)->GetCapacity(), 2);
}

TEST(MeshTopologyQueries, Atlas)
{
    std::vector<int> offsets;
    std::vector<int> connectivity;

    // Two quads that share nothing.
    MeshTopology quads;
    // Indices 0–3 and 10–13 share no vertex, so this gives two components.
    Apply(quads, {{true, 0, 1, 2}, {true, 0, 2, 3}, {true, 10, 11, 12}, {true, 10, 12, 13}});
    EXPECT_FALSE(quads.IsSingleComponent());
    EXPECT_TRUE(quads.AllEdgesManifold());
    // Each quad's outline edges have only one triangle, so the mesh is not all interior.
    EXPECT_FALSE(quads.AllEdgesInterior());
    quads.GetComponentIndices(offsets, connectivity);
    // Two components of 6 indices each: starts at 0 and 6, end at 12.
    EXPECT_EQ(offsets, (std::vector<int>{0, 6, 12}));
    EXPECT_EQ(connectivity, (std::vector<int>{0, 1, 2, 0, 2, 3, 10, 11, 12, 10, 12, 13}));
    MeshTopology::TopologyList parts;
    // One topology per component, in component order. parts[1] is the quad on 10–13.
    quads.SplitComponents(parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(Maps(*parts[1]), "10 11 12 13 | (10,11) (10,12) (11,12) (10,13) (12,13) | <10,11,12> <10,12,13>");
    // The first component leaves; the other stays.
    EXPECT_EQ(quads.ExtractFirstComponent(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Maps(quads), "10 11 12 13 | (10,11) (10,12) (11,12) (10,13) (12,13) | <10,11,12> <10,12,13>");
    // Reversed copies turn every triangle over.
    EXPECT_EQ(Maps(*quads.CreateReversed()),
              "10 11 12 13 | (10,11) (10,12) (11,12) (10,13) (12,13) | <10,12,11> <10,13,12>");

    // A strip of four triangles with the third flipped: made consistent in
    // place, one component.
    MeshTopology strip;
    // The third triangle (2,4,3) runs 3→2 along edge (2,3), just as (2,1,3) does, so the two
    // neighbours disagree.
    Apply(strip, {{true, 0, 1, 2}, {true, 2, 1, 3}, {true, 2, 4, 3}, {true, 4, 5, 3}});
    MeshTopology::TopologyList consistent;
    // Reorients inside strip itself and also returns copies. The single copy must match the
    // modified strip.
    ASSERT_TRUE(strip.SplitConsistentComponents(consistent));
    ASSERT_EQ(consistent.size(), 1u);
    EXPECT_EQ(Maps(strip), Maps(*consistent[0]));
    for (const auto& [edge, attribute] : strip.GetEdgeMap()) {
        if (attribute.triangles.GetQuantity() != 2) continue;
        // Neighbours run along their shared edge in opposite directions.
        int forward = 0;
        for (const Triangle& t : attribute.triangles) {
            for (int k = 0; k < 3; ++k) {
                // Counts the triangles that run vertex[0]→vertex[1]. Exactly one means the two
                // neighbours run opposite ways.
                if (t.vertex[k] == edge.vertex[0] && t.vertex[(k + 1) % 3] == edge.vertex[1]) ++forward;
            }
        }
        EXPECT_EQ(forward, 1) << Name(edge);
    }
    // The flipped triangle is now stored under the reversed key <2,3,4>.
    EXPECT_EQ(strip.GetTriangleMap().count(Triangle(2, 3, 4)), 1u);

    // Three triangles on one edge: not manifold, and nothing is reoriented.
    MeshTopology fan;
    // Edge (0,1) is in all three triangles.
    Apply(fan, {{true, 0, 1, 2}, {true, 1, 0, 3}, {true, 0, 1, 4}});
    EXPECT_FALSE(fan.AllEdgesManifold());
    const std::string before = Maps(fan);
    MeshTopology::TopologyList none;
    // A non-manifold edge makes the reorientation fail. It fills no list and leaves the maps as
    // they were.
    EXPECT_FALSE(fan.SplitConsistentComponents(none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(Maps(fan), before);

    int vertices = 0, edges = 0, triangles = 0, maxEdges = 0, maxTriangles = 0, maxEdgeTriangles = 0;
    float edgesPerVertex = 0, trianglesPerVertex = 0, trianglesPerEdge = 0;
    fan.ComputeStatistics(vertices, edges, triangles, edgesPerVertex, trianglesPerVertex, trianglesPerEdge, maxEdges,
                          maxTriangles, maxEdgeTriangles);
    // Traced: vertices 0–4 make 5. The edges are (0,1), (0,2), (1,2), (0,3), (1,3), (0,4) and
    // (1,4), so 7.
    EXPECT_EQ(vertices, 5);
    EXPECT_EQ(edges, 7);
    EXPECT_EQ(triangles, 3);
    // Each edge counts at both ends: 2·7 = 14 over 5 vertices.
    EXPECT_FLOAT_EQ(edgesPerVertex, 14.0f / 5.0f);
    // Each triangle counts at its three vertices: 3·3 = 9 over 5.
    EXPECT_FLOAT_EQ(trianglesPerVertex, 9.0f / 5.0f);
    // Each triangle counts on its three edges: 9 over 7 edges.
    EXPECT_FLOAT_EQ(trianglesPerEdge, 9.0f / 7.0f);
    // Vertices 0 and 1 each have 4 edges and lie in all 3 triangles. Edge (0,1) carries all 3
    // triangles.
    EXPECT_EQ(maxEdges, 4);
    EXPECT_EQ(maxTriangles, 3);
    EXPECT_EQ(maxEdgeTriangles, 3);

    // The empty topology.
    MeshTopology empty;
    // The checks over edges and components hold when there is nothing to check.
    EXPECT_TRUE(empty.AllEdgesManifold());
    EXPECT_TRUE(empty.AllEdgesInterior());
    EXPECT_TRUE(empty.IsSingleComponent());
    empty.GetComponentIndices(offsets, connectivity);
    EXPECT_TRUE(offsets.empty());
    EXPECT_TRUE(connectivity.empty());
    EXPECT_TRUE(empty.ExtractFirstComponent().empty());
    empty.ComputeStatistics(vertices, edges, triangles, edgesPerVertex, trianglesPerVertex, trianglesPerEdge, maxEdges,
                            maxTriangles, maxEdgeTriangles);
    EXPECT_EQ(vertices + edges + triangles, 0);
    // With no vertices or edges, the averages are 0/0 in float and come out NaN.
    EXPECT_TRUE(std::isnan(edgesPerVertex) && std::isnan(trianglesPerVertex) && std::isnan(trianglesPerEdge));
}

TEST(MeshTopologyQueries, ClosedMeshesAreInteriorAndSingle)
{
    // The level-2 icosphere has 80 triangles, and every edge is shared by exactly two of them.
    const TestMesh sphere = Icosphere(2);
    MeshTopology topology;
    for (int t = 0; t < sphere.TriangleQuantity(); ++t) {
        topology.InsertTriangle(sphere.connectivity[3 * static_cast<std::size_t>(t)],
                                sphere.connectivity[3 * static_cast<std::size_t>(t) + 1],
                                sphere.connectivity[3 * static_cast<std::size_t>(t) + 2]);
    }
    // A closed surface has no edge with a single triangle.
    EXPECT_TRUE(topology.AllEdgesInterior());
    EXPECT_TRUE(topology.IsSingleComponent());
    MeshTopology::TopologyList parts;
    EXPECT_TRUE(topology.SplitConsistentComponents(parts));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->GetTriangleMap().size(), 80u);
}
