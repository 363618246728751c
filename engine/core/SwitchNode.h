#pragma once
// A node that draws and picks only one of its child slots, the active child
// (-1: none). Every child still takes part in the world update, the
// render-state pass and the bound. An active child outside the slots (a
// file's value, or SetActiveChild's, which stores without a check) draws and
// picks nothing; the value is kept and saved as it is.

#include "engine/core/FieldList.h"
#include "engine/core/Node.h"

namespace Tnx {

class SwitchNode : public Streamed<SwitchNode, Node> {
    TNX_DECLARE_TYPE
public:
    static constexpr int NO_CHILD = -1;

    // The stream's default object is SwitchNode(1, 1). No active child.
    explicit SwitchNode(int quantity = 1, int growBy = 1);
    ~SwitchNode() override;

    // The active child is stored, not printed.
    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field(nullptr, s.m_activeChild);
    }

    // The active child's culled draw.
    void Draw(Renderer& renderer) override;
    // The active child's pick, when the ray meets this node's world bound.
    void Pick(const Vector3& origin, const Vector3& direction, PickArray& results) override;

    void SetActiveChild(int index) { m_activeChild = index; }
    int GetActiveChild() const { return m_activeChild; }
    // The child in the active slot; null for none, an empty slot or an index
    // outside the slots.
    Spatial* GetActiveSpatial() const { return GetChild(m_activeChild); }

private:
    int m_activeChild = NO_CHILD;
};

} // namespace Tnx
