/*
 * Keeps an attached camera's frame following the node's world translation and rotation.
 */
#include "engine/core/CameraNode.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(CameraNode, Node)

void CameraNode::UpdateWorldTransform(float time)
{
    Node::UpdateWorldTransform(time);
    if (m_attached) m_attached->SetFrame(worldTranslate, worldRotate);
}

} // namespace Tnx
