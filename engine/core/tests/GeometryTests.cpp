/*
 * Tests the Geometry base class through TestGeometry. It covers loading records that ByteWriter
 * builds field by field, in older and current layouts, and refusing counts and arrays that the
 * data cannot hold. It also covers replacing and reallocating the optional vertex arrays, the
 * model and world bounds, the print tree, and a vertex quantity set below the array capacity.
 * Records go through SceneStream. Saved buffers are reloaded and saved again to check that the
 * written bytes are stable.
 */
#include "SceneGraphTestClasses.h"
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordBytes.h"

#include "engine/core/SceneStream.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

// A geometry record is the Spatial fields, the vertex count and the vertices, then one presence
// word per optional array, each followed by that array's data when nonzero, and finally the
// bound's centre and radius.
TEST(GeometryStream, OptionalArraysAcrossLayouts)
{
    // Which of normals, colours, tex0, tex1, tex2, tex3, bump are present.
    const std::vector<std::array<bool, 7>> combinations = {
        {false, false, false, false, false, false, false},
        {true, true, true, false, false, false, false},
        {false, true, false, true, false, true, true},
        {true, true, true, true, true, true, true},
    };
    const std::vector<Vector3> vertices = {{1, 2, 3}, {-1, 0, 4}};
    for (const char* version : {"1.00", "1.02", "1.03", "1.04"}) {
        // Plain string comparison works here because all four versions have the same length:
        // "1.02" < "1.03" <= "1.04". Layouts before 1.03 have three presence words (normals,
        // colours, tex0); later ones have seven.
        const bool sevenWords = std::string(version) >= "1.03";
        for (const auto& present : combinations) {
            SCOPED_TRACE(testing::Message() << version << " " << present[0] << present[1] << present[2] << present[3]
                                            << present[4] << present[5] << present[6]);
            // Combinations that need tex1 through bump cannot be expressed with three presence
            // words, so they are skipped for the older layouts.
            if (!sevenWords && (present[3] || present[4] || present[5] || present[6])) continue;
            ByteWriter w;
            w.Header(version).TopLevel().Str("TnxTestGeometry").ObjectFields(1, "g");
            w.SpatialFields();
            w.I32(2);
            for (const Vector3& v : vertices) w.Vec3(v);
            const int words = sevenWords ? 7 : 3;
            for (int k = 0; k < words; ++k) {
                w.U32(present[static_cast<std::size_t>(k)] ? 0x100u : 0u);  // any nonzero word
                if (!present[static_cast<std::size_t>(k)]) continue;
                // Normals and colours are Vec3 entries and the five coordinate arrays are Vec2,
                // with two entries each (one per vertex). For k = 3 (tex1), the first entry is
                // (0.75, 1), which is checked below.
                if (k < 2) {
                    w.Vec3({0.5f * static_cast<float>(k), 1, 0}).Vec3({0, 0, 1});
                } else {
                    w.Vec2({0.25f * static_cast<float>(k), 1}).Vec2({1, 0});
                }
            }
            w.Vec3({9, 9, 9}).F32(42);  // an authored bound, kept as it is

            SceneStream stream;
            // LoadFromMemory is given bytes that begin with the version header written by
            // Header().
            ASSERT_TRUE(stream.LoadFromMemory(w.bytes.data(), w.bytes.size())) << stream.GetLastError();
            auto* g = stream.GetObjectAt(0)->CastTo<TestGeometry>();
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->GetVertexQuantity(), 2);
            EXPECT_EQ(g->GetVertices()[1], vertices[1]);
            EXPECT_EQ(g->GetNormals() != nullptr, present[0]);
            EXPECT_EQ(g->GetColors() != nullptr, present[1]);
            // Texture unit u corresponds to present[2 + u].
            for (int unit = 0; unit < Geometry::TEXTURE_ARRAYS; ++unit) {
                EXPECT_EQ(g->GetTextures(unit) != nullptr, present[static_cast<std::size_t>(2 + unit)]) << unit;
            }
            if (present[3]) {
                EXPECT_EQ(g->GetTextures(1)[0], Vector2(0.75f, 1));
            }
            // The authored bound is taken from the record as it stands; it is not recomputed from
            // the two vertices.
            EXPECT_EQ(g->modelBound.center, Vector3(9, 9, 9));
            EXPECT_EQ(g->modelBound.radius, 42.0f);

            // Saved in the current layout, of exactly the announced size.
            std::vector<std::uint8_t> saved;
            ASSERT_TRUE(stream.SaveBuffer(saved)) << stream.GetLastError();
            // 72 bytes: a 4-byte count, 24 bytes for two vertices, 28 bytes for seven presence
            // words and 16 bytes for the bound. Each Vec3 array adds 2 x 12 = 24 bytes and each
            // Vec2 array adds 2 x 8 = 16. With all seven present this gives 72 + 48 + 80 = 200
            // beyond the Spatial part. The expected size uses seven words even for old inputs,
            // because saving writes the current layout.
            int expected = g->Spatial::GetStreamSize() + 48 + 24;
            expected += (present[0] ? 24 : 0) + (present[1] ? 24 : 0);
            for (int k = 2; k < 7; ++k) expected += present[static_cast<std::size_t>(k)] ? 16 : 0;
            EXPECT_EQ(g->GetStreamSize(), expected);
            SceneStream current;
            ASSERT_TRUE(current.LoadBuffer(saved.data(), saved.size(), 0)) << current.GetLastError();
            std::vector<std::uint8_t> again;
            ASSERT_TRUE(current.SaveBuffer(again));
            // Loading the saved buffer and saving it again must reproduce every byte.
            EXPECT_EQ(again, saved);
        }
    }
}

TEST(GeometryStream, VertexCountsThatCannotFitFailTheLoad)
{
    // A negative count, and counts far beyond the single vertex that follows, must all be refused.
    for (std::int32_t quantity : {-1, 1000000, 0x7FFFFFFF}) {
        SCOPED_TRACE(quantity);
        ByteWriter w;
        w.TopLevel().Str("TnxTestGeometry").ObjectFields(1);
        w.SpatialFields();
        w.I32(quantity).Vec3({1, 1, 1});
        for (int i = 0; i < 7; ++i) w.U32(0);
        w.Vec3({0, 0, 0}).F32(0);
        SceneStream stream;
        EXPECT_FALSE(stream.LoadBuffer(w.bytes.data(), w.bytes.size(), 0));
    }
    // Present arrays must fit too.
    ByteWriter w;
    w.TopLevel().Str("TnxTestGeometry").ObjectFields(1);
    w.SpatialFields();
    // The count and vertex are valid, but the normals that the presence word announces are
    // missing.
    w.I32(1).Vec3({1, 1, 1}).U32(1);  // normals present, then the data ends
    SceneStream stream;
    EXPECT_FALSE(stream.LoadBuffer(w.bytes.data(), w.bytes.size(), 0));
}

TEST(GeometryArrays, ConstructionReplacementAndReallocation)
{
    // Bump coordinates without colours get a zeroed colour array.
    RefPointer<TestGeometry> bumped = new TestGeometry(2, Array<Vector3>({{0, 0, 0}, {2, 0, 0}}), nullptr, nullptr,
                                                       nullptr, nullptr, nullptr, nullptr,
                                                       Array<Vector2>({{0, 0}, {1, 1}}));
    ASSERT_NE(bumped->GetColors(), nullptr);
    EXPECT_EQ(bumped->GetColors()[1], ColorRGB(0, 0, 0));
    // The bound is computed from the vertices: the midpoint of (0,0,0) and (2,0,0), with half
    // their distance as the radius.
    EXPECT_EQ(bumped->modelBound.center, Vector3(1, 0, 0));
    EXPECT_EQ(bumped->modelBound.radius, 1.0f);

    // Handing back the held arrays frees nothing and keeps the bound.
    bumped->modelBound.radius = 5;
    Vector3* vertices = bumped->GetVertices();
    bumped->SetVertexData(2, vertices, nullptr, bumped->GetColors(), nullptr, nullptr, nullptr, nullptr,
                          bumped->GetTextures(Geometry::BUMP_UNIT));
    EXPECT_EQ(bumped->GetVertices(), vertices);
    EXPECT_EQ(bumped->modelBound.radius, 5.0f);
    // New vertices recompute it; a null array removes one.
    bumped->SetVertexData(2, Array<Vector3>({{0, 0, 0}, {0, 6, 0}}), nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, bumped->GetTextures(Geometry::BUMP_UNIT));
    EXPECT_EQ(bumped->modelBound.radius, 3.0f);
    // Unlike construction, SetVertexData with bump coordinates and null colours leaves the colours
    // absent.
    EXPECT_EQ(bumped->GetColors(), nullptr);

    // Reallocation keeps which arrays exist, zeroed; the bound stays.
    bumped->Reallocate(3);
    EXPECT_EQ(bumped->GetVertexQuantity(), 3);
    EXPECT_EQ(bumped->GetVertices()[2], Vector3(0, 0, 0));
    EXPECT_EQ(bumped->GetNormals(), nullptr);
    ASSERT_NE(bumped->GetTextures(Geometry::BUMP_UNIT), nullptr);
    EXPECT_EQ(bumped->GetTextures(Geometry::BUMP_UNIT)[2], Vector2(0, 0));
    EXPECT_EQ(bumped->modelBound.radius, 3.0f);
    // A quantity of 0 removes every array, including the bump coordinates.
    bumped->Reallocate(0);
    EXPECT_EQ(bumped->GetVertices(), nullptr);
    EXPECT_EQ(bumped->GetTextures(Geometry::BUMP_UNIT), nullptr);
    // An emptied geometry still saves.
    SceneStream stream;
    stream.InsertTopLevel(bumped);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveBuffer(bytes));
}

TEST(GeometryBounds, WorldBoundFollowsRotationScaleAndTranslation)
{
    // The two vertices give a model bound with centre (2,0,0) and radius 1.
    RefPointer<TestGeometry> g = MakeTestGeometry({{1, 0, 0}, {3, 0, 0}});
    ASSERT_EQ(g->modelBound.center, Vector3(2, 0, 0));
    // The angle is about pi/2. The centre (2,0,0) rotates to (0,2,0), scales by 3 to (0,6,0) and
    // moves to (0,6,10). The radius scales to 1 x 3 = 3.
    g->localRotate.FromAxisAngle(Vector3::UNIT_Z, 1.5707963f);
    g->localScale = 3;
    g->localTranslate = {0, 0, 10};
    g->UpdateWorld(0, true);
    EXPECT_NEAR(g->worldBound.center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(g->worldBound.center.y, 6.0f, 1e-5f);
    EXPECT_NEAR(g->worldBound.center.z, 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(g->worldBound.radius, 3.0f);
}

TEST(GeometryPrint, VertexLinesCarryEveryPresentArray)
{
    // Tex1 and tex2 are null, so the vertex line skips them and goes straight from tex0 to the
    // bump pair.
    RefPointer<TestGeometry> g = new TestGeometry(1, Array<Vector3>({{1, 2, 3}}), Array<Vector3>({{0, 0, 1}}),
                                                  Array<ColorRGB>({{0.5f, 0.25f, 1}}), Array<Vector2>({{0.1f, 0.2f}}),
                                                  nullptr, nullptr, Array<Vector2>({{3, 4}}));
    g->SetName("mesh");
    const std::unique_ptr<PrintTree> tree = g->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(0), "TnxGeometry <mesh>");
    // With a single vertex, the bound's centre is that vertex and its radius is 0.
    EXPECT_EQ(*tree->GetString(1), "model bound = (x: 1.000000, y: 2.000000, z: 3.000000, r: 0.000000)");
    EXPECT_EQ(*tree->GetString(2), "vertex quantity = 1");
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxSpatial <mesh>");
    // Child 0 holds the Spatial part and child 1 holds the vertex listing.
    const PrintTree* vertices = tree->GetChild(1);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(*vertices->GetString(0), "vertices");
    EXPECT_EQ(*vertices->GetString(1),
              "(x: 1.000000, y: 2.000000, z: 3.000000)(nx: 0.000000, ny: 0.000000, nz: 1.000000)"
              "(r: 0.500000, g: 0.250000, b: 1.000000)(tx: 0.100000, ty: 0.200000)(tx: 3.000000, ty: 4.000000)");
}

TEST(GeometryArrays, VertexQuantityBelowTheCapacity)
{
    RefPointer<TestGeometry> geometry = new TestGeometry(3, Array<Vector3>({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), nullptr,
                                                         Array<ColorRGB>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_EQ(geometry->GetVertexCapacity(), 3);

    const struct {
        int asked;
        int quantity;
    } clamps[] = {{2, 2}, {-1, 0}, {0, 0}, {4, 3}, {3, 3}, {1, 1}};
    for (const auto& c : clamps) {
        geometry->SetVertexQuantity(c.asked);
        EXPECT_EQ(geometry->GetVertexQuantity(), c.quantity) << c.asked;
        EXPECT_EQ(geometry->GetVertexCapacity(), 3) << c.asked;
    }

    // The lowered quantity is what is saved, counted and printed; the arrays
    // keep every vertex for a later restore.
    geometry->SetVertexQuantity(2);
    const std::vector<std::uint8_t> bytes = SaveRecords(geometry);
    // The stream size excludes the top-level overhead of SceneStream::TOP_LEVEL_SIZE bytes, so it
    // equals the saved bytes minus that amount.
    EXPECT_EQ(geometry->GetStreamSize(), static_cast<int>(bytes.size()) - SceneStream::TOP_LEVEL_SIZE);
    RefPointer<TestGeometry> loaded = LoadRecords<TestGeometry>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetVertexQuantity(), 2);
    // Only the two counted vertices are written, so the loaded capacity is 2.
    EXPECT_EQ(loaded->GetVertexCapacity(), 2);
    EXPECT_EQ(loaded->GetVertices()[1], Vector3(1, 0, 0));
    EXPECT_EQ(loaded->GetColors()[1], ColorRGB(0, 1, 0));
    std::unique_ptr<PrintTree> tree = geometry->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(2), "vertex quantity = 2");
    // Three lines: the "vertices" heading plus one line for each of the two counted vertices.
    EXPECT_EQ(tree->GetChild(1)->GetLineQuantity(), 3);
    // Raising the quantity back to 3 brings back the third colour, which the arrays kept.
    geometry->SetVertexQuantity(3);
    EXPECT_EQ(geometry->GetColors()[2], ColorRGB(0, 0, 1));

    // Replacing or reallocating the arrays sets both counts.
    geometry->SetVertexQuantity(1);
    geometry->Reallocate(4);
    EXPECT_EQ(geometry->GetVertexQuantity(), 4);
    EXPECT_EQ(geometry->GetVertexCapacity(), 4);
    geometry->SetVertexQuantity(1);
    geometry->SetVertexData(2, Array<Vector3>({{0, 0, 0}, {0, 1, 0}}), nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr);
    EXPECT_EQ(geometry->GetVertexQuantity(), 2);
    EXPECT_EQ(geometry->GetVertexCapacity(), 2);
    // The capacity is now 2, so the request for 5 is clamped to 2.
    geometry->SetVertexQuantity(5);
    EXPECT_EQ(geometry->GetVertexQuantity(), 2);
}
