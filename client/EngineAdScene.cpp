#include "client/EngineAdScene.h"

#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace korvanth::client {

EngineAdScene::EngineAdScene(std::function<Tnx::Node*()> root) : m_root(std::move(root)) {}

Tnx::Spatial* EngineAdScene::FindSpatial(const std::string& nodeName) const
{
    Tnx::Node* root = m_root ? m_root() : nullptr;
    if (!root)
        return nullptr;
    Tnx::Object* found = root->FindByName(nodeName.c_str());
    return found ? found->CastTo<Tnx::Spatial>() : nullptr;
}

bool EngineAdScene::HasSpatial(const std::string& nodeName)
{
    return FindSpatial(nodeName) != nullptr;
}

void EngineAdScene::ApplyPicture(const std::string& nodeName, chat::AdPicture picture)
{
    Tnx::Spatial* spatial = FindSpatial(nodeName);
    if (!spatial)
        return;
    // The renderer reads width * height * 3 bytes from the image: a picture
    // that does not hold exactly those is not used.
    if (picture.width <= 0 || picture.height <= 0)
        return;
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height) * 3u;
    if (picture.rgb.size() != bytes)
        return;

    auto pixels = std::make_unique<std::uint8_t[]>(picture.rgb.size());
    std::memcpy(pixels.get(), picture.rgb.data(), picture.rgb.size());
    Tnx::RefPointer<Tnx::Texture> texture = new Tnx::Texture;
    texture->image =
        new Tnx::Image(Tnx::Image::IT_RGB888, picture.width, picture.height, std::move(pixels), picture.name.c_str());
    texture->uvMode = Tnx::Texture::WM_CLAMP_S_CLAMP_T;
    texture->filter = Tnx::Texture::FM_LINEAR;
    texture->mipmap = Tnx::Texture::MM_NONE;
    Tnx::RefPointer<Tnx::TextureState> state = new Tnx::TextureState;
    state->Set(0, texture);

    // The state handed back is the one this object carried. Dropping it here
    // lets it go with its texture and picture as soon as the render-state
    // pass below has taken it off the drawables, so a new picture every half
    // minute costs nothing in the long run.
    Tnx::RefPointer<Tnx::RenderState> replaced = spatial->SetRenderState(state);
    replaced = nullptr;
    spatial->UpdateWorld(0.0f, true);
    spatial->UpdateRenderStates();
}

} // namespace korvanth::client
