// The fixture avatar drawn by the real renderer (the OpenGL back end,
// offscreen) on a grey, lit ground seen from above: a soft dark shadow under
// it, and dust around its feet while it walks. The pictures are kept under
// screenshots/client-scene/ in the build folder.

#include "client/scene/Avatar.h"
#include "client/scene/tests/SceneTestSupport.h"

#include "DxRenderer/tests/support/RendererTestSupport.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace korvanth::client::test {
namespace {

using Tnx::RefPointer;
using Tnx::Vector3;

constexpr int SIZE = 256;
// The camera looks straight down from this high above the ground point
// (0, -10), where the shadow's middle lies for an avatar at the origin
// facing -y; it sees 75 units to every side of it.
constexpr float CAMERA_HEIGHT = 300.0f;
constexpr float SHADOW_Y = -10.0f;
constexpr float VIEW_HALF = 0.25f;

std::filesystem::path ScreenshotFolder()
{
    return std::filesystem::path(KORVANTH_BINARY_DIR) / "screenshots" / "client-scene";
}

// The pixel where a point of the ground appears.
struct Pixel {
    int x;
    int y;
};
Pixel OnScreen(float x, float y)
{
    const float scale = (SIZE / 2.0f) / (VIEW_HALF * CAMERA_HEIGHT);
    return {static_cast<int>(std::lround(SIZE / 2.0f + x * scale)),
            static_cast<int>(std::lround(SIZE / 2.0f - (y - SHADOW_Y) * scale))};
}

int Brightness(const d3d8::Picture& picture, Pixel at)
{
    const std::uint32_t c = picture.Pixel(at.x, at.y);
    return static_cast<int>((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF));
}

// The client's scene: lights at the top, the opaque objects (the scene
// model, then the avatar) and the transparent ones (the dust).
struct View {
    View()
    {
        renderer = Tnx::test::MakeRenderer(SIZE, SIZE);
        camera = new Tnx::DxCamera(*renderer, static_cast<float>(SIZE), static_cast<float>(SIZE));
        camera->SetFrustum(1.0f, 1000.0f, -VIEW_HALF, VIEW_HALF, VIEW_HALF, -VIEW_HALF);
        camera->SetFrame(Vector3(0, SHADOW_Y, CAMERA_HEIGHT), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1));
        renderer->SetCamera(camera.get());
        renderer->SetBackgroundColor(Tnx::ColorRGB(0.2f, 0.3f, 0.6f));

        root = new Tnx::Node(2, 1);
        auto* lights = new Tnx::LightState;
        auto* light = new Tnx::AmbientLight;
        light->ambient = Tnx::ColorRGB(1, 1, 1);
        lights->Attach(light);
        root->SetRenderState(lights);
        opaque = new Tnx::Node;
        transparent = new Tnx::Node;
        root->AttachChild(opaque.get());
        root->AttachChild(transparent.get());

        model = new Tnx::Node;
        RefPointer<Tnx::TriMesh> ground =
            MakeGrid("ground", 2, 2, Vector3(-500, -500, 0), Vector3(1000, 0, 0), Vector3(0, 1000, 0));
        auto* grey = new Tnx::MaterialState;
        grey->ambient = Tnx::ColorRGB(0.6f, 0.6f, 0.6f);
        grey->diffuse = Tnx::ColorRGB(0.6f, 0.6f, 0.6f);
        ground->SetRenderState(grey);
        model->AttachChild(ground.get());
        opaque->AttachChild(model.get());
        root->UpdateWorld(0.0f, true);
        root->UpdateRenderStates();
    }

    d3d8::Picture Draw()
    {
        root->UpdateWorld(clock, true);
        root->UpdateRenderStates();
        Tnx::test::DrawFrame(*renderer, *root);
        d3d8::Picture picture;
        EXPECT_TRUE(d3d8::ReadBackBuffer(renderer->GetDevice(), picture));
        return picture;
    }

    void Save(const d3d8::Picture& picture, const char* name)
    {
        std::filesystem::create_directories(ScreenshotFolder());
        EXPECT_TRUE(d3d8::WritePng(picture, (ScreenshotFolder() / name).string()));
    }

    float clock = 0.0f;
    RefPointer<Tnx::DxRenderer> renderer;
    RefPointer<Tnx::DxCamera> camera;
    RefPointer<Tnx::Node> root;
    RefPointer<Tnx::Node> opaque;
    RefPointer<Tnx::Node> transparent;
    RefPointer<Tnx::Node> model;
};

// Whether the renderer submits anything for a particle set (a renderer on
// the recording device, drawing the flecks alone).
bool DrawsParticles(Tnx::Spatial& flecks)
{
    Tnx::test::Recording recording;
    RefPointer<Tnx::DxRenderer> renderer = Tnx::test::MakeRenderer(SIZE, SIZE);
    RefPointer<Tnx::DxCamera> camera = Tnx::test::AttachCamera(*renderer);
    recording->ClearCalls();
    renderer->BeginScene();
    flecks.Draw(*renderer);
    renderer->EndScene();
    return !recording.Texts({"DrawIndexedPrimitive", "DrawPrimitive"}).empty();
}

TEST(AvatarPicture, ASoftShadowUnderTheAvatarAndDustAroundItsFeet)
{
    View view;
    RefPointer<LocalAvatar> avatar(new LocalAvatar(&view.clock));
    ASSERT_TRUE(avatar->Load(GuyFile(), view.opaque.get(), view.transparent.get()));
    avatar->SetWalkStep(0.0f);
    avatar->Update(view.model.get(), 0.0f, 0.0f);
    ASSERT_EQ(avatar->localTranslate, Vector3::ZERO) << "on the ground, the bob at 0";

    // The shadow: darker in its middle than the ground far away, and gone
    // when hidden.
    const Pixel middle = OnScreen(0.0f, SHADOW_Y);
    const Pixel far = OnScreen(60.0f, -70.0f);
    view.transparent->DetachChild(avatar->GetDustNode());
    const d3d8::Picture shadow = view.Draw();
    view.Save(shadow, "avatar-shadow.png");
    EXPECT_LT(Brightness(shadow, middle), Brightness(shadow, far) * 3 / 4) << "the shadow's middle is clearly darker";
    EXPECT_GT(Brightness(shadow, middle), Brightness(shadow, far) / 4) << "and soft: the ground shows through";
    avatar->ShowShadow(false);
    const d3d8::Picture hidden = view.Draw();
    EXPECT_NEAR(Brightness(hidden, middle), Brightness(hidden, far), 3);
    avatar->ShowShadow(true);
    view.transparent->AttachChild(avatar->GetDustNode());

    // Sixty frames of walking (the avatar covers about 20 units), then the
    // same frame with and without the flecks.
    avatar->walkForward = true;
    for (int frame = 0; frame < 60; ++frame) {
        view.clock += 1.0f / 60.0f;
        avatar->Update(view.model.get(), 0.0f, 0.6f);
    }
    ASSERT_TRUE(avatar->IsMoving());
    const d3d8::Picture dusty = view.Draw();
    view.Save(dusty, "avatar-dust.png");
    Tnx::Spatial* dust = avatar->GetDustNode();
    dust->forceCull = true;
    const d3d8::Picture clean = view.Draw();
    dust->forceCull = false;
    if (!DrawsParticles(*dust))
        GTEST_SKIP() << "the renderer does not draw particle sets yet";

    const Vector3 feet = avatar->localTranslate;
    int near = 0;
    int distant = 0;
    const float scale = (SIZE / 2.0f) / (VIEW_HALF * CAMERA_HEIGHT);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            if (dusty.Pixel(x, y) == clean.Pixel(x, y))
                continue;
            const float wx = (static_cast<float>(x) - SIZE / 2.0f) / scale;
            const float wy = SHADOW_Y - (static_cast<float>(y) - SIZE / 2.0f) / scale;
            // The flecks start around the scene origin and respawn at the
            // feet; the avatar walked from one to the other.
            const float fromFeet = std::hypot(wx - feet.x, wy - feet.y);
            const float fromOrigin = std::hypot(wx, wy);
            if (std::min(fromFeet, fromOrigin) <= 30.0f)
                ++near;
            else if (std::min(fromFeet, fromOrigin) > 45.0f)
                ++distant;
        }
    }
    EXPECT_GT(near, 20) << "flecks around the feet";
    EXPECT_EQ(distant, 0) << "nothing changes far from the avatar";
    view.transparent->DetachChild(dust);
}

} // namespace
} // namespace korvanth::client::test
