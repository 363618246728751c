/*
 * Draws and picks only the active child. GetActiveSpatial returns null when there is no usable
 * child, which makes both calls do nothing; the pick also needs the ray to meet this node's bound.
 */
#include "engine/core/SwitchNode.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(SwitchNode, Node)

SwitchNode::SwitchNode(int quantity, int growBy) : Streamed(quantity, growBy) {}

SwitchNode::~SwitchNode() = default;

void SwitchNode::Draw(Renderer& renderer)
{
    if (Spatial* child = GetActiveSpatial()) child->CullAndDraw(renderer);
}

void SwitchNode::Pick(const Vector3& origin, const Vector3& direction, PickArray& results)
{
    Spatial* child = GetActiveSpatial();
    if (child && worldBound.IntersectsRay(origin, direction)) child->Pick(origin, direction, results);
}

} // namespace Tnx
