// Terrain pages in the scene stream: the record holds the whole grid
// whatever is active, reloads in the built state, and a record whose size
// or mesh part does not fit the page fails the load with the reason.

#include "TerrainTestSupport.h"
#include "engine/core/tests/support/RecordBytes.h"

#include "engine/core/tests/support/ByteWriter.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A plain mesh with the page's full arrays (positions and unit-0 texture
// coordinates).
RefPointer<TriMesh> FullMeshLike(const TerrainPage& page)
{
    // The plain mesh has size * size zeroed positions and unit-0 texture coordinates, no normals
    // or colours, and 2 * (size - 1)^2 triangles with three indices each. For size 3 that is 9
    // vertices, 8 triangles and 24 indices. Its stream and memory sizes are the base the page's
    // expected sizes are built on.
    const int size = page.GetSize();
    return new TriMesh(size * size, new Vector3[static_cast<std::size_t>(size * size)](), nullptr, nullptr,
                       new Vector2[static_cast<std::size_t>(size * size)](), 2 * (size - 1) * (size - 1),
                       new std::int32_t[static_cast<std::size_t>(6 * (size - 1) * (size - 1))]());
}

// A page record built from a plain mesh's record (its type renamed) and the
// page's own fields: size, the given heights and five floats.
std::vector<std::uint8_t> PageRecord(TriMesh* mesh, std::uint16_t size, int heightCount, bool withFloats = true)
{
    // The mesh record starts right after the top-level header, with its type name stored as 4
    // bytes followed by the characters. The check confirms the name is there before it is cut out
    // and replaced by the page's name written the same way through Str.
    std::vector<std::uint8_t> bytes = SaveRecords(mesh);
    const std::string from = "TnxTriMesh";
    const std::string to = "TnxTerrainPage";
    const std::size_t at = SceneStream::TOP_LEVEL_SIZE;
    EXPECT_EQ(std::string(bytes.begin() + at + 4, bytes.begin() + at + 4 + static_cast<std::ptrdiff_t>(from.size())),
              from);
    ByteWriter renamed;
    renamed.Str(to);
    bytes.erase(bytes.begin() + at, bytes.begin() + at + 4 + static_cast<std::ptrdiff_t>(from.size()));
    bytes.insert(bytes.begin() + at, renamed.bytes.begin(), renamed.bytes.end());
    ByteWriter tail;
    // The page's fields follow the mesh part: a 2-byte size, heightCount 16-bit samples (i * 977,
    // which wraps past 65535 from i = 68) and five 4-byte floats.
    tail.Bytes(&size, 2);
    for (int i = 0; i < heightCount; ++i) {
        const auto h = static_cast<std::uint16_t>(i * 977);
        tail.Bytes(&h, 2);
    }
    // Leaving out the floats makes the record 20 bytes short, so a load reads past its end.
    if (withFloats) tail.F32(0.0f).F32(0.0f).F32(-1.0f).F32(9.0f).F32(0.5f);
    bytes.insert(bytes.end(), tail.bytes.begin(), tail.bytes.end());
    return bytes;
}

// Vertex and triangle counts are free here, so the load's checks can be hit one at a time. A false
// textures leaves the unit-0 texture coordinates null.
RefPointer<TriMesh> Mesh(int vertices, int triangles, bool textures)
{
    return new TriMesh(vertices, new Vector3[static_cast<std::size_t>(vertices)](), nullptr, nullptr,
                       textures ? new Vector2[static_cast<std::size_t>(vertices)]() : nullptr, triangles,
                       new std::int32_t[static_cast<std::size_t>(3 * triangles)]());
}

} // namespace

TEST(TerrainStream, SizesPrintAndTheFullCountsWhateverIsActive)
{
    for (int size : {3, 9, 33}) {
        SCOPED_TRACE(size);
        SinglePageHost fixture(RandomPage(size, 21));
        TerrainPage& page = fixture.Page();
        RefPointer<TriMesh> plain = FullMeshLike(page);
        // The page under SinglePageHost is named "page", so both records hold names of equal
        // length.
        plain->SetName("page");
        // The type names differ in length ("TnxTerrainPage", "TnxTriMesh").
        const int stream = plain->GetStreamSize() + 4 + 2 * size * size + 22;
        const int memory =
            plain->GetMemorySize() + 2 * page.GetQueueCapacity() + 60 * page.GetBlockQuantity() + 16 * size * size + 88;
        // The 4 is the longer type name (14 characters against 10), the 2 * size * size is one
        // 16-bit sample per grid point, and the 22 is the 2-byte size plus five 4-byte floats. For
        // size 9 the page adds 4 + 162 + 22 = 188 bytes to the mesh record.
        EXPECT_EQ(page.GetStreamSize(), stream);
        EXPECT_EQ(page.GetMemorySize(), memory);
        EXPECT_EQ(static_cast<int>(SaveRecords(&page).size()), stream + SceneStream::TOP_LEVEL_SIZE);

        // After frames the active counts are lower; the record is not.
        fixture.host.LookAt(Vector3(-5, -5, 10), Vector3(5, 5, 0));
        fixture.host.Frame();
        fixture.host.Frame();
        // A 3 x 3 page may keep all of its 8 triangles, so a drop below the full count is only
        // required for the larger sizes.
        if (size > 3) {
            EXPECT_LT(page.GetTriangleQuantity(), 2 * (size - 1) * (size - 1));
        }
        EXPECT_EQ(page.GetStreamSize(), stream);
        EXPECT_EQ(page.GetMemorySize(), memory);
        EXPECT_EQ(static_cast<int>(SaveRecords(&page).size()), stream + SceneStream::TOP_LEVEL_SIZE);

        // One header line over the mesh's tree, which shows the record.
        std::unique_ptr<PrintTree> tree = page.BuildPrintTree();
        // The header is the tree's only own child line; child 0 is the mesh's tree, whose counts
        // are the record's full ones, not the active ones.
        EXPECT_EQ(*tree->GetString(0), "TnxTerrainPage <page>");
        EXPECT_EQ(tree->GetChild(1), nullptr);
        ASSERT_NE(tree->GetChild(0), nullptr);
        EXPECT_EQ(*tree->GetChild(0)->GetString(1),
                  "triangle quantity = " + std::to_string(2 * (size - 1) * (size - 1)));
        EXPECT_EQ(*tree->GetChild(0)->GetChild(0)->GetString(2), "vertex quantity = " + std::to_string(size * size));
    }
}

TEST(TerrainStream, APageSavedAfterFramesReloadsBuilt)
{
    SinglePageHost fixture(RandomPage(17, 8, Vector2(2.0f, -3.0f)));
    TerrainPage& page = fixture.Page();
    // The finer pixel tolerance and three eyes move the queue and the active mesh well away from
    // the built state before the save.
    fixture.host.SetPixelTolerance(0.5f);
    const Vector3 eyes[] = {{-4, -6, 12}, {8, 30, 6}, {20, 5, 3}};
    for (const Vector3& eye : eyes) {
        fixture.host.LookAt(eye, Vector3(10, 5, 0));
        fixture.host.Frame();
    }
    const std::vector<std::uint8_t> bytes = SaveRecords(&page);
    std::string error;
    RefPointer<Object> object = LoadRecords(bytes, StreamVersion::Current(), &error);
    ASSERT_TRUE(object) << error;
    RefPointer<TerrainPage> loaded(object->CastTo<TerrainPage>());
    ASSERT_TRUE(loaded);

    // The built state, with the record's arrays and the full counts.
    EXPECT_EQ(loaded->GetVertexQuantity(), 17 * 17);
    EXPECT_EQ(loaded->GetTriangleQuantity(), 2 * 16 * 16);
    // Whatever the saved page had queued or enabled, the loaded page starts with only block 0
    // queued, tolerances -1 and 1, triangulation pending and no vertex enabled.
    EXPECT_EQ(QueuedBlocks(*loaded), std::vector<int>{0});
    EXPECT_EQ(loaded->GetWorldTolerance(), -1.0f);
    EXPECT_EQ(loaded->GetPixelTolerance(), 1.0f);
    EXPECT_TRUE(loaded->GetNeedsTriangulation());
    for (int i = 0; i < 17 * 17; ++i) EXPECT_FALSE(loaded->GetVertexRecords()[i].GetEnabled());
    EXPECT_EQ(std::vector<std::uint16_t>(loaded->GetHeights(), loaded->GetHeights() + 17 * 17),
              std::vector<std::uint16_t>(page.GetHeights(), page.GetHeights() + 17 * 17));
    EXPECT_EQ(loaded->GetOrigin(), page.GetOrigin());
    EXPECT_EQ(loaded->modelBound.center, page.modelBound.center);
    // Saving the loaded page gives the same bytes, so the record does not depend on the frame
    // state.
    EXPECT_EQ(SaveRecords(loaded.get()), bytes);
    // The print shows the record: the same triangles and vertices.
    const std::unique_ptr<PrintTree> before = page.BuildPrintTree();
    const std::unique_ptr<PrintTree> after = loaded->BuildPrintTree();
    // The same subtrees of the mesh's print, from the framed page and from the loaded one, must
    // give identical text.
    EXPECT_EQ(before->GetChild(0)->GetChild(1)->ToText(2), after->GetChild(0)->GetChild(1)->ToText(2));
    EXPECT_EQ(before->GetChild(0)->GetChild(0)->GetChild(1)->ToText(2),
              after->GetChild(0)->GetChild(0)->GetChild(1)->ToText(2));

    // Its first draw draws nothing; then the same frame gives the same mesh.
    RecordingRenderer renderer;
    // Drawn before any frame, the loaded page issues no renderer calls and ends with no active
    // triangles.
    loaded->Draw(renderer);
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_EQ(loaded->GetTriangleQuantity(), 0);

    // Both hosts get the same eyes in step. The loaded page, starting from the built state, must
    // reach the same active triangles each frame as the page that already ran these frames.
    SinglePageHost again(loaded);
    again.host.SetPixelTolerance(0.5f);
    for (const Vector3& eye : eyes) {
        fixture.host.LookAt(eye, Vector3(10, 5, 0));
        again.host.LookAt(eye, Vector3(10, 5, 0));
        fixture.host.Frame();
        again.host.Frame();
        EXPECT_EQ(ActiveTriangles(again.Page()), ActiveTriangles(page));
    }
}

TEST(TerrainStream, RecordsThatDoNotFitAPageFailTheLoad)
{
    // A good size 5 record needs 25 vertices and 2 * 4 * 4 = 32 triangles. The size 3 mesh, with 9
    // vertices and 8 triangles, is tried under the size field 5. The trailing space in "size is 2
    // " keeps the reason from also matching a longer number that starts with the same digits.
    const struct {
        const char* what;
        int vertices, triangles;
        bool textures;
        int size, heights;
        bool floats;
        const char* reason; // "" for a good record
    } cases[] = {
        {"good", 25, 32, true, 5, 25, true, ""},
        {"size 0", 25, 32, true, 0, 25, true, "size is 0 (3, 5, 9, 17, 33, 65 or 129 allowed)"},
        {"size 2", 25, 32, true, 2, 25, true, "size is 2 "},
        {"size 4", 25, 32, true, 4, 25, true, "size is 4 "},
        {"size 6", 25, 32, true, 6, 25, true, "size is 6 "},
        {"size 130", 25, 32, true, 130, 25, true, "size is 130 "},
        {"size 257", 25, 32, true, 257, 25, true, "size is 257 "},
        {"vertices of size 3", 9, 32, true, 5, 25, true, "has 9 vertices and 32 triangles (25 and 32 needed)"},
        {"one triangle short", 25, 31, true, 5, 25, true, "has 25 vertices and 31 triangles"},
        {"a record of size 3 called 5", 9, 8, true, 5, 25, true, "has 9 vertices and 8 triangles"},
        {"no texture coordinates", 25, 32, false, 5, 25, true, "no texture coordinates"},
        {"heights cut", 25, 32, true, 5, 20, false, "heights do not fit"},
        {"floats cut", 25, 32, true, 5, 25, false, "the data ends inside a record"},
    };
    for (const auto& c : cases) {
        RefPointer<TriMesh> mesh = Mesh(c.vertices, c.triangles, c.textures);
        std::string error;
        RefPointer<Object> loaded =
            LoadRecords(PageRecord(mesh.get(), static_cast<std::uint16_t>(c.size), c.heights, c.floats),
                        StreamVersion::Current(), &error);
        // An empty reason marks the one record that must load, and with size 5.
        if (*c.reason == '\0') {
            ASSERT_TRUE(loaded) << c.what << ": " << error;
            EXPECT_EQ(loaded->CastTo<TerrainPage>()->GetSize(), 5);
            continue;
        }
        EXPECT_FALSE(loaded) << c.what;
        // The reason is matched as a substring of the load's error text.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(TerrainStream, AnEmptyPageIsNotSaved)
{
    // Sizes no load takes give an empty page; saving it says why instead of
    // writing a record that cannot be read back.
    for (int size : {0, 2, 4, 130}) {
        // The heights buffer holds 4 samples whatever the size; for each of these sizes the page
        // reports size 0 and no blocks.
        RefPointer<TerrainPage> page(new TerrainPage(size, new std::uint16_t[4](), Vector2(0, 0), 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(page->GetSize(), 0);
        EXPECT_EQ(page->GetBlockQuantity(), 0);
        RecordingRenderer renderer;
        renderer.SetCamera(new Camera);
        page->ResetBlocks();
        // Each pass on the empty page must do nothing: no draw calls, no picks and no frustum hit.
        page->Simplify(renderer, Vector3(0, 0, 5), Vector3(0, 0, -1), false);
        page->Draw(renderer);
        EXPECT_TRUE(renderer.calls.empty());
        Spatial::PickArray picks;
        page->Pick(Vector3(0.5f, 0.5f, 5), Vector3(0, 0, -1), picks);
        EXPECT_TRUE(picks.empty());
        EXPECT_FALSE(page->IntersectsFrustum(*renderer.GetCamera()));

        SceneStream stream;
        stream.InsertTopLevel(page.get());
        std::vector<std::uint8_t> bytes;
        // Saving fails and leaves its reason in GetLastError instead of writing bytes.
        EXPECT_FALSE(stream.SaveBuffer(bytes));
        EXPECT_NE(stream.GetLastError().find("an empty terrain page cannot be saved"), std::string::npos)
            << stream.GetLastError();
    }
}

TEST(TerrainStream, ABuiltPagePicksTheFullSurface)
{
    // Before its first frame a page's arrays hold the full-resolution grid,
    // the surface GetHeight answers for.
    RefPointer<TerrainPage> page = RandomPage(9, 13, Vector2(1.0f, 1.0f));
    // The ray starts at z = 100 and points straight down with unit length, so 100 minus the ray
    // parameter is the surface height under (x, y). With origin (1, 1), size 9 and spacing 1, the
    // grid covers x and y from 1 to 9, and every probe lies inside it.
    page->UpdateWorld(0.0f, true);
    for (const auto& [x, y] : {std::pair{2.3f, 4.6f}, std::pair{7.9f, 1.2f}, std::pair{5.6f, 8.3f}}) {
        Spatial::PickArray picks;
        page->Pick(Vector3(x, y, 100.0f), Vector3(0, 0, -1), picks);
        ASSERT_EQ(picks.size(), 1u) << x << "," << y;
        EXPECT_NEAR(100.0f - picks[0]->rayParameter, page->GetHeight(x, y), 1e-3f);
    }
}
