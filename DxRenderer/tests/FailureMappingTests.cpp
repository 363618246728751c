// Every failing device call becomes a DxException naming the unit of the
// call, the call and its result, and leaves no buffer or texture behind.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"

#include <functional>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A renderer with a camera and a lit, textured mesh under a node.
struct Fixture : RecordedRenderer {
    Fixture() : RecordedRenderer(d3d8::RecordConfig::Default(), true)
    {
        // The constructor builds a node holding a quad with a 1x1 RGBA texture in unit 0, and a
        // directional light on the node. Prepare is called only after every state is attached, so
        // the prepared scene includes both the texture and the light.
        scene = new Node;
        mesh = MakeQuad(-1.0f, -1.0f, 1.0f, 1.0f);
        scene->AttachChild(mesh.get());
        image = MakeImage(Image::IT_RGBA8888, 1, 1, {10, 20, 30, 40});
        texture = MakeTexture(image.get());
        RefPointer<TextureState> textures = new TextureState;
        textures->Set(0, texture.get());
        mesh->SetRenderState(textures.get());
        RefPointer<LightState> lights = new LightState;
        light = new DirectionalLight;
        lights->Attach(light.get());
        scene->SetRenderState(lights.get());
        Prepare(*scene);
    }
    // If BeginScene returns false without throwing, nothing is drawn and EndScene is skipped. A
    // failure injected into BeginScene therefore counts only if it throws.
    void DrawScene()
    {
        if (!renderer->BeginScene())
            return;
        renderer->DrawScene(scene.get());
        renderer->EndScene();
    }

    RefPointer<Node> scene;
    RefPointer<TriMesh> mesh;
    RefPointer<Image> image;
    RefPointer<Texture> texture;
    RefPointer<DirectionalLight> light;
};

} // namespace

// Each row makes one recorded call fail with D3DERR_INVALIDCALL in a fresh fixture and checks the
// exception that results. It then checks which device objects are still alive, and that the next
// frame draws normally.
TEST(FailureMapping, EveryUnitNamesItsFailingCall)
{
    using Operation = std::function<void(Fixture&)>;
    const Operation draw = [](Fixture& f) { f.DrawScene(); };
    struct Row {
        const char* call;
        // Counts calls with the same name from 1. For example, the fog row fails the fifth
        // SetRenderState and the second LightEnable row fails the third LightEnable.
        int occurrence;
        // Used only as text in the trace message.
        const char* operation;
        Operation run;
        const char* unit;
        // May differ from call. A failing D3DXCreateTextureFromFileInMemoryEx is reported as
        // CreateTexture.
        const char* callName;
    };
    RefPointer<AlphaState> alpha = new AlphaState;
    RefPointer<CullState> cull = new CullState;
    RefPointer<DitherState> dither = new DitherState;
    RefPointer<FogState> fog = new FogState;
    // Fog is enabled here, and its row fails the fifth SetRenderState issued by the fog setter.
    fog->enabled = true;
    RefPointer<MaterialState> material = new MaterialState;
    RefPointer<ShadeState> shade = new ShadeState;
    RefPointer<WireframeState> wireframe = new WireframeState;
    RefPointer<ZBufferState> zbuffer = new ZBufferState;
    // clang-format off
    const Row rows[] = {
        {"SetRenderState", 1, "alpha setter", [&](Fixture& f) { f.renderer->SetAlphaState(alpha.get()); },
         "TnxDxAlphaState", "SetRenderState"},
        {"SetRenderState", 1, "cull setter", [&](Fixture& f) { f.renderer->SetCullState(cull.get()); },
         "TnxDxCullState", "SetRenderState"},
        {"SetRenderState", 1, "dither setter", [&](Fixture& f) { f.renderer->SetDitherState(dither.get()); },
         "TnxDxDitherState", "SetRenderState"},
        {"SetRenderState", 5, "fog setter", [&](Fixture& f) { f.renderer->SetFogState(fog.get()); },
         "TnxDxFogState", "SetRenderState"},
        {"SetMaterial", 1, "material setter", [&](Fixture& f) { f.renderer->SetMaterialState(material.get()); },
         "TnxDxMaterialState", "SetMaterial"},
        {"SetRenderState", 1, "shade setter", [&](Fixture& f) { f.renderer->SetShadeState(shade.get()); },
         "TnxDxShadeState", "SetRenderState"},
        {"SetRenderState", 1, "wireframe setter", [&](Fixture& f) { f.renderer->SetWireframeState(wireframe.get()); },
         "TnxDxWireframeState", "SetRenderState"},
        {"SetRenderState", 2, "z-buffer setter", [&](Fixture& f) { f.renderer->SetZBufferState(zbuffer.get()); },
         "TnxDxZBufferState", "SetRenderState"},
        {"SetLight", 1, "light setter in a draw", draw, "TnxDxLightState", "SetLight"},
        {"LightEnable", 3, "light setter in a draw", draw, "TnxDxLightState", "LightEnable"},
        {"SetTransform", 1, "camera frame", [](Fixture& f) { f.camera->SetLocation(Vector3(0.0f, 0.0f, 9.0f)); },
         "TnxDxCamera", "SetTransform"},
        {"SetViewport", 1, "camera viewport", [](Fixture& f) { f.camera->SetViewport(0.0f, 0.5f, 1.0f, 0.0f); },
         "TnxDxCamera", "SetViewport"},
        {"D3DXCreateTextureFromFileInMemoryEx", 1, "texture upload in a draw", draw, "TnxDxTextureState",
         "CreateTexture"},
        {"SetTexture", 1, "texture stage in a draw", draw, "TnxDxTextureState", "SetTexture"},
        {"SetTextureStageState", 3, "texture stage in a draw", draw, "TnxDxTextureState", "SetTextureStageState"},
        {"SetTransform", 1, "world matrix of a mesh", draw, "TnxDxRenderer", "SetTransform"},
        {"CreateVertexBuffer", 1, "mesh draw", draw, "TnxDxRenderer", "CreateVertexBuffer"},
        {"Lock", 1, "vertex buffer of a mesh", draw, "TnxDxRenderer", "Lock"},
        {"Unlock", 1, "vertex buffer of a mesh", draw, "TnxDxRenderer", "Unlock"},
        {"SetStreamSource", 1, "mesh draw", draw, "TnxDxRenderer", "SetStreamSource"},
        {"SetVertexShader", 1, "mesh draw", draw, "TnxDxRenderer", "SetVertexShader"},
        {"CreateIndexBuffer", 1, "mesh draw", draw, "TnxDxRenderer", "CreateIndexBuffer"},
        {"Lock", 2, "index buffer of a mesh", draw, "TnxDxRenderer", "Lock"},
        {"Unlock", 2, "index buffer of a mesh", draw, "TnxDxRenderer", "Unlock"},
        {"SetIndices", 1, "mesh draw", draw, "TnxDxRenderer", "SetIndices"},
        {"DrawIndexedPrimitive", 1, "mesh draw", draw, "TnxDxRenderer", "DrawIndexedPrimitive"},
        {"BeginScene", 1, "frame", draw, "TnxDxRenderer", "BeginScene"},
        {"EndScene", 1, "frame", draw, "TnxDxRenderer", "EndScene"},
        {"Clear", 1, "clear", [](Fixture& f) { f.renderer->ClearAllBuffers(); }, "TnxDxRenderer", "Clear"},
        {"Reset", 1, "device reset", [](Fixture& f) { f.renderer->ResetDevice(); }, "TnxDxRenderer", "Reset"},
        {"D3DXCreateFont", 1, "font load", [](Fixture& f) { f.renderer->LoadFont(FontInfo()); }, "TnxDxRenderer",
         "D3DXCreateFont"},
    };
    // clang-format on
    for (const Row& row : rows) {
        // The trace reads, for example, "Lock #2 in the index buffer of a mesh".
        SCOPED_TRACE(testing::Message() << row.call << " #" << row.occurrence << " in the " << row.operation);
        {
            // The fixture lives in an inner block so it is destroyed before the check at the end
            // of the loop that nothing remains alive.
            Fixture f;
            f.recording->FailCall(row.call, row.occurrence, D3DERR_INVALIDCALL);
            try {
                row.run(f);
                // Reached only when the operation returns without throwing.
                ADD_FAILURE() << "no exception";
            } catch (const DxException& e) {
                EXPECT_EQ(e.GetFile(), row.unit);
                // The message is a newline followed by the call name, for example "\nSetMaterial".
                EXPECT_EQ(e.GetMessage(), std::string("\n") + row.callName);
                EXPECT_EQ(e.GetResult(), D3DERR_INVALIDCALL);
            }
            // Only what the device still holds is alive.
            const d3d8::ShadowState state = f.State();
            // A vertex buffer may survive only while the device still has a stream source bound. A
            // buffer created before the failure but left unbound must already be released.
            EXPECT_EQ(d3d8::GetLiveObjects().vertexBuffers, state.streamSource ? 1 : 0);
            EXPECT_EQ(d3d8::GetLiveObjects().indexBuffers, state.indices ? 1 : 0);
            // A texture counts as alive only while the texture's rendererHandle is set. A failed
            // upload must leave neither a handle nor a device texture.
            EXPECT_EQ(d3d8::GetLiveObjects().textures, f.texture->rendererHandle ? 1 : 0);

            // The next frame draws, uploading the texture if it failed (a
            // frame the exception left open is closed first).
            f.renderer->GetDevice()->EndScene();
            // The recorded calls are cleared so that Draws() counts only the recovery frame.
            f.recording->ClearCalls();
            f.DrawScene();
            EXPECT_EQ(f.recording->Draws().size(), 1u);
            // The recovery frame uploads the texture again when the failed row had left its handle
            // null.
            EXPECT_NE(f.texture->rendererHandle, nullptr);
            EXPECT_EQ(d3d8::GetLiveObjects().textures, 1);
        }
        // With the fixture destroyed, every vertex buffer, index buffer and texture must be gone.
        EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
    }
}
