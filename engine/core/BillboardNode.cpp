#include "engine/core/BillboardNode.h"

#include "engine/core/Camera.h"
#include "engine/core/Renderer.h"

#include <cfloat>
#include <cmath>

namespace Tnx {

TNX_IMPLEMENT_TYPE(BillboardNode, Node)

BillboardNode::BillboardNode(int quantity, int growBy) : Streamed(quantity, growBy), m_updateTime(-FLT_MAX) {}

BillboardNode::~BillboardNode() = default;

void BillboardNode::UpdateWorldTransform(float time)
{
    m_updateTime = time;
    Node::ComputeWorldBound();
}

void BillboardNode::FaceCamera(const Camera& camera)
{
    ComposeWorldTransform();

    // The camera location in model space (rotate^T v is the row-vector
    // product v rotate). A collapsed node has no model space to turn in.
    if (worldScale == 0.0f) return;
    const Vector3 d = ((camera.GetLocation() - worldTranslate) * worldRotate) * (1.0f / worldScale);
    const float e = d.x * d.x + d.z * d.z;
    if (!(e >= 1e-6f)) return; // on the up axis (or not a number)
    const float root = std::sqrt(e);
    const float x = d.x / root;
    const float z = d.z / root;
    // About the model y axis: the model z axis goes to (x, 0, z).
    worldRotate = worldRotate * Matrix3(z, 0.0f, x, 0.0f, 1.0f, 0.0f, -x, 0.0f, z);

    for (int i = 0; i < GetQuantity(); ++i) {
        if (Spatial* child = GetChild(i)) child->UpdateWorld(m_updateTime, false);
    }
}

void BillboardNode::Draw(Renderer& renderer)
{
    if (const RefPointer<Camera> camera = renderer.GetCamera()) FaceCamera(*camera);
    Node::Draw(renderer);
}

} // namespace Tnx
