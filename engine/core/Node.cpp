/*
 * Keeps a node's children in a vector of counted references where empty slots stay in place, so
 * indices are stable and m_used counts only the occupied ones. Each attach or set sets the child's
 * parent back-pointer to this node, and each removal clears it only when it still points here.
 * IsSelfOrAncestor guards every insertion so the parent chain never forms a cycle. Traversals
 * visit slots in index order, skip empty ones, and hand each child the same call.
 */
#include "engine/core/Node.h"

#include "engine/core/SceneStream.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(Node, Spatial)

Node::Node(int quantity, int growBy)
    : m_children(static_cast<std::size_t>(quantity > 0 ? quantity : 0)), m_growBy(growBy)
{
}

// Clearing the slot releases this node's reference, which may destroy the child.
Node::~Node()
{
    for (RefPointer<Spatial>& slot : m_children) {
        // A child shared with another node keeps that node as its parent.
        if (slot && slot->m_parent == this) slot->m_parent = nullptr;
        slot = nullptr;
    }
}

// ---- Child slots -------------------------------------------------------------------

bool Node::IsSelfOrAncestor(const Spatial* candidate) const
{
    // Walks up through parents from this node, so a candidate that is this node or any ancestor is
    // found.
    for (const Spatial* s = this; s; s = s->GetParent()) {
        if (s == candidate) return true;
    }
    return false;
}

int Node::AttachChild(Spatial* child)
{
    // Attaching an ancestor would make the parent chain loop.
    if (!child || IsSelfOrAncestor(child)) return -1;
    // Holding a reference while moving, so the old parent cannot delete it.
    RefPointer<Spatial> keep(child);
    // A child already under this node is detached and then placed again in the first empty slot,
    // so its index may change.
    if (Node* former = child->m_parent) former->DetachChild(child);

    std::size_t slot = 0;
    while (slot < m_children.size() && m_children[slot]) ++slot;
    // Grows only when every slot is full; the new child takes the first of the added slots.
    if (slot == m_children.size()) m_children.resize(m_children.size() + static_cast<std::size_t>(GrowStep()));
    child->m_parent = this;
    m_children[slot] = child;
    ++m_used;
    return static_cast<int>(slot);
}

int Node::DetachChild(Spatial* child)
{
    if (!child) return -1;
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child) {
            if (child->m_parent == this) child->m_parent = nullptr;
            // Only the first slot that holds the child is cleared.
            m_children[i] = nullptr;  // may delete the child
            --m_used;
            return static_cast<int>(i);
        }
    }
    return -1;
}

RefPointer<Spatial> Node::DetachChildAt(int index)
{
    if (index < 0 || index >= GetQuantity()) return nullptr;
    // This copy keeps the child alive after the slot is cleared and hands the reference to the
    // caller.
    RefPointer<Spatial> child = m_children[static_cast<std::size_t>(index)];  // taken before the slot empties
    if (!child) return nullptr;
    if (child->m_parent == this) child->m_parent = nullptr;
    m_children[static_cast<std::size_t>(index)] = nullptr;
    --m_used;
    return child;
}

RefPointer<Spatial> Node::SetChild(int index, Spatial* child)
{
    if (index < 0) return nullptr;
    if (child && IsSelfOrAncestor(child)) return nullptr;
    const auto at = static_cast<std::size_t>(index);
    // Replacing a slot returns the previous occupant. If the new child is the same as the old one,
    // its parent ends up as this node and m_used is unchanged.
    if (at < m_children.size()) {
        RefPointer<Spatial> previous = m_children[at];
        if (previous) {
            if (previous->m_parent == this) previous->m_parent = nullptr;
            --m_used;
        }
        // Unlike AttachChild, this does not remove the child from a former parent's slots; it only
        // moves the back-pointer.
        if (child) {
            child->m_parent = this;
            ++m_used;
        }
        m_children[at] = child;
        return previous;
    }
    if (!child) return nullptr;
    // Setting slot 5 of a 3-slot node with growBy 2 resizes it to 7 slots.
    m_children.resize(at + static_cast<std::size_t>(GrowStep()));
    child->m_parent = this;
    m_children[at] = child;
    ++m_used;
    return nullptr;
}

Spatial* Node::GetChild(int index) const
{
    if (index < 0 || index >= GetQuantity()) return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

// ---- Traversals ------------------------------------------------------------------

void Node::UpdateWorldTransform(float time)
{
    // This node's own transform is updated before any child is visited.
    Spatial::UpdateWorldTransform(time);
    for (RefPointer<Spatial>& child : m_children) {
        if (child) child->UpdateWorld(time, false);
    }
}

void Node::ComputeWorldBound()
{
    // If no slot is occupied, worldBound keeps whatever value it had before.
    bool first = true;
    for (const RefPointer<Spatial>& child : m_children) {
        if (!child) continue;
        if (first) {
            worldBound = child->worldBound;
            first = false;
        } else {
            worldBound.Merge(child->worldBound);
        }
    }
}

void Node::ResolveRenderStates(StateStack& stack)
{
    for (RefPointer<Spatial>& child : m_children) {
        if (child) child->UpdateRenderStates(&stack);
    }
}

void Node::Draw(Renderer& renderer)
{
    for (RefPointer<Spatial>& child : m_children) {
        if (child) child->CullAndDraw(renderer);
    }
}

void Node::Pick(const Vector3& origin, const Vector3& direction, PickArray& results)
{
    // A ray that misses this node's bound skips the whole subtree.
    if (!worldBound.IntersectsRay(origin, direction)) return;
    for (RefPointer<Spatial>& child : m_children) {
        if (child) child->Pick(origin, direction, results);
    }
}

Object* Node::FindByName(const char* name)
{
    // Depth-first search in slot order: this node is checked first, and the first match wins.
    if (Object* found = Spatial::FindByName(name)) return found;
    for (RefPointer<Spatial>& child : m_children) {
        if (!child) continue;
        if (Object* found = child->FindByName(name)) return found;
    }
    return nullptr;
}

void Node::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Spatial::FindAllByName(name, found);
    for (RefPointer<Spatial>& child : m_children) {
        if (child) child->FindAllByName(name, found);
    }
}

// ---- Stream ----------------------------------------------------------------------

void Node::Link(SceneStream& stream, ObjectLink& link)
{
    Spatial::Link(stream, link);
    // SetChild restores the parents and the used count; a link that names a
    // non-spatial leaves the slot empty. A child shared by two slots keeps
    // both, its parent being the last one linked.
    for (int i = 0; i < GetQuantity(); ++i) {
        // One link is read per slot, in index order, including slots that stay empty.
        Spatial* child = ResolveLink<Spatial>(stream, link);
        if (child && IsSelfOrAncestor(child)) {
            // Slots after the failing one are left as they were.
            stream.Fail("a node holds itself or one of its ancestors as a child");
            return;
        }
        SetChild(i, child);
    }
}

// Adds four bytes per child slot, counting empty slots too.
int Node::GetMemorySize() const { return Streamed::GetMemorySize() + 4 * GetQuantity(); }

void Node::ReleaseLinks()
{
    Spatial::ReleaseLinks();
    for (RefPointer<Spatial>& child : m_children) {
        if (child && child->m_parent == this) child->m_parent = nullptr;
        child = nullptr;
    }
    // The slots are emptied but the vector keeps its size.
    m_used = 0;
}

} // namespace Tnx
