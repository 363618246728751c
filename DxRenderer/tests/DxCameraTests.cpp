// The device camera: projection, view and viewport sent to the device, in
// which order and when, and its stream record.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include "engine/core/SceneStream.h"

using namespace Tnx;
using namespace Tnx::test;

namespace {

void ExpectMatrix(const D3DMATRIX& actual, const float (&expected)[4][4])
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_FLOAT_EQ(actual.m[row][column], expected[row][column]) << "row " << row << " column " << column;
        }
    }
}

} // namespace

TEST(DxCamera, TheDefaultCameraGivesTheHandComputedProjectionAndView)
{
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer(640, 480);
    // Camera defaults: near 1, far 2, left -0.5, right 0.5, top 0.5, bottom
    // -0.5; at the origin looking along +z with +y up.
    RefPointer<DxCamera> camera = new DxCamera(*renderer, 640.0f, 480.0f);
    const d3d8::ShadowState state = DeviceState(*renderer);
    const float projection[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 1}, {0, 0, -2, 0}};
    ExpectMatrix(state.projection, projection);
    // Looking along +z, +x is the camera's left: the device sees it mirrored.
    const float view[4][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrix(state.view, view);
    EXPECT_STREQ(camera->GetTypeInfo().GetName(), "TnxDxCamera");
}

TEST(DxCamera, TheConstructorSendsFrustumViewportAndFrameInThatOrderAndResizeSendsNothing)
{
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer(640, 480);
    recording->ClearCalls();
    const int deviceReferences = [&] {
        renderer->GetDevice()->AddRef();
        return static_cast<int>(renderer->GetDevice()->Release());
    }();
    RefPointer<DxCamera> camera = new DxCamera(*renderer, 640.0f, 480.0f);
    const std::vector<std::string> calls = recording.Texts();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("SetTransform(D3DTS_PROJECTION, ", 0), 0u);
    EXPECT_EQ(calls[1], "SetViewport(0 0 640 480 0 1)");
    EXPECT_EQ(calls[2].rfind("SetTransform(D3DTS_VIEW, ", 0), 0u);

    // The camera holds the device.
    renderer->GetDevice()->AddRef();
    EXPECT_EQ(static_cast<int>(renderer->GetDevice()->Release()), deviceReferences + 1);

    recording->ClearCalls();
    camera->OnResize(320, 240);
    EXPECT_TRUE(recording.Texts().empty());
    EXPECT_EQ(camera->GetWidth(), 320.0f);
    EXPECT_EQ(camera->GetHeight(), 240.0f);
    camera->SetViewport(0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(recording.Texts(), (std::vector<std::string>{"SetViewport(0 0 320 240 0 1)"}));

    // Every change sends its own part at once.
    recording->ClearCalls();
    camera->SetFrustum(1.0f, 10.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    camera->SetLocation(Vector3(1.0f, 2.0f, 3.0f));
    const std::vector<std::string> changes = recording.Texts();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].rfind("SetTransform(D3DTS_PROJECTION, ", 0), 0u);
    EXPECT_EQ(changes[1].rfind("SetTransform(D3DTS_VIEW, ", 0), 0u);

    // The device lives while a camera holds it, also past its renderer.
    renderer = nullptr;
    EXPECT_EQ(d3d8::GetLiveObjects().devices, 1);
    camera = nullptr;
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
}

TEST(DxCamera, TheViewportIsTakenFromTheFractionsAndTruncated)
{
    struct Row {
        float left, right, top, bottom;
        const char* viewport;
    };
    const Row rows[] = {
        {0.25f, 0.75f, 1.0f, 0.0f, "SetViewport(160 0 320 480 0 1)"},
        {0.0f, 1.0f, 1.0f, 0.0f, "SetViewport(0 0 640 480 0 1)"},
        {0.5f, 1.0f, 1.0f, 0.5f, "SetViewport(320 240 320 240 0 1)"},
        {0.0f, 0.5f, 0.5f, 0.0f, "SetViewport(0 0 320 240 0 1)"},
        // The float difference of 0.9 and 0.1 lies just under 0.8: 383.99998 is
        // truncated.
        {0.3f, 0.6f, 0.9f, 0.1f, "SetViewport(192 48 192 383 0 1)"},
    };
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer(640, 480);
    RefPointer<DxCamera> camera = new DxCamera(*renderer, 640.0f, 480.0f);
    for (const Row& row : rows) {
        recording->ClearCalls();
        camera->SetViewport(row.left, row.right, row.top, row.bottom);
        EXPECT_EQ(recording.Texts(), (std::vector<std::string>{row.viewport}));
    }
}

TEST(DxCamera, ASavedAndReloadedCameraKeepsItsSizeAndHasNoDevice)
{
    Recording recording;
    RefPointer<DxRenderer> renderer = MakeRenderer(640, 480);
    RefPointer<DxCamera> camera = new DxCamera(*renderer, 396.0f, 297.0f);
    camera->SetName("eye");
    camera->SetFrustum(0.5f, 50.0f, -0.4f, 0.4f, 0.3f, -0.3f);
    camera->SetViewport(0.1f, 0.9f, 0.8f, 0.2f);
    camera->SetFrame(Vector3(1.0f, 2.0f, 3.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f),
                     Vector3(0.0f, 1.0f, 0.0f));

    SceneStream out;
    out.InsertTopLevel(camera.get());
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(out.SaveBuffer(bytes)) << out.GetLastError();
    RefPointer<Camera> plain = new Camera;
    plain->SetName("eye");
    // Two more bytes of type name ("TnxDxCamera"), then width and height.
    EXPECT_EQ(camera->GetStreamSize(), plain->GetStreamSize() + 2 + 8);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(camera->GetStreamSize()) + SceneStream::TOP_LEVEL_SIZE);
    recording->ClearCalls();

    SceneStream in;
    ASSERT_TRUE(in.LoadBuffer(bytes.data(), bytes.size(), 0)) << in.GetLastError();
    ASSERT_EQ(in.GetObjectCount(), 1);
    auto* loaded = in.GetObjectAt(0)->CastTo<DxCamera>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWidth(), 396.0f);
    EXPECT_EQ(loaded->GetHeight(), 297.0f);
    EXPECT_EQ(loaded->GetDevice(), nullptr);
    EXPECT_EQ(loaded->GetLocation(), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(loaded->GetFrustumFar(), 50.0f);
    // Changes of a camera without a device reach no device.
    loaded->SetFrustumFar(20.0f);
    loaded->SetViewport(0.0f, 1.0f, 1.0f, 0.0f);
    loaded->SetLocation(Vector3::ZERO);
    EXPECT_TRUE(recording.Texts().empty());

    // The print tree: a header with the camera's tree as its only child.
    std::unique_ptr<PrintTree> tree = loaded->BuildPrintTree();
    const std::string text = tree->ToText(2);
    EXPECT_EQ(tree->GetLineQuantity(), 1);
    EXPECT_EQ(tree->GetChildQuantity(), 1);
    EXPECT_NE(text.find("0:  TnxDxCamera <eye>\n  1:  TnxCamera <eye>"), std::string::npos) << text;
}
