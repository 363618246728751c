#pragma once
// A node that separates space by a plane. Slot 0 holds the subtree on the
// plane's positive side, slot 2 the one on its negative side and slot 1 the
// subtree lying in the plane (the portal classes give slot 1 other roles).
//
// Drawing draws the side the camera is not on first, then the coplanar hook
// and the coplanar child, then the camera's own side; the far side and the
// plane are left out only when no direction of the view can reach them.
// Every child is drawn through the culled draw, so a force-culled or unseen
// child is not drawn. A point query walks down to the cell that holds the
// point.
//
// The model plane is streamed; the world plane is derived from it at each
// world update. The coplanar hook and the coplanar triangles a tree builder
// leaves with the node are not streamed; the node frees its triangles when
// it dies.

#include "engine/core/ColorRGB.h"
#include "engine/core/Node.h"
#include "engine/core/Plane.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace Tnx {

// A triangle of the tree builder, in its winding order. The optional
// attributes are present for all three vertices or for none.
struct BspTriangle {
    std::array<Vector3, 3> positions;
    std::optional<std::array<Vector3, 3>> normals;
    std::optional<std::array<ColorRGB, 3>> colors;
    std::optional<std::array<Vector2, 3>> textures;
};

class BspNode : public Streamed<BspNode, Node> {
    TNX_DECLARE_TYPE
public:
    enum ChildSlot { POSITIVE_CHILD = 0, COPLANAR_CHILD = 1, NEGATIVE_CHILD = 2 };

    BspNode();

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        // Normal, then constant; the plane is not printed.
        v.Field(nullptr, s.m_modelPlane);
    }

    // The coplanar triangles are the node's own.
    int GetMemorySize() const override;
    void UpdateWorldTransform(float time) override;
    void Draw(Renderer& renderer) override;

    // The deepest BSP node down the path the point takes: a node with
    // neither a positive nor a negative child is a leaf and is returned; a
    // point on the plane goes positive. Null when the path ends in an empty
    // slot or an object that is not a BSP node.
    BspNode* GetContainingNode(const Vector3& point);

    // Slots 0 and 2 (counted, as Node's SetChild, DetachChildAt, GetChild).
    RefPointer<Spatial> SetPositiveChild(Spatial* child) { return SetChild(POSITIVE_CHILD, child); }
    RefPointer<Spatial> SetNegativeChild(Spatial* child) { return SetChild(NEGATIVE_CHILD, child); }
    RefPointer<Spatial> DetachPositiveChild() { return DetachChildAt(POSITIVE_CHILD); }
    RefPointer<Spatial> DetachNegativeChild() { return DetachChildAt(NEGATIVE_CHILD); }
    Spatial* GetPositiveChild() const { return GetChild(POSITIVE_CHILD); }
    Spatial* GetNegativeChild() const { return GetChild(NEGATIVE_CHILD); }

    const Plane& GetModelPlane() const { return m_modelPlane; }
    void SetModelPlane(const Plane& plane) { m_modelPlane = plane; }
    // Valid after the first world update that reached the node.
    const Plane& GetWorldPlane() const { return m_worldPlane; }

    // Called between the far side and the near side when both are drawn.
    const std::function<void()>& GetCoplanarHook() const { return m_coplanarHook; }
    void SetCoplanarHook(std::function<void()> hook) { m_coplanarHook = std::move(hook); }

    // The triangles a tree builder found in this node's plane.
    const std::vector<BspTriangle>& GetCoplanarTriangles() const { return m_coplanarTriangles; }

protected:
    Plane m_modelPlane;
    Plane m_worldPlane;
    std::function<void()> m_coplanarHook;
    std::vector<BspTriangle> m_coplanarTriangles;
};

} // namespace Tnx
