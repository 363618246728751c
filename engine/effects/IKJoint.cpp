/*
 * Moves one joint's node one axis at a time toward the goals. Each trial step is solved in closed
 * form from the goals' world positions, then damped and clamped to the joint's limits. It is
 * scored by predicting where the effectors would land, without touching the scene graph, and only
 * a lower score is written to the node's local transform. The refresh methods rebuild the node's
 * world values from its parent's, so parents must be refreshed first.
 */
#include "engine/effects/IKJoint.h"

#include "engine/core/Node.h"

#include <cmath>

namespace Tnx {

TNX_IMPLEMENT_TYPE(IKJoint, Object)

namespace {

// Calls fn(goal) for every goal that has both nodes.
template <class F>
void ForEachGoal(IKJoint::Goals goals, F&& fn)
{
    for (const RefPointer<IKGoal>& goal : goals) {
        if (goal && goal->IsComplete()) fn(*goal);
    }
}

} // namespace

std::string IKJoint::AllowText(const std::array<bool, 3>& allowed)
{
    std::string text = "( ";
    for (bool flag : allowed) text += flag ? "true " : "false ";
    return text + ")";
}

void IKJoint::SetTranslationRange(int axis, float min, float max)
{
    minTranslation[axis] = min;
    maxTranslation[axis] = max;
}

void IKJoint::SetRotationRange(int axis, float min, float max)
{
    minRotation[axis] = min;
    maxRotation[axis] = max;
}

void IKJoint::RefreshWorldTransform()
{
    if (!m_node) return;
    if (const Node* parent = m_node->GetParent())
        m_node->worldScale = parent->worldScale * m_node->localScale;
    else
        m_node->worldScale = m_node->localScale;
    RefreshWorldRotateTranslate();
}

void IKJoint::RefreshWorldRotateTranslate()
{
    if (!m_node) return;
    if (const Node* parent = m_node->GetParent()) {
        m_node->worldRotate = parent->worldRotate * m_node->localRotate;
        m_node->worldTranslate =
            parent->worldTranslate + parent->worldScale * (parent->worldRotate * m_node->localTranslate);
    } else {
        m_node->worldRotate = m_node->localRotate;
        m_node->worldTranslate = m_node->localTranslate;
    }
}

Vector3 IKJoint::GetWorldAxis(int axis) const
{
    const Node* parent = m_node ? m_node->GetParent() : nullptr;
    if (parent) return parent->worldRotate.GetColumn(axis);
    if (axis == 0) return Vector3::UNIT_X;
    if (axis == 1) return Vector3::UNIT_Y;
    return Vector3::UNIT_Z;
}

bool IKJoint::TryTranslate(int axis, Goals goals, float& norm)
{
    if (!m_node) return false;
    const Vector3 u = GetWorldAxis(axis);
    float numerator = 0.0f;
    float denominator = 0.0f;
    ForEachGoal(goals, [&](const IKGoal& goal) {
        // t is the weighted mean of each goal's remaining offset projected on the axis: one goal
        // of weight 2 with offset (3,0,4) along x gives 6 / 2 = 3.
        numerator += goal.weight * u.Dot(goal.GetTargetPosition() - goal.GetEffectorPosition());
        denominator += goal.weight;
    });
    // No step is tried when there are no complete goals, or when the weights cancel to about zero.
    if (std::fabs(denominator) <= 1e-6f) return false;

    float t = numerator / denominator;
    if (translationDamping[axis] < 1.0f) t *= translationDamping[axis];
    Vector3 local = m_node->localTranslate;
    const float value = local[axis] + t;
    // After damping 0.5, t = 1.5 from local x 0 passes a max of 1, so t is cut to 1 and the
    // prediction below uses the clamped move.
    if (value <= minTranslation[axis]) {
        t = minTranslation[axis] - local[axis];
        local[axis] = minTranslation[axis];
    } else if (value < maxTranslation[axis]) {
        local[axis] = value;
    } else {
        t = maxTranslation[axis] - local[axis];
        local[axis] = maxTranslation[axis];
    }

    float newNorm = 0.0f;
    ForEachGoal(goals, [&](const IKGoal& goal) {
        // Each effector is assumed to move the full t along u; with offset (3,0,4) and t = 1 the
        // sum drops from 25 to 20, so the step is kept.
        newNorm += (goal.GetTargetPosition() - (goal.GetEffectorPosition() + t * u)).SquaredLength();
    });
    // The negated form also refuses a NaN sum.
    if (!(newNorm < norm)) return false;
    norm = newNorm;
    m_node->localTranslate = local;
    return true;
}

bool IKJoint::TryRotate(int axis, Goals goals, float& norm)
{
    if (!m_node) return false;
    const Vector3 u = GetWorldAxis(axis);
    const Vector3 pivot = m_node->worldTranslate;
    float a = 0.0f;
    float b = 0.0f;
    ForEachGoal(goals, [&](const IKGoal& goal) {
        const Vector3 toTarget = goal.GetTargetPosition() - pivot;
        const Vector3 toEffector = goal.GetEffectorPosition() - pivot;
        const Vector3 across = u.Cross(toEffector);
        a += goal.weight * toTarget.Dot(across);
        // For a unit axis, a and b are the weighted sine and cosine parts of how well the turned
        // effector offsets line up with the target offsets, so atan2 picks the best angle: axis z,
        // effector offset x and target offset y give a = 1, b = 0, a quarter turn.
        b -= goal.weight * toTarget.Dot(u.Cross(across));
    });
    // Nothing is tried when both sums vanish, as with no complete goals or with effectors on the
    // axis line through the pivot.
    if (a * a + b * b <= 1e-6f) return false;

    float theta = std::atan2(a, b);
    if (rotationDamping[axis] < 1.0f) theta *= rotationDamping[axis];
    // (z, y, x); axis 0 turns x, 1 turns y, 2 turns z.
    float angles[3];
    m_node->localRotate.ToEulerAnglesZYX(angles[2], angles[1], angles[0]);
    // An axis outside 0..2 selects the z angle.
    const int index = axis >= 0 && axis <= 2 ? axis : 2;
    float& angle = angles[index];
    const float value = angle + theta;
    if (value <= minRotation[axis]) {
        // As with translation, theta is recomputed so the predicted turn equals the clamped change
        // of the Euler angle.
        theta = minRotation[axis] - angle;
        angle = minRotation[axis];
    } else if (value < maxRotation[axis]) {
        angle = value;
    } else {
        theta = maxRotation[axis] - angle;
        angle = maxRotation[axis];
    }

    Matrix3 turn;
    turn.FromAxisAngle(u, theta);
    float newNorm = 0.0f;
    ForEachGoal(goals, [&](const IKGoal& goal) {
        const Vector3 moved = pivot + turn * (goal.GetEffectorPosition() - pivot);
        newNorm += (goal.GetTargetPosition() - moved).SquaredLength();
    });
    if (!(newNorm < norm)) return false;
    norm = newNorm;
    m_node->localRotate.FromEulerAnglesZYX(angles[2], angles[1], angles[0]);
    return true;
}

} // namespace Tnx
