/*
 * Implements the solve: Update refreshes each joint's full world transform, sums the complete
 * goals' squared distances into one norm, and passes that norm by reference to SolvePass once per
 * iteration. Each kept step lowers the norm in place and rewalks the later joints, so the next
 * trial sees the moved chain.
 */
#include "engine/effects/IKController.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(IKController, Controller)

namespace {
const char* const ORDER_TEXT[] = {"END_TO_ROOT", "ROOT_TO_END"};
} // namespace

const fields::NameTable IKController::ORDER_NAMES(ORDER_TEXT);

IKController::IKController(std::vector<RefPointer<IKJoint>> joints, std::vector<RefPointer<IKGoal>> goals,
                           int iterations, int order)
    : m_joints(std::move(joints)), m_goals(std::move(goals)), m_iterations(iterations), m_order(order)
{
}

int IKController::GetMemorySize() const
{
    const std::size_t slots = m_joints.size() + m_goals.size();
    // Adds one pointer-sized slot per joint and goal entry to the base size; the joints and goals
    // themselves are not counted here.
    return Streamed::GetMemorySize() + static_cast<int>(slots * sizeof(RefPointer<Object>));
}

void IKController::RefreshFrom(std::size_t first)
{
    for (std::size_t i = first; i < m_joints.size(); ++i) {
        // Refreshing in list order relies on the root-to-end listing: a joint reads its parent's
        // world transform, which a lower index has already refreshed.
        if (m_joints[i]) m_joints[i]->RefreshWorldRotateTranslate();
    }
}

bool IKController::SolvePass(float& norm)
{
    const std::size_t count = m_joints.size();
    bool kept = false;
    for (std::size_t step = 0; step < count; ++step) {
        // With four joints, END_TO_ROOT visits 3, 2, 1, 0; any other order value visits 0, 1, 2,
        // 3.
        const std::size_t i = m_order == END_TO_ROOT ? count - 1 - step : step;
        IKJoint* joint = m_joints[i].get();
        if (!joint || !joint->GetNode()) continue;
        for (int axis = 0; axis < 3; ++axis) {
            if (joint->allowTranslation[static_cast<std::size_t>(axis)] && joint->TryTranslate(axis, m_goals, norm)) {
                RefreshFrom(i);
                kept = true;
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            if (joint->allowRotation[static_cast<std::size_t>(axis)] && joint->TryRotate(axis, m_goals, norm)) {
                RefreshFrom(i);
                kept = true;
            }
        }
    }
    return kept;
}

bool IKController::Update(float)
{
    if (!m_active) return false;
    for (const RefPointer<IKJoint>& joint : m_joints) {
        if (joint) joint->RefreshWorldTransform();
    }
    float norm = 0.0f;
    for (const RefPointer<IKGoal>& goal : m_goals) {
        if (goal && goal->IsComplete()) norm += goal->GetSquaredDistance();
    }
    for (int pass = 0; pass < m_iterations; ++pass) {
        if (!SolvePass(norm)) break;
    }
    return false;
}

} // namespace Tnx
