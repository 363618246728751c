#pragma once
// A goal of the inverse-kinematics solve: an effector node that should reach
// a target node, with a weight. Both are back pointers into the scene graph
// (not counted) and must outlive the goal; a goal missing either is skipped
// by the solve.

#include "engine/core/FieldList.h"
#include "engine/core/Object.h"
#include "engine/core/Spatial.h"

namespace Tnx {

class IKGoal : public Streamed<IKGoal, Object> {
    TNX_DECLARE_TYPE
public:
    IKGoal() = default;
    IKGoal(Spatial* target, Spatial* effector, float goalWeight)
        : weight(goalWeight), m_target(target), m_effector(effector)
    {
    }

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("weight =", s.weight);
        v.RawLink(s.m_target);
        v.RawLink(s.m_effector);
    }

    // Both nodes are set.
    bool IsComplete() const { return m_target && m_effector; }
    Spatial* GetTarget() const { return m_target; }
    void SetTarget(Spatial* target) { m_target = target; }
    Spatial* GetEffector() const { return m_effector; }
    void SetEffector(Spatial* effector) { m_effector = effector; }

    // The world translations of the two nodes (both set).
    Vector3 GetTargetPosition() const { return m_target->worldTranslate; }
    Vector3 GetEffectorPosition() const { return m_effector->worldTranslate; }
    // |target - effector|^2 (both set).
    float GetSquaredDistance() const { return (GetTargetPosition() - GetEffectorPosition()).SquaredLength(); }

    float weight = 1.0f;

private:
    Spatial* m_target = nullptr;
    Spatial* m_effector = nullptr;
};

} // namespace Tnx
