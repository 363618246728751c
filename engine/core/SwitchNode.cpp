#include "engine/core/SwitchNode.h"

#include "engine/core/SceneStream.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(SwitchNode, Node)

SwitchNode::SwitchNode(int quantity, int growBy) : Node(quantity, growBy) {}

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

void SwitchNode::Load(SceneStream& stream, ObjectLink& link)
{
    Node::Load(stream, link);
    m_activeChild = stream.ReadInt();
}

void SwitchNode::Save(SceneStream& stream) const
{
    Node::Save(stream);
    stream.WriteInt(m_activeChild);
}

int SwitchNode::GetStreamSize() const { return Node::GetStreamSize() + 4; }

std::unique_ptr<PrintTree> SwitchNode::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(1, 0, 1, 0);
    tree->SetString(0, FormatHeader(SwitchNode::TYPE, GetName()));
    tree->SetChild(0, Node::BuildPrintTree());
    return tree;
}

int SwitchNode::GetMemorySize() const
{
    return Node::GetMemorySize() + static_cast<int>(sizeof(SwitchNode) - sizeof(Node));
}

} // namespace Tnx
