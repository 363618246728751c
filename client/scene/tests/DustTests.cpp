// The dust: its texture and flecks as the seeded generator makes them, the
// controller's respawn, drift and growth around a walking or standing
// avatar, drawing in world coordinates, and the flecks outliving their
// avatar.

#include "client/scene/Avatar.h"
#include "client/scene/DustEffect.h"
#include "client/scene/tests/SceneTestSupport.h"

#include "engine/core/Math.h"
#include "engine/core/tests/support/RecordingRenderer.h"
#include "platform/crt/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace korvanth::client::test {
namespace {

using Tnx::Math;
using Tnx::RefPointer;
using Tnx::Vector3;

// An avatar whose speed the test sets.
class StandInAvatar : public LocalAvatar {
public:
    using LocalAvatar::LocalAvatar;
    // Writes the speed field that LocalAvatar keeps, so a test can put the avatar in a walking or
    // a standing state without moving it.
    void SetSpeed(float speed) { m_speed = speed; }
};

// Folds each byte into a 64-bit hash by xor and then multiply; the unsigned multiply wraps modulo
// 2^64 by the language's rules, so the result is fixed for a given byte sequence.
std::uint64_t Fnv1a(const std::uint8_t* bytes, std::size_t count)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// The generator is seeded once before Create and then replayed with the same seed, so the texture
// and the flecks can be checked value by value against fresh draws.
TEST(DustEffect, TheTextureThenTheFlecksFromTheSeededGenerator)
{
    const float clock = 0.0f;
    RefPointer<StandInAvatar> avatar(new StandInAvatar(&clock));
    // Seeding before Create pins every draw that Create makes; the replays at the later
    // Srand(1234) calls only match if nothing else draws in between.
    platform::crt::Srand(1234);
    DustEffect dust;
    ASSERT_TRUE(dust.Create(avatar.get()));

    DustParticles* flecks = dust.GetParticles();
    ASSERT_NE(flecks, nullptr);
    EXPECT_STREQ(flecks->GetName(), "flecks");
    // The message records that the flecks report their base type's name.
    EXPECT_STREQ(flecks->GetTypeInfo().GetName(), "TnxParticles") << "no type record of its own";
    const auto* textures = static_cast<Tnx::TextureState*>(flecks->GetRenderState(Tnx::RenderState::TEXTURE));
    ASSERT_NE(textures, nullptr);
    const Tnx::Texture* texture = textures->Get(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->uvMode, Tnx::Texture::WM_CLAMP_S_CLAMP_T);
    EXPECT_EQ(texture->filter, Tnx::Texture::FM_LINEAR);
    EXPECT_EQ(texture->mipmap, Tnx::Texture::MM_LINEAR);
    const auto* alpha = static_cast<Tnx::AlphaState*>(flecks->GetRenderState(Tnx::RenderState::ALPHA));
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->blendEnabled);

    // The texels: rows outermost, a round fleck of radius 8 texels, colours
    // around (195, 147, 108).
    const Tnx::Image& image = *texture->image;
    EXPECT_STREQ(image.GetName(), "dust.tnf");
    ASSERT_EQ(image.GetType(), Tnx::Image::IT_RGBA8888);
    ASSERT_EQ(image.GetWidth(), 32);
    ASSERT_EQ(image.GetHeight(), 32);
    const std::uint8_t* pixels = image.GetPixels();
    for (int row = 0; row < 32; ++row) {
        for (int column = 0; column < 32; ++column) {
            // Row and column 0..31 map to -32..30 in steps of 2, so a*a + i*i < 256 is a disc of
            // radius 16 in these units, or 8 texels. Row 16, column 24 gives a = 0 and i = 16, so
            // 256, which is transparent; column 23 gives i = 14, so 196, which is opaque.
            const int a = 2 * row - 32;
            const int i = 2 * column - 32;
            const std::uint8_t* texel = pixels + 4 * (32 * row + column);
            // The tolerance of 16 matches the 16 scale on the random term in the replay below.
            EXPECT_NEAR(texel[0], 195, 16);
            EXPECT_NEAR(texel[1], 147, 16);
            EXPECT_NEAR(texel[2], 108, 16);
            if (a * a + i * i >= 256)
                EXPECT_EQ(texel[3], 0) << a << "," << i;
            else
                EXPECT_GT(texel[3], 0) << a << "," << i;
        }
    }
    // Row 16, column 16 is where a and i are both 0; its alpha is pinned exactly.
    EXPECT_EQ(pixels[4 * (32 * 16 + 16) + 3], 64) << "the middle (a = 0, i = 0)";
    // Three draws per texel in red, green, blue order, rows outermost: the
    // first texel from the first three draws, all of them pinned.
    platform::crt::Srand(1234);
    // The channel draws for texel 0 come first, in red, green, blue order. The cast to uint8_t
    // truncates toward zero, as the code under test must do to match.
    for (int channel = 0; channel < 3; ++channel) {
        const float base[3] = {195.0f, 147.0f, 108.0f};
        EXPECT_EQ(pixels[channel], static_cast<std::uint8_t>(16.0f * Math::SymmetricRandom() + base[channel]));
    }
    // Pins every byte of the picture, alpha included, so any change to the draw order, the formula
    // or the disc shows up here even where the tolerant checks above pass.
    EXPECT_EQ(Fnv1a(pixels, 4 * 32 * 32), 0x167e33c6c848653aull);

    // The flecks drew on from there: x, y and size per fleck.
    ASSERT_EQ(flecks->GetVertexQuantity(), 32);
    EXPECT_EQ(flecks->GetActiveQuantity(), 32);
    // Skips the 3 * 32 * 32 = 3072 draws that the texture used, so the next draws are the ones the
    // flecks took.
    platform::crt::Srand(1234);
    for (int k = 0; k < 3 * 32 * 32; ++k)
        Math::SymmetricRandom();
    // Each fleck takes x, then y, then its size from the generator, so the order of these calls
    // matters. With the avatar at the origin, every fleck sits at height 3.5.
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        const float x = 10.0f * Math::SymmetricRandom();
        const float y = 10.0f * Math::SymmetricRandom();
        EXPECT_EQ(flecks->GetVertices()[i], Vector3(x, y, 3.5f));
        EXPECT_EQ(flecks->GetSizes()[i], 8.0f * Math::UnitRandom() + 2.0f);
        EXPECT_EQ(flecks->GetColors()[i], Tnx::ColorRGB(0.5f, 0.5f, 0.5f));
    }
    EXPECT_EQ(flecks->GetNormals(), nullptr);
    EXPECT_TRUE(flecks->UsesTexture(0));
    EXPECT_FALSE(flecks->UsesTexture(1));

    // The controller follows the avatar; it has no type record of its own
    // and no system motion.
    DustSpriteController* controller = dust.GetController();
    ASSERT_NE(controller, nullptr);
    // The controller is the head of the flecks' controller list, and its object points back to the
    // flecks.
    EXPECT_EQ(flecks->GetControllers(), controller);
    EXPECT_EQ(controller->GetObject(), flecks);
    EXPECT_EQ(controller->GetAvatar(), avatar.get());
    EXPECT_STREQ(controller->GetName(), "dust_sprite_controller");
    EXPECT_STREQ(controller->GetTypeInfo().GetName(), "TnxParticleController");
    EXPECT_EQ(controller->GetSystemLinearSpeed(), 0.0f);
    EXPECT_EQ(controller->GetSystemAngularSpeed(), 0.0f);
    EXPECT_EQ(controller->GetPointQuantity(), 32);
}

TEST(DustSpriteController, FlecksRespawnAroundTheAvatarDriftAndGrow)
{
    float clock = 0.0f;
    RefPointer<StandInAvatar> avatar(new StandInAvatar(&clock));
    // The avatar is placed away from the origin so that the respawn centre shows in x, y and z.
    avatar->localTranslate = Vector3(300, -200, 12);
    DustEffect dust;
    ASSERT_TRUE(dust.Create(avatar.get()));
    DustParticles& flecks = *dust.GetParticles();
    Vector3* at = flecks.GetVertices();
    float* sizes = flecks.GetSizes();

    struct Case {
        const char* what;
        bool moving;
    } cases[] = {{"walking", true}, {"standing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        avatar->SetSpeed(c.moving ? 3.0f : 0.0f);
        // Fleck 0 has size 0, fleck 1 passed 15, fleck 2 lives on.
        sizes[0] = 0.0f;
        sizes[1] = 15.5f;
        sizes[2] = 5.0f;
        // Fleck 2 gets a known position so that its drift can be checked exactly.
        at[2] = Vector3(1, 2, 3);
        // A size of 4 is below the 15 limit, so these flecks only drift and grow.
        for (int i = 3; i < 32; ++i)
            sizes[i] = 4.0f;
        const std::vector<Vector3> before(at, at + 32);

        // Seeding just before the update lets the respawn draws for flecks 0 and 1 be replayed
        // below.
        platform::crt::Srand(99);
        clock += 1.0f;
        flecks.UpdateWorld(clock, true);

        platform::crt::Srand(99);
        // Fleck 0 respawns before fleck 1. When walking, each fleck takes x, y and a size. When
        // standing, no size is drawn, so fleck 1's x and y follow straight after fleck 0's.
        for (int i : {0, 1}) {
            SCOPED_TRACE(i);
            const float x = 300.0f + 10.0f * Math::SymmetricRandom();
            const float y = -200.0f + 10.0f * Math::SymmetricRandom();
            EXPECT_EQ(at[i], Vector3(x, y, 12.0f + 3.5f));
            // A walking respawn is grown in the same update, so its new size is multiplied by
            // 1.007. A standing respawn stays at 0.
            const float size = c.moving ? (8.0f * Math::UnitRandom() + 2.0f) * 1.007f : 0.0f;
            EXPECT_EQ(sizes[i], size);
        }
        // Over this one-second step every fleck that survives moves by (0.01, 0.01, 0.03).
        EXPECT_EQ(at[2], Vector3(1, 2, 3) + Vector3(0.01f, 0.01f, 0.03f));
        EXPECT_EQ(sizes[2], 5.0f * 1.007f);
        for (int i = 3; i < 32; ++i) {
            EXPECT_EQ(at[i], before[static_cast<std::size_t>(i)] + Vector3(0.01f, 0.01f, 0.03f)) << i;
            EXPECT_EQ(sizes[i], 4.0f * 1.007f) << i;
        }
        // The bound follows the flecks.
        for (int i = 0; i < 32; ++i)
            EXPECT_LE((at[i] - flecks.modelBound.center).Length(), flecks.modelBound.radius + 1e-3f) << i;
        EXPECT_EQ(flecks.localTranslate, Vector3::ZERO) << "no system motion";
        EXPECT_EQ(flecks.localRotate, Tnx::Matrix3::IDENTITY);
    }

    // Around a standing avatar the respawned flecks stay at size 0: every
    // update respawns them.
    avatar->SetSpeed(0.0f);
    // Every size of 16 passes 15, so all 32 flecks respawn on the first frame. Because 0 * 1.007
    // is still 0, they meet the size-0 rule again on each later frame.
    for (int i = 0; i < 32; ++i)
        sizes[i] = 16.0f;
    for (int frame = 0; frame < 5; ++frame) {
        clock += 0.1f;
        flecks.UpdateWorld(clock, true);
        for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(sizes[i], 0.0f) << i;
            // Respawned flecks sit at the avatar's height plus 3.5, not drifted.
            EXPECT_NEAR(at[i].z, 12.0f + 3.5f, 1e-4f);
        }
    }
}

TEST(DustParticles, DrawingLeavesTheWorldTransformTheIdentity)
{
    const float clock = 0.0f;
    RefPointer<StandInAvatar> avatar(new StandInAvatar(&clock));
    DustEffect dust;
    ASSERT_TRUE(dust.Create(avatar.get()));
    DustParticles& flecks = *dust.GetParticles();
    // The world and the render states are updated first so that Draw has resolved states to use.
    flecks.UpdateWorld(0.0f, true);
    flecks.UpdateRenderStates();
    // A world transform that is not the identity shows that Draw puts it back to the identity.
    flecks.worldRotate.FromAxisAngle(Vector3::UNIT_Z, 0.5f);
    flecks.worldTranslate = Vector3(5, 6, 7);

    RefPointer<Tnx::test::RecordingRenderer> renderer(new Tnx::test::RecordingRenderer);
    flecks.Draw(*renderer);
    // Looks for the recording renderer's entry for drawing the particles named "flecks".
    EXPECT_NE(std::find(renderer->calls.begin(), renderer->calls.end(), "draw Particles flecks"),
              renderer->calls.end());
    EXPECT_EQ(flecks.worldRotate, Tnx::Matrix3::IDENTITY);
    EXPECT_EQ(flecks.worldTranslate, Vector3::ZERO);
}

TEST(DustEffect, TheFlecksStopFollowingAnAvatarThatIsGone)
{
    // Baseline object count; the check at the end shows that the avatar, the flecks and the
    // controller are all freed.
    const std::int64_t live = Tnx::Object::GetLiveCount();
    float clock = 0.0f;
    RefPointer<Tnx::Node> transparent(new Tnx::Node);
    {
        // The avatar lives only in this scope. Its load makes the dust node child 0 of the
        // transparent node, which then holds the flecks' only outside reference.
        RefPointer<StandInAvatar> avatar(new StandInAvatar(&clock));
        ASSERT_TRUE(avatar->Load(GuyFile(), nullptr, transparent.get()));
        avatar->SetSpeed(2.0f);
        ASSERT_EQ(transparent->GetChild(0), avatar->GetDustNode());
    }
    auto* flecks = static_cast<DustParticles*>(transparent->GetChild(0));
    ASSERT_NE(flecks, nullptr);
    auto* controller = static_cast<DustSpriteController*>(flecks->GetControllers());
    ASSERT_NE(controller, nullptr);
    // Once the avatar is released, the controller's avatar pointer reads null rather than holding
    // the avatar alive.
    EXPECT_EQ(controller->GetAvatar(), nullptr);
    const std::vector<Vector3> before(flecks->GetVertices(), flecks->GetVertices() + 32);
    clock = 1.0f;
    // With no avatar, an update leaves every fleck where it was.
    transparent->UpdateWorld(clock, true);
    EXPECT_EQ(std::vector<Vector3>(flecks->GetVertices(), flecks->GetVertices() + 32), before) << "they rest";
    // Dropping the last reference frees the flecks and their controller.
    transparent = nullptr;
    EXPECT_EQ(Tnx::Object::GetLiveCount(), live);
}

} // namespace
} // namespace korvanth::client::test
