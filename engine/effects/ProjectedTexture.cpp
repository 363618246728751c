/*
 * Implements the projected-texture node: saving always fails, and name searches cover the node,
 * then projector, texture and carrier state. Drawing runs inside the objects' force-culled holder
 * and uses the renderer's operation only when all three members are held.
 */
#include "engine/effects/ProjectedTexture.h"

#include "engine/core/Renderer.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(ProjectedTexture, Node)

ProjectedTexture::ProjectedTexture(Node* objects, Camera* projector, Texture* texture)
    : Streamed(1, 1), m_objects(objects), m_projector(projector), m_texture(texture), m_textureState(new TextureState)
{
}

void ProjectedTexture::Save(SceneStream& stream) const
{
    stream.Fail("a projected-texture node cannot be saved: scene files have no record for it");
}

Object* ProjectedTexture::FindByName(const char* name)
{
    if (Object* found = Node::FindByName(name)) return found;
    // Null members are skipped; the first match in this order wins.
    Object* const members[] = {m_projector.get(), m_texture.get(), m_textureState.get()};
    for (Object* member : members) {
        if (!member) continue;
        if (Object* found = member->FindByName(name)) return found;
    }
    return nullptr;
}

void ProjectedTexture::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Node::FindAllByName(name, found);
    Object* const members[] = {m_projector.get(), m_texture.get(), m_textureState.get()};
    for (Object* member : members) {
        if (member) member->FindAllByName(name, found);
    }
}

void ProjectedTexture::Draw(Renderer& renderer)
{
    Node* objects = GetObjects();
    if (!objects) return;
    // Missing any one of the three falls back to drawing the objects plainly.
    const bool complete = m_projector && m_texture && m_textureState;
    m_objects.Draw([&] {
        if (complete)
            renderer.Draw(*this);
        else
            objects->CullAndDraw(renderer);
    });
}

void ProjectedTexture::ComputeWorldBound()
{
    // Falls back to Node's bound when the holder has nothing to merge.
    if (!m_objects.MergeBounds(worldBound)) Node::ComputeWorldBound();
}

} // namespace Tnx
