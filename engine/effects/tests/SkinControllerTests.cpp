/*
 * Tests for SkinController. Update rewrites a mesh's vertices in world space as weighted sums of
 * bone transforms applied to per-record offsets. It then sets the mesh's own world transform to
 * identity, so later world updates do not move the vertices again. The helpers build meshes whose
 * vertices start at (9, 9, 9), bones with a fixed world transform, and skins from lists of
 * influence records. Further tests cover normals and bounds, skipped records, update order with a
 * keyframed bone, and the print tree. They also cover a save/load round trip that must reproduce
 * the same bytes, and loads that must fail on impossible counts or an unheld bone.
 */
#include "ControllerBytes.h"

#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/effects/KeyframeController.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/SkinController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace Tnx;
using namespace Tnx::test;

namespace {

using Influence = SkinController::Influence;

// A mesh of n vertices at (9, 9, 9); with normals, its first three
// vertices form one triangle.
RefPointer<TriMesh> Mesh(int n, bool withNormals = false)
{
    // The (9, 9, 9) fill lets tests see that Update overwrote or cleared every vertex.
    auto* vertices = new Vector3[static_cast<std::size_t>(n)];
    std::fill_n(vertices, n, Vector3(9, 9, 9));
    Vector3* normals = nullptr;
    if (withNormals) {
        normals = new Vector3[static_cast<std::size_t>(n)];
        std::fill_n(normals, n, Vector3(9, 9, 9));
    }
    const int triangles = withNormals ? 1 : 0;
    // Connectivity is built only together with normals. Without normals the mesh has zero
    // triangles.
    auto* connectivity = withNormals ? Array<std::int32_t>({0, 1, 2}) : nullptr;
    return RefPointer<TriMesh>(new TriMesh(n, vertices, normals, nullptr, nullptr, triangles, connectivity));
}

// A bone with the given world transform.
RefPointer<Node> Bone(const Vector3& translate, float scale, const char* name = nullptr)
{
    RefPointer<Node> bone(new Node);
    bone->SetName(name);
    bone->worldTranslate = translate;
    bone->worldScale = scale;
    return bone;
}

// SetBoneQuantity comes before any SetBone or SetInfluences call. Each bone's records are copied
// into a fresh array that the helper hands to SetInfluences and never frees.
RefPointer<SkinController> Skin(std::initializer_list<std::pair<Spatial*, std::vector<Influence>>> bones)
{
    RefPointer<SkinController> skin(new SkinController);
    skin->SetBoneQuantity(static_cast<int>(bones.size()));
    int b = 0;
    for (const auto& [node, records] : bones) {
        skin->SetBone(b, node);
        auto* copy = new Influence[records.size()];
        std::copy(records.begin(), records.end(), copy);
        skin->SetInfluences(b++, static_cast<int>(records.size()), copy);
    }
    return skin;
}

} // namespace

TEST(SkinController, BonesCarryTheirOffsetsIntoWorldVertices)
{
    RefPointer<TriMesh> mesh = Mesh(6);
    mesh->worldTranslate = Vector3(5, 5, 5);
    mesh->worldScale = 3.0f;
    RefPointer<Node> bone = Bone({1, 0, 0}, 2.0f);
    // Each record is {vertex, weight, offset}. Here vertex 0 gets the full weight with offset (1,
    // 1, 0).
    RefPointer<SkinController> skin = Skin({{bone.get(), {{0, 1.0f, {1, 1, 0}}}}});
    mesh->AttachController(skin.get());
    EXPECT_TRUE(skin->Update(0.0f));
    // Trace: scale 2 times (1, 1, 0) plus the bone's translate (1, 0, 0) gives (3, 2, 0). The
    // mesh's own translate of (5, 5, 5) and scale of 3 play no part.
    EXPECT_TRUE(Near(mesh->GetVertices()[0], {3, 2, 0}));
    // Vertices that no record names end up at zero, not at their old (9, 9, 9).
    for (int j = 1; j < 6; ++j) EXPECT_TRUE(Near(mesh->GetVertices()[j], {0, 0, 0})) << j;
    // The mesh's world transform is reset to identity, so the world-space vertices are not
    // transformed twice.
    EXPECT_EQ(mesh->worldTranslate, Vector3::ZERO);
    EXPECT_EQ(mesh->worldScale, 1.0f);
    EXPECT_EQ(mesh->worldRotate, Matrix3::IDENTITY);

    // Two bones share vertex 5; the second is turned a quarter about z.
    RefPointer<Node> turned = Bone({0, 0, 1}, 1.0f);
    // A quarter turn about z maps the offset (1, 0, 0) to (0, 1, 0) before the bone's translate is
    // added.
    turned->worldRotate.FromAxisAngle(Vector3::UNIT_Z, 1.5707964f);
    RefPointer<SkinController> shared =
        Skin({{bone.get(), {{5, 0.25f, {1, 0, 0}}}}, {turned.get(), {{5, 0.75f, {1, 0, 0}}}}});
    // The first skin is detached before the second is attached, so only the shared skin drives the
    // mesh.
    mesh->DetachController(skin.get());
    mesh->AttachController(shared.get());
    shared->Update(0.0f);
    // 0.25 (2 (1,0,0) + (1,0,0)) + 0.75 ((0,1,0) + (0,0,1)).
    EXPECT_TRUE(Near(mesh->GetVertices()[5], {0.75f, 0.75f, 0.75f}));
}

TEST(SkinController, TheWorldUpdateKeepsTheIdentityTheControllerSet)
{
    RefPointer<Node> parent(new Node);
    parent->localTranslate = Vector3(100, 0, 0);
    RefPointer<TriMesh> mesh = Mesh(3);
    parent->AttachChild(mesh.get());
    RefPointer<Node> bone = Bone({0, 0, 0}, 1.0f);
    RefPointer<SkinController> skin = Skin({{bone.get(), {{0, 1.0f, {1, 2, 3}}}}});
    mesh->AttachController(skin.get());
    // The parent's 100 in x must not reach the mesh. The identity the skin set survives
    // UpdateWorld, so the world bound centre equals the model bound centre.
    parent->UpdateWorld(0.0f, true);
    EXPECT_EQ(mesh->worldTranslate, Vector3::ZERO);
    EXPECT_TRUE(Near(mesh->worldBound.center, mesh->modelBound.center));

    // Inactive: still the identity and true, the vertices kept.
    mesh->GetVertices()[0] = Vector3(4, 4, 4);
    mesh->worldTranslate = Vector3(1, 1, 1);
    // When inactive, Update still returns true and resets the world translate to zero, but it
    // leaves vertex 0 at its hand-set (4, 4, 4).
    skin->SetActive(false);
    EXPECT_TRUE(skin->Update(0.0f));
    EXPECT_EQ(mesh->worldTranslate, Vector3::ZERO);
    EXPECT_EQ(mesh->GetVertices()[0], Vector3(4, 4, 4));
}

TEST(SkinController, NormalsAreRecomputedOnlyWhenTheMeshHasThem)
{
    RefPointer<Node> bone = Bone({0, 0, 0}, 1.0f);
    // Trace: edges (4, 0, 0) and (0, 4, 0) have the cross product (0, 0, 16), which normalises to
    // the expected normal (0, 0, 1).
    const std::vector<Influence> triangle = {{0, 1.0f, {0, 0, 0}}, {1, 1.0f, {4, 0, 0}}, {2, 1.0f, {0, 4, 0}}};
    for (bool withNormals : {true, false}) {
        SCOPED_TRACE(withNormals);
        RefPointer<TriMesh> mesh = Mesh(3, withNormals);
        RefPointer<SkinController> skin = Skin({{bone.get(), triangle}});
        mesh->AttachController(skin.get());
        skin->Update(0.0f);
        if (withNormals)
            EXPECT_TRUE(Near(mesh->GetNormals()[0], {0, 0, 1}));
        else
            EXPECT_EQ(mesh->GetNormals(), nullptr);
        // The bound covers the new vertices.
        for (int j = 0; j < 3; ++j) {
            // The model bound is expected to be recomputed from the new vertices, with 1e-4 of
            // slack for rounding.
            EXPECT_LE((mesh->GetVertices()[j] - mesh->modelBound.center).Length(), mesh->modelBound.radius + 1e-4f);
        }
    }
}

TEST(SkinController, RecordsOutsideTheMeshAndMissingBonesAreSkipped)
{
    RefPointer<TriMesh> mesh = Mesh(2);
    RefPointer<Node> bone = Bone({1, 1, 1}, 1.0f);
    // With two vertices, the indices -1, 2 and 0x7FFFFFFF lie outside the mesh and are skipped.
    // The second bone is null, so its record for vertex 0 is skipped too.
    RefPointer<SkinController> skin =
        Skin({{bone.get(),
               {{-1, 1.0f, {0, 0, 0}}, {2, 1.0f, {0, 0, 0}}, {0x7FFFFFFF, 1.0f, {0, 0, 0}}, {1, 1.0f, {0, 0, 0}}}},
              {nullptr, {{0, 1.0f, {5, 5, 5}}}}});
    mesh->AttachController(skin.get());
    EXPECT_TRUE(skin->Update(0.0f)); // under ASan
    // Vertex 0 is named only by the null bone's record, so it is cleared to zero. Vertex 1 gets
    // offset zero plus the bone's (1, 1, 1).
    EXPECT_TRUE(Near(mesh->GetVertices()[0], {0, 0, 0}));
    EXPECT_TRUE(Near(mesh->GetVertices()[1], {1, 1, 1}));
    // Kept as they were, and saved unchanged.
    EXPECT_EQ(skin->GetInfluenceCount(0), 4);
    // The skipped records stay stored exactly as given.
    EXPECT_EQ(skin->GetInfluences(0)[2].vertex, 0x7FFFFFFF);

    // Not a geometry: nothing set, false.
    RefPointer<MaterialState> material(new MaterialState);
    RefPointer<SkinController> elsewhere = Skin({{bone.get(), {{0, 1.0f, {0, 0, 0}}}}});
    material->AttachController(elsewhere.get());
    // When the controller's object is a MaterialState rather than a geometry, Update returns
    // false.
    EXPECT_FALSE(elsewhere->Update(0.0f));
}

TEST(SkinController, AKeyframedBoneEarlierAmongTheSiblingsDrivesTheMeshInOneUpdate)
{
    RefPointer<Node> root(new Node(2));
    RefPointer<Node> bone(new Node);
    bone->SetName("arm");
    RefPointer<TriMesh> mesh = Mesh(1);
    root->AttachChild(bone.get());
    root->AttachChild(mesh.get());
    // The root's (0, 10, 0) reaches both the bone and, through it, the skinned vertex.
    root->localTranslate = Vector3(0, 10, 0);

    RefPointer<KeyframeController> keys(new KeyframeController);
    keys->SetTranslationKeys(2, Array<float>({0, 1}), Array<Vector3>({{0, 0, 0}, {4, 0, 0}}));
    keys->SetMaxTime(1.0f);
    bone->AttachController(keys.get());
    RefPointer<SkinController> skin = Skin({{bone.get(), {{0, 1.0f, {0, 0, 1}}}}});
    mesh->AttachController(skin.get());

    // Trace: at t = 0.5 the keys give the bone (2, 0, 0); the root adds (0, 10, 0), and the offset
    // adds (0, 0, 1). The bone is attached before the mesh, so a single UpdateWorld already shows
    // the vertex at (2, 10, 1).
    root->UpdateWorld(0.5f, true);
    EXPECT_TRUE(Near(mesh->GetVertices()[0], {2, 10, 1}));
    root->UpdateWorld(1.0f, true);
    EXPECT_TRUE(Near(mesh->GetVertices()[0], {4, 10, 1}));
}

TEST(SkinController, StreamSizesLinksAndPrint)
{
    RefPointer<Node> root(new Node(3));
    RefPointer<Node> named = Bone({0, 0, 0}, 1.0f, "hip");
    RefPointer<Node> unnamed = Bone({0, 0, 0}, 1.0f);
    RefPointer<TriMesh> mesh = Mesh(4);
    root->AttachChild(named.get());
    root->AttachChild(unnamed.get());
    root->AttachChild(mesh.get());
    const Influence three[] = {{0, 0.5f, {1, 0, 0}}, {1, 0.5f, {0, 1, 0}}, {9, 1.0f, {0, 0, 1}}};
    RefPointer<SkinController> skin =
        Skin({{named.get(), {three[0], three[1], three[2]}}, {unnamed.get(), {three[0]}}});
    mesh->AttachController(skin.get());
    // Each bone adds 8 bytes, a link and a count of 4 bytes each. Each record adds 20 bytes:
    // vertex 4, weight 4 and offset 12. That gives 2 bones × 8 + 4 records × 20.
    EXPECT_EQ(skin->GetStreamSize() - SkinController().GetStreamSize(), 8 * 2 + 20 * 4);

    const std::string text = skin->BuildPrintTree()->ToText(2);
    char address[64];
    // A bone without a name is printed by its pointer address, so the expected line is built with
    // %p.
    std::snprintf(address, sizeof address, "%p (vertices influenced = 1)", static_cast<void*>(unnamed.get()));
    for (const std::string& line : {std::string("bone quantity =  2"), std::string("bones"),
                                    std::string("<hip> (vertices influenced = 3)"), std::string(address)}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }

    // Saved with the scene, the bones come back as the loaded nodes.
    const std::vector<std::uint8_t> bytes = SaveRecords(root.get());
    RefPointer<Node> loadedRoot = LoadRecords<Node>(bytes);
    ASSERT_TRUE(loadedRoot);
    // Child 2 is the mesh, the third child attached above, which holds the skin.
    auto* loadedSkin = loadedRoot->GetChild(2)->GetControllers()->CastTo<SkinController>();
    ASSERT_TRUE(loadedSkin);
    EXPECT_EQ(loadedSkin->GetBone(0), loadedRoot->GetChild(0));
    EXPECT_EQ(loadedSkin->GetBone(1), loadedRoot->GetChild(1));
    EXPECT_EQ(loadedSkin->GetInfluences(0)[2].vertex, 9);
    EXPECT_EQ(SaveRecords(loadedRoot.get()), bytes);
}

TEST(SkinController, ImpossibleRecordsFailTheLoad)
{
    const struct {
        const char* what;
        std::int32_t bones;
        std::int32_t count;
    } cases[] = {{"negative bones", -1, 0},
                 {"bones beyond the bytes", 100000, 0},
                 {"negative records", 1, -1},
                 {"records beyond the bytes", 1, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteWriter file;
        file.TopLevel();
        // Each case writes the head followed by the case's bone count.
        ControllerHead(file, "TnxSkinController", 1, 0).I32(c.bones);
        // Only the one-bone cases write that bone's link, record count and a single record. The
        // 1000-record case therefore claims far more records than the bytes hold.
        if (c.bones == 1) file.U32(0).I32(c.count).I32(0).F32(1).Vec3({0, 0, 0});
        SceneStream stream;
        EXPECT_FALSE(stream.LoadBuffer(file.bytes.data(), file.bytes.size(), 0));
        // A failed load must keep no objects.
        EXPECT_EQ(stream.GetObjectCount(), 0);
    }
    // A bone that nothing keeps fails the load as well.
    ByteWriter file;
    file.TopLevel();
    // The single bone's link names the node record written next. No object holds that node, so the
    // load must fail with an error mentioning "nothing keeps".
    ControllerHead(file, "TnxSkinController", 1, 0).I32(1).U32(2).I32(0);
    file.Str("TnxNode").ObjectFields(2).SpatialFields().NodeFields(1, {});
    SceneStream stream;
    EXPECT_FALSE(stream.LoadBuffer(file.bytes.data(), file.bytes.size(), 0));
    EXPECT_NE(stream.GetLastError().find("nothing keeps"), std::string::npos) << stream.GetLastError();
}
