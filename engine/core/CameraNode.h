#pragma once
// A node that carries a camera: after every world update of the node (its
// children included) the camera's location becomes the node's world
// translation and its left, up and direction axes the columns of the node's
// world rotation. The node's world scale is not applied.

#include "engine/core/AttachingNode.h"
#include "engine/core/Camera.h"

namespace Tnx {

class CameraNode : public AttachingNode<CameraNode, Camera> {
    TNX_DECLARE_TYPE
public:
    explicit CameraNode(Camera* camera = nullptr, int quantity = 1, int growBy = 1)
        : AttachingNode(camera, quantity, growBy)
    {
    }

    void UpdateWorldTransform(float time) override;

    Camera* GetCamera() const { return m_attached.get(); }
};

} // namespace Tnx
