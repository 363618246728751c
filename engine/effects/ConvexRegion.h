#pragma once
// A room of a portal system: a leaf of its manager's BSP tree whose slot 1
// holds the room's contents and whose portals lead to the neighbouring
// rooms. Slots 0 and 2 stay empty in a region.
//
// Drawing a region draws, through each open portal in view, the region
// behind it clipped to the opening, and then its own contents; a region
// already being drawn on the current portal path is not entered again, so
// what lies behind the portals is drawn before the room itself. The
// portals are held counted (two regions, or a region and the top-level list,
// may hold one portal); empty entries are kept as they were loaded and
// skipped. Searches and the print tree never follow a portal's adjacent
// region.

#include "engine/effects/BspNode.h"
#include "engine/effects/Portal.h"

#include <vector>

namespace Tnx {

class ConvexRegion : public Streamed<ConvexRegion, BspNode> {
    TNX_DECLARE_TYPE
public:
    ConvexRegion();
    ConvexRegion(std::vector<RefPointer<Portal>> portals, Spatial* contents);
    ~ConvexRegion() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.LinkArray(s.m_portals, fields::Hidden);
    }

    // The portal array.
    int GetMemorySize() const override;
    // The node search, then each portal's.
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // The plain node update (a region's plane is not recomputed), then the
    // portals' world vertices from the region's world transform.
    void UpdateWorldTransform(float time) override;
    void Draw(Renderer& renderer) override;

    // Slot 1 (counted, as Node's SetChild, DetachChildAt, GetChild).
    RefPointer<Spatial> SetContents(Spatial* contents) { return SetChild(COPLANAR_CHILD, contents); }
    RefPointer<Spatial> DetachContents() { return DetachChildAt(COPLANAR_CHILD); }
    Spatial* GetContents() const { return GetChild(COPLANAR_CHILD); }

    int GetPortalQuantity() const { return static_cast<int>(m_portals.size()); }
    // Null for an empty entry or an index out of range.
    Portal* GetPortal(int index) const;
    // True while the region is being drawn on the current portal path.
    bool IsVisited() const { return m_visited; }

private:
    std::vector<RefPointer<Portal>> m_portals;
    bool m_visited = false;
};

} // namespace Tnx
