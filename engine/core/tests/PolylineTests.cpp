/*
 * Tests Polyline normals, segments and indices, and Polypoint active quantity. ComputeModelNormals
 * is checked on bends, closed loops, straight runs and degenerate inputs, with marker-filled
 * normals to show which vertices were written. Further tests cover segment endpoints for open and
 * closed lines, how replacing vertex data rebuilds the indices, drawing through RecordingRenderer,
 * printing and the memory figure. The Polypoint tests check that the whole set is drawn whatever
 * the active quantity and that the stored quantity is kept while its in-range value is clamped.
 */
#include "MathTestSupport.h"
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordingRenderer.h"

#include "engine/core/Polyline.h"
#include "engine/core/Polypoint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

Vector3* Points(const std::vector<Vector3>& points)
{
    // The copy goes into a new[] array that is handed to a constructor.
    auto* array = new Vector3[points.size()];
    std::copy(points.begin(), points.end(), array);
    return array;
}

// Normals filled with a marker, so that "left alone" shows.
Vector3* Marked(std::size_t n)
{
    auto* normals = new Vector3[n];
    // Normal computation never produces (9,9,9), so a remaining marker shows the vertex was not
    // written.
    for (std::size_t i = 0; i < n; ++i) normals[i] = Vector3(9, 9, 9);
    return normals;
}

} // namespace

TEST(Polyline, ModelNormals)
{
    // h = √0.5 ≈ 0.707, the component of a unit diagonal.
    const float h = std::sqrt(0.5f);
    const struct {
        const char* label;
        std::vector<Vector3> points;
        bool closed;
        std::vector<Vector3> normals;
    } cases[] = {
        {"bend", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false, {{h, -h, 0}, {h, -h, 0}, {h, -h, 0}}},
        {"closed square: outward diagonals",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         true,
         {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}},
        {"straight stretch", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false, {{}, {}, {}, {}}},
        // The coincident neighbour's direction is zero (left as it is), so
        // the normal points away from the other neighbour alone.
        {"coincident neighbours", {{0, 0, 0}, {0, 0, 0}, {0, 2, 0}}, false, {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}}},
        {"one vertex", {{4, 5, 6}}, false, {{}}},
        {"one vertex, closed", {{4, 5, 6}}, true, {{}}},
        {"two vertices, closed", {{0, 0, 0}, {0, 0, 2}}, true, {{0, 0, -1}, {0, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t n = c.points.size();
        RefPointer<Polyline> line =
            new Polyline(static_cast<int>(n), Points(c.points), Marked(n), nullptr, nullptr, c.closed);
        line->ComputeModelNormals(); // one vertex: no neighbour is read (AddressSanitizer)
        // One vertex still gets a zero normal, replacing the marker.
        for (std::size_t i = 0; i < n; ++i) EXPECT_TRUE(NearVector(line->GetNormals()[i], c.normals[i], 1e-6f)) << i;
    }

    // Two vertices, open: each end copies the other's normal (the second
    // ends as the first had it).
    RefPointer<Polyline> pair = new Polyline(2, Points({{0, 0, 0}, {1, 0, 0}}), Array<Vector3>({{1, 2, 3}, {4, 5, 6}}),
                                             nullptr, nullptr, false);
    // Vertex 0 copies normal 1, (4,5,6); vertex 1 then copies vertex 0's new value, so both end as
    // (4,5,6).
    pair->ComputeModelNormals();
    EXPECT_EQ(pair->GetNormals()[0], Vector3(4, 5, 6));
    EXPECT_EQ(pair->GetNormals()[1], Vector3(4, 5, 6));

    // Without a normal array nothing is created or written.
    RefPointer<Polyline> bare =
        new Polyline(3, Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), nullptr, nullptr, nullptr, false);
    bare->ComputeModelNormals();
    EXPECT_EQ(bare->GetNormals(), nullptr);
    // Nor on the stream's default object.
    RefPointer<Polyline> empty = new Polyline;
    // The default object has no indices, and computing normals on it is a no-op.
    empty->ComputeModelNormals();
    EXPECT_EQ(empty->GetIndices(), nullptr);
}

TEST(Polyline, SegmentsIndicesAndDraw)
{
    const std::vector<Vector3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        RefPointer<Polyline> line = new Polyline(4, Points(square), nullptr, nullptr, nullptr, closed);
        const int segments = closed ? 4 : 3;
        // Segment i runs from vertex i to vertex (i+1) mod 4; only a closed line has segment 3,
        // which returns from (0,1,0) to the origin.
        for (int i = 0; i < segments; ++i) {
            Vector3 a;
            Vector3 b;
            line->GetSegment(i, a, b);
            EXPECT_EQ(a, square[static_cast<std::size_t>(i)]);
            EXPECT_EQ(b, square[static_cast<std::size_t>((i + 1) % 4)]);
        }
        // The index array is 0..n−1 whether the line is closed or not.
        EXPECT_EQ(std::vector<int>(line->GetIndices(), line->GetIndices() + 4), (std::vector<int>{0, 1, 2, 3}));
    }

    // New vertex data rebuilds the index array for the new quantity and
    // drops the units beyond 0.
    RefPointer<Polyline> line = new Polyline(2, Points({{0, 0, 0}, {1, 0, 0}}), nullptr, nullptr, nullptr, false);
    line->SetName("path");
    line->SetVertexData(5, Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}), nullptr, nullptr, nullptr,
                        true);
    EXPECT_TRUE(line->GetClosed());
    EXPECT_EQ(std::vector<int>(line->GetIndices(), line->GetIndices() + 5), (std::vector<int>{0, 1, 2, 3, 4}));
    Vector3 a;
    Vector3 b;
    // Segment 4 of the closed five-vertex line wraps from the last vertex to vertex 0.
    line->GetSegment(4, a, b);
    EXPECT_EQ(a, Vector3(4, 0, 0));
    EXPECT_EQ(b, Vector3(0, 0, 0));

    RecordingRenderer renderer;
    line->Draw(renderer);
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"draw Polyline path"}));
    EXPECT_EQ(renderer.states[0], line.get());

    const std::string text = line->BuildPrintTree()->ToText(2);
    EXPECT_NE(text.find("TnxPolyline <path>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("closed = true"), std::string::npos) << text;
    // The extra 20 bytes are five indices of four bytes each.
    EXPECT_EQ(line->GetMemorySize(),
              line->Geometry::GetMemorySize() + static_cast<int>(sizeof(Polyline) - sizeof(Geometry)) + 20);
}

TEST(Polypoint, ActiveQuantityDrawAndPrint)
{
    RefPointer<Polypoint> points =
        new Polypoint(5, Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}), nullptr, nullptr, nullptr);
    points->SetName("stars");
    EXPECT_EQ(points->GetActiveQuantity(), 5);
    points->SetActiveQuantity(2);
    // The index array keeps all five entries whatever the active quantity.
    EXPECT_EQ(std::vector<int>(points->GetIndices(), points->GetIndices() + 5), (std::vector<int>{0, 1, 2, 3, 4}));

    // The slot receives the whole set, whatever the active quantity.
    RecordingRenderer renderer;
    int drawnVertices = 0;
    renderer.onCall = [&](const std::string& call) {
        if (call == "draw Polypoint stars") {
            // This reads the vertex quantity of the object handed to the draw slot.
            drawnVertices = static_cast<const Polypoint*>(renderer.states.back())->GetVertexQuantity();
        }
    };
    points->Draw(renderer);
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"draw Polypoint stars"}));
    EXPECT_EQ(drawnVertices, 5);

    // The label's own trailing blank gives two blanks before the value.
    EXPECT_NE(points->BuildPrintTree()->ToText(2).find("active =  2\n"), std::string::npos);

    const struct {
        int active;
        int inRange;
    } clamps[] = {{2, 2}, {7, 5}, {-3, 0}};
    for (const auto& c : clamps) {
        points->SetActiveQuantity(c.active);
        EXPECT_EQ(points->ActiveInRange(), c.inRange) << c.active;
        EXPECT_EQ(points->GetActiveQuantity(), c.active);
    }

    // Points have no normals to compute: a normal array is left alone.
    RefPointer<Polypoint> withNormals = new Polypoint(2, Points({{0, 0, 0}, {1, 0, 0}}), Marked(2), nullptr, nullptr);
    withNormals->ComputeModelNormals();
    // (9,9,9) remaining shows the normal was not overwritten.
    EXPECT_EQ(withNormals->GetNormals()[1], Vector3(9, 9, 9));

    RefPointer<Polypoint> empty = new Polypoint;
    EXPECT_EQ(empty->GetActiveQuantity(), 0);
    EXPECT_EQ(empty->GetIndices(), nullptr);
}
