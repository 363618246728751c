/*
 * Builds the gloss-map effect's states, takes the loaded objects' force-cull flag in Link, and
 * draws through the renderer's gloss operation only when both states and a usable unit exist.
 */
#include "engine/effects/GlossMap.h"

#include "engine/core/Renderer.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(GlossMap, Node)

GlossMap::GlossMap() : Streamed(1, 1) {}

GlossMap::GlossMap(Node* objects, Texture* texture, int unit) : Streamed(1, 1), m_objects(objects), m_unit(unit)
{
    m_textureState = new TextureState;
    m_textureState->Set(unit, texture);
    // frame := second colour + frame x second alpha.
    m_alphaState = new AlphaState;
    // Source is weighted by one, plus destination times source alpha; alpha testing is off, so no
    // fragment is dropped for its alpha.
    m_alphaState->blendEnabled = true;
    m_alphaState->srcBlend = AlphaState::SBF_ONE;
    m_alphaState->dstBlend = AlphaState::DBF_SRC_ALPHA;
    m_alphaState->testEnabled = false;
}

void GlossMap::Link(SceneStream& stream, ObjectLink& link)
{
    Streamed::Link(stream, link);
    // A stream-made node held nothing at construction, so the force-cull flag is taken only here,
    // once the base Link has filled the pointers.
    m_objects.Take();
}

Object* GlossMap::FindByName(const char* name)
{
    if (Object* found = Node::FindByName(name)) return found;
    if (m_textureState) {
        if (Object* found = m_textureState->FindByName(name)) return found;
    }
    return m_alphaState ? m_alphaState->FindByName(name) : nullptr;
}

void GlossMap::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Node::FindAllByName(name, found);
    if (m_textureState) m_textureState->FindAllByName(name, found);
    if (m_alphaState) m_alphaState->FindAllByName(name, found);
}

void GlossMap::Draw(Renderer& renderer)
{
    Node* objects = GetObjects();
    if (!objects) return;
    // This is decided before drawing; CulledObjects::Draw skips the lambda entirely when this node
    // is met again inside its own draw.
    const bool complete = m_textureState && m_alphaState && IsUsableUnit(m_unit);
    m_objects.Draw([&] {
        if (complete)
            renderer.Draw(*this);
        else
            objects->CullAndDraw(renderer);
    });
}

void GlossMap::ComputeWorldBound()
{
    if (!m_objects.MergeBounds(worldBound)) Node::ComputeWorldBound();
}

} // namespace Tnx
