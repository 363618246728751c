/*
 * Tests for the light classes: ambient, directional, point and spot. They check default field
 * values, the saved byte layout of the current version and of the older 1.02 layout, print trees,
 * and the software diffuse lighting that ComputeDiffuse adds to per-vertex colours. Each subclass
 * saves Light's shared fields first and then its own, so the body sizes grow from the 55-byte
 * base.
 */
#include "engine/core/EngineClasses.h"
#include "engine/core/Math.h"
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/effects/Light.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

class LightTest : public testing::Test {
protected:
    void SetUp() override { RegisterEngineClasses(); }
};

// Light's 55 default bytes: black colours, constant 1, linear and quadratic
// 0, intensity 1, not attenuated, on, no specular after texture.
ByteWriter DefaultLightFields()
{
    // Three colours of three floats (36 bytes), then constant, linear, quadratic and intensity (16
    // bytes), then three flags (3 bytes), which gives 55.
    ByteWriter w;
    w.Color({0, 0, 0}).Color({0, 0, 0}).Color({0, 0, 0}).F32(1).F32(0).F32(0).F32(1);
    return w.Bool8(0).Bool8(1).Bool8(0);
}

} // namespace

TEST_F(LightTest, DefaultsBytesAndSizesPerClass)
{
    RefPointer<PointLight> point = new PointLight;
    ByteWriter expected = DefaultLightFields();
    expected.Vec3({0, 0, 0});
    EXPECT_EQ(SavedBody(point), expected.bytes);

    RefPointer<DirectionalLight> directional = new DirectionalLight;
    EXPECT_EQ(directional->direction, Vector3(0, 0, 1));
    EXPECT_TRUE(directional->on);
    EXPECT_FALSE(directional->attenuate);
    RefPointer<SpotLight> spot = new SpotLight;
    EXPECT_EQ(spot->direction, Vector3(0, 0, -1));
    EXPECT_EQ(spot->GetAngle(), Math::PI);
    EXPECT_EQ(spot->exponent, 0.0f);

    RefPointer<AmbientLight> ambient = new AmbientLight;
    const struct {
        Light* light;
        Light::LightType type;
        int body;
    } table[] = {
        {ambient.get(), Light::LT_AMBIENT, 55},
        {directional.get(), Light::LT_DIRECTIONAL, 67},
        {point.get(), Light::LT_POINT, 67},
        {spot.get(), Light::LT_SPOT, 87},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.light->GetTypeInfo().GetName());
        EXPECT_EQ(row.light->GetType(), row.type);
        EXPECT_EQ(static_cast<int>(SavedBody(row.light).size()), row.body);
        // The base class's tree is the only child.
        EXPECT_EQ(row.light->BuildPrintTree()->GetChildQuantity(), 1);
    }
    std::unique_ptr<PrintTree> tree = point->BuildPrintTree();
    const PrintTree* light = tree->GetChild(0);
    ASSERT_TRUE(light);
    EXPECT_EQ(*light->GetString(4), "attenuation = constant: 1.000000, linear: 0.000000, quadratic: 0.000000");
    EXPECT_EQ(*light->GetString(8), "specular after texture = false");
    EXPECT_EQ(*tree->GetString(1), "location = (x: 0.000000, y: 0.000000, z: 0.000000)");
    // The spot light's base tree is the point light's, so the spot light extends the point light.
    EXPECT_EQ(*spot->BuildPrintTree()->GetChild(0)->GetString(0), "TnxPointLight");
}

TEST_F(LightTest, OldLayoutHasNoSpecularFlagAndSpotAnglesKeepTheirSquares)
{
    ByteWriter w;
    // The record has two flags instead of three. Reading it as version 1.2 must default specular
    // after texture to false.
    w.TopLevel().Str("TnxSpotLight").ObjectFields(1);
    w.Color({1, 0, 0}).Color({0, 1, 0}).Color({0, 0, 1}).F32(1).F32(0.5f).F32(0.25f).F32(2);
    w.Bool8(1).Bool8(1);                    // 54 bytes of Light's fields in 1.02
    w.Vec3({1, 2, 3});                      // location
    w.Vec3({0, -1, 0}).F32(Math::PI / 4).F32(3);  // direction, angle, exponent

    RefPointer<SpotLight> spot = LoadRecords<SpotLight>(w.bytes, StreamVersion(1, 2));
    ASSERT_TRUE(spot);
    EXPECT_FALSE(spot->specularAfterTexture);
    EXPECT_TRUE(spot->attenuate);
    EXPECT_EQ(spot->intensity, 2.0f);
    EXPECT_EQ(spot->location, Vector3(1, 2, 3));
    EXPECT_EQ(spot->direction, Vector3(0, -1, 0));
    EXPECT_EQ(spot->exponent, 3.0f);
    // An angle of pi/4 gives both cos squared and sin squared as 0.5.
    EXPECT_NEAR(spot->GetCosSqr(), 0.5f, 1e-6f);
    EXPECT_NEAR(spot->GetSinSqr(), 0.5f, 1e-6f);

    // The same bytes as a current record are one byte short.
    EXPECT_FALSE(LoadRecords<SpotLight>(w.bytes, StreamVersion(1, 4)));
}

TEST_F(LightTest, SoftwareLightingAddsOnlyToFlaggedVertices)
{
    const Vector3 vertices[] = {{0, 0, 0}, {1, 0, 0}};
    const Vector3 normals[] = {{0, 0, 1}, {0, 0, 1}};
    const bool flags[] = {true, false};
    const ColorRGB start(0.125f, 0.125f, 0.125f);

    // A light shining straight down onto an upward normal: diffuse 0.5 times intensity 2 adds 1,
    // so 0.125 becomes 1.125. The unflagged vertex keeps its colour.
    RefPointer<DirectionalLight> directional = new DirectionalLight;
    directional->direction = Vector3(0, 0, -1);
    directional->intensity = 2;
    directional->diffuse = ColorRGB(0.5f, 0.5f, 0.5f);
    ColorRGB colors[] = {start, start};
    directional->ComputeDiffuse(Matrix3::IDENTITY, Vector3::ZERO, 1, vertices, normals, 2, flags, colors);
    EXPECT_EQ(colors[0], ColorRGB(1.125f, 1.125f, 1.125f));
    EXPECT_EQ(colors[1], start);

    // A point light in front adds d / |L|; one behind the surface adds nothing.
    RefPointer<PointLight> point = new PointLight;
    point->diffuse = ColorRGB(1, 1, 1);
    point->location = Vector3(10, 0, 4);  // model space (0, 0, 2) under the transform below
    const Matrix3 turn(0, -1, 0, 1, 0, 0, 0, 0, 1);  // columns: x -> y
    ColorRGB lit[] = {start, start};
    point->ComputeDiffuse(turn, Vector3(10, 0, 0), 2, vertices, normals, 2, flags, lit);
    EXPECT_NEAR(lit[0].r, 0.125f + 1.0f, 1e-6f);
    // Below the plane, the light faces the back of the normal, so nothing is added.
    point->location = Vector3(10, 0, -4);
    ColorRGB behind[] = {start, start};
    point->ComputeDiffuse(turn, Vector3(10, 0, 0), 2, vertices, normals, 2, flags, behind);
    EXPECT_EQ(behind[0], start);

    // A spot light 2 above, pointing down with a quarter-turn cone: the
    // vertex below is lit by (d k / (a^2 sqrt(b) sin^2)) = 1, one far to the
    // side lies outside the cone.
    RefPointer<SpotLight> spot = new SpotLight;
    spot->diffuse = ColorRGB(1, 1, 1);
    spot->location = Vector3(0, 0, 2);
    spot->SetAngle(Math::PI / 4);
    const Vector3 spotVertices[] = {{0, 0, 0}, {10, 0, 0}};
    const bool both[] = {true, true};
    ColorRGB spotLit[] = {start, start};
    spot->ComputeDiffuse(Matrix3::IDENTITY, Vector3::ZERO, 1, spotVertices, normals, 2, both, spotLit);
    EXPECT_NEAR(spotLit[0].g, 1.125f, 1e-5f);
    EXPECT_EQ(spotLit[1], start);

    // The ambient light adds nothing.
    RefPointer<AmbientLight> ambient = new AmbientLight;
    ambient->diffuse = ColorRGB(1, 1, 1);
    ColorRGB unlit[] = {start, start};
    ambient->ComputeDiffuse(Matrix3::IDENTITY, Vector3::ZERO, 1, vertices, normals, 2, flags, unlit);
    EXPECT_EQ(unlit[0], start);
}
