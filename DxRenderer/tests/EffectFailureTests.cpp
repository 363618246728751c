// A failing device call inside an effect or one of the newer drawables
// becomes a DxException naming the unit of the call and the call, and the
// renderer draws the next frame.

#include "EffectScenes.h"

#include "engine/core/Polypoint.h"
#include "engine/core/ScreenPolygon.h"

#include <functional>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A floor with a caster above it, a quad for the projected texture, and
// effects over them; nothing resolved, so only the effects' own calls and
// the meshes' draws reach the device.
struct Fixture : RecordedRenderer {
    Fixture() : RecordedRenderer(d3d8::RecordConfig::Default(), true)
    {
        plane = MakeFloor(-4.0f, -4.0f, 4.0f, 4.0f, -1.0f, "plane");
        caster = Group({MakeQuad(-1.0f, 0.0f, 1.0f, 2.0f).get()});
        light = DirectionalLightAlong(Vector3(0.0f, -1.0f, 0.0f));
        projector = new Camera;
        projector->SetFrame(Vector3(0.0f, 0.0f, 5.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                            Vector3(0.0f, 0.0f, -1.0f));
        slide = MakeTexture(MakeImage(Image::IT_RGB888, 1, 1, {200, 100, 50}).get());
        RefPointer<Node> root = Group({caster.get(), plane.get()});
        root->UpdateWorld(0.0f, true);
    }
    // Runs the operation inside a scene.
    void Run(const std::function<void(Fixture&)>& operation)
    {
        if (!renderer->BeginScene())
            return;
        operation(*this);
        renderer->EndScene();
    }

    RefPointer<TriMesh> plane;
    RefPointer<Node> caster;
    RefPointer<DirectionalLight> light;
    RefPointer<Camera> projector;
    RefPointer<Texture> slide;
};

} // namespace

TEST(EffectFailures, EveryEffectUnitNamesItsFailingCall)
{
    using Operation = std::function<void(Fixture&)>;
    const Operation reflect = [](Fixture& f) {
        RefPointer<PlanarReflection> effect = new PlanarReflection(f.caster.get(), f.plane.get(), 0.5f);
        effect->Draw(*f.renderer);
    };
    const Operation shadow = [](Fixture& f) {
        RefPointer<PlanarShadow> effect = new PlanarShadow(f.caster.get(), f.plane.get(), f.light.get());
        effect->Draw(*f.renderer);
    };
    const Operation project = [](Fixture& f) {
        RefPointer<ProjectedTexture> effect = new ProjectedTexture(f.caster.get(), f.projector.get(), f.slide.get());
        effect->Draw(*f.renderer);
    };
    const Operation polygon = [](Fixture& f) {
        auto* corners = new Vector3[3]{{0.1f, 0.1f, 0.5f}, {0.9f, 0.1f, 0.5f}, {0.5f, 0.9f, 0.5f}};
        RefPointer<ScreenPolygon> screen = new ScreenPolygon(3, corners, nullptr, nullptr, nullptr);
        f.renderer->DrawScreenPolygon(screen.get());
    };
    const Operation points = [](Fixture& f) {
        RefPointer<Polypoint> set = new Polypoint(2, new Vector3[2]{{0, 0, 0}, {1, 0, 0}}, nullptr, nullptr, nullptr);
        f.renderer->Draw(*set);
    };
    const struct Row {
        const char* call;
        int occurrence;
        const char* operation;
        Operation run;
        const char* unit;
    } rows[] = {
        {"SetRenderState", 1, "reflection", reflect, "TnxDxPlanarReflection"},
        {"GetViewport", 1, "reflection", reflect, "TnxDxPlanarReflection"},
        {"SetViewport", 2, "reflection", reflect, "TnxDxPlanarReflection"},
        {"GetTransform", 1, "reflection", reflect, "TnxDxPlanarReflection"},
        // The plane's two draws set their world matrices first.
        {"SetTransform", 3, "reflection", reflect, "TnxDxPlanarReflection"},
        {"GetRenderState", 1, "reflection", reflect, "TnxDxPlanarReflection"},
        {"SetClipPlane", 1, "reflection", reflect, "TnxDxPlanarReflection"},
        {"SetTextureStageState", 1, "reflection", reflect, "TnxDxPlanarReflection"},
        {"SetRenderState", 1, "shadow", shadow, "TnxDxPlanarShadow"},
        {"GetTransform", 1, "shadow", shadow, "TnxDxPlanarShadow"},
        {"SetTransform", 3, "shadow", shadow, "TnxDxPlanarShadow"},
        {"SetTextureStageState", 1, "shadow", shadow, "TnxDxPlanarShadow"},
        {"GetTransform", 1, "projected texture", project, "TnxDxProjectedTexture"},
        {"SetTransform", 1, "projected texture", project, "TnxDxProjectedTexture"},
        // After the carrier state's stage programs: the coordinate index,
        // the last call but one of its kind.
        {"SetTextureStageState", 0, "projected texture", project, "TnxDxProjectedTexture"},
        {"GetTransform", 1, "screen polygon", polygon, "TnxDxRenderer"},
        {"SetTransform", 2, "screen polygon", polygon, "TnxDxRenderer"},
        {"DrawPrimitive", 1, "screen polygon", polygon, "TnxDxRenderer"},
        {"DrawPrimitive", 1, "point set", points, "TnxDxRenderer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.call << " #" << row.occurrence << " in the " << row.operation);
        int occurrence = row.occurrence;
        if (occurrence == 0) {
            Fixture clean;
            const int before = clean.recording->CallCount(row.call);
            clean.Run(row.run);
            occurrence = clean.recording->CallCount(row.call) - before - 1;
        }
        {
            Fixture f;
            f.recording->FailCall(row.call, occurrence, D3DERR_INVALIDCALL);
            try {
                f.Run(row.run);
                ADD_FAILURE() << "no exception";
            } catch (const DxException& e) {
                EXPECT_EQ(e.GetFile(), row.unit);
                EXPECT_EQ(e.GetMessage(), std::string("\n") + row.call);
                EXPECT_EQ(e.GetResult(), D3DERR_INVALIDCALL);
            }
            // No buffer is left but what the device holds.
            const d3d8::ShadowState state = f.State();
            EXPECT_EQ(d3d8::GetLiveObjects().vertexBuffers, state.streamSource ? 1 : 0);
            EXPECT_EQ(d3d8::GetLiveObjects().indexBuffers, state.indices ? 1 : 0);
            // The next frame draws.
            f.renderer->GetDevice()->EndScene();
            f.recording->ClearCalls();
            f.Run([](Fixture& g) { g.renderer->Draw(*g.plane); });
            EXPECT_EQ(f.recording->Draws().size(), 1u);
        }
        EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
    }
}
