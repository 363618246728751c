#pragma once
// The root of a portal system. Its BSP tree (slots 0 and 2, BSP nodes all
// the way down) partitions space into convex regions at the leaves; slot 1
// holds the outside scene. Drawing finds the region that holds the eye (the
// camera's location, or the point at the near distance ahead of it when
// use near plane is set) and draws that region, which reaches everything
// visible through its portals; with the eye in no region it draws the
// outside scene instead. Its own BSP draw order is not used.

#include "engine/effects/BspNode.h"

namespace Tnx {

class ConvexRegion;

class ConvexRegionManager : public Streamed<ConvexRegionManager, BspNode> {
    TNX_DECLARE_TYPE
public:
    explicit ConvexRegionManager(bool useNearPlane = false);

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field(nullptr, s.m_useNearPlane);
    }

    void Draw(Renderer& renderer) override;

    // The containing node of the point when it is a region, else null.
    ConvexRegion* GetContainingRegion(const Vector3& point);

    // Slot 1 (counted, as Node's SetChild, DetachChildAt, GetChild).
    RefPointer<Spatial> SetOutside(Spatial* outside) { return SetChild(COPLANAR_CHILD, outside); }
    RefPointer<Spatial> DetachOutside() { return DetachChildAt(COPLANAR_CHILD); }
    Spatial* GetOutside() const { return GetChild(COPLANAR_CHILD); }

    bool GetUseNearPlane() const { return m_useNearPlane; }
    void SetUseNearPlane(bool useNearPlane) { m_useNearPlane = useNearPlane; }

private:
    bool m_useNearPlane;
};

} // namespace Tnx
