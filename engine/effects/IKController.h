#pragma once
// Poses a chain of scene-graph nodes so that effectors reach their targets:
// a number of cyclic-coordinate-descent passes per update. Each pass visits
// the joints (end to root for order 0, root to end for any other order) and
// tries, one allowed axis at a time, translations and then rotations that
// move the effectors toward their targets; a step is kept only when it makes
// the summed squared distances smaller, and the world transforms of the
// joints from there to the chain's end are refreshed after each kept step.
// The solve stops early after a pass that keeps no step (a further pass
// would change nothing either); negative iterations mean none. The time and
// the controlled object are not used: the controller may be attached to any
// object.
//
// The joints list the chain from its root to its end. The controller holds
// its joints and goals counted, so a joint or goal a file also lists at top
// level, or that two controllers share, lives as long as its last holder;
// normally the controller is the only one. Empty entries and joints or goals
// missing their nodes are skipped.

#include "engine/core/FieldList.h"
#include "engine/effects/Controller.h"
#include "engine/effects/IKGoal.h"
#include "engine/effects/IKJoint.h"

#include <vector>

namespace Tnx {

class IKController : public Streamed<IKController, Controller> {
    TNX_DECLARE_TYPE
public:
    enum Order : int { END_TO_ROOT = 0, ROOT_TO_END = 1 };
    static const fields::NameTable ORDER_NAMES;

    IKController() = default;
    IKController(std::vector<RefPointer<IKJoint>> joints, std::vector<RefPointer<IKGoal>> goals, int iterations,
                 int order);

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        // The counts come first, the links after the settings.
        v.LinkCount("joint quantity =", s.m_joints);
        v.LinkCount("goal quantity =", s.m_goals);
        v.Field("iterations =", s.m_iterations);
        v.Enum("order =", s.m_order, ORDER_NAMES);
        v.LinkSlots(s.m_joints, fields::Hidden);
        v.LinkSlots(s.m_goals, fields::Hidden);
        v.ShowChild([&s] { return List("joints", s.m_joints); });
        v.ShowChild([&s] { return List("goals", s.m_goals); });
    }

    // The joint and goal slots.
    int GetMemorySize() const override;

    // Refreshes the joints' world transforms, then solves while active.
    // Always false.
    bool Update(float time) override;

    int GetJointQuantity() const { return static_cast<int>(m_joints.size()); }
    IKJoint* GetJoint(int i) const { return m_joints[static_cast<std::size_t>(i)].get(); }
    int GetGoalQuantity() const { return static_cast<int>(m_goals.size()); }
    IKGoal* GetGoal(int i) const { return m_goals[static_cast<std::size_t>(i)].get(); }
    int GetIterations() const { return m_iterations; }
    void SetIterations(int iterations) { m_iterations = iterations; }
    int GetOrder() const { return m_order; }
    void SetOrder(int order) { m_order = order; }

private:
    // "title", then one child per entry.
    template <class T>
    static std::unique_ptr<PrintTree> List(const char* title, const std::vector<RefPointer<T>>& items)
    {
        auto list = std::make_unique<PrintTree>(1, 0, static_cast<int>(items.size()), 0);
        list->SetString(0, CopyText(title));
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i]) list->SetChild(static_cast<int>(i), items[i]->BuildPrintTree());
        }
        return list;
    }
    // The joints from index first to the chain's end after a kept step.
    void RefreshFrom(std::size_t first);
    // One pass over the joints; true when a step was kept.
    bool SolvePass(float& norm);

    std::vector<RefPointer<IKJoint>> m_joints;
    std::vector<RefPointer<IKGoal>> m_goals;
    int m_iterations = 0;
    int m_order = END_TO_ROOT;
};

} // namespace Tnx
