// Scene-file records of the particle sets, lines, point sets, screen polygons
// and the billboard, switch and level-of-detail nodes, written byte by byte:
// the layouts of each version load, and every save is the current layout.

#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/core/tests/support/RecordingRenderer.h"

#include "engine/core/BillboardNode.h"
#include "engine/core/DlodNode.h"
#include "engine/core/Node.h"
#include "engine/core/Particles.h"
#include "engine/core/Polyline.h"
#include "engine/core/Polypoint.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/WireframeState.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Geometry's fields with no optional arrays: 3 presence words before layout
// 1.03, 7 from it on; an empty model bound.
void GeometryFields(ByteWriter& w, const std::vector<Vector3>& vertices, int presenceWords = 7)
{
    // Vertex count, then each vertex; a presence word of zero marks an optional array as absent,
    // so no array data follows it.
    w.I32(static_cast<std::int32_t>(vertices.size()));
    for (const Vector3& v : vertices) w.Vec3(v);
    for (int i = 0; i < presenceWords; ++i) w.U32(0);
    // The model bound: a zero centre and a zero radius.
    w.Vec3({0, 0, 0}).F32(0);
}

template <class T>
void Append(std::vector<std::uint8_t>& bytes, const T& value)
{
    // Copies the value's bytes in memory order, so the expected tail uses the host's byte order
    // and float representation.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// Loads the records and saves them again; the second save must equal the
// first (a fixed point).
std::vector<std::uint8_t> ResavedTwice(const std::vector<std::uint8_t>& records, const StreamVersion& version)
{
    // The first stream is given the records' layout version so that old layouts are read as they
    // were written.
    SceneStream first;
    first.SetVersion(version);
    EXPECT_TRUE(first.LoadBuffer(records.data(), records.size(), 0)) << first.GetLastError();
    std::vector<std::uint8_t> saved;
    EXPECT_TRUE(first.SaveBuffer(saved)) << first.GetLastError();
    // The second stream keeps its default version because the first save wrote the current layout;
    // if a load and save still changed the bytes, saved and again would differ.
    SceneStream second;
    EXPECT_TRUE(second.LoadBuffer(saved.data(), saved.size(), 0)) << second.GetLastError();
    std::vector<std::uint8_t> again;
    EXPECT_TRUE(second.SaveBuffer(again)) << second.GetLastError();
    EXPECT_EQ(saved, again);
    return saved;
}

// Three distinct vertices, so a position can be checked by its index: vertex 1 is (0,2,0).
const std::vector<Vector3> kThree = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};

} // namespace

// ---- Particles -------------------------------------------------------------------

TEST(ParticlesStream, LayoutBeforeAndFrom104)
{
    // 1.03: no later texture flags.
    ByteWriter old;
    old.TopLevel().Str("TnxParticles").ObjectFields(1, "sparks").SpatialFields();
    GeometryFields(old, kThree);
    // Active quantity 2, size adjust 0.5, a one-byte flag set to 1 (read back as unit 0 in use),
    // then one size for each of the three vertices.
    old.I32(2).F32(0.5f).Bool8(1).F32(4).F32(5).F32(6);
    RefPointer<Particles> loaded = LoadRecords<Particles>(old.bytes, StreamVersion(1, 3));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetActiveQuantity(), 2);
    EXPECT_EQ(loaded->GetSizeAdjust(), 0.5f);
    EXPECT_EQ(std::vector<float>(loaded->GetSizes(), loaded->GetSizes() + 3), (std::vector<float>{4, 5, 6}));
    // The 1.03 flag sets only unit 0; the other units stay off because this layout has no flags
    // for them.
    EXPECT_TRUE(loaded->UsesTexture(0));
    for (int unit = 1; unit < Geometry::TEXTURE_ARRAYS; ++unit) EXPECT_FALSE(loaded->UsesTexture(unit)) << unit;
    // The load builds the quad mesh.
    ASSERT_NE(loaded->GetQuadMesh(), nullptr);
    // Four quad vertices per particle: 3 particles x 4 = 12.
    EXPECT_EQ(loaded->GetQuadMesh()->GetVertexQuantity(), 12);
    EXPECT_NE(loaded->GetQuadMesh()->GetTextures(0), nullptr);
    EXPECT_EQ(loaded->GetQuadMesh()->GetTextures(1), nullptr);
    // Vertex 4, the first of particle 1's four, sits at that particle's position (0,2,0).
    EXPECT_EQ(loaded->GetQuadMesh()->GetVertices()[4], Vector3(0, 2, 0));

    // The save writes all eight fields: 13 + 4 x 3 bytes after Geometry's.
    loaded->SetName(nullptr);
    // 13 = 4 (active quantity) + 4 (size adjust) + 1 (unit 0 flag) + 4 one-byte flags for the
    // later units; the sizes add 4 bytes for each of the 3 vertices.
    EXPECT_EQ(loaded->GetStreamSize(), loaded->Geometry::GetStreamSize() + 25);
    const std::vector<std::uint8_t> body = SavedBody(loaded);
    std::vector<std::uint8_t> tail;
    Append(tail, std::int32_t{2});
    Append(tail, 0.5f);
    tail.push_back(1);
    for (float size : {4.0f, 5.0f, 6.0f}) Append(tail, size);
    // The four later flags were off in the 1.03 load, so they are saved as four zero bytes at the
    // end.
    for (int flag = 0; flag < 4; ++flag) tail.push_back(0);
    ASSERT_GE(body.size(), tail.size());
    // Only the record's last 25 bytes are compared; the bytes before them are Geometry's fields.
    EXPECT_EQ(std::vector<std::uint8_t>(body.end() - 25, body.end()), tail);

    // 1.04 reads the four flags.
    ByteWriter current;
    current.TopLevel().Str("TnxParticles").ObjectFields(1).SpatialFields();
    GeometryFields(current, kThree);
    // Active 3, size adjust 1, unit 0 flag off, three sizes of 1, then the flags for units 1 to 4:
    // off, on, off, on.
    current.I32(3).F32(1).Bool8(0).F32(1).F32(1).F32(1).Bool8(0).Bool8(1).Bool8(0).Bool8(1);
    loaded = LoadRecords<Particles>(current.bytes);
    ASSERT_NE(loaded, nullptr);
    // Unit 0 follows the first flag and units 1 to 4 follow the four later flags, so only units 2
    // and 4 are in use.
    const bool expected[5] = {false, false, true, false, true};
    for (int unit = 0; unit < Geometry::TEXTURE_ARRAYS; ++unit) EXPECT_EQ(loaded->UsesTexture(unit), expected[unit]);
    EXPECT_NE(loaded->GetQuadMesh()->GetTextures(Geometry::BUMP_UNIT), nullptr);
    // A record that is already in the current layout saves back byte for byte.
    EXPECT_EQ(SaveRecords(loaded), current.bytes);
}

TEST(ParticlesStream, RecordCutInsideTheSizesFailsAndLeaksNothing)
{
    ByteWriter w;
    w.TopLevel().Str("TnxParticles").ObjectFields(1).SpatialFields();
    GeometryFields(w, kThree);
    w.I32(3).F32(1).Bool8(1).F32(1).F32(2).F32(3).Bool8(0).Bool8(0).Bool8(0).Bool8(0);
    // Each cut drops the four flag bytes plus 6, 9 or 12 of the 12 size bytes, so the record ends
    // inside the second size, inside the first size, or just before the sizes.
    for (std::size_t cut : {4u + 6u, 4u + 9u, 4u + 12u}) {
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> bytes(w.bytes.begin(), w.bytes.end() - static_cast<std::ptrdiff_t>(cut));
        // The live-object count taken before the load must return once the stream is gone, so
        // nothing built from the partial record outlives it.
        const std::int64_t live = Object::GetLiveCount();
        {
            SceneStream stream;
            EXPECT_FALSE(stream.LoadBuffer(bytes.data(), bytes.size(), 0));
            // A failed load keeps none of the objects it read.
            EXPECT_EQ(stream.GetObjectCount(), 0);
        }
        EXPECT_EQ(Object::GetLiveCount(), live);
    }

    // A whole set (its quad mesh built) followed by a record that fails:
    // both go with the failed load.
    ByteWriter then = w;
    // A second top-level record, ID 2, whose vertex count is -1 right after the spatial fields;
    // the load rejects it after the first set is already complete.
    then.TopLevel().Str("TnxParticles").ObjectFields(2).SpatialFields().I32(-1);
    const std::int64_t live = Object::GetLiveCount();
    {
        SceneStream stream;
        EXPECT_FALSE(stream.LoadBuffer(then.bytes.data(), then.bytes.size(), 0));
    }
    EXPECT_EQ(Object::GetLiveCount(), live);
}

TEST(ParticlesStream, ActiveQuantitiesOutsideTheSetAreSavedAsStored)
{
    for (int active : {7, -3}) {
        SCOPED_TRACE(active);
        RefPointer<Particles> particles =
            new Particles(5, new Vector3[5], nullptr, nullptr, new float[5](), true, false, false, false, false);
        // The setter stores 7 (more than the 5 particles) or -3 unchanged, and the load keeps the
        // stored value too.
        particles->SetActiveQuantity(active);
        RefPointer<Particles> loaded = LoadRecords<Particles>(SaveRecords(particles));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetActiveQuantity(), active);
        RecordingRenderer renderer;
        renderer.SetCamera(new Camera);
        loaded->Draw(renderer); // clean under AddressSanitizer
        // The resaved record matches the first save byte for byte, out-of-range count included.
        EXPECT_EQ(SaveRecords(loaded), SaveRecords(particles));
    }
}

// ---- Lines and point sets ------------------------------------------------------------

TEST(PolylineStream, ClosedFlagAndTheRebuiltIndexArray)
{
    ByteWriter w;
    w.TopLevel().Str("TnxPolyline").ObjectFields(1).SpatialFields();
    GeometryFields(w, kThree);
    // The closed flag is the only field after Geometry's, which is why the size is one byte
    // larger.
    w.Bool8(1);
    RefPointer<Polyline> line = LoadRecords<Polyline>(w.bytes);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->GetClosed());
    ASSERT_NE(line->GetIndices(), nullptr);
    // The record holds no indices; the load builds 0, 1, 2 in vertex order.
    EXPECT_EQ(std::vector<int>(line->GetIndices(), line->GetIndices() + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(line->GetStreamSize(), line->Geometry::GetStreamSize() + 1);
    EXPECT_EQ(SaveRecords(line), w.bytes);
}

TEST(PolypointStream, ActiveQuantityRoundTrip)
{
    RefPointer<Polypoint> points = new Polypoint(5, new Vector3[5], nullptr, nullptr, nullptr);
    points->SetActiveQuantity(2);
    const std::vector<std::uint8_t> body = SavedBody(points);
    ASSERT_GE(body.size(), 4u);
    std::int32_t stored = 0;
    // The active quantity is the body's last 4 bytes, read in host byte order.
    std::memcpy(&stored, body.data() + body.size() - 4, 4);
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(points->GetStreamSize(), points->Geometry::GetStreamSize() + 4);

    RefPointer<Polypoint> loaded = LoadRecords<Polypoint>(SaveRecords(points));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetActiveQuantity(), 2);
    EXPECT_EQ(loaded->GetVertexQuantity(), 5);
    ASSERT_NE(loaded->GetIndices(), nullptr);
    // Indices cover all 5 vertices, not just the 2 active ones, so index 4 is 4.
    EXPECT_EQ(loaded->GetIndices()[4], 4);
    EXPECT_NE(loaded->BuildPrintTree()->ToText(2).find("active =  2\n"), std::string::npos);
    RecordingRenderer renderer;
    loaded->Draw(renderer);
    // Exactly one draw call is recorded; the set has no name, and "?" stands in the place of one.
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"draw Polypoint ?"}));
}

// ---- Screen polygons -------------------------------------------------------------------

TEST(ScreenPolygonStream, OldInlineLayoutsLoadIntoAMeshAndResaveInTheCurrentLayout)
{
    const std::vector<Vector3> corners = {{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}};
    // State records of any layout: a wireframe (2), a dither (3) and a
    // shade state (4); a node (5) that an old polygon names among its states.
    auto states = [](ByteWriter& w) {
        // These state records follow the polygon without a top-level marker and use IDs 2 to 5, so
        // the polygon's links can name them.
        w.Str("TnxWireframeState").ObjectFields(2, "wire").Bool8(1);
        w.Str("TnxDitherState").ObjectFields(3, "dither").Bool8(1);
        w.Str("TnxShadeState").ObjectFields(4, "shade").I32(0);
        w.Str("TnxNode").ObjectFields(5, "not a state").SpatialFields().NodeFields(1, {});
    };

    // 1.02: corners, texture coordinates, 4 links.
    ByteWriter v102;
    v102.TopLevel().Str("TnxScreenPolygon").ObjectFields(1, "overlay").I32(4);
    for (const Vector3& c : corners) v102.Vec3(c);
    // Presence word 1, then one texture coordinate for each corner.
    v102.U32(1).Vec2({0, 0}).Vec2({1, 0}).Vec2({1, 1}).Vec2({0, 1});
    // Four state links: IDs 2 and 3, an empty link (0), and ID 4.
    v102.U32(2).U32(3).U32(0).U32(4);
    states(v102);

    // 1.03: corners, normals, colours, texture coordinates, 6 links (one
    // names the node).
    ByteWriter v103;
    v103.TopLevel().Str("TnxScreenPolygon").ObjectFields(1, "overlay").I32(4);
    for (const Vector3& c : corners) v103.Vec3(c);
    v103.U32(1);
    for (int i = 0; i < 4; ++i) v103.Vec3({0, 0, 1});
    v103.U32(1);
    for (int i = 0; i < 4; ++i) v103.Color({1, 0.5f, 0});
    v103.U32(0);
    // Normals and colours are present and texture coordinates are absent; six links: 2, empty, the
    // node 5, 3, 4, empty.
    v103.U32(2).U32(0).U32(5).U32(3).U32(4).U32(0);
    states(v103);

    const struct {
        const char* label;
        StreamVersion version;
        const std::vector<std::uint8_t>& bytes;
        bool normalsAndColors;
        bool texture;
    } cases[] = {
        {"1.02", StreamVersion(1, 2), v102.bytes, false, true},
        {"1.03", StreamVersion(1, 3), v103.bytes, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case loads with its own version, because the two old layouts differ in their arrays
        // and link counts.
        RefPointer<ScreenPolygon> polygon = LoadRecords<ScreenPolygon>(c.bytes, c.version);
        ASSERT_NE(polygon, nullptr);
        TriMesh* mesh = polygon->GetMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexQuantity(), 4);
        EXPECT_EQ(mesh->GetVertices()[2], corners[2]);
        EXPECT_EQ(mesh->GetTriangleQuantity(), 2);
        // The four corners fan out from corner 0 into the triangles (0,1,2) and (0,2,3).
        EXPECT_EQ(std::vector<std::int32_t>(mesh->GetConnectivity(), mesh->GetConnectivity() + 6),
                  (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
        // Normals and colours come only from the 1.03 record and texture coordinates only from the
        // 1.02 record, as each record's presence words say.
        EXPECT_EQ(mesh->GetNormals() != nullptr, c.normalsAndColors);
        EXPECT_EQ(mesh->GetColors() != nullptr, c.normalsAndColors);
        EXPECT_EQ(mesh->GetTextures(0) != nullptr, c.texture);
        for (int unit = 1; unit < Geometry::TEXTURE_ARRAYS; ++unit) EXPECT_EQ(mesh->GetTextures(unit), nullptr);
        // The three states are on the mesh; the node is not.
        EXPECT_NE(mesh->GetRenderState(RenderState::WIREFRAME), nullptr);
        EXPECT_NE(mesh->GetRenderState(RenderState::DITHER), nullptr);
        EXPECT_NE(mesh->GetRenderState(RenderState::SHADE), nullptr);
        // Exactly three states: neither the empty links nor the node adds one.
        EXPECT_EQ(mesh->GetRenderStates().size(), 3u);
        EXPECT_EQ(polygon->FindByName("not a state"), nullptr);

        // Drawn with the mesh's states once they are resolved.
        mesh->UpdateRenderStates();
        RecordingRenderer renderer;
        renderer.DrawScreenPolygon(polygon);
        EXPECT_EQ(renderer.calls.back(), "draw ScreenPolygon overlay");
        EXPECT_EQ(renderer.CallsStartingWith("Wireframe").size(), 1u);
        // Renderer state slot 10 holds the mesh's own wireframe state object.
        EXPECT_EQ(renderer.states[10], mesh->GetRenderState(RenderState::WIREFRAME));

        // Saved in the current layout: the 4-byte mesh link, then the mesh
        // record (ID 2) with its states; a fixed point from there.
        polygon->SetName(nullptr);
        const std::vector<std::uint8_t> body = SavedBody(polygon);
        // The 32-bit value 2, least significant byte first: the mesh is saved with ID 2, after the
        // polygon's 1.
        EXPECT_EQ(body, (std::vector<std::uint8_t>{2, 0, 0, 0}));
        // The original records are loaded fresh here, so the name cleared above plays no part in
        // this save.
        const std::vector<std::uint8_t> saved = ResavedTwice(c.bytes, c.version);
        const std::string text(saved.begin(), saved.end());
        EXPECT_NE(text.find("TnxTriMesh"), std::string::npos);
        // The node record 5, present in both inputs, does not appear in the save.
        EXPECT_EQ(text.find("TnxNode"), std::string::npos);
    }
}

TEST(ScreenPolygonStream, ShapesAndLinksThatGiveNoMesh)
{
    // Old layouts with fewer than 3 corners: a mesh without triangles.
    for (std::int32_t n : {0, 1, 2}) {
        SCOPED_TRACE(n);
        ByteWriter w;
        w.TopLevel().Str("TnxScreenPolygon").ObjectFields(1).I32(n);
        for (int i = 0; i < n; ++i) w.Vec3({0.5f, 0.5f, 0});
        // Five zero words: no texture coordinates, then four empty links.
        w.U32(0).U32(0).U32(0).U32(0).U32(0);
        RefPointer<ScreenPolygon> polygon = LoadRecords<ScreenPolygon>(w.bytes, StreamVersion(1, 2));
        ASSERT_NE(polygon, nullptr);
        ASSERT_NE(polygon->GetMesh(), nullptr);
        EXPECT_EQ(polygon->GetMesh()->GetVertexQuantity(), n);
        // Fewer than three corners make no triangle, but the mesh still holds all n vertices.
        EXPECT_EQ(polygon->GetMesh()->GetTriangleQuantity(), 0);
    }
    // A corner count that cannot fit fails the load.
    for (std::int32_t n : {-1, 1000}) {
        ByteWriter w;
        // Only one corner follows, so a count of 1000 would run past the record, and -1 is not a
        // valid count.
        w.TopLevel().Str("TnxScreenPolygon").ObjectFields(1).I32(n).Vec3({0, 0, 0});
        EXPECT_EQ(LoadRecords<ScreenPolygon>(w.bytes, StreamVersion(1, 3)), nullptr) << n;
    }

    // Current layout: a link to no record, to a node, or to nothing at all
    // leaves the polygon without a mesh.
    for (std::uint32_t target : {0u, 2u, 9u}) {
        SCOPED_TRACE(target);
        ByteWriter w;
        // In the current layout the polygon's body is only the 4-byte mesh link.
        w.TopLevel().Str("TnxScreenPolygon").ObjectFields(1).U32(target);
        // The node is a top-level record, so the stream keeps it even though it is not a mesh.
        w.TopLevel().Str("TnxNode").ObjectFields(2).SpatialFields().NodeFields(1, {});
        SceneStream stream;
        ASSERT_TRUE(stream.LoadBuffer(w.bytes.data(), w.bytes.size(), 0)) << stream.GetLastError();
        auto* polygon = stream.GetObjectAt(0)->CastTo<ScreenPolygon>();
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->GetMesh(), nullptr);
        RecordingRenderer renderer;
        renderer.DrawScreenPolygon(polygon);
        // Without a mesh, drawing the polygon records no call at all.
        EXPECT_TRUE(renderer.calls.empty());
        EXPECT_EQ(polygon->BuildPrintTree()->GetChildQuantity(), 1);
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(stream.SaveBuffer(saved));
        // The mesh link still counts 4 bytes when the polygon has no mesh.
        EXPECT_EQ(polygon->GetStreamSize(), polygon->Object::GetStreamSize() + 4);
    }
}

// ---- Nodes --------------------------------------------------------------------------------

TEST(SwitchNodeStream, ActiveChildIsKeptWhateverItsValue)
{
    for (std::int32_t active : {-1, 0, 1, 5, -7}) {
        SCOPED_TRACE(active);
        ByteWriter w;
        // Child links 2 and empty, then the active child word under test.
        w.TopLevel().Str("TnxSwitchNode").ObjectFields(1).SpatialFields().NodeFields(1, {2, 0}).I32(active);
        w.Str("TnxNode").ObjectFields(2).SpatialFields().NodeFields(1, {});
        RefPointer<SwitchNode> node = LoadRecords<SwitchNode>(w.bytes);
        ASSERT_NE(node, nullptr);
        // The load keeps the stored value whether or not it falls within the two child slots.
        EXPECT_EQ(node->GetActiveChild(), active);
        EXPECT_EQ(node->GetStreamSize(), node->Node::GetStreamSize() + 4);
        EXPECT_EQ(SaveRecords(node), w.bytes);
        RecordingRenderer renderer;
        renderer.SetCamera(new Camera);
        // Update, draw and pick run with each value; the test checks only that they complete.
        node->UpdateWorld(0, true);
        renderer.DrawScene(node);
        Spatial::PickArray picks;
        node->Pick(Vector3::ZERO, Vector3::UNIT_Z, picks);
    }
}

TEST(DlodNodeStream, DistancesLoadAndSelectAmongAllChildren)
{
    RefPointer<DlodNode> built = new DlodNode(3, 1);
    const char* names[3] = {"near", "middle", "far"};
    for (int i = 0; i < 3; ++i) {
        RefPointer<Node> child = new Node;
        child->SetName(names[i]);
        built->AttachChild(child);
        // Level i covers 10i to 10(i+1): near 0 to 10, middle 10 to 20, far 20 to 30.
        built->SetModelDistance(i, 10.0f * static_cast<float>(i), 10.0f * static_cast<float>(i + 1));
    }
    built->SetModelCenter(Vector3(0, 0, 5));
    RefPointer<DlodNode> loaded = LoadRecords<DlodNode>(SaveRecords(built));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetModelCenter(), Vector3(0, 0, 5));
    // 20 = the 12-byte model centre + two 4-byte counts; 12 + 12 = three minimum and three maximum
    // distances at 4 bytes each.
    EXPECT_EQ(loaded->GetStreamSize(), loaded->SwitchNode::GetStreamSize() + 20 + 12 + 12);
    for (int i = 0; i < 3; ++i) {
        RefPointer<Camera> camera = new Camera;
        // z = -10i, so the distance from the centre (0,0,5) is 5, 15 and 25, one inside each
        // level's range.
        camera->SetLocation(Vector3(0, 0, 5 - 10.0f * static_cast<float>(i) - 5));
        loaded->SelectLevel(*camera);
        EXPECT_EQ(loaded->GetActiveChild(), i);
    }
    // 900 is 30 squared, the far level's maximum distance.
    EXPECT_EQ(loaded->GetWorldMaxDistanceSquared(2), 900.0f);

    // Minimum and maximum counts that differ (and differ from the slots)
    // load, choose only below the shortest, and save as they came.
    ByteWriter w;
    w.TopLevel().Str("TnxDlodNode").ObjectFields(1).SpatialFields().NodeFields(1, {2, 3, 4}).I32(-1);
    // Centre at the origin, one minimum distance (0), then four maximum distances (10, 20, 30,
    // 40).
    w.Vec3({0, 0, 0}).I32(1).F32(0).I32(4).F32(10).F32(20).F32(30).F32(40);
    for (std::uint32_t id : {2u, 3u, 4u}) w.Str("TnxNode").ObjectFields(id).SpatialFields().NodeFields(1, {});
    RefPointer<DlodNode> uneven = LoadRecords<DlodNode>(w.bytes);
    ASSERT_NE(uneven, nullptr);
    EXPECT_EQ(uneven->GetMinDistanceQuantity(), 1);
    EXPECT_EQ(uneven->GetMaxDistanceQuantity(), 4);
    RefPointer<Camera> camera = new Camera;
    camera->SetLocation(Vector3(0, 0, 15));
    uneven->SelectLevel(*camera); // clean under AddressSanitizer
    EXPECT_EQ(uneven->GetActiveChild(), SwitchNode::NO_CHILD) << "only slot 0 has both distances";
    camera->SetLocation(Vector3(0, 0, 5));
    // Distance 5 lies within slot 0's range of 0 to 10.
    uneven->SelectLevel(*camera);
    EXPECT_EQ(uneven->GetActiveChild(), 0);
    // 20 + 4 for the single minimum + 16 for the four maximums.
    EXPECT_EQ(uneven->GetStreamSize(), uneven->SwitchNode::GetStreamSize() + 20 + 4 + 16);
    // The selections above changed the active child, so it is set back to the stored -1 before the
    // bytes are compared.
    uneven->SetActiveChild(-1);
    EXPECT_EQ(SaveRecords(uneven), w.bytes);

    // Counts that cannot fit fail the load.
    for (std::int32_t m : {-1, 100000}) {
        ByteWriter bad;
        bad.TopLevel().Str("TnxDlodNode").ObjectFields(1).SpatialFields().NodeFields(1, {}).I32(-1);
        // A minimum count m followed by one float, then a maximum count of 0; neither -1 nor
        // 100000 can be read.
        bad.Vec3({0, 0, 0}).I32(m).F32(0).I32(0);
        EXPECT_EQ(LoadRecords<DlodNode>(bad.bytes), nullptr) << m;
    }
}

TEST(BillboardNodeStream, NodeFieldsOnly)
{
    RefPointer<BillboardNode> built = new BillboardNode(2, 3);
    built->AttachChild(new Node);
    RefPointer<BillboardNode> loaded = LoadRecords<BillboardNode>(SaveRecords(built));
    ASSERT_NE(loaded, nullptr);
    // The billboard adds no fields beyond Node's.
    EXPECT_EQ(loaded->GetStreamSize(), loaded->Node::GetStreamSize());
    // Quantity 2 and grow-by 3 from the constructor come back through Node's fields.
    EXPECT_EQ(loaded->GetQuantity(), 2);
    EXPECT_EQ(loaded->GetGrowBy(), 3);
    ASSERT_NE(loaded->GetChild(0), nullptr);
    // The load links the child's parent back to the billboard.
    EXPECT_EQ(loaded->GetChild(0)->GetParent(), loaded.get());
    const std::unique_ptr<PrintTree> tree = loaded->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(0), "TnxBillboardNode");
    // The tree's first child is the tree of the billboard's Node part.
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxNode");
}
