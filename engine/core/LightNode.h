#pragma once
// A node that carries a light: after every world update of the node (its
// children included) a directional light takes column 2 of the node's world
// rotation as its direction, a point light the world translation as its
// location, and a spot light both. An ambient light is left alone. The
// light's fields are written directly; the renderer reads them when it
// applies the light state.

#include "engine/core/AttachingNode.h"
#include "engine/effects/Light.h"

namespace Tnx {

class LightNode : public AttachingNode<LightNode, Light> {
    TNX_DECLARE_TYPE
public:
    explicit LightNode(Light* light = nullptr, int quantity = 1, int growBy = 1)
        : AttachingNode(light, quantity, growBy)
    {
    }

    void UpdateWorldTransform(float time) override;

    Light* GetLight() const { return m_attached.get(); }
};

} // namespace Tnx
