#include "engine/effects/BspNode.h"

#include "engine/core/Camera.h"
#include "engine/core/Renderer.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(BspNode, Node)

BspNode::BspNode() : Streamed(3, 0) {}

int BspNode::GetMemorySize() const
{
    return Streamed::GetMemorySize() + static_cast<int>(m_coplanarTriangles.size() * sizeof(BspTriangle));
}

void BspNode::UpdateWorldTransform(float time)
{
    Node::UpdateWorldTransform(time);
    m_worldPlane.normal = worldRotate * m_modelPlane.normal;
    m_worldPlane.constant = worldScale * m_modelPlane.constant + m_worldPlane.normal.Dot(worldTranslate);
}

namespace {

void DrawSlot(Node& node, int slot, Renderer& renderer)
{
    // Held while it draws, whatever the draw does to the node's slots.
    RefPointer<Spatial> child(node.GetChild(slot));
    if (child) child->CullAndDraw(renderer);
}

} // namespace

void BspNode::Draw(Renderer& renderer)
{
    const Camera* camera = renderer.GetCamera();
    if (!camera) return;
    // s: the camera's signed distance from the plane; d: the cosine between
    // the view direction and the normal. The view cone (half-angle a, with
    // cos^2 a = h) reaches the far half-space unless it points away from the
    // plane by more than a, that is unless d^2 >= sin^2 a = 1 - h with d on
    // the camera's own side. NaN anywhere draws both sides.
    const float s = m_worldPlane.normal.Dot(camera->GetLocation()) - m_worldPlane.constant;
    const float d = m_worldPlane.normal.Dot(camera->GetDirection());
    const float sinSquared = 1.0f - camera->GetFrustumHalfAngleCosSquared();
    const bool onPositiveSide = s > 0.0f || (s == 0.0f && d >= 0.0f);
    const bool farSideHidden = (onPositiveSide ? d >= 0.0f : d <= 0.0f) && d * d >= sinSquared;
    const int nearSlot = onPositiveSide ? POSITIVE_CHILD : NEGATIVE_CHILD;
    if (!farSideHidden) {
        DrawSlot(*this, onPositiveSide ? NEGATIVE_CHILD : POSITIVE_CHILD, renderer);
        if (m_coplanarHook) m_coplanarHook();
        DrawSlot(*this, COPLANAR_CHILD, renderer);
    }
    DrawSlot(*this, nearSlot, renderer);
}

BspNode* BspNode::GetContainingNode(const Vector3& point)
{
    // A walk, not a recursion: a file decides how deep the tree is.
    BspNode* node = this;
    for (;;) {
        if (!node->GetChild(POSITIVE_CHILD) && !node->GetChild(NEGATIVE_CHILD)) return node;
        const int slot = node->m_worldPlane.ClassifyPoint(point) == 2 ? NEGATIVE_CHILD : POSITIVE_CHILD;
        Spatial* child = node->GetChild(slot);
        node = child ? child->CastTo<BspNode>() : nullptr;
        if (!node) return nullptr;
    }
}

} // namespace Tnx
