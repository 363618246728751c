#pragma once
// A node that turns about its model up (y) axis so that its model z axis
// faces the camera of each draw.
//
// Its world update is postponed to the draw: the world-update pass only
// records the time and merges the bounds its children had after their last
// update (culling uses that bound), and runs no controllers at all. Draw then
// composes the world transform from the parent's, turns it toward the
// renderer's camera and updates the children with the recorded time (before
// the first update pass: -FLT_MAX). With the camera on the node's up axis, or
// without a camera, the node is not turned and the children keep their
// previous update; a node that stays culled keeps stale children too.

#include "engine/core/FieldList.h"
#include "engine/core/Node.h"

namespace Tnx {

class Camera;

class BillboardNode : public Streamed<BillboardNode, Node> {
    TNX_DECLARE_TYPE
public:
    // The stream's default object is BillboardNode(1, 1).
    explicit BillboardNode(int quantity = 1, int growBy = 1);
    ~BillboardNode() override;

    // Nothing beyond Node's fields: the update time is not stored.
    template <class Self, class V>
    static void Fields(Self&, V&)
    {
    }

    // Faces the renderer's camera, then draws the children.
    void Draw(Renderer& renderer) override;
    // Records the time and merges the children's current bounds.
    void UpdateWorldTransform(float time) override;

    // World transform from the parent (no controllers), the turn toward the
    // camera location, then the children's world update.
    void FaceCamera(const Camera& camera);

    float GetUpdateTime() const { return m_updateTime; }

private:
    float m_updateTime;
};

} // namespace Tnx
