#pragma once
// Shared part of the nodes that carry one attached object (a camera or a
// light) and copy their world frame into it on every world update. The
// attached object is shared: the node holds one reference. On file it is one
// link after the node's fields; a link to an object of another kind loads as
// none. The print tree has the node's tree as child 0 and the attached
// object's as child 1 when there is one.

#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"

namespace Tnx {

template <class Derived, class Attached>
class AttachingNode : public Node {
public:
    ~AttachingNode() override { m_attached = nullptr; }

    void Load(SceneStream& stream, ObjectLink& link) override
    {
        Node::Load(stream, link);
        stream.ReadLink(link);
    }

    void Link(SceneStream& stream, ObjectLink& link) override
    {
        Node::Link(stream, link);
        m_attached = ResolveLink<Attached>(stream, link);
    }

    bool Register(SceneStream& stream) const override
    {
        if (!Node::Register(stream)) return false;
        if (m_attached) m_attached->Register(stream);
        return true;
    }

    void Save(SceneStream& stream) const override
    {
        Node::Save(stream);
        stream.WriteLink(m_attached.get());
    }

    std::unique_ptr<PrintTree> BuildPrintTree() const override
    {
        auto tree = std::make_unique<PrintTree>(1, 0, m_attached ? 2 : 1, 0);
        tree->SetString(0, FormatHeader(Derived::TYPE, GetName()));
        tree->SetChild(0, Node::BuildPrintTree());
        if (m_attached) tree->SetChild(1, m_attached->BuildPrintTree());
        return tree;
    }

    int GetMemorySize() const override
    {
        return Node::GetMemorySize() + static_cast<int>(sizeof(Derived) - sizeof(Node));
    }

    int GetStreamSize() const override { return Node::GetStreamSize() + 4; }

    // The node's search first, then the attached object.
    Object* FindByName(const char* name) override
    {
        if (Object* found = Node::FindByName(name)) return found;
        return m_attached ? m_attached->FindByName(name) : nullptr;
    }

    void FindAllByName(const char* name, std::vector<Object*>& found) override
    {
        Node::FindAllByName(name, found);
        if (m_attached) m_attached->FindAllByName(name, found);
    }

    void ForEachCountedLink(const std::function<void(Object*)>& fn) const override
    {
        Node::ForEachCountedLink(fn);
        if (m_attached) fn(m_attached.get());
    }

    void ReleaseLinks() override
    {
        Node::ReleaseLinks();
        m_attached = nullptr;
    }

protected:
    AttachingNode(Attached* attached, int quantity, int growBy) : Node(quantity, growBy), m_attached(attached) {}

    RefPointer<Attached> m_attached;
};

} // namespace Tnx
