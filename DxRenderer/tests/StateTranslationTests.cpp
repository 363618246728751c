// The render-state setters: the device writes each state gives, in order,
// including defaults for values a file may hold but no table has.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/PolygonOffsetState.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/VertexColorState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Records every device call of the renderer under test; Calls clears the record first, so it
// returns only the calls made inside the given lambda, in the order they were made.
struct Fixture : RecordedRenderer {
    // The calls one setter call makes.
    std::vector<std::string> Calls(const std::function<void(DxRenderer&)>& set)
    {
        recording->ClearCalls();
        set(*renderer);
        return recording.Texts();
    }
};

using Calls = std::vector<std::string>;

// Builds the record text of one render-state write. For example, RS("D3DRS_ZFUNC",
// "D3DCMP_ALWAYS") gives "SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS)", the form the recording is
// compared against.
std::string RS(const char* state, const std::string& value)
{
    return std::string("SetRenderState(") + state + ", " + value + ")";
}

// Compares all four channels with float tolerance. The alpha defaults to 1 because most expected
// colours are opaque.
void ExpectColor(const D3DCOLORVALUE& c, float r, float g, float b, float a = 1.0f)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

} // namespace

// A default AlphaState writes only the two enable flags. The blend factors follow only when
// blending is on, and the test function and reference only when the test is on.
TEST(StateTranslation, AlphaBlendingAndTheAlphaTest)
{
    Fixture f;
    RefPointer<AlphaState> alpha = new AlphaState;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetAlphaState(alpha.get()); }),
              (Calls{RS("D3DRS_ALPHABLENDENABLE", "FALSE"), RS("D3DRS_ALPHATESTENABLE", "FALSE")}));

    // With blending and the GEQUAL test on, the default factors SRCALPHA and INVSRCALPHA are
    // written. The reference 0.5 becomes 127, since 0.5 × 255 = 127.5 is cut down, not rounded.
    alpha->blendEnabled = true;
    alpha->testEnabled = true;
    alpha->test = AlphaState::TF_GEQUAL;
    alpha->reference = 0.5f;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetAlphaState(alpha.get()); }),
              (Calls{RS("D3DRS_ALPHABLENDENABLE", "TRUE"), RS("D3DRS_SRCBLEND", "D3DBLEND_SRCALPHA"),
                     RS("D3DRS_DESTBLEND", "D3DBLEND_INVSRCALPHA"), RS("D3DRS_ALPHATESTENABLE", "TRUE"),
                     RS("D3DRS_ALPHAFUNC", "D3DCMP_GREATEREQUAL"), RS("D3DRS_ALPHAREF", "127")}));

    // Every table entry; the alpha test functions are the compare table.
    const DWORD sources[] = {1, 2, 9, 10, 5, 6, 7, 8, 11};
    const DWORD destinations[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // v runs over all nine source entries. The destination and test values are checked against
    // eight-entry tables, so v % 8 wraps them, and test function n is expected as compare value n
    // + 1.
    for (int v = 0; v < 9; ++v) {
        alpha->srcBlend = static_cast<AlphaState::SourceBlend>(v);
        alpha->dstBlend = static_cast<AlphaState::DestinationBlend>(v % 8);
        alpha->test = static_cast<AlphaState::TestFunction>(v % 8);
        f.renderer->SetAlphaState(alpha.get());
        // Checks the device's shadow state rather than the call record, since only the final
        // values matter here.
        const d3d8::ShadowState state = f.State();
        EXPECT_EQ(state.RenderState(D3DRS_SRCBLEND), sources[v]) << v;
        EXPECT_EQ(state.RenderState(D3DRS_DESTBLEND), destinations[v % 8]) << v;
        EXPECT_EQ(state.RenderState(D3DRS_ALPHAFUNC), static_cast<DWORD>(v % 8) + 1) << v;
    }

    // References outside 0..1 (and NaN) stay inside the device's range.
    // clang-format off
    const struct {
        float reference;
        DWORD value;
    } references[] = {{1.0f, 255}, {0.0f, 0}, {0.999f, 254}, {2.0f, 255}, {-1.0f, 0},
                      {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 255}};
    // clang-format on
    for (const auto& row : references) {
        // Each reference is clamped to 0..255 and truncated: 0.999 × 255 = 254.7 gives 254, 2 and
        // infinity give 255, and -1 and NaN give 0.
        alpha->reference = row.reference;
        f.renderer->SetAlphaState(alpha.get());
        EXPECT_EQ(f.State().RenderState(D3DRS_ALPHAREF), row.value) << row.reference;
    }

    // The loop above left a test function and reference set, but with the test off neither is
    // written; only the blend writes and the test's enable flag follow.
    alpha->blendEnabled = true;
    alpha->testEnabled = false;
    alpha->srcBlend = AlphaState::SBF_ONE;
    alpha->dstBlend = AlphaState::DBF_SRC_COLOR;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetAlphaState(alpha.get()); }),
              (Calls{RS("D3DRS_ALPHABLENDENABLE", "TRUE"), RS("D3DRS_SRCBLEND", "D3DBLEND_ONE"),
                     RS("D3DRS_DESTBLEND", "D3DBLEND_SRCCOLOR"), RS("D3DRS_ALPHATESTENABLE", "FALSE")}));
}

// The written cull mode depends both on the CullState and on the renderer's reverse-cull flag.
TEST(StateTranslation, CullZBufferShadeWireframeAndDither)
{
    Fixture f;
    RefPointer<CullState> cull = new CullState;
    auto cullMode = [&](bool reversed) {
        f.renderer->SetReverseCullFace(reversed);
        return f.Calls([&](DxRenderer& r) { r.SetCullState(cull.get()); });
    };
    // The default state culls clockwise faces; reversing the cull face swaps CW for CCW.
    EXPECT_EQ(cullMode(false), (Calls{RS("D3DRS_CULLMODE", "D3DCULL_CW")}));
    EXPECT_EQ(cullMode(true), (Calls{RS("D3DRS_CULLMODE", "D3DCULL_CCW")}));
    cull->frontFace = CullState::FT_CW; // not used by this renderer
    EXPECT_EQ(cullMode(false), (Calls{RS("D3DRS_CULLMODE", "D3DCULL_CW")}));
    // Culling front faces also swaps the result, and the reverse flag swaps it back, so front plus
    // reversed gives CW.
    cull->cullFace = CullState::CT_FRONT;
    EXPECT_EQ(cullMode(false), (Calls{RS("D3DRS_CULLMODE", "D3DCULL_CCW")}));
    EXPECT_EQ(cullMode(true), (Calls{RS("D3DRS_CULLMODE", "D3DCULL_CW")}));
    // Disabled culling gives NONE whatever the reverse flag says.
    cull->enabled = false;
    EXPECT_EQ(cullMode(true), (Calls{RS("D3DRS_CULLMODE", "D3DCULL_NONE")}));
    // Reset so the reverse flag does not carry over into the later setter calls on this fixture.
    f.renderer->SetReverseCullFace(false);

    RefPointer<ZBufferState> z = new ZBufferState;
    // A default ZBufferState is disabled and not writable, so every fragment passes and nothing is
    // written to depth.
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetZBufferState(z.get()); }),
              (Calls{RS("D3DRS_ZFUNC", "D3DCMP_ALWAYS"), RS("D3DRS_ZWRITEENABLE", "FALSE")}));
    z->enabled = true;
    z->writable = true;
    // The depth compare reuses the alpha test's function enum and therefore the same compare
    // table.
    z->compare = AlphaState::TF_LEQUAL;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetZBufferState(z.get()); }),
              (Calls{RS("D3DRS_ZFUNC", "D3DCMP_LESSEQUAL"), RS("D3DRS_ZWRITEENABLE", "TRUE")}));
    // Disabled but writing: every fragment passes and writes.
    z->enabled = false;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetZBufferState(z.get()); }),
              (Calls{RS("D3DRS_ZFUNC", "D3DCMP_ALWAYS"), RS("D3DRS_ZWRITEENABLE", "TRUE")}));

    RefPointer<ShadeState> shade = new ShadeState;
    shade->mode = ShadeState::SM_FLAT;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetShadeState(shade.get()); }),
              (Calls{RS("D3DRS_SHADEMODE", "D3DSHADE_FLAT")}));
    RefPointer<WireframeState> wire = new WireframeState;
    wire->enabled = true;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetWireframeState(wire.get()); }),
              (Calls{RS("D3DRS_FILLMODE", "D3DFILL_WIREFRAME")}));
    RefPointer<DitherState> dither = new DitherState;
    dither->enabled = true;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetDitherState(dither.get()); }),
              (Calls{RS("D3DRS_DITHERENABLE", "TRUE")}));

    // Polygon offsets and vertex colours change nothing on this device.
    RefPointer<PolygonOffsetState> offset = new PolygonOffsetState;
    RefPointer<VertexColorState> vertexColor = new VertexColorState;
    // Both setters run inside one recording, so the empty result shows that neither of them wrote
    // anything.
    EXPECT_TRUE(f.Calls([&](DxRenderer& r) {
                     r.SetPolygonOffsetState(offset.get());
                     r.SetVertexColorState(vertexColor.get());
                 }).empty());
}

// When fog is on, start, end, colour and density are always written. Only one of the table
// (per-pixel) and vertex modes follows, picked by the apply function.
TEST(StateTranslation, FogWritesOnlyTheModeOfItsApplyFunction)
{
    Fixture f;
    RefPointer<FogState> fog = new FogState;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetFogState(fog.get()); }), (Calls{RS("D3DRS_FOGENABLE", "FALSE")}));

    fog->enabled = true;
    fog->start = 2.5f;
    fog->end = 40.0f;
    fog->density = 0.125f;
    fog->color = ColorRGB(1.0f, 0.5f, 0.0f);
    fog->densityFunction = FogState::DF_EXP;
    fog->applyFunction = FogState::AF_PIXEL;
    // The colour is packed with an alpha byte of 0 and truncated channels: 0.5 × 255 = 127.5 gives
    // 0x7F in the green byte.
    const Calls common = {RS("D3DRS_FOGENABLE", "TRUE"), RS("D3DRS_FOGSTART", "2.5"), RS("D3DRS_FOGEND", "40"),
                          RS("D3DRS_FOGCOLOR", "0x00FF7F00"), RS("D3DRS_FOGDENSITY", "0.125")};
    Calls pixelExp = common;
    pixelExp.push_back(RS("D3DRS_FOGTABLEMODE", "D3DFOG_EXP"));
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetFogState(fog.get()); }), pixelExp);

    fog->densityFunction = FogState::DF_LINEAR;
    fog->applyFunction = FogState::AF_VERTEX;
    Calls vertexLinear = common;
    vertexLinear.push_back(RS("D3DRS_FOGVERTEXMODE", "D3DFOG_LINEAR"));
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetFogState(fog.get()); }), vertexLinear);
    // The other mode keeps what it had.
    EXPECT_EQ(f.State().RenderState(D3DRS_FOGTABLEMODE), static_cast<DWORD>(D3DFOG_EXP));

    // EXPSQR maps to D3DFOG_EXP2. It is written to the vertex mode because the apply function is
    // still AF_VERTEX.
    fog->densityFunction = FogState::DF_EXPSQR;
    f.renderer->SetFogState(fog.get());
    EXPECT_EQ(f.State().RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_EXP2));
}

// The default material has 0.8 diffuse, 0.2 ambient, black specular and emissive, and power 1.
// Vertex colour 1 drives diffuse and colour 2 drives specular, while ambient and emissive come
// from the material.
TEST(StateTranslation, TheDefaultMaterialAndItsColourSources)
{
    Fixture f;
    RefPointer<MaterialState> material = new MaterialState;
    EXPECT_EQ(f.Calls([&](DxRenderer& r) { r.SetMaterialState(material.get()); }),
              (Calls{"SetMaterial(D(0.800000012 0.800000012 0.800000012 1) A(0.200000003 0.200000003 0.200000003 1) "
                     "S(0 0 0 1) E(0 0 0 1) P1)",
                     RS("D3DRS_COLORVERTEX", "TRUE"), RS("D3DRS_DIFFUSEMATERIALSOURCE", "D3DMCS_COLOR1"),
                     RS("D3DRS_SPECULARMATERIALSOURCE", "D3DMCS_COLOR2"),
                     RS("D3DRS_AMBIENTMATERIALSOURCE", "D3DMCS_MATERIAL"),
                     RS("D3DRS_EMISSIVEMATERIALSOURCE", "D3DMCS_MATERIAL")}));
    // The emissive alpha is 1, the others the material's alpha.
    material->alpha = 0.25f;
    // Emissive and shininess map straight onto Emissive and Power. Alpha 0.25 goes only into the
    // Diffuse, Ambient and Specular alpha.
    material->emissive = ColorRGB(0.1f, 0.2f, 0.3f);
    material->shininess = 12.0f;
    f.renderer->SetMaterialState(material.get());
    const D3DMATERIAL8 m = f.State().material;
    ExpectColor(m.Diffuse, 0.8f, 0.8f, 0.8f, 0.25f);
    ExpectColor(m.Ambient, 0.2f, 0.2f, 0.2f, 0.25f);
    ExpectColor(m.Specular, 0.0f, 0.0f, 0.0f, 0.25f);
    ExpectColor(m.Emissive, 0.1f, 0.2f, 0.3f, 1.0f);
    EXPECT_EQ(m.Power, 12.0f);
}

TEST(StateTranslation, LightsBecomeDeviceLightsInWorldSpace)
{
    Fixture f;
    // The expected Range of each device light is the square root of the largest float, about
    // 1.8446743e19.
    const float range = std::sqrt(std::numeric_limits<float>::max());
    auto lightCalls = [&](LightState* state) { return f.Calls([&](DxRenderer& r) { r.SetLightState(state); }); };
    // Cuts each SetLight record down to its first 11 characters, "SetLight(n,". The expected list
    // then checks which slot was set, and the light fields are checked on the device state
    // instead.
    auto names = [](const Calls& calls) {
        Calls result;
        for (const std::string& call : calls) {
            // SetLight records are checked on the device state.
            result.push_back(call.rfind("SetLight(", 0) == 0 ? call.substr(0, 11) : call);
        }
        return result;
    };
    // Slots 2 to 7 are disabled explicitly when two lights are attached, so all eight device slots
    // get a LightEnable call.
    const Calls offLights = {"LightEnable(2, FALSE)", "LightEnable(3, FALSE)", "LightEnable(4, FALSE)",
                             "LightEnable(5, FALSE)", "LightEnable(6, FALSE)", "LightEnable(7, FALSE)"};

    // Only the second of two lights on.
    {
        RefPointer<LightState> state = new LightState;
        RefPointer<DirectionalLight> first = new DirectionalLight;
        RefPointer<DirectionalLight> second = new DirectionalLight;
        first->on = false;
        second->direction = Vector3(0.0f, -1.0f, 0.0f);
        second->intensity = 0.5f;
        second->diffuse = ColorRGB(1.0f, 1.0f, 1.0f);
        state->Attach(first.get());
        state->Attach(second.get());
        // Slot 0 is disabled and slot 1 is both enabled and set. After the slots come a black
        // ambient with alpha FF and specular off, since the light has no specular part.
        Calls expected = {RS("D3DRS_LIGHTING", "TRUE"), "LightEnable(0, FALSE)", "LightEnable(1, TRUE)", "SetLight(1,"};
        expected.insert(expected.end(), offLights.begin(), offLights.end());
        expected.insert(expected.end(), {RS("D3DRS_AMBIENT", "0xFF000000"), RS("D3DRS_SPECULARENABLE", "FALSE")});
        EXPECT_EQ(names(lightCalls(state.get())), expected);
        const D3DLIGHT8 light = f.State().lights[1];
        EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
        // Diffuse is the light's diffuse scaled by its intensity, 1 × 0.5 = 0.5; the ambient part
        // stays black.
        ExpectColor(light.Diffuse, 0.5f, 0.5f, 0.5f);
        ExpectColor(light.Ambient, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(light.Direction.y, -1.0f);
        EXPECT_EQ(light.Range, range);
        EXPECT_FLOAT_EQ(light.Range, 1.8446743e19f);
        // Falloff 1, Attenuation0 1 and Attenuation1 0 are written even though this light does not
        // attenuate.
        EXPECT_EQ(light.Falloff, 1.0f);
        EXPECT_EQ(light.Attenuation0, 1.0f);
        EXPECT_EQ(light.Attenuation1, 0.0f);

        // Lighting mode 2 takes the ambient and diffuse parts away.
        f.renderer->SetLightingMode(Renderer::LM_NO_AMBIENT_DIFFUSE);
        // Only the device light is checked here, not the call list.
        lightCalls(state.get());
        ExpectColor(f.State().lights[1].Diffuse, 0.0f, 0.0f, 0.0f);
        // Lighting mode 1 switches lighting off whatever the lights.
        f.renderer->SetLightingMode(Renderer::LM_OFF);
        EXPECT_EQ(lightCalls(state.get()), (Calls{RS("D3DRS_LIGHTING", "FALSE")}));
        // Restored so the following blocks run with normal lighting.
        f.renderer->SetLightingMode(Renderer::LM_NORMAL);
    }
    // A single light that is off, no light at all, no state: lighting off and
    // no LightEnable.
    {
        RefPointer<LightState> state = new LightState;
        EXPECT_EQ(lightCalls(state.get()), (Calls{RS("D3DRS_LIGHTING", "FALSE")}));
        EXPECT_EQ(lightCalls(nullptr), (Calls{RS("D3DRS_LIGHTING", "FALSE")}));
        RefPointer<PointLight> off = new PointLight;
        off->on = false;
        state->Attach(off.get());
        EXPECT_EQ(lightCalls(state.get()), (Calls{RS("D3DRS_LIGHTING", "FALSE")}));
    }
    // Specular: a specular part switches it on, then the local viewer off;
    // mode 3 takes the specular part away.
    {
        RefPointer<LightState> state = new LightState;
        RefPointer<PointLight> point = new PointLight;
        point->location = Vector3(1.0f, 2.0f, 3.0f);
        point->specular = ColorRGB(0.1f, 0.0f, 0.0f);
        point->attenuate = true;
        point->constant = 0.5f;
        point->linear = 0.25f;
        point->quadratic = 0.125f;
        state->Attach(point.get());
        // The point light takes slot 0. Only the last two calls are checked: specular enable, then
        // local viewer.
        Calls calls = lightCalls(state.get());
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(Calls(calls.end() - 2, calls.end()),
                  (Calls{RS("D3DRS_SPECULARENABLE", "TRUE"), RS("D3DRS_LOCALVIEWER", "FALSE")}));
        const D3DLIGHT8 light = f.State().lights[0];
        EXPECT_EQ(light.Type, D3DLIGHT_POINT);
        EXPECT_EQ(light.Position.z, 3.0f);
        ExpectColor(light.Specular, 0.1f, 0.0f, 0.0f);
        // With attenuate on, constant, linear and quadratic map straight onto Attenuation0,
        // Attenuation1 and Attenuation2.
        EXPECT_EQ(light.Attenuation0, 0.5f);
        EXPECT_EQ(light.Attenuation1, 0.25f);
        EXPECT_EQ(light.Attenuation2, 0.125f);

        f.renderer->SetLightingMode(Renderer::LM_NO_SPECULAR);
        calls = lightCalls(state.get());
        // With the specular part taken away, the specular enable is the last call, so the local
        // viewer is not written at all.
        EXPECT_EQ(calls.back(), RS("D3DRS_SPECULARENABLE", "FALSE"));
        f.renderer->SetLightingMode(Renderer::LM_NORMAL);
        // The specular-after-texture flag alone switches it on.
        point->specular = ColorRGB(0.0f, 0.0f, 0.0f);
        point->specularAfterTexture = true;
        // As the cases above show, LOCALVIEWER is written only after a specular enable of TRUE, so
        // here the flag on its own turned specular on.
        EXPECT_EQ(lightCalls(state.get()).back(), RS("D3DRS_LOCALVIEWER", "FALSE"));
    }
    // A spot light of angle 0.5 and an ambient light.
    {
        RefPointer<LightState> state = new LightState;
        RefPointer<SpotLight> spot = new SpotLight;
        spot->SetAngle(0.5f);
        spot->exponent = 3.0f;
        spot->location = Vector3(0.0f, 5.0f, 0.0f);
        spot->direction = Vector3(0.0f, -1.0f, 0.0f);
        RefPointer<AmbientLight> ambient = new AmbientLight;
        ambient->ambient = ColorRGB(0.5f, 0.5f, 0.5f);
        ambient->diffuse = ColorRGB(1.0f, 1.0f, 1.0f);
        ambient->specular = ColorRGB(1.0f, 1.0f, 1.0f);
        ambient->intensity = 0.5f;
        state->Attach(spot.get());
        state->Attach(ambient.get());
        const Calls calls = lightCalls(state.get());
        EXPECT_EQ(calls.back(), RS("D3DRS_SPECULARENABLE", "FALSE"));
        const d3d8::ShadowState device = f.State();
        EXPECT_EQ(device.lights[0].Type, D3DLIGHT_SPOT);
        // Theta is expected as 1, Phi as the angle times 2.1, and the exponent as Falloff.
        EXPECT_EQ(device.lights[0].Theta, 1.0f);
        EXPECT_EQ(device.lights[0].Phi, 0.5f * 2.1f);
        EXPECT_EQ(device.lights[0].Falloff, 3.0f);
        EXPECT_EQ(device.lights[0].Position.y, 5.0f);
        EXPECT_EQ(device.lights[0].Direction.y, -1.0f);
        // The ambient light becomes a directional device light along +z. Its ambient is 0.5 × 0.5
        // = 0.25, and its diffuse and specular are black, so specular stays off.
        EXPECT_EQ(device.lights[1].Type, D3DLIGHT_DIRECTIONAL);
        EXPECT_EQ(device.lights[1].Direction.z, 1.0f);
        ExpectColor(device.lights[1].Ambient, 0.25f, 0.25f, 0.25f);
        ExpectColor(device.lights[1].Diffuse, 0.0f, 0.0f, 0.0f);
        ExpectColor(device.lights[1].Specular, 0.0f, 0.0f, 0.0f);
    }
    // A state with a hole below its count (not packed): the empty slot is a
    // light that is off.
    {
        RefPointer<LightState> state = new LightState;
        RefPointer<DirectionalLight> a = new DirectionalLight;
        RefPointer<DirectionalLight> b = new DirectionalLight;
        state->Attach(a.get());
        state->Attach(b.get());
        state->Detach(a.get());
        // Count 1, slot 0 empty, the light in slot 1 is not read: no light on.
        const Calls expected = {RS("D3DRS_LIGHTING", "FALSE")};
        EXPECT_EQ(lightCalls(state.get()), expected);
    }
}

// Each setter given null must write exactly what RestoreDefaultStates writes for that state, and
// in the same order.
TEST(StateTranslation, NullStatesAreTheDefaults)
{
    Fixture f;
    RefPointer<Node> defaults = new Node;
    const Calls withNull = f.Calls([](DxRenderer& r) {
        r.SetAlphaState(nullptr);
        r.SetCullState(nullptr);
        r.SetDitherState(nullptr);
        r.SetFogState(nullptr);
        r.SetLightState(nullptr);
        r.SetMaterialState(nullptr);
        r.SetPolygonOffsetState(nullptr);
        r.SetShadeState(nullptr);
        r.SetTextureState(nullptr);
        r.SetVertexColorState(nullptr);
        r.SetWireframeState(nullptr);
        r.SetZBufferState(nullptr);
    });
    const Calls restored = f.Calls([](DxRenderer& r) { r.RestoreDefaultStates(); });
    // RestoreDefaultStates adds depth testing and stage 4 after the setters.
    ASSERT_EQ(restored.size(), withNull.size() + 2);
    // Only the prefix is compared; the two extra calls at the end are not checked.
    EXPECT_EQ(Calls(restored.begin(), restored.end() - 2), withNull);
}

TEST(StateTranslation, ValuesWithoutATableEntryGiveTheDefaultAndOneDebugLine)
{
    Fixture f;
    DebugLines debug;
    RefPointer<AlphaState> alpha = new AlphaState;
    alpha->blendEnabled = true;
    alpha->testEnabled = true;
    // Each of these cast values lies outside its table: one past the nine source entries used
    // above, a negative destination, a huge test function, and so on for cull, fog, shade and
    // depth.
    alpha->srcBlend = static_cast<AlphaState::SourceBlend>(9);
    alpha->dstBlend = static_cast<AlphaState::DestinationBlend>(-1);
    alpha->test = static_cast<AlphaState::TestFunction>(0x7FFFFFFF);
    RefPointer<CullState> cull = new CullState;
    cull->cullFace = static_cast<CullState::CullFace>(2);
    RefPointer<FogState> fog = new FogState;
    fog->enabled = true;
    fog->densityFunction = static_cast<FogState::DensityFunction>(3);
    fog->applyFunction = static_cast<FogState::ApplyFunction>(-7);
    RefPointer<ShadeState> shade = new ShadeState;
    shade->mode = static_cast<ShadeState::ShadeMode>(5);
    RefPointer<ZBufferState> z = new ZBufferState;
    z->enabled = true;
    z->compare = static_cast<AlphaState::TestFunction>(8);

    // Two passes meet every bad value twice, which shows the debug line is written once per field
    // and not once per call.
    for (int frame = 0; frame < 2; ++frame) {
        f.renderer->SetAlphaState(alpha.get());
        f.renderer->SetCullState(cull.get());
        f.renderer->SetFogState(fog.get());
        f.renderer->SetShadeState(shade.get());
        f.renderer->SetZBufferState(z.get());
    }
    const d3d8::ShadowState state = f.State();
    // Each bad value falls back to the state's default: SRCALPHA and INVSRCALPHA blending, ALWAYS
    // compare, CW cull, LINEAR fog and GOURAUD shading.
    EXPECT_EQ(state.RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(state.RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(state.RenderState(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_ALWAYS));
    EXPECT_EQ(state.RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(state.RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(state.RenderState(D3DRS_SHADEMODE), static_cast<DWORD>(D3DSHADE_GOURAUD));
    EXPECT_EQ(state.RenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_ALWAYS));
    // One line per state type and field, however often the value is met.
    EXPECT_EQ(debug.lines.size(), 8u);
    for (const std::string& line : debug.lines) {
        EXPECT_EQ(line.rfind("TnxDxRenderer: ", 0), 0u) << line;
        EXPECT_NE(line.find("the default is used"), std::string::npos) << line;
    }
    // The first bad field met gives the first line, which names the value as it was given.
    EXPECT_NE(debug.lines[0].find("AlphaState source blend 9"), std::string::npos) << debug.lines[0];
}
