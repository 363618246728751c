#include "client/scene/ShadowSprite.h"

#include "client/base/DebugLog.h"
#include "client/services/ResourcePaths.h"
#include "engine/core/Image.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"
#include "engine/geometry/BezierRectangle.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvanth::client {

namespace {

constexpr int TESSELLATION_LEVEL = 4;
constexpr float QUARTER_TURN = 1.57079f;
constexpr float SCALE = 5.0f;
constexpr float LIFT = 30.0f;

// The dome of height parameter h: x by row j, the rim at h - 2.5 and the
// centre at h + 7.5 in y, z by column i; white, texture (0.5 i, 0.5 j).
Tnx::BezierMesh* MakeDome(float h)
{
    const float centre = h + 7.5f;
    const float rim = centre - 10.0f;
    const float depth[3] = {-4.0f, 0.0f, 12.0f};
    auto* points = new Tnx::Vector3[9];
    auto* colors = new Tnx::ColorRGB[9];
    auto* textures = new Tnx::Vector2[9];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int k = 3 * j + i;
            points[k] = Tnx::Vector3(-4.0f + 4.0f * static_cast<float>(j), k == 4 ? centre : rim, depth[i]);
            colors[k] = Tnx::ColorRGB::WHITE;
            textures[k] = Tnx::Vector2(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j));
        }
    }
    auto* indices = new std::int32_t[9];
    for (int k = 0; k < 9; ++k)
        indices[k] = k;
    std::vector<Tnx::RefPointer<Tnx::BezierPatch>> patches;
    patches.emplace_back(new Tnx::BezierRectangle2(indices));
    return new Tnx::BezierMesh(9, points, true, colors, textures, std::move(patches));
}

// Pixel k of the shadow picture is (0, 0, 0, b / 2), b being byte 2 of
// pixel k of the alpha picture. Only pictures of 3- and 4-byte pixels have
// that byte; anything else (16-bit pixels, an empty image) makes no picture.
Tnx::RefPointer<Tnx::Image> MakeShadowPicture(const Tnx::Image& alpha)
{
    const int type = alpha.GetType();
    if (type != Tnx::Image::IT_RGB888 && type != Tnx::Image::IT_RGBA8888)
        return nullptr;
    const std::uint8_t* source = alpha.GetPixels();
    const int quantity = alpha.GetQuantity();
    if (!source || quantity <= 0)
        return nullptr;
    const std::size_t step = static_cast<std::size_t>(Tnx::Image::BytesPerPixel(type));
    const std::size_t count = static_cast<std::size_t>(quantity);
    auto pixels = std::make_unique<std::uint8_t[]>(4 * count);
    for (std::size_t k = 0; k < count; ++k) {
        pixels[4 * k + 0] = 0;
        pixels[4 * k + 1] = 0;
        pixels[4 * k + 2] = 0;
        pixels[4 * k + 3] = static_cast<std::uint8_t>(source[step * k + 2] / 2);
    }
    return new Tnx::Image(Tnx::Image::IT_RGBA8888, alpha.GetWidth(), alpha.GetHeight(), std::move(pixels),
                          ShadowSprite::IMAGE_NAME);
}

} // namespace

Tnx::BezierMesh* ShadowSprite::Build()
{
    m_node = MakeDome(m_height);
    m_node->SetName(NODE_NAME);
    m_node->SetTessellationLevel(TESSELLATION_LEVEL);

    auto* blending = new Tnx::AlphaState;
    blending->blendEnabled = true;
    m_node->SetRenderState(blending);

    const std::string path = ResourcePaths::Instance().GetAvatarsFolder() + "\\" + ALPHA_FILE;
    Tnx::RefPointer<Tnx::Image> picture;
    {
        // The alpha picture is let go as soon as the shadow's is made.
        const Tnx::RefPointer<Tnx::Image> alpha(Tnx::Image::LoadFile(path.c_str()));
        if (alpha)
            picture = MakeShadowPicture(*alpha);
    }
    m_textured = picture != nullptr;
    if (m_textured) {
        auto* texture = new Tnx::Texture;
        texture->image = picture;
        texture->mipmap = Tnx::Texture::MM_NONE;
        auto* textures = new Tnx::TextureState;
        textures->Set(0, texture);
        m_node->SetRenderState(textures);
    } else {
        DebugLog::Instance() << "Shadow: Cant make the shadow picture from " << path << std::endl;
        m_node->forceCull = true;
    }

    Tnx::Matrix3 quarter;
    quarter.FromAxisAngle(Tnx::Vector3::UNIT_X, QUARTER_TURN);
    m_node->localRotate = quarter * m_node->localRotate;
    m_node->localScale = SCALE;
    m_node->localTranslate = Tnx::Vector3(0.0f, 0.0f, LIFT);
    m_node->UpdateWorld(0.0f, true);
    m_node->UpdateRenderStates();
    return m_node.get();
}

} // namespace korvanth::client
