#pragma once
// The grouping object of the scene graph: a Spatial with an ordered array of
// child slots, each empty or holding one counted Spatial. Every traversal is
// passed on to the children in slot order, and the world bound encloses the
// children's.

#include "engine/core/Spatial.h"

namespace Tnx {

class Node : public Streamed<Node, Spatial> {
    TNX_DECLARE_TYPE
public:
    explicit Node(int quantity = 1, int growBy = 1);
    ~Node() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Show("quantity =", s.GetQuantity());
        v.Show("used =", s.m_used);
        v.Field("grow by =", s.m_growBy);
        // Layout 1.00 keeps one more word here, unused.
        if (v.UpTo(1, 0)) v.Skip(4);
        v.LinkArray(s.m_children);
    }

    // Each slot's child is set as SetChild sets it (parents, used count).
    void Link(SceneStream& stream, ObjectLink& link) override;
    int GetMemorySize() const override;
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;
    // The children's parents are cleared with the slots.
    void ReleaseLinks() override;

    void Pick(const Vector3& origin, const Vector3& direction, PickArray& results) override;
    void Draw(Renderer& renderer) override;
    void UpdateWorldTransform(float time) override;
    // A copy of the first child's bound merged with the others'; unchanged
    // when there are no children.
    void ComputeWorldBound() override;
    void ResolveRenderStates(StateStack& stack) override;

    // Puts the child into the first empty slot (growing when none is) and
    // returns the slot; -1 for a null child, this node itself or one of its
    // ancestors. A child that has a parent is detached from it first.
    int AttachChild(Spatial* child);
    // The slot that held the child, or -1.
    int DetachChild(Spatial* child);
    // The child that was in the slot, or null.
    RefPointer<Spatial> DetachChildAt(int index);
    // Replaces the slot's child and returns the previous one; beyond the end
    // the array grows to index + grow-by slots (a null child is then
    // refused).
    RefPointer<Spatial> SetChild(int index, Spatial* child);
    Spatial* GetChild(int index) const;

    int GetQuantity() const { return static_cast<int>(m_children.size()); }
    int GetUsed() const { return m_used; }
    int GetGrowBy() const { return m_growBy; }

    // True when candidate is this node or one of its ancestors.
    bool IsSelfOrAncestor(const Spatial* candidate) const;

private:
    // Growing always adds at least one slot, whatever a file says.
    int GrowStep() const { return m_growBy > 0 ? m_growBy : 1; }

    std::vector<RefPointer<Spatial>> m_children;
    int m_growBy;
    int m_used = 0;
};

} // namespace Tnx
