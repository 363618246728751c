// The avatar's shadow: the dome's control net, its tessellation and
// transform, and the picture made from the avatars folder's alpha picture
// (whose pixel size decides which byte is read, and which types make none).

#include "client/scene/Avatar.h"
#include "client/scene/ShadowSprite.h"
#include "client/scene/tests/SceneTestSupport.h"

#include "engine/effects/AlphaState.h"
#include "engine/effects/TextureState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace korvanth::client::test {
namespace {

using Tnx::RenderState;
using Tnx::Vector2;
using Tnx::Vector3;

// Puts another alpha picture (or none) in place for a test and the
// process's own back afterwards.
class ReplacedShadowAlpha {
public:
    ReplacedShadowAlpha(int type, int width, int height)
    {
        std::filesystem::remove(ShadowAlphaFile());
        if (type >= 0)
            WriteShadowAlpha(ShadowAlphaFile(), type, width, height);
    }
    ~ReplacedShadowAlpha() { WriteShadowAlpha(ShadowAlphaFile(), Tnx::Image::IT_RGB888, 16, 16); }
};

// An avatar whose shadow the test makes as a load would.
class ShadowedAvatar : public LocalAvatar {
public:
    using LocalAvatar::CreateShadow;
    using LocalAvatar::LocalAvatar;
};

// A model that counts the rays picked against it.
class CountingModel : public Tnx::Node {
public:
    void Pick(const Vector3& origin, const Vector3& direction, PickArray& results) override
    {
        ++picks;
        Tnx::Node::Pick(origin, direction, results);
    }
    int picks = 0;
};

Tnx::Texture* ShadowTexture(const Tnx::Spatial& node)
{
    const auto* textures = static_cast<Tnx::TextureState*>(node.GetRenderState(RenderState::TEXTURE));
    return textures ? textures->Get(0) : nullptr;
}

TEST(ShadowSprite, TheDomeIsTheControlNetOfItsHeightTessellatedAtLevelFour)
{
    ShadowSprite shadow;
    EXPECT_EQ(shadow.GetNode(), nullptr);
    EXPECT_EQ(shadow.GetHeight(), -5.0f);
    Tnx::BezierMesh* node = shadow.Build();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node, shadow.GetNode());
    EXPECT_STREQ(node->GetName(), "shadow");

    // Index 3j + i: x by row j, the rim at h - 2.5 = -7.5, the centre at
    // h + 7.5 = 2.5, depth -4, 0, 12 by column i; white; texture (i, j) / 2.
    ASSERT_EQ(node->GetVertexQuantity(), 9);
    const float depth[3] = {-4, 0, 12};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int k = 3 * j + i;
            SCOPED_TRACE(k);
            EXPECT_EQ(node->GetVertices()[k], Vector3(-4.0f + 4.0f * j, k == 4 ? 2.5f : -7.5f, depth[i]));
            EXPECT_EQ(node->GetColors()[k], Tnx::ColorRGB::WHITE);
            EXPECT_EQ(node->GetTextures(0)[k], Vector2(0.5f * i, 0.5f * j));
        }
    }
    ASSERT_EQ(node->GetPatchQuantity(), 1);
    EXPECT_EQ(node->GetTessellationLevel(), 4);
    ASSERT_NE(node->GetTessellation(), nullptr);
    EXPECT_EQ(node->GetTessellation()->GetVertexQuantity(), 289);
    EXPECT_EQ(node->GetTessellation()->GetTriangleQuantity(), 512);
    EXPECT_NE(node->GetTessellation()->GetNormals(), nullptr) << "normals wanted";

    // A quarter turn about x, scale 5, 30 above the avatar, world updated.
    Tnx::Matrix3 quarter;
    quarter.FromAxisAngle(Vector3::UNIT_X, 1.57079f);
    EXPECT_EQ(node->localRotate, quarter * Tnx::Matrix3::IDENTITY);
    EXPECT_EQ(node->localScale, 5.0f);
    EXPECT_EQ(node->localTranslate, Vector3(0, 0, 30));
    EXPECT_EQ(node->worldTranslate, Vector3(0, 0, 30));
    EXPECT_EQ(node->worldScale, 5.0f);

    // Blending with default fields; the picture with mipmap NONE (REPLACE:
    // a black dome with the picture's alpha).
    const auto* alpha = static_cast<Tnx::AlphaState*>(node->GetRenderState(RenderState::ALPHA));
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->blendEnabled);
    EXPECT_EQ(alpha->srcBlend, Tnx::AlphaState().srcBlend);
    EXPECT_EQ(alpha->dstBlend, Tnx::AlphaState().dstBlend);
    EXPECT_FALSE(alpha->testEnabled);
    const Tnx::Texture* texture = ShadowTexture(*node);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->mipmap, Tnx::Texture::MM_NONE);
    EXPECT_EQ(texture->apply, Tnx::Texture::AM_REPLACE);
    ASSERT_NE(texture->image, nullptr);
    EXPECT_STREQ(texture->image->GetName(), "shadow.tnf");
    EXPECT_TRUE(shadow.HasTexture());
    EXPECT_FALSE(node->forceCull);

    // The effective states are resolved: the tessellation draws with them.
    const auto* effective =
        static_cast<const Tnx::TextureState*>(node->GetTessellation()->GetStates()[RenderState::TEXTURE].get());
    ASSERT_NE(effective, nullptr);
    EXPECT_EQ(effective->Get(0), texture);
}

TEST(ShadowSprite, ThePictureTakesByteTwoOfEachPixelOfItsRealSize)
{
    struct Case {
        const char* what;
        int type;
        int width;
        int height;
    } cases[] = {
        {"RGB888: the blue byte of each 3-byte pixel", Tnx::Image::IT_RGB888, 2, 2},
        {"RGBA8888: byte 2 of each 4-byte pixel", Tnx::Image::IT_RGBA8888, 2, 2},
        {"a wider RGB888 picture, rows kept", Tnx::Image::IT_RGB888, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplacedShadowAlpha replaced(c.type, c.width, c.height);
        CapturedLog log;
        ShadowSprite shadow;
        const Tnx::Texture* texture = ShadowTexture(*shadow.Build());
        ASSERT_NE(texture, nullptr);
        const Tnx::Image& picture = *texture->image;
        EXPECT_EQ(picture.GetType(), Tnx::Image::IT_RGBA8888);
        ASSERT_EQ(picture.GetWidth(), c.width);
        ASSERT_EQ(picture.GetHeight(), c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* pixel = picture.GetPixels() + 4 * (y * c.width + x);
                EXPECT_EQ(pixel[0], 0);
                EXPECT_EQ(pixel[1], 0);
                EXPECT_EQ(pixel[2], 0);
                EXPECT_EQ(pixel[3], ShadowAlphaByte(x, y, c.width, c.height) / 2) << x << "," << y;
            }
        }
        EXPECT_TRUE(shadow.HasTexture());
        EXPECT_EQ(log.Text().find("Shadow"), std::string::npos);
    }
}

TEST(ShadowSprite, WithoutAPictureTheShadowIsBuiltHiddenAndWithoutTexture)
{
    struct Case {
        const char* what;
        int type; // -1: no file
    } cases[] = {
        {"16-bit pixels (RGBA4444)", Tnx::Image::IT_RGBA4444},
        {"16-bit pixels (RGBA5551)", Tnx::Image::IT_RGBA5551},
        {"no file", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplacedShadowAlpha replaced(c.type, 2, 2);
        CapturedLog log;
        ShadowSprite shadow;
        Tnx::BezierMesh* node = shadow.Build();
        ASSERT_NE(node, nullptr) << "the node exists all the same";
        EXPECT_EQ(node->GetTessellation()->GetVertexQuantity(), 289);
        EXPECT_EQ(ShadowTexture(*node), nullptr);
        EXPECT_FALSE(shadow.HasTexture());
        EXPECT_TRUE(node->forceCull);
        const std::string text = log.Text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("Shadow: Cant make the shadow picture from "), std::string::npos) << text;
        EXPECT_NE(text.find("shadow_alpha.tnf"), std::string::npos) << text;
    }

    // On an avatar such a shadow stays hidden when shown, and is not probed
    // for: only the avatar's own ground probe reaches the model.
    const ReplacedShadowAlpha replaced(-1, 0, 0);
    const float clock = 0.0f;
    Tnx::RefPointer<ShadowedAvatar> avatar(new ShadowedAvatar(&clock));
    avatar->CreateShadow();
    ASSERT_NE(avatar->GetShadowNode(), nullptr);
    avatar->ShowShadow(true);
    EXPECT_TRUE(avatar->GetShadowNode()->forceCull);
    Tnx::RefPointer<CountingModel> model(new CountingModel);
    model->AttachChild(MakeGroundModel().get());
    model->UpdateWorld(0.0f, true);
    avatar->Update(model.get(), 0.0f, 4.0f);
    EXPECT_EQ(model->picks, 1);
    avatar->ShowShadow(false);
    avatar->ShowShadow(true);
    EXPECT_TRUE(avatar->GetShadowNode()->forceCull);
}

TEST(ShadowSprite, TheNodeOutlivesTheSpriteAndTheSpriteTheNode)
{
    const std::int64_t live = Tnx::Object::GetLiveCount();
    {
        Tnx::RefPointer<Tnx::Node> avatar(new Tnx::Node);
        {
            ShadowSprite shadow;
            avatar->AttachChild(shadow.Build());
        }
        ASSERT_NE(avatar->GetChild(0), nullptr);
        EXPECT_EQ(avatar->GetChild(0)->GetReferences(), 1) << "the avatar's reference alone";
    }
    {
        ShadowSprite shadow;
        Tnx::RefPointer<Tnx::Node> avatar(new Tnx::Node);
        avatar->AttachChild(shadow.Build());
        avatar = nullptr;
        ASSERT_NE(shadow.GetNode(), nullptr);
        EXPECT_EQ(shadow.GetNode()->GetParent(), nullptr);
        EXPECT_EQ(shadow.GetNode()->GetReferences(), 1);
    }
    EXPECT_EQ(Tnx::Object::GetLiveCount(), live);
}

} // namespace
} // namespace korvanth::client::test
