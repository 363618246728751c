#pragma once
// A door or window of a convex region: a planar convex polygon in the
// owning region's model space and the region seen through it. Its vertices
// are ordered so that, for the first three p, q, r, (q - p) x (r - p) points
// back into the owning region, toward a viewer looking through the opening.
//
// Drawing an open portal that is in view narrows the camera's culling
// volume to the opening (one plane per edge, through the eye), draws the
// adjacent region, and takes the planes away again. An opening of fewer than
// three vertices has no area and shows nothing. The planes the camera has no
// room for are left out, which shows more than the opening and never less.
// Every portal draw belongs to a portal pass (PortalPass below), which
// bounds how many regions the pass draws through portals.
//
// The adjacent region is a back pointer: it must outlive the portal's draws.
// A scene keeps every region under its manager, and nothing in the system
// detaches a region; the loader refuses a file whose portal names a region
// that nothing keeps.

#include "engine/core/FieldList.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Object.h"
#include "engine/core/Vector3.h"

#include <vector>

namespace Tnx {

class ConvexRegion;
class Renderer;

class Portal : public Streamed<Portal, Object> {
    TNX_DECLARE_TYPE
public:
    Portal();
    Portal(std::vector<Vector3> modelVertices, ConvexRegion* adjacentRegion, bool open);
    ~Portal() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.CountedArray(s.m_modelVertices);
        // World vertices are computed by the next update.
        v.AfterLoad(s, [](Portal& p) { p.m_worldVertices.assign(p.m_modelVertices.size(), Vector3::ZERO); });
        v.Field(nullptr, s.m_open);
        v.RawLink(s.m_adjacentRegion);
    }

    // Both vertex arrays.
    int GetMemorySize() const override;

    // world[i] := scale * (rotate * model[i]) + translate.
    void UpdateWorldVertices(const Matrix3& rotate, const Vector3& translate, float scale);
    void Draw(Renderer& renderer);

    int GetVertexQuantity() const { return static_cast<int>(m_modelVertices.size()); }
    const std::vector<Vector3>& GetModelVertices() const { return m_modelVertices; }
    const std::vector<Vector3>& GetWorldVertices() const { return m_worldVertices; }

    bool IsOpen() const { return m_open; }
    void SetOpen(bool open) { m_open = open; }
    ConvexRegion* GetAdjacentRegion() const { return m_adjacentRegion; }
    void SetAdjacentRegion(ConvexRegion* region) { m_adjacentRegion = region; }

private:
    std::vector<Vector3> m_modelVertices;
    std::vector<Vector3> m_worldVertices;
    ConvexRegion* m_adjacentRegion = nullptr;
    bool m_open = false;
};

// A portal pass lasts from entering the outermost region or portal draw on
// this thread until leaving it; a manager drawn inside a region's contents
// continues the pass it is in. Cycles of portals are broken by the regions'
// visited flags, but the number of paths through a graph of regions can
// still explode, so a pass draws at most MAX_REGION_DRAWS regions through
// portals; after that every further portal of the pass shows nothing.
class PortalPass {
public:
    static constexpr int MAX_REGION_DRAWS = 1024;

    PortalPass();
    ~PortalPass();
    PortalPass(const PortalPass&) = delete;
    PortalPass& operator=(const PortalPass&) = delete;

    // Takes one region draw from the pass's budget; false once it is spent.
    static bool TakeRegionDraw();
};

} // namespace Tnx
