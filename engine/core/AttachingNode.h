#pragma once
// Shared part of the nodes that carry one attached object (a camera or a
// light) and copy their world frame into it on every world update. The
// attached object is shared: the node holds one reference. On file it is one
// link after the node's fields; a link to an object of another kind loads as
// none. The print tree has the node's tree as child 0 and the attached
// object's as child 1 when there is one.

#include "engine/core/FieldList.h"
#include "engine/core/Node.h"

namespace Tnx {

template <class Derived, class Attached>
class AttachingNode : public Streamed<Derived, Node> {
public:
    ~AttachingNode() override { m_attached = nullptr; }

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Link(s.m_attached);
    }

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

protected:
    AttachingNode(Attached* attached, int quantity, int growBy)
        : Streamed<Derived, Node>(quantity, growBy), m_attached(attached)
    {
    }

    RefPointer<Attached> m_attached;
};

} // namespace Tnx
