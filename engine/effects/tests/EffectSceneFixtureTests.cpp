// The effects scene that scenetool's tests read
// (tools/scenetool/tests/data/effects/scene.tnx, also a seed of the loader's
// fuzzer): a node holding a modulated bump map whose normal map carries an
// unnamed image, a gloss map in unit 2, a planar reflection of reflectance
// 0.5 and a planar shadow under a directional light, each over its own
// named meshes. The saved bytes must not change unnoticed; with
// KORVANTH_WRITE_FIXTURES set the test writes the file instead.

#include "EffectTestSupport.h"

#include "engine/core/Image.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/geometry/tests/SceneFixture.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A square of side 2 in the plane z = depth (or y = 0 when flat), with
// normals, colours, unit-0 and bump coordinates.
RefPointer<TriMesh> Square(const char* name, float depth, bool flat = false)
{
    auto at = [&](float a, float b) { return flat ? Vector3(a, 0.0f, b) : Vector3(a, b, depth); };
    const Vector3 normal = flat ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
    auto* vertices = new Vector3[4]{at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)};
    auto* normals = new Vector3[4]{normal, normal, normal, normal};
    auto* colors = new ColorRGB[4]{{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    auto* uv = new Vector2[4]{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    auto* bump = new Vector2[4]{{0, 2}, {2, 2}, {2, 0}, {0, 0}};
    // Counter-clockwise seen from the normal's side.
    auto* triangles = flat ? new std::int32_t[6]{0, 2, 1, 0, 3, 2} : new std::int32_t[6]{0, 1, 2, 0, 2, 3};
    RefPointer<TriMesh> mesh =
        new TriMesh(4, vertices, normals, colors, uv, 2, triangles, nullptr, nullptr, nullptr, bump);
    mesh->SetName(name);
    return mesh;
}

RefPointer<Texture> TextureWithUnnamedImage(const char* name, std::uint8_t shade)
{
    auto pixels = std::make_unique<std::uint8_t[]>(12);
    for (int i = 0; i < 12; ++i) pixels[i] = static_cast<std::uint8_t>(shade + 16 * i);
    RefPointer<Image> image = new Image(Image::IT_RGB888, 2, 2, std::move(pixels), "effects-fixture");
    // Out of the catalog and unnamed: the pixels are stored in the scene.
    image->SetName(nullptr);
    static_cast<Object*>(image.get())->SetName(nullptr);
    RefPointer<Texture> texture = new Texture;
    texture->SetName(name);
    texture->image = image.get();
    return texture;
}

RefPointer<Node> Holding(const char* name, Spatial* child)
{
    RefPointer<Node> node = new Node(1, 1);
    node->SetName(name);
    node->AttachChild(child);
    return node;
}

RefPointer<Node> BuildScene()
{
    RefPointer<Node> root = new Node(4, 1);
    root->SetName("root");

    RefPointer<DirectionalLight> sun = Directional(Vector3(0, -1, -1));
    sun->SetName("sun");
    sun->diffuse = ColorRGB(1.0f, 0.9f, 0.8f);
    sun->ambient = ColorRGB(0.2f, 0.2f, 0.2f);

    RefPointer<Node> bumped = Holding("bumped", Square("bumped mesh", 0.0f).get());
    RefPointer<BumpMap> bump =
        new BumpMap(bumped.get(), TextureWithUnnamedImage("normal map", 128).get(), sun.get(), true);
    bump->SetName("bump");
    bump->AttachChild(bumped.get());
    root->AttachChild(bump.get());

    RefPointer<Node> glossed = Holding("glossed", Square("glossed mesh", -1.0f).get());
    RefPointer<GlossMap> gloss = new GlossMap(glossed.get(), TextureWithUnnamedImage("gloss", 200).get(), 2);
    gloss->SetName("gloss");
    gloss->AttachChild(glossed.get());
    root->AttachChild(gloss.get());

    RefPointer<Node> reflected = Holding("reflected", Square("reflected mesh", 1.0f).get());
    RefPointer<TriMesh> mirror = Square("mirror plane", 0.0f, true);
    RefPointer<PlanarReflection> reflection = new PlanarReflection(reflected.get(), mirror.get(), 0.5f);
    reflection->SetName("mirror");
    reflection->AttachChild(reflected.get());
    reflection->AttachChild(mirror.get());
    root->AttachChild(reflection.get());

    RefPointer<Node> shadowed = Holding("shadowed", Square("shadowed mesh", 2.0f).get());
    RefPointer<TriMesh> floor = Square("floor", 0.0f, true);
    RefPointer<PlanarShadow> shadow = new PlanarShadow(shadowed.get(), floor.get(), sun.get());
    shadow->SetName("shadow");
    shadow->AttachChild(shadowed.get());
    shadow->AttachChild(floor.get());
    root->AttachChild(shadow.get());
    return root;
}

} // namespace

TEST(EffectSceneFixture, SavedBytesMatchTheScenetoolFixture)
{
    // Stencil values count per class through the whole process; the fixture
    // holds the first of each, 1 (the record of either effect ends with its
    // stencil value and the 12 bytes after it).
    RefPointer<Node> built = BuildScene();
    RefPointer<Object> root = Reloaded(built.get(), [&built](std::vector<std::uint8_t>& bytes) {
        for (const char* effect : {"mirror", "shadow"})
            PutInt(bytes, RecordEnd(built.get(), built->FindByName(effect)) - 16, 1);
    });
    ASSERT_TRUE(root);
    RefPointer<Object> loaded = MatchSceneFixture(root.get(), "tools/scenetool/tests/data/effects/scene.tnx");
    if (!loaded) return;
    auto* bump = loaded->FindByName("bump")->CastTo<BumpMap>();
    ASSERT_TRUE(bump);
    EXPECT_TRUE(bump->IsModulated());
    ASSERT_TRUE(bump->GetNormalMap() && bump->GetNormalMap()->image);
    EXPECT_EQ(bump->GetNormalMap()->combineFuncRGB, Texture::CF_DOT3_RGB);
    EXPECT_TRUE(bump->GetObjects()->forceCull);
    auto* gloss = loaded->FindByName("gloss")->CastTo<GlossMap>();
    ASSERT_TRUE(gloss);
    EXPECT_EQ(gloss->GetTextureUnit(), 2);
    auto* reflection = loaded->FindByName("mirror")->CastTo<PlanarReflection>();
    ASSERT_TRUE(reflection);
    EXPECT_EQ(reflection->GetReflectance(), 0.5f);
    EXPECT_EQ(reflection->GetStencilValue(), 1);
    EXPECT_EQ(reflection->GetPlaneNormal(), Vector3(0, 1, 0));
    auto* shadow = loaded->FindByName("shadow")->CastTo<PlanarShadow>();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->GetStencilValue(), 1);
    ASSERT_TRUE(shadow->GetLight());
    EXPECT_EQ(shadow->GetLight()->GetType(), Light::LT_DIRECTIONAL);
}
