// The bump map's light vectors and the render objects the bump and gloss
// maps build.

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A unit quad in z = 0: normals +z, u along +x and w along +y, colours
// present; triangles (0, 1, 2) and (0, 2, 3).
RefPointer<TriMesh> UnitQuad()
{
    // Triangles (0, 1, 2) and (0, 2, 3) with u rising along +x and w along +y give every corner
    // the tangent +x and binormal +y. The colour 9 lies outside the packed range of 0 to 1, so a
    // corner the light code never wrote is easy to recognise.
    auto* vertices = new Vector3[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto* normals = new Vector3[4]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    auto* colors = new ColorRGB[4]{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    auto* uv = new Vector2[4]{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    return new TriMesh(4, vertices, normals, colors, uv, 2, new std::int32_t[6]{0, 1, 2, 0, 2, 3});
}

// The packed colour of a light vector in the quad's frame (tangent +x,
// binormal +y, normal +z): the y component is negated.
ColorRGB Packed(Vector3 light)
{
    // Each unit component in [-1, 1] maps to [0, 1]. For example, the vector (0, 1, 0) packs to
    // (0.5, 0, 0.5) because y is negated before mapping.
    light.Unitize(1e-6f);
    return ColorRGB((light.x + 1.0f) / 2.0f, (-light.y + 1.0f) / 2.0f, (light.z + 1.0f) / 2.0f);
}

// Compares component by component within 1e-5 and tags any failure with where.
void ExpectColor(const ColorRGB& actual, const ColorRGB& expected, const char* where)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << where;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << where;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << where;
}

// Only the location is set; every other light field keeps the light's default.
RefPointer<PointLight> PointAt(const Vector3& location)
{
    RefPointer<PointLight> light = new PointLight;
    light->location = location;
    return light;
}

// The colours the light leaves on the quad with the given world transform.
std::vector<ColorRGB> LightVectors(Light* light, const Matrix3& rotate = Matrix3::IDENTITY,
                                   const Vector3& translate = Vector3::ZERO, float scale = 1.0f)
{
    // Each call builds a fresh quad, so colours written by an earlier call never carry over.
    // UpdateWorld runs before ComputeLightVectors so the light is taken into model space through
    // the rotate, translate and scale set just above.
    RefPointer<TriMesh> quad = UnitQuad();
    quad->localRotate = rotate;
    quad->localTranslate = translate;
    quad->localScale = scale;
    quad->UpdateWorld(0.0f, true);
    // Only the light matters to ComputeLightVectors, so the object and normal map are null. false
    // picks the plain texture state, as the render-object test below shows.
    RefPointer<BumpMap> bump = new BumpMap(nullptr, nullptr, light, false);
    bump->ComputeLightVectors(*quad);
    return std::vector<ColorRGB>(quad->GetColors(), quad->GetColors() + 4);
}

} // namespace

// A directional light's vector is the same at every corner, so each row expects one colour on all
// four vertices.
TEST(BumpMapLightVectors, DirectionalLightsOnTheQuadInItsTangentFrame)
{
    // A quarter turn about z: the light (1, 0, 0) in the world is (0, -1, 0)
    // in the quad's model space; the rotation itself would give (0, 1, 0).
    const Matrix3 quarterTurn(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const struct Row {
        const char* what;
        Vector3 direction;
        Matrix3 rotate;
        ColorRGB expected;
    } rows[] = {
        {"straight down onto the quad", Vector3(0, 0, -1), Matrix3::IDENTITY, ColorRGB(0.5f, 0.5f, 1.0f)},
        {"along -x", Vector3(-1, 0, 0), Matrix3::IDENTITY, ColorRGB(1.0f, 0.5f, 0.5f)},
        {"along -y (binormal negated)", Vector3(0, -1, 0), Matrix3::IDENTITY, ColorRGB(0.5f, 0.0f, 0.5f)},
        {"along -x on the turned quad", Vector3(-1, 0, 0), quarterTurn, ColorRGB(0.5f, 1.0f, 0.5f)},
    };
    // Each row expects the direction negated, toward the light, then packed. For example, (-1, 0,
    // 0) packs to (1, 0.5, 0.5), and on the turned quad that vector becomes (0, -1, 0) in model
    // space, giving (0.5, 1, 0.5).
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<ColorRGB> colors = LightVectors(Directional(row.direction).get(), row.rotate);
        for (int v = 0; v < 4; ++v) ExpectColor(colors[v], row.expected, "vertex");
    }
    // A direction is not moved or scaled.
    EXPECT_EQ(LightVectors(Directional(Vector3(-1, 0, -1)).get(), Matrix3::IDENTITY, Vector3(10, 20, 30), 3.0f),
              LightVectors(Directional(Vector3(-1, 0, -1)).get()));
}

// A point light's vector is computed per corner, from the corner to the light's position in model
// space.
TEST(BumpMapLightVectors, PointAndSpotLightsAreMovedAndScaledIntoModelSpace)
{
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector3 location(0.5f, 0.5f, 1.0f);
    const std::vector<ColorRGB> still = LightVectors(PointAt(location).get());
    for (int v = 0; v < 4; ++v) ExpectColor(still[v], Packed(location - corners[v]), "untransformed");

    // Moved by (10, 0, 0) and scaled by 2, the light sits at
    // ((0.5, 0.5, 1) - (10, 0, 0)) / 2 in model space.
    const std::vector<ColorRGB> moved =
        LightVectors(PointAt(location).get(), Matrix3::IDENTITY, Vector3(10, 0, 0), 2.0f);
    // With an identity rotation, model space is (world - translate) / scale. Corner 0 then sees
    // the light at (-4.75, 0.25, 0.5).
    const Vector3 model = (location - Vector3(10, 0, 0)) / 2.0f;
    for (int v = 0; v < 4; ++v) ExpectColor(moved[v], Packed(model - corners[v]), "moved and scaled");
    // This guards against the transform being ignored.
    EXPECT_NE(moved, still);

    // A spot light at the same location leaves the same colours as the point light, so only its
    // location matters here.
    RefPointer<SpotLight> spot = new SpotLight;
    spot->location = location;
    EXPECT_EQ(LightVectors(spot.get()), still);
}

// A corner whose edges are too short, or whose uv offsets are degenerate, gets the flat colour (0,
// 0, 1). It keeps that colour only if no earlier triangle already lit it.
TEST(BumpMapLightVectors, CornersWithoutATangentFrameGetZZeroZeroOneUnlessAlreadySet)
{
    RefPointer<DirectionalLight> light = Directional(Vector3(-1, 0, 0));
    const ColorRGB lit(1.0f, 0.5f, 0.5f);
    const ColorRGB flat(0.0f, 0.0f, 1.0f);
    const float e = 1e-5f;
    // The boundary rows rely on this length being exactly 1e-5. shorter is the next float below
    // it, which makes the limit inclusive at 1e-5 and failing just under it.
    ASSERT_EQ(Vector3(e, 0, 0).Length(), e);
    const float shorter = std::nextafter(e, 0.0f);
    // The second row's 0.853553 and 0.146447 are (1 + 1/√2)/2 and (1 - 1/√2)/2, the packed light
    // vector against the unit tangent (1, -1, 0)/√2. In the third row, triangle (0, 3, 2) has
    // coinciding corners 0 and 3. Corner 0 keeps the colour the first triangle gave it, while
    // corner 3 is left flat.
    const struct Row {
        const char* what;
        std::vector<Vector3> positions;
        std::vector<Vector2> uv;
        std::vector<std::int32_t> triangles;
        std::vector<ColorRGB> expected;
    } rows[] = {
        {"two equal positions",
         {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
         {{0, 0}, {0.5f, 0.5f}, {1, 0}},
         {0, 1, 2},
         {flat, flat, lit}},
        {"a corner whose uv equals its neighbour's",
         {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
         {{0, 0}, {0, 0}, {1, 0}},
         {0, 1, 2},
         // Vertex 1 takes its tangent (1, -1, 0) from its edge to vertex 2.
         {flat, ColorRGB(0.853553f, 0.146447f, 0.5f), lit}},
        {"set by an earlier triangle",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
         {{0, 0}, {1, 0}, {0, 1}, {0, 0}},
         {0, 1, 2, 0, 3, 2},
         {lit, lit, lit, flat}},
        {"edges of exactly 1e-5",
         {{0, 0, 0}, {e, 0, 0}, {0, e, 0}},
         {{0, 0}, {1, 0}, {0, 1}},
         {0, 1, 2},
         {lit, lit, lit}},
        {"an edge just below 1e-5",
         {{0, 0, 0}, {shorter, 0, 0}, {0, 1, 0}},
         {{0, 0}, {1, 0}, {0, 1}},
         {0, 1, 2},
         {flat, flat, lit}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int n = static_cast<int>(row.positions.size());
        // The buffers are sized from the row. The colours are not filled here, because every
        // expected entry is written by ComputeLightVectors.
        auto* positions = new Vector3[row.positions.size()];
        auto* normals = new Vector3[row.positions.size()];
        auto* colors = new ColorRGB[row.positions.size()];
        auto* uv = new Vector2[row.positions.size()];
        auto* triangles = new std::int32_t[row.triangles.size()];
        for (int i = 0; i < n; ++i) {
            positions[i] = row.positions[static_cast<std::size_t>(i)];
            normals[i] = Vector3(0, 0, 1);
            uv[i] = row.uv[static_cast<std::size_t>(i)];
        }
        std::copy(row.triangles.begin(), row.triangles.end(), triangles);
        RefPointer<TriMesh> mesh =
            new TriMesh(n, positions, normals, colors, uv, static_cast<int>(row.triangles.size() / 3), triangles);
        mesh->UpdateWorld(0.0f, true);
        RefPointer<BumpMap> bump = new BumpMap(nullptr, nullptr, light.get(), false);
        bump->ComputeLightVectors(*mesh);
        for (int v = 0; v < n; ++v) {
            SCOPED_TRACE(v);
            ExpectColor(mesh->GetColors()[v], row.expected[static_cast<std::size_t>(v)], "vertex");
        }
    }
}

// Each row removes one thing the computation needs and expects every colour to keep the sentinel
// value 9.
TEST(BumpMapLightVectors, NothingChangesWithoutWhatTheFrameOrTheLightNeeds)
{
    RefPointer<AmbientLight> ambient = new AmbientLight;
    RefPointer<DirectionalLight> light = Directional(Vector3(0, 0, -1));
    const ColorRGB untouched(9, 9, 9);
    const struct Row {
        const char* what;
        Light* light;
        bool normals, uv;
    } rows[] = {
        {"an ambient light", ambient.get(), true, true},
        {"no light", nullptr, true, true},
        {"no normals", light.get(), false, true},
        {"no unit-0 coordinates", light.get(), true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RefPointer<TriMesh> quad = UnitQuad();
        // The same arrays are passed back, with only the normals or the unit-0 coordinates
        // replaced by null.
        quad->SetVertexData(4, quad->GetVertices(), row.normals ? quad->GetNormals() : nullptr, quad->GetColors(),
                            row.uv ? quad->GetTextures(0) : nullptr, 2, quad->GetConnectivity());
        RefPointer<BumpMap> bump = new BumpMap(nullptr, nullptr, row.light, false);
        bump->ComputeLightVectors(*quad);
        for (int v = 0; v < 4; ++v) EXPECT_EQ(quad->GetColors()[v], untouched);
    }
    // No colours: nothing to write into.
    RefPointer<TriMesh> bare = UnitQuad();
    bare->SetVertexData(4, bare->GetVertices(), bare->GetNormals(), nullptr, bare->GetTextures(0), 2,
                        bare->GetConnectivity());
    RefPointer<BumpMap> bump = new BumpMap(nullptr, nullptr, light.get(), false);
    bump->ComputeLightVectors(*bare);
    // The colour pointer stays null, so the call allocates no colour array of its own.
    EXPECT_EQ(bare->GetColors(), nullptr);
}

// ---- Render objects ------------------------------------------------------------------

TEST(BumpMapRenderObjects, TheConstructorBuildsTheTableAndWritesTheNormalMapsCombine)
{
    // The light's diffuse and ambient colours are made distinct so the blend colours can be traced
    // back to each.
    RefPointer<Texture> normalMap = new Texture;
    RefPointer<DirectionalLight> light = Directional(Vector3(0, 0, -1));
    light->diffuse = ColorRGB(0.2f, 0.4f, 0.6f);
    light->ambient = ColorRGB(0.1f, 0.3f, 0.5f);
    RefPointer<BumpMap> bump = new BumpMap(nullptr, normalMap.get(), light.get(), false);

    // The constructor rewrites the normal map's combine setup. It takes the dot product of the
    // texel with the primary colour, which carries the packed light vectors.
    EXPECT_EQ(normalMap->apply, Texture::AM_COMBINE);
    EXPECT_EQ(normalMap->combineFuncRGB, Texture::CF_DOT3_RGB);
    EXPECT_EQ(normalMap->combineSrcRGB[0], Texture::CS_TEXTURE);
    EXPECT_EQ(normalMap->combineOpRGB[0], Texture::CO_SRC_COLOR);
    EXPECT_EQ(normalMap->combineSrcRGB[1], Texture::CS_PRIMARY_COLOR);
    EXPECT_EQ(normalMap->combineOpRGB[1], Texture::CO_SRC_COLOR);

    // The diffuse texture multiplies the previous stage by the light's diffuse colour. The ambient
    // texture then adds the light's ambient colour.
    const Texture* diffuse = bump->GetDiffuseTexture();
    const Texture* ambient = bump->GetAmbientTexture();
    ASSERT_TRUE(diffuse && ambient);
    EXPECT_EQ(diffuse->image, nullptr);
    EXPECT_EQ(diffuse->apply, Texture::AM_COMBINE);
    EXPECT_EQ(diffuse->combineFuncRGB, Texture::CF_MODULATE);
    EXPECT_EQ(diffuse->combineSrcRGB[0], Texture::CS_CONSTANT);
    EXPECT_EQ(diffuse->combineSrcRGB[1], Texture::CS_PREVIOUS);
    EXPECT_EQ(diffuse->blendColor, light->diffuse);
    EXPECT_EQ(ambient->apply, Texture::AM_COMBINE);
    EXPECT_EQ(ambient->combineFuncRGB, Texture::CF_ADD);
    EXPECT_EQ(ambient->combineSrcRGB[0], Texture::CS_PREVIOUS);
    EXPECT_EQ(ambient->combineSrcRGB[1], Texture::CS_CONSTANT);
    EXPECT_EQ(ambient->blendColor, light->ambient);

    // A source factor of destination colour with a destination factor of zero multiplies the
    // framebuffer by this pass's result.
    const AlphaState* alpha = bump->GetAlphaState();
    EXPECT_TRUE(alpha->blendEnabled);
    EXPECT_EQ(alpha->srcBlend, AlphaState::SBF_DST_COLOR);
    EXPECT_EQ(alpha->dstBlend, AlphaState::DBF_ZERO);
    EXPECT_FALSE(alpha->testEnabled);

    // The plain state holds the normal map alone; the modulated one the
    // normal map, the diffuse and the ambient texture.
    const TextureState* plain = bump->GetPlainTextureState();
    EXPECT_EQ(plain->GetQuantity(), 1);
    EXPECT_EQ(plain->Get(0), normalMap.get());
    const TextureState* modulated = bump->GetModulatedTextureState();
    EXPECT_EQ(modulated->GetQuantity(), 3);
    EXPECT_EQ(modulated->Get(0), normalMap.get());
    EXPECT_EQ(modulated->Get(1), diffuse);
    EXPECT_EQ(modulated->Get(2), ambient);
    // The last constructor argument chooses the state: false gives the plain one and true gives
    // the modulated one.
    EXPECT_EQ(bump->GetTextureState(), plain);
    RefPointer<BumpMap> modulatedBump = new BumpMap(nullptr, normalMap.get(), light.get(), true);
    EXPECT_EQ(modulatedBump->GetTextureState(), modulatedBump->GetModulatedTextureState());

    // Without a light the blend colours stay black.
    RefPointer<BumpMap> dark = new BumpMap(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(dark->GetDiffuseTexture()->blendColor, ColorRGB(0, 0, 0));
    EXPECT_EQ(dark->GetAmbientTexture()->blendColor, ColorRGB(0, 0, 0));
    EXPECT_EQ(dark->GetTextureState()->Get(0), nullptr);
}

// Trace for count 2: color × diffuse = (0.25, 0.125, 1.0), plus the ambient blend (0.25, 1, 0.5),
// gives (0.5, 1.125, 1.5). After SetAmbientColor(2, 2, 2), the ambient blend becomes (0.5, 2, 1),
// which is 2 × the light's ambient. Count 1 then gives (0.75, 2.125, 2). Count 3 adds nothing.
TEST(BumpMapRenderObjects, TheDiffuseColourAddsTheAmbientBlendOnlyForCountsUpToTwo)
{
    RefPointer<DirectionalLight> light = Directional(Vector3(0, 0, -1));
    light->diffuse = ColorRGB(0.5f, 0.5f, 1.0f);
    light->ambient = ColorRGB(0.25f, 1.0f, 0.5f);
    const ColorRGB color(0.5f, 0.25f, 1.0f);
    const ColorRGB lit(0.25f, 0.125f, 1.0f); // color x the light's diffuse colour
    // The ambient texture's blend colour as it stands is added, whether the
    // constructor set it from the light or SetAmbientColor changed it since.
    const struct {
        int count;
        bool ambientSet;
        ColorRGB ambient;
        ColorRGB diffuse;
    } cases[] = {
        {2, false, ColorRGB(0.25f, 1.0f, 0.5f), ColorRGB(0.5f, 1.125f, 1.5f)},
        {1, true, ColorRGB(0.5f, 2.0f, 1.0f), ColorRGB(0.75f, 2.125f, 2.0f)},
        {3, false, ColorRGB(0.25f, 1.0f, 0.5f), lit},
        {3, true, ColorRGB(0.5f, 2.0f, 1.0f), lit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << (c.ambientSet ? ", ambient set" : ""));
        RefPointer<BumpMap> bump = new BumpMap(nullptr, nullptr, light.get(), true);
        if (c.ambientSet) bump->SetAmbientColor(ColorRGB(2, 2, 2));
        bump->SetDiffuseColor(color, c.count);
        EXPECT_EQ(bump->GetDiffuseTexture()->blendColor, c.diffuse);
        EXPECT_EQ(bump->GetAmbientTexture()->blendColor, c.ambient) << "the ambient texture is left alone";
    }
    RefPointer<BumpMap> bump = new BumpMap(nullptr, nullptr, light.get(), true);
    bump->SetAmbientColor(ColorRGB(2, 2, 2));
    // SetAmbientColor leaves the diffuse blend at the light's diffuse colour.
    EXPECT_EQ(bump->GetDiffuseTexture()->blendColor, light->diffuse) << "the ambient colour leaves the diffuse alone";
}

// The gloss texture occupies only the unit it was given, unit 2 here.
TEST(GlossMapRenderObjects, TheTextureSitsInItsUnitAloneUnderAnAddingBlend)
{
    RefPointer<Texture> gloss = new Texture;
    RefPointer<GlossMap> effect = new GlossMap(nullptr, gloss.get(), 2);
    EXPECT_EQ(effect->GetTextureUnit(), 2);
    const TextureState* state = effect->GetTextureState();
    EXPECT_EQ(state->GetQuantity(), 1);
    EXPECT_EQ(state->Get(2), gloss.get());
    const AlphaState* alpha = effect->GetAlphaState();
    EXPECT_TRUE(alpha->blendEnabled);
    // The blend factors one and source alpha make the result source + destination × source alpha,
    // with no alpha test.
    EXPECT_EQ(alpha->srcBlend, AlphaState::SBF_ONE);
    EXPECT_EQ(alpha->dstBlend, AlphaState::DBF_SRC_ALPHA);
    EXPECT_FALSE(alpha->testEnabled);
    EXPECT_EQ(alpha->test, AlphaState::TF_ALWAYS);
}
