/*
 * Extends the node's world update by pushing its result into the attached light. Once the base
 * pass has set worldRotate and worldTranslate, the light's reported type picks which of its fields
 * are copied from them.
 */
#include "engine/core/LightNode.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(LightNode, Node)

void LightNode::UpdateWorldTransform(float time)
{
    Node::UpdateWorldTransform(time);
    // A node without a light updates like a plain node.
    if (!m_attached) return;
    switch (m_attached->GetType()) {
    case Light::LT_DIRECTIONAL:
        // The cast is checked as well, so a light whose reported type disagrees with its class is
        // left unchanged.
        if (auto* directional = m_attached->CastTo<DirectionalLight>()) directional->direction = worldRotate.GetColumn(2);
        break;
    case Light::LT_POINT:
        if (auto* point = m_attached->CastTo<PointLight>()) point->location = worldTranslate;
        break;
    case Light::LT_SPOT:
        if (auto* spot = m_attached->CastTo<SpotLight>()) {
            spot->location = worldTranslate;
            spot->direction = worldRotate.GetColumn(2);
        }
        break;
    default:
        break;
    }
}

} // namespace Tnx
