/*
 * Checks ClodBuilder, which reorders a mesh in place and appends a sequence of collapse records.
 * It checks three things: that its output matches ReferenceClodBuilder bit for bit, that
 * ClodHeap's removal at a position matches lifting the entry to the top and popping it, and that
 * the records describe a valid mesh at every level and undo back to the input. BuildFast and
 * BuildReference take the mesh by value and let the builder rewrite that copy's arrays, so the
 * reordered mesh and its records are inspected together. After an initial record for the whole
 * mesh, each record holds a kept and a thrown vertex, the vertex and triangle counts left, and the
 * connectivity positions that switch from the thrown vertex to the kept one.
 */
#include "engine/geometry/ClodBuilder.h"
#include "engine/geometry/ClodHeap.h"
#include "engine/geometry/tests/support/ReferenceClodBuilder.h"
#include "engine/geometry/tests/support/TestMeshes.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace Tnx {

// Lets GoogleTest print a CollapseRecord in failure messages; it sits in Tnx so that
// argument-dependent lookup finds it.
void PrintTo(const CollapseRecord& record, std::ostream* out)
{
    *out << "{keep " << record.keep << ", throw " << record.throwVertex << ", V " << record.vertexQuantity << ", T "
         << record.triangleQuantity << ", positions";
    for (std::int32_t p : record.positions) *out << ' ' << p;
    *out << '}';
}

} // namespace Tnx

using namespace Tnx;
using namespace Tnx::test;

namespace {

// The builder's result: the mesh after in-place reordering, its collapse records and any refusal
// text.
struct Built {
    TestMesh mesh;
    std::vector<CollapseRecord> records;
    std::string refusal;
};

Built BuildFast(TestMesh mesh)
{
    // The mesh is moved in, so the builder rewrites this copy and not the caller's.
    Built built{std::move(mesh), {}, {}};
    TestMesh& m = built.mesh;
    ClodBuilder builder(m.VertexQuantity(), m.vertices.data(), m.normals.data(), m.colors.data(), m.textures.data(),
                        m.TriangleQuantity(), m.connectivity.data(), built.records);
    // Only the fast builder's refusal is kept; the reference path leaves this field empty.
    built.refusal = builder.GetRefusal();
    return built;
}

Built BuildReference(TestMesh mesh)
{
    Built built{std::move(mesh), {}, {}};
    TestMesh& m = built.mesh;
    ReferenceClodBuilder builder(m.VertexQuantity(), m.vertices.data(), m.normals.data(), m.colors.data(),
                                 m.textures.data(), m.TriangleQuantity(), m.connectivity.data(), built.records);
    return built;
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    // A bitwise comparison lets the huge grid's NaNs compare equal, which == would reject, and
    // tells -0 from +0.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Coordinates near the float limit on some vertices of a noisy grid:
// differences and cross products around them overflow to infinity and then
// to NaN, while the rest of the grid collapses normally.
TestMesh HugeGrid()
{
    TestMesh mesh = Grid(9, 8, 0.3f, 4);
    TestRandom random(5);
    for (Vector3& v : mesh.vertices) {
        // Each vertex gets at most one extreme coordinate, chosen when the draw is 0, 1 or 2.
        const int pick = random.Below(20);
        if (pick == 0) v.z = 3e38f;
        if (pick == 1) v.z = -3e38f;
        if (pick == 2) v.x = -2.9e38f;
    }
    return mesh;
}

// TestMesh::FillAttributes stores each vertex's input index in its normal's
// x, which the reordering carries along.
int InputIndex(const TestMesh& mesh, int position)
{
    return static_cast<int>(mesh.normals[static_cast<std::size_t>(position)].x);
}

// Everything a vertex carries, as one comparable value.
std::array<float, 11> VertexRecord(const TestMesh& mesh, int i)
{
    const auto at = static_cast<std::size_t>(i);
    const Vector3& p = mesh.vertices[at];
    const Vector3& n = mesh.normals[at];
    const ColorRGB& c = mesh.colors[at];
    const Vector2& t = mesh.textures[at];
    // Position, normal, colour and texture: 3 + 3 + 3 + 2 = 11 floats.
    return {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, t.x, t.y};
}

// Every triangle as its three vertex records in winding order.
std::multiset<std::array<std::array<float, 11>, 3>> TriangleRecords(const TestMesh& mesh)
{
    // The multiset ignores triangle order but keeps repeats, so level 0 must hold each input
    // triangle the same number of times as the input does.
    std::multiset<std::array<std::array<float, 11>, 3>> triangles;
    for (int t = 0; t < mesh.TriangleQuantity(); ++t) {
        const std::int32_t* c = &mesh.connectivity[3 * static_cast<std::size_t>(t)];
        triangles.insert({VertexRecord(mesh, c[0]), VertexRecord(mesh, c[1]), VertexRecord(mesh, c[2])});
    }
    return triangles;
}

// The input vertices on the grid's border.
std::set<int> GridBorder(int columns, int rows)
{
    std::set<int> border;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Indices are r * columns + c.
            if (r == 0 || c == 0 || r == rows - 1 || c == columns - 1) border.insert(r * columns + c);
        }
    }
    return border;
}

} // namespace

TEST(ClodBuilderEquality, FastBuilderMatchesTheReferenceBitForBit)
{
    const struct {
        const char* name;
        TestMesh mesh;
    } rows[] = {
        {"single triangle", SingleTriangle()},
        {"tetrahedron", Tetrahedron()},
        {"noisy grid 6x6", Grid(6, 6, 0.3f, 1)},
        {"noisy grid 12x12", Grid(12, 12, 0.3f, 2)},
        {"noisy grid 30x30", Grid(30, 30, 0.3f, 3)},
        {"flat grid 10x10 (ties)", Grid(10, 10, 0.0f)},
        {"icosphere level 1", Icosphere(2)},
        {"icosphere level 2", Icosphere(4)},
        {"icosphere level 3", Icosphere(8)},
        {"torus 20x10", Torus(20, 10)},
        {"non-manifold edge", FinnedGrid(8, 7)},
        {"torus renumbered and shuffled", Shuffled(Torus(12, 8), 99)},
        {"huge coordinates", HugeGrid()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty string from CheckInput means the input is accepted; the huge grid must pass as
        // well.
        ASSERT_EQ(ClodBuilder::CheckInput(row.mesh.VertexQuantity(), row.mesh.vertices.data(),
                                          row.mesh.TriangleQuantity(), row.mesh.connectivity.data()),
                  "");
        const Built fast = BuildFast(row.mesh);
        const Built reference = BuildReference(row.mesh);
        EXPECT_TRUE(SameBits(fast.mesh.vertices, reference.mesh.vertices));
        EXPECT_TRUE(SameBits(fast.mesh.normals, reference.mesh.normals));
        EXPECT_TRUE(SameBits(fast.mesh.colors, reference.mesh.colors));
        EXPECT_TRUE(SameBits(fast.mesh.textures, reference.mesh.textures));
        EXPECT_EQ(fast.mesh.connectivity, reference.mesh.connectivity);
        ASSERT_EQ(fast.records.size(), reference.records.size());
        // Compared one by one so that a failure names the first record that differs, printed
        // through PrintTo.
        for (std::size_t n = 0; n < fast.records.size(); ++n) {
            EXPECT_EQ(fast.records[n], reference.records[n]) << "record " << n;
        }
    }
}

// Taking a candidate out at any position must leave the very array that
// lifting it to the top with -FLT_MAX and removing the top leaves, ties
// included: heaps of every size up to 70, filled from a handful of metrics
// (so equal siblings and equal parents are common, the largest float and
// infinity among them), emptied one random position at a time.
TEST(ClodHeapRemoval, EqualsLiftingToTheTopAndRemovingIt)
{
    // Maps a handle to its slot in an external vector, which the heap keeps up to date as entries
    // move.
    struct Positions {
        std::vector<int>* of;
        int& operator()(int handle) const { return (*of)[static_cast<std::size_t>(handle)]; }
    };
    // The repeated 1.0 and the two extreme values make ties common.
    const float metrics[] = {0.0f, 1.0f, 1.0f, 2.5f, 7.0f, ClodBuilder::NO_COLLAPSE, INFINITY};
    TestRandom random(77);
    for (int size = 1; size <= 70; ++size) {
        for (int round = 0; round < 6; ++round) {
            std::vector<int> handles(static_cast<std::size_t>(size));
            std::vector<float> values(handles.size());
            for (int i = 0; i < size; ++i) {
                handles[static_cast<std::size_t>(i)] = i;
                // Rounds 0 to 2 draw only 0, 1 and 1, giving heavy ties; rounds 3 to 5 draw from
                // all seven metrics.
                values[static_cast<std::size_t>(i)] = metrics[random.Below(round < 3 ? 3 : 7)];
            }
            std::vector<int> literalPositions(handles.size()), removedPositions(handles.size());
            ClodHeap<int, Positions> literal{Positions{&literalPositions}};
            ClodHeap<int, Positions> removed{Positions{&removedPositions}};
            literal.Initialize(handles, values);
            removed.Initialize(handles, values);
            // Some updates first, so the heaps are not only freshly built.
            for (int u = 0; u < size / 3; ++u) {
                const int position = random.Below(size);
                const float metric = metrics[random.Below(7)];
                literal.Update(position, metric);
                removed.Update(position, metric);
            }
            while (!literal.IsEmpty()) {
                SCOPED_TRACE(testing::Message()
                             << "size " << size << ", round " << round << ", " << literal.GetQuantity() << " left");
                const int position = random.Below(literal.GetQuantity());
                // -FLT_MAX moves the entry to the top, where the heap keeps its smallest metric;
                // RemoveTop then pops it.
                literal.Update(position, -FLT_MAX);
                literal.RemoveTop();
                removed.Remove(position);
                ASSERT_EQ(removed.GetQuantity(), literal.GetQuantity());
                // Both position tables and every metric must match after each removal, not only
                // the counts.
                ASSERT_EQ(removedPositions, literalPositions);
                for (int i = 0; i < literal.GetQuantity(); ++i) ASSERT_EQ(removed.GetMetric(i), literal.GetMetric(i));
            }
        }
    }
}

TEST(ClodBuilderProperties, SmallFixtures)
{
    // Nothing collapses: the vertices come out in reverse index order and the
    // triangle is renumbered to match.
    const Built triangle = BuildFast(SingleTriangle());
    ASSERT_EQ(triangle.records.size(), 1u);
    // Record 0 describes the whole mesh: no keep or throw vertex, all 3 vertices and the 1
    // triangle, and no positions.
    EXPECT_EQ(triangle.records[0], (CollapseRecord{-1, -1, 3, 1, {}}));
    EXPECT_EQ(triangle.mesh.vertices, (std::vector<Vector3>{{0, 1, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(triangle.mesh.connectivity, (std::vector<std::int32_t>{2, 1, 0}));

    // Every collapse of a tetrahedron would duplicate a triangle.
    const Built tetrahedron = BuildFast(Tetrahedron());
    ASSERT_EQ(tetrahedron.records.size(), 1u);
    // Only record 0 exists: the builder stops with all 4 vertices and all 4 triangles.
    EXPECT_EQ(tetrahedron.records[0], (CollapseRecord{-1, -1, 4, 4, {}}));

    // Grids lose only inner vertices and keep their whole border.
    const struct {
        int size;
        std::size_t kept;
    } grids[] = {{6, 20}, {12, 44}};
    for (const auto& grid : grids) {
        const Built built = BuildFast(Grid(grid.size, grid.size, 0.3f, 21));
        const std::set<int> border = GridBorder(grid.size, grid.size);
        // Record 0 has no thrown vertex, so the check starts at record 1.
        for (std::size_t n = 1; n < built.records.size(); ++n) {
            EXPECT_FALSE(border.count(InputIndex(built.mesh, built.records[n].throwVertex))) << "record " << n;
        }
        const CollapseRecord& last = built.records.back();
        ASSERT_EQ(static_cast<std::size_t>(last.vertexQuantity), grid.kept);
        // The kept vertices occupy positions 0 to vertexQuantity - 1 of the reordered mesh.
        for (int p = 0; p < last.vertexQuantity; ++p) EXPECT_TRUE(border.count(InputIndex(built.mesh, p)));
    }
}

TEST(ClodBuilderProperties, EveryLevelIsAValidMeshAndTheRecordsUndo)
{
    const struct {
        const char* name;
        TestMesh mesh;
    } rows[] = {{"grid 12x12", Grid(12, 12, 0.3f, 2)}, {"icosphere level 3", Icosphere(8)}, {"torus", Torus(20, 10)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Built built = BuildFast(row.mesh);
        const std::vector<CollapseRecord>& records = built.records;
        ASSERT_GT(records.size(), 1u);
        EXPECT_EQ(records[0], (CollapseRecord{-1, -1, row.mesh.VertexQuantity(), row.mesh.TriangleQuantity(), {}}));

        // Level 0 holds the input's triangles with everything their vertices
        // carry, in their winding.
        EXPECT_EQ(TriangleRecords(built.mesh), TriangleRecords(row.mesh));

        // A working copy, advanced record by record from the finest level towards the coarsest.
        std::vector<std::int32_t> connectivity = built.mesh.connectivity;
        for (std::size_t n = 0; n < records.size(); ++n) {
            SCOPED_TRACE("record " + std::to_string(n));
            const CollapseRecord& record = records[n];
            if (n > 0) {
                const CollapseRecord& finer = records[n - 1];
                ASSERT_LE(record.vertexQuantity, finer.vertexQuantity);
                ASSERT_LE(record.triangleQuantity, finer.triangleQuantity);
                ASSERT_GE(record.keep, 0);
                EXPECT_LT(record.keep, record.vertexQuantity);
                // The thrown vertex lies in the range this level drops from the finer one:
                // [vertexQuantity, finer.vertexQuantity).
                EXPECT_GE(record.throwVertex, record.vertexQuantity);
                EXPECT_LT(record.throwVertex, finer.vertexQuantity);
                // Every listed position lies within the first 3T entries and must still name the
                // thrown vertex before it is switched to the kept one.
                for (std::int32_t p : record.positions) {
                    ASSERT_LT(p, 3 * record.triangleQuantity);
                    EXPECT_EQ(connectivity[static_cast<std::size_t>(p)], record.throwVertex);
                    connectivity[static_cast<std::size_t>(p)] = record.keep;
                }
            }
            std::set<std::array<int, 3>> sets;
            // Only the first triangleQuantity triangles belong to the level; sorted index triples
            // catch degenerate and repeated triangles.
            for (int t = 0; t < record.triangleQuantity; ++t) {
                std::array<int, 3> set;
                for (int k = 0; k < 3; ++k) {
                    set[static_cast<std::size_t>(k)] =
                        connectivity[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(k)];
                    ASSERT_LT(set[static_cast<std::size_t>(k)], record.vertexQuantity);
                }
                std::sort(set.begin(), set.end());
                EXPECT_TRUE(set[0] != set[1] && set[1] != set[2]) << "triangle " << t << " is degenerate";
                EXPECT_TRUE(sets.insert(set).second) << "triangle " << t << " repeats another";
            }
        }
        // Walking back from the last record to record 1 restores each thrown vertex; n is
        // unsigned, and the loop stops once it decrements to 0.
        for (std::size_t n = records.size() - 1; n >= 1; --n) {
            for (std::int32_t p : records[n].positions)
                connectivity[static_cast<std::size_t>(p)] = records[n].throwVertex;
        }
        EXPECT_EQ(connectivity, built.mesh.connectivity);

        // The same input gives the same output.
        const Built again = BuildFast(row.mesh);
        EXPECT_TRUE(SameBits(again.mesh.vertices, built.mesh.vertices));
        EXPECT_EQ(again.mesh.connectivity, built.mesh.connectivity);
        EXPECT_EQ(again.records, built.records);
    }
}
