/*
 * Picks a level at draw time rather than in the world-update pass. SelectLevel runs the postponed
 * world update, scales the model centre and distances into world space and squares the distances.
 * It then takes the first child whose squared range holds the camera's squared distance. Setters
 * grow the distance arrays on demand through Reach.
 */
#include "engine/core/DlodNode.h"

#include "engine/core/Camera.h"
#include "engine/core/Renderer.h"

#include <algorithm>
#include <cfloat>

namespace Tnx {

TNX_IMPLEMENT_TYPE(DlodNode, SwitchNode)

DlodNode::DlodNode(int quantity, int growBy)
    : Streamed(quantity, growBy), m_updateTime(-FLT_MAX),
      m_modelMin(static_cast<std::size_t>(std::max(quantity, 0)), 0.0f), m_modelMax(m_modelMin.size(), 0.0f),
      m_worldMin(m_modelMin.size(), 0.0f), m_worldMax(m_modelMin.size(), 0.0f)
{
}

DlodNode::~DlodNode() = default;

// ---- Distances ---------------------------------------------------------------------

void DlodNode::Reach(std::vector<float>& model, std::vector<float>& world, int index) const
{
    const auto at = static_cast<std::size_t>(index);
    if (at < model.size()) return;
    // A non-positive grow-by counts as 1. Example: a length-2 array with grow-by 4 reached at
    // index 3 becomes length max(4, 6) = 6; reached at index 10 it becomes 11. The world array
    // gets the same length so the two stay in step.
    const std::size_t step = GetGrowBy() > 0 ? static_cast<std::size_t>(GetGrowBy()) : 1;
    const std::size_t length = std::max(at + 1, model.size() + step);
    model.resize(length, 0.0f);
    world.resize(length, 0.0f);
}

void DlodNode::SetModelMinDistance(int index, float distance)
{
    if (index < 0) return;
    Reach(m_modelMin, m_worldMin, index);
    m_modelMin[static_cast<std::size_t>(index)] = distance;
}

void DlodNode::SetModelMaxDistance(int index, float distance)
{
    if (index < 0) return;
    Reach(m_modelMax, m_worldMax, index);
    m_modelMax[static_cast<std::size_t>(index)] = distance;
}

void DlodNode::SetModelDistance(int index, float minimum, float maximum)
{
    SetModelMinDistance(index, minimum);
    SetModelMaxDistance(index, maximum);
}

void DlodNode::SizeWorldArrays()
{
    m_worldMin.assign(m_modelMin.size(), 0.0f);
    m_worldMax.assign(m_modelMax.size(), 0.0f);
}

int DlodNode::UsableLevels() const
{
    return static_cast<int>(std::min({static_cast<std::size_t>(GetQuantity()), m_modelMin.size(), m_modelMax.size()}));
}

// ---- Passes --------------------------------------------------------------------------

void DlodNode::UpdateWorldTransform(float time)
{
    m_updateTime = time;
    Node::ComputeWorldBound();
}

void DlodNode::SelectLevel(const Camera& camera)
{
    Node::UpdateWorldTransform(m_updateTime);
    m_worldCenter = worldTranslate + (worldRotate * m_modelCenter) * worldScale;

    const int levels = UsableLevels();
    for (int i = 0; i < levels; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const float minimum = worldScale * m_modelMin[at];
        const float maximum = worldScale * m_modelMax[at];
        // Squared so the check below compares against the squared camera distance without a square
        // root. Example: scale 2 and model range [10, 50) give [400, 10000); a camera 30 units
        // away has squared distance 900 and picks that child.
        m_worldMin[at] = minimum * minimum;
        m_worldMax[at] = maximum * maximum;
    }

    // Cleared first so that an empty node, or a distance in no range, leaves nothing active.
    SetActiveChild(NO_CHILD);
    if (GetQuantity() == 0) return;
    const float distance = (m_worldCenter - camera.GetLocation()).SquaredLength();
    for (int i = 0; i < levels; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (m_worldMin[at] <= distance && distance < m_worldMax[at]) {
            SetActiveChild(i);
            return;
        }
    }
}

void DlodNode::Draw(Renderer& renderer)
{
    const RefPointer<Camera> camera = renderer.GetCamera();
    if (!camera) return;
    SelectLevel(*camera);
    SwitchNode::Draw(renderer);
}

// ---- Size -------------------------------------------------------------------------

int DlodNode::GetMemorySize() const { return Streamed::GetMemorySize() + 16 * GetMinDistanceQuantity(); }

} // namespace Tnx
