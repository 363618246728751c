/*
 * Exercises BezierMesh end to end: vertex and triangle counts per tessellation level, how patches
 * lay out in the shared tessellation, refused levels, rebuilds in place, saving and loading,
 * picking and the print tree. Saving and loading cover round trips, older layouts and corrupted
 * fields. The helpers build a two-patch mesh and rebuild each record's byte offsets from the
 * stream's save order, so tests can read or overwrite fields at known positions in SaveRecords
 * output. The offsets assume records are written back to back in that order, which the load test
 * checks against the file size.
 */
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/geometry/tests/support/ShadowSprite.h"

#include "engine/core/Node.h"
#include "engine/geometry/BezierRectangle.h"
#include "engine/geometry/BezierTriangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Passed to MakeShadowSprite; the tests expect the sprite's centre vertex at this y.
constexpr float HEIGHT = -5.0f;

// Two quadratic rectangles over one 3 x 6 net, side by side.
RefPointer<BezierMesh> MakeTwoPatchMesh(int level)
{
    // Five columns by three rows, with point (i, j) at 5j + i and height 0.25 i j, so the surface
    // is not flat.
    auto* points = new Vector3[15];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 5; ++i) points[5 * j + i] = Vector3(static_cast<float>(i), 0.25f * static_cast<float>(i * j), static_cast<float>(j));
    }
    auto* left = new std::int32_t[9];
    auto* right = new std::int32_t[9];
    // The left patch takes columns 0 to 2 and the right patch columns 2 to 4, so column 2 is the
    // edge both patches share.
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            left[3 * j + i] = 5 * j + i;
            right[3 * j + i] = 5 * j + i + 2;
        }
    }
    std::vector<RefPointer<BezierPatch>> patches;
    patches.emplace_back(new BezierRectangle2(left));
    patches.emplace_back(new BezierRectangle2(right));
    RefPointer<BezierMesh> mesh(new BezierMesh(15, points, false, nullptr, nullptr, std::move(patches)));
    mesh->SetTessellationLevel(level);
    return mesh;
}

// Offsets inside saved records: record boundaries follow the save order.
struct RecordSpan {
    const Object* object;
    std::size_t begin;  // the type name (after any top-level marker)
    std::size_t end;
};

std::vector<RecordSpan> Records(Object* top)
{
    SceneStream stream;
    stream.InsertTopLevel(top);
    std::vector<RecordSpan> spans;
    std::size_t at = 0;
    // Each span starts where the previous one ended and is the object's stream size long. The
    // top-level object is preceded by TOP_LEVEL_SIZE marker bytes, which its span skips.
    for (const Object* object : stream.GetSaveOrder()) {
        if (object == top) at += SceneStream::TOP_LEVEL_SIZE;
        spans.push_back({object, at, at + static_cast<std::size_t>(object->GetStreamSize())});
        at = spans.back().end;
    }
    return spans;
}

// Where a Geometry-derived record's own fields begin.
std::size_t GeometryEnd(const RecordSpan& span)
{
    // The qualified call bypasses the virtual override and gives only the Geometry part's size, so
    // the sum is the first byte of the derived class's own fields.
    return span.begin + static_cast<std::size_t>(static_cast<const Geometry*>(span.object)->Geometry::GetStreamSize());
}

} // namespace

TEST(BezierMeshShadowSprite, CountsCentreTextureColourAndPlacement)
{
    RefPointer<BezierMesh> sprite = MakeShadowSprite(HEIGHT, 4);
    const TriMesh* tessellation = sprite->GetTessellation();
    // Level 4 gives 2^4 = 16 segments per side: 17 * 17 = 289 vertices and 16 * 16 * 2 = 512
    // triangles.
    ASSERT_EQ(tessellation->GetVertexQuantity(), 289);
    ASSERT_EQ(tessellation->GetTriangleQuantity(), 512);
    EXPECT_EQ(sprite->GetTessellationLevel(), 4);
    // Vertex 144 = 17 * 8 + 8 is the middle of the grid.
    EXPECT_EQ(tessellation->GetVertices()[144], Vector3(0.0f, HEIGHT, 2.0f));
    EXPECT_EQ(tessellation->GetNormals()[144], Vector3(0.0f, 1.0f, 0.0f));
    for (int j = 0; j <= 16; ++j) {
        for (int i = 0; i <= 16; ++i) {
            const int k = 17 * j + i;
            EXPECT_EQ(tessellation->GetTextures(0)[k], Vector2(static_cast<float>(i) / 16.0f, static_cast<float>(j) / 16.0f));
            EXPECT_EQ(tessellation->GetColors()[k], ColorRGB(1.0f, 1.0f, 1.0f));
            // The control net's bound contains the surface.
            EXPECT_LE((tessellation->GetVertices()[k] - sprite->modelBound.center).Length(), sprite->modelBound.radius * 1.0001f);
        }
    }
    // The mesh's bound and transform place the tessellation.
    sprite->localTranslate = Vector3(10.0f, 0.0f, -3.0f);
    sprite->localScale = 2.0f;
    sprite->UpdateWorld(0.0f, true);
    // The tessellation follows the mesh's world transform, and a scale of 2 doubles the bound's
    // radius.
    EXPECT_EQ(tessellation->worldTranslate, sprite->worldTranslate);
    EXPECT_EQ(tessellation->worldScale, 2.0f);
    EXPECT_EQ(tessellation->worldBound.center, sprite->worldBound.center);
    EXPECT_EQ(tessellation->worldBound.radius, sprite->worldBound.radius);
    EXPECT_EQ(sprite->worldBound.radius, 2.0f * sprite->modelBound.radius);
}

TEST(BezierMeshLevels, LayoutPerPatchAndLevelChanges)
{
    RefPointer<BezierMesh> mesh = MakeTwoPatchMesh(1);
    TriMesh* tessellation = mesh->GetTessellation();
    // Level 1 gives each quadratic patch 3 * 3 = 9 vertices and 8 triangles, and the patches'
    // blocks follow one another: 18 vertices and 16 triangles in all.
    ASSERT_EQ(tessellation->GetVertexQuantity(), 18);
    ASSERT_EQ(tessellation->GetTriangleQuantity(), 16);
    // Indices 24 to 47 belong to the second patch's 8 triangles, which must reference only its own
    // vertices 9 to 17.
    for (int e = 24; e < 48; ++e) {
        EXPECT_GE(tessellation->GetConnectivity()[e], 9);
        EXPECT_LE(tessellation->GetConnectivity()[e], 17);
    }
    // Shared edge: the first patch's right column is the second's left.
    for (int j = 0; j <= 2; ++j) EXPECT_EQ(tessellation->GetVertices()[3 * j + 2], tessellation->GetVertices()[9 + 3 * j]);

    // At level 2 each patch has 5 * 5 = 25 vertices, 50 in all.
    EXPECT_TRUE(mesh->SetTessellationLevel(2));
    EXPECT_EQ(tessellation->GetVertexQuantity(), 50);
    // Level 0 keeps only each patch's 4 corners with two triangles per patch; the second patch's
    // indices repeat the first's plus 4.
    EXPECT_TRUE(mesh->SetTessellationLevel(0));
    EXPECT_EQ(tessellation->GetVertexQuantity(), 8);
    EXPECT_EQ(tessellation->GetTriangleQuantity(), 4);
    const std::vector<std::int32_t> expected = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    EXPECT_EQ(std::vector<std::int32_t>(tessellation->GetConnectivity(), tessellation->GetConnectivity() + 12), expected);

    // Refused levels keep the tessellation.
    for (int level : {-1, 13, 40}) {
        // Each refused call returns false and leaves the level and the vertex count where level 0
        // set them.
        EXPECT_FALSE(mesh->SetTessellationLevel(level)) << level;
        EXPECT_EQ(mesh->GetTessellationLevel(), 0);
        EXPECT_EQ(tessellation->GetVertexQuantity(), 8);
    }
    // Sums beyond 32-bit counts are refused before anything is allocated.
    RefPointer<BezierPatch> shared(new BezierRectangle2(Indices(0, 9)));
    // All 70 entries share one patch object.
    std::vector<RefPointer<BezierPatch>> many(70, shared);
    RefPointer<BezierMesh> big(new BezierMesh(9, new Vector3[9](), false, nullptr, nullptr, std::move(many)));
    std::int64_t vertices = 0;
    std::int64_t triangles = 0;
    big->ComputeTessellationSize(12, vertices, triangles);
    // Level 12 is in range but gives 2 * 4096 * 4096 = 2^25 triangles per patch. Seventy patches
    // make 2,348,810,240, above 2,147,483,647.
    EXPECT_EQ(triangles, 70LL * 2 * (1 << 24));
    EXPECT_FALSE(big->SetTessellationLevel(12));
    // The refusal leaves the tessellation from construction, 4 corner vertices per patch.
    EXPECT_EQ(big->GetTessellation()->GetVertexQuantity(), 70 * 4);
}

// A rebuild at the level the tessellation has writes into its arrays and
// gives what a build from another level gives, bit for bit.
TEST(BezierMeshLevels, RebuildAtTheSameLevelWritesIntoTheSameArrays)
{
    auto* points = new Vector3[16];
    auto* colors = new ColorRGB[16];
    auto* textures = new Vector2[16];
    for (int i = 0; i < 16; ++i) {
        const float a = 0.9f * static_cast<float>(i);
        points[i] = Vector3(static_cast<float>(i % 4), std::sin(a), static_cast<float>(i / 4));
        colors[i] = ColorRGB(std::cos(a), 0.5f, 0.25f * static_cast<float>(i));
        textures[i] = Vector2(std::sin(2.0f * a), 0.1f * static_cast<float>(i));
    }
    std::vector<RefPointer<BezierPatch>> patches;
    // A cubic rectangle and a cubic triangle, with control colours and texture coordinates, so
    // every tessellation array is filled.
    patches.emplace_back(new BezierRectangle3(Indices(0, 16)));
    patches.emplace_back(new BezierTriangle3(Indices(3, 10)));
    RefPointer<BezierMesh> mesh(new BezierMesh(16, points, true, colors, textures, std::move(patches)));
    ASSERT_TRUE(mesh->SetTessellationLevel(4));
    const TriMesh* tessellation = mesh->GetTessellation();
    const int vertices = tessellation->GetVertexQuantity();
    const int indices = 3 * tessellation->GetTriangleQuantity();
    // Copies the raw bytes of every array, so equality is bit for bit rather than within a
    // tolerance. The sizes are 12 bytes per Vector3 or ColorRGB, 8 per Vector2 and 4 per index.
    const auto snapshot = [&] {
        std::vector<std::uint8_t> bytes;
        const auto add = [&bytes](const void* data, std::size_t size) {
            bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(data),
                         static_cast<const std::uint8_t*>(data) + size);
        };
        add(tessellation->GetVertices(), 12 * static_cast<std::size_t>(vertices));
        add(tessellation->GetNormals(), 12 * static_cast<std::size_t>(vertices));
        add(tessellation->GetColors(), 12 * static_cast<std::size_t>(vertices));
        add(tessellation->GetTextures(0), 8 * static_cast<std::size_t>(vertices));
        add(tessellation->GetConnectivity(), 4 * static_cast<std::size_t>(indices));
        return bytes;
    };
    const std::vector<std::uint8_t> first = snapshot();
    const Vector3* arrays[2] = {tessellation->GetVertices(), tessellation->GetNormals()};
    const std::int32_t* connectivity = tessellation->GetConnectivity();

    // Same level again: the pointers must not change, so the arrays are rewritten in place.
    ASSERT_TRUE(mesh->SetTessellationLevel(4));
    EXPECT_EQ(tessellation->GetVertices(), arrays[0]);
    EXPECT_EQ(tessellation->GetNormals(), arrays[1]);
    EXPECT_EQ(tessellation->GetConnectivity(), connectivity);
    EXPECT_EQ(snapshot(), first);

    // After going through another level the arrays may be new, so only their contents are
    // compared.
    ASSERT_TRUE(mesh->SetTessellationLevel(2));
    ASSERT_TRUE(mesh->SetTessellationLevel(4));
    EXPECT_EQ(snapshot(), first);
}

TEST(BezierMeshStream, LoadedMeshKeepsItsSavedTessellation)
{
    RefPointer<BezierMesh> mesh = MakeTwoPatchMesh(3);
    mesh->GetPatch(1)->SetName("second");
    // A hand-moved vertex survives: nothing tessellates on load.
    mesh->GetTessellation()->GetVertices()[5] = Vector3(100.0f, 200.0f, 300.0f);
    // Saved after the manual edit; a reload that retessellated would overwrite vertex 5.
    const std::vector<std::uint8_t> first = SaveRecords(mesh.get());
    const std::vector<RecordSpan> spans = Records(mesh.get());
    ASSERT_EQ(spans.size(), 4u);  // mesh, two patches, tessellation
    ASSERT_EQ(spans.back().end, first.size());

    // The mesh's own fields: quantity, level, patch links, tessellation link.
    std::int32_t own[5];
    // Five 32-bit words follow the Geometry part. Link IDs are numbered in save order from 1 for
    // the mesh, so the patches are 2 and 3 and the tessellation is 4.
    std::memcpy(own, first.data() + GeometryEnd(spans[0]), sizeof own);
    EXPECT_EQ(own[0], 2);
    EXPECT_EQ(own[1], 3);
    EXPECT_EQ(own[2], 2);  // link IDs in save order
    EXPECT_EQ(own[3], 3);
    EXPECT_EQ(own[4], 4);
    EXPECT_EQ(GeometryEnd(spans[0]) + 20, spans[0].end);

    RefPointer<Object> loaded = LoadRecords(first);
    ASSERT_TRUE(loaded);
    auto* copy = loaded->CastTo<BezierMesh>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetTessellationLevel(), 3);
    ASSERT_EQ(copy->GetPatchQuantity(), 2);
    EXPECT_STREQ(copy->GetPatch(1)->GetName(), "second");
    const TriMesh* tessellation = copy->GetTessellation();
    ASSERT_EQ(tessellation->GetVertexQuantity(), mesh->GetTessellation()->GetVertexQuantity());
    for (int i = 0; i < tessellation->GetVertexQuantity(); ++i) {
        EXPECT_EQ(tessellation->GetVertices()[i], mesh->GetTessellation()->GetVertices()[i]);
    }
    // Resaving the loaded copy reproduces the file byte for byte, so nothing is recomputed or lost
    // on the way.
    EXPECT_EQ(SaveRecords(copy), first);
    EXPECT_EQ(copy->FindByName("second"), copy->GetPatch(1));
    EXPECT_EQ(copy->FindByName("shadow"), nullptr);
}

// Layouts before 1.03 have no presence words for texture units 1 to 3 and
// the bump unit; up to 1.01 a Bezier mesh keeps 12 unused bytes after its
// patch quantity.
TEST(BezierMeshStream, OldLayoutsWithAndWithoutTheGap)
{
    RefPointer<BezierMesh> mesh = MakeShadowSprite(HEIGHT, 1);
    const std::vector<std::uint8_t> current = SaveRecords(mesh.get());
    const std::vector<RecordSpan> spans = Records(mesh.get());
    // Rebuilds each Geometry record without the 16 bytes of its four presence words, keeping the
    // 16-byte bound after them. With gap set, 12 filler bytes follow the mesh's 4-byte patch
    // quantity.
    auto oldLayout = [&](bool gap) {
        std::vector<std::uint8_t> bytes;
        std::size_t copied = 0;
        for (const RecordSpan& span : spans) {
            if (!span.object->IsKindOf(Geometry::TYPE)) continue;
            const std::size_t geometryEnd = GeometryEnd(span);
            // Up to the four presence words, then the bound.
            bytes.insert(bytes.end(), current.begin() + static_cast<long>(copied), current.begin() + static_cast<long>(geometryEnd - 32));
            bytes.insert(bytes.end(), current.begin() + static_cast<long>(geometryEnd - 16), current.begin() + static_cast<long>(geometryEnd));
            copied = geometryEnd;
            if (gap && span.object == mesh.get()) {
                bytes.insert(bytes.end(), current.begin() + static_cast<long>(copied), current.begin() + static_cast<long>(copied + 4));
                bytes.insert(bytes.end(), 12, 0xAB);
                copied += 4;
            }
        }
        bytes.insert(bytes.end(), current.begin() + static_cast<long>(copied), current.end());
        return bytes;
    };
    struct Case {
        StreamVersion version;
        bool gap;
        bool loads;
    };
    // The first two versions expect the gap and the third does not; the last two cases pair a
    // version with the wrong layout.
    const Case cases[] = {{{1, 0}, true, true}, {{1, 1}, true, true}, {{1, 2}, false, true},
                          {{1, 1}, false, false}, {{1, 2}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version.GetCombined() << " gap " << c.gap);
        RefPointer<Object> loaded = LoadRecords(oldLayout(c.gap), c.version);
        if (!c.loads) {
            // A misplaced gap shifts every later field: the checks refuse it.
            EXPECT_FALSE(loaded);
            continue;
        }
        ASSERT_TRUE(loaded);
        // An old file resaves in the current layout, identical to a fresh save, so the filler
        // bytes are not kept.
        EXPECT_EQ(SaveRecords(loaded.get()), current);
    }
}

TEST(BezierMeshStream, BrokenLinksIndicesAndLevelsFailTheLoad)
{
    RefPointer<BezierMesh> mesh = MakeShadowSprite(HEIGHT, 2);
    const std::vector<std::uint8_t> good = SaveRecords(mesh.get());
    const std::vector<RecordSpan> spans = Records(mesh.get());
    const std::size_t own = GeometryEnd(spans[0]);  // quantity, level, patch link, tessellation link
    // The patch record ends with its control indices: 36 bytes are nine 32-bit indices, so
    // firstIndex + 8 is the third.
    const std::size_t firstIndex = spans[1].end - 36;
    struct Case {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    // IDs follow save order: 1 is the mesh, 2 its single patch and 3 the tessellation. At own + 4
    // is the level, and a 3 there disagrees with the level-2 tessellation that was saved.
    const Case cases[] = {
        {"no tessellation", own + 12, 0},
        {"tessellation names the patch", own + 12, 2},
        {"tessellation names an unknown ID", own + 12, 77},
        {"patch names the tessellation", own + 8, 3},
        {"patch names the mesh itself", own + 8, 1},
        {"no patch", own + 8, 0},
        {"index beyond the control net", firstIndex + 8, 99},
        {"negative index", firstIndex, -1},
        {"level out of range", own + 4, 40},
        {"negative level", own + 4, -2},
        {"level that does not match the tessellation", own + 4, 3},
        {"patch quantity larger than the links", own, 3},
        {"negative patch quantity", own, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        // Each case overwrites one 32-bit word in a fresh copy; the load must fail and report a
        // message.
        PutInt(bytes, c.at, c.value);
        std::string error;
        EXPECT_FALSE(LoadRecords(bytes, StreamVersion::Current(), &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(LoadRecords(good));
    // A mesh without patches may have no tessellation: it saves and loads.
    RefPointer<BezierMesh> empty(new BezierMesh);
    RefPointer<Object> reloaded = LoadRecords(SaveRecords(empty.get()));
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->CastTo<BezierMesh>()->GetTessellation(), nullptr);
}

// A file may give the tessellation colours that the control net lacks: a
// new level then writes no colours instead of reading missing ones.
TEST(BezierMeshStream, RetessellatingALoadedMeshWithoutControlColours)
{
    RefPointer<BezierMesh> sprite = MakeShadowSprite(HEIGHT, 1);
    std::vector<std::uint8_t> bytes = SaveRecords(sprite.get());
    const std::size_t geometryEnd = GeometryEnd(Records(sprite.get())[0]);
    // Backwards from the end of the Geometry part: bound, four presence
    // words, 9 texture coordinates and their word, then the 9 colours.
    const std::size_t colorsAt = geometryEnd - 16 - 16 - 72 - 4 - 108;
    // Zeroing the colour presence word and erasing the 108 bytes of nine colours makes the control
    // net load without colours, while the tessellation keeps its saved ones.
    PutInt(bytes, colorsAt - 4, 0);
    bytes.erase(bytes.begin() + static_cast<long>(colorsAt), bytes.begin() + static_cast<long>(colorsAt + 108));
    RefPointer<Object> loaded = LoadRecords(bytes);
    ASSERT_TRUE(loaded);
    auto* mesh = loaded->CastTo<BezierMesh>();
    ASSERT_EQ(mesh->GetColors(), nullptr);
    ASSERT_NE(mesh->GetTessellation()->GetColors(), nullptr);
    // A rebuild at the saved level writes into the saved arrays, and the
    // colours the control net cannot give are cleared as in new arrays.
    const ColorRGB* savedColors = mesh->GetTessellation()->GetColors();
    ASSERT_TRUE(std::any_of(savedColors, savedColors + 9, [](const ColorRGB& c) { return c != ColorRGB(); }));
    // Level 1 is the saved level, so the saved colour array is reused and its contents zeroed.
    ASSERT_TRUE(mesh->SetTessellationLevel(1));
    ASSERT_EQ(mesh->GetTessellation()->GetColors(), savedColors);
    EXPECT_TRUE(std::all_of(savedColors, savedColors + 9, [](const ColorRGB& c) { return c == ColorRGB(); }));
    ASSERT_TRUE(mesh->SetTessellationLevel(3));
    const TriMesh* tessellation = mesh->GetTessellation();
    // Level 3 gives 9 * 9 = 81 vertices. Vertex 40 = 9 * 4 + 4 is the centre, and 80 is the last
    // corner, at texture (1, 1).
    ASSERT_EQ(tessellation->GetVertexQuantity(), 81);
    EXPECT_EQ(tessellation->GetColors()[40], ColorRGB(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(tessellation->GetTextures(0)[80], Vector2(1.0f, 1.0f));
    EXPECT_EQ(tessellation->GetVertices()[40], Vector3(0.0f, HEIGHT, 2.0f));
}

TEST(BezierMeshPick, ReportsEveryCrossedTriangleWithPatchAndIndex)
{
    RefPointer<BezierMesh> sprite = MakeShadowSprite(HEIGHT, 3);
    sprite->UpdateWorld(0.0f, true);
    // Straight down through a triangle's inside: the surface is a height
    // field over x and z, so exactly one triangle.
    Spatial::PickArray results;
    sprite->Pick(Vector3(0.3f, 50.0f, 2.2f), Vector3(0.0f, -1.0f, 0.0f), results);
    ASSERT_EQ(results.size(), 1u);
    const auto* hit = dynamic_cast<const BezierMesh::PickResult*>(results[0].get());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->picked.get(), sprite.get());
    EXPECT_EQ(hit->patch, 0);
    Spatial::PickArray direct;
    sprite->GetTessellation()->Pick(Vector3(0.3f, 50.0f, 2.2f), Vector3(0.0f, -1.0f, 0.0f), direct);
    ASSERT_EQ(direct.size(), 1u);
    const auto* expected = static_cast<const TriMesh::PickResult*>(direct[0].get());
    // The mesh result adds the patch index to what the tessellation's own pick reports for the
    // same ray: the triangle and ray parameter match.
    EXPECT_EQ(hit->triangle, expected->triangle);
    EXPECT_EQ(hit->rayParameter, expected->rayParameter);
    EXPECT_FLOAT_EQ(hit->b0 + hit->b1 + hit->b2, 1.0f);

    // A ray beside the sprite appends nothing.
    sprite->Pick(Vector3(40.0f, 50.0f, 2.0f), Vector3(0.0f, -1.0f, 0.0f), results);
    // Results are appended to the same array, so a miss leaves its size at 1.
    EXPECT_EQ(results.size(), 1u);

    // The second patch's triangles count from 0 within the patch.
    RefPointer<BezierMesh> two = MakeTwoPatchMesh(2);
    two->UpdateWorld(0.0f, true);
    Spatial::PickArray second;
    // x = 3.3 lies over the right patch, which spans x from 2 to 4.
    two->Pick(Vector3(3.3f, 50.0f, 1.1f), Vector3(0.0f, -1.0f, 0.0f), second);
    ASSERT_EQ(second.size(), 1u);
    const auto* onSecond = static_cast<const BezierMesh::PickResult*>(second[0].get());
    EXPECT_EQ(onSecond->patch, 1);
    // Level 2 gives each patch 4 * 4 * 2 = 32 triangles, so the index is local to patch 1.
    EXPECT_LT(onSecond->triangle, 32);

    // Rotated, scaled and moved: the ray parameter is a world distance.
    sprite->localRotate.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.5f);
    sprite->localScale = 3.0f;
    sprite->localTranslate = Vector3(5.0f, -2.0f, 1.0f);
    sprite->UpdateWorld(0.0f, true);
    // The first hit is at y = 50 - rayParameter in model space; it is carried to world space by
    // the scale of 3, the rotation and the translation.
    const Vector3 modelPoint(0.3f, 50.0f - expected->rayParameter, 2.2f);  // the first hit
    const Vector3 worldPoint = sprite->worldRotate * (modelPoint * 3.0f) + sprite->worldTranslate;
    const Vector3 direction = sprite->worldRotate * Vector3(0.0f, -1.0f, 0.0f);
    // The origin is 20 units back along the unit direction, so a parameter measured as world
    // distance comes out as 20.
    const Vector3 origin = worldPoint - 20.0f * direction;
    Spatial::PickArray turned;
    sprite->Pick(origin, direction, turned);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_NEAR(turned[0]->rayParameter, 20.0f, 1e-3f);
}

TEST(BezierMeshPrint, LinesAndChildren)
{
    RefPointer<BezierMesh> mesh = MakeTwoPatchMesh(1);
    std::unique_ptr<PrintTree> tree = mesh->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(0), "TnxBezierMesh");
    EXPECT_EQ(*tree->GetString(1), "patch quantity = 2");
    EXPECT_EQ(*tree->GetString(2), "tessellation level = 1");
    // The tree holds a header line, then one line per own field, then children for the Geometry
    // and TriMesh base parts and a patches node with one child per patch.
    ASSERT_EQ(tree->GetChildQuantity(), 3);
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxGeometry");
    EXPECT_EQ(*tree->GetChild(1)->GetString(0), "TnxTriMesh");
    EXPECT_EQ(*tree->GetChild(2)->GetString(0), "patches");
    ASSERT_EQ(tree->GetChild(2)->GetChildQuantity(), 2);
    EXPECT_EQ(*tree->GetChild(2)->GetChild(1)->GetString(0), "TnxBezierRectangle2");
}
