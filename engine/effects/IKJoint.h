#pragma once
// One joint of an inverse-kinematics chain: the node it moves, and along
// which of the parent's axes (0 = x, 1 = y, 2 = z) the node may translate
// and about which it may rotate, each with limits and damping. The node is a
// back pointer into the scene graph (not counted) and must outlive the
// joint; a joint without a node is skipped by the solve.
//
// A step is evaluated about the parent's world axis but applied to the
// node's local transform: a translation on the local component of that
// axis, a rotation through one angle of the ZYX Euler form of the local
// rotation (x for axis 0, y for 1, z for 2). The two agree for a z axis, and
// for any axis of a node without parent whose local rotation turns about
// that axis alone. A step is kept only when it leaves the summed squared
// distances of the goals (weights not applied) strictly smaller.

#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Spatial.h"
#include "engine/effects/IKGoal.h"

#include <array>
#include <cfloat>
#include <span>

namespace Tnx {

class IKJoint : public Streamed<IKJoint, Object> {
    TNX_DECLARE_TYPE
public:
    using Goals = std::span<const RefPointer<IKGoal>>;

    explicit IKJoint(Spatial* node = nullptr) : m_node(node) {}

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        for (auto& allowed : s.allowTranslation) v.Field(nullptr, allowed);
        v.Show("allow trn =", [&s] { return AllowText(s.allowTranslation); });
        v.Field("min trn =", s.minTranslation);
        v.Field("max trn =", s.maxTranslation);
        v.Field("damp trn =", s.translationDamping);
        for (auto& allowed : s.allowRotation) v.Field(nullptr, allowed);
        v.Show("allow rot =", [&s] { return AllowText(s.allowRotation); });
        v.Field("min rot =", s.minRotation);
        v.Field("max rot =", s.maxRotation);
        v.Field("damp rot =", s.rotationDamping);
        v.RawLink(s.m_node);
    }

    Spatial* GetNode() const { return m_node; }
    void SetNode(Spatial* node) { m_node = node; }

    void SetTranslationRange(int axis, float min, float max);
    void SetRotationRange(int axis, float min, float max);

    // The node's world transform from its parent's and its local one
    // (without a parent, the local one); the second leaves the world scale.
    void RefreshWorldTransform();
    void RefreshWorldRotateTranslate();
    // Column axis of the parent's world rotation; without a parent the unit
    // axis (x for 0, y for 1, z for any other value).
    Vector3 GetWorldAxis(int axis) const;
    // One damped, clamped step along or about the axis towards the goals;
    // kept (and norm lowered to the new sum) only when the sum of squared
    // goal distances becomes smaller than norm. Goals that are null or miss
    // a node are left out.
    bool TryTranslate(int axis, Goals goals, float& norm);
    bool TryRotate(int axis, Goals goals, float& norm);

    // Per axis 0, 1, 2.
    std::array<bool, 3> allowTranslation{};
    Vector3 minTranslation{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    Vector3 maxTranslation{FLT_MAX, FLT_MAX, FLT_MAX};
    // Applied only below 1.
    Vector3 translationDamping{1.0f, 1.0f, 1.0f};
    std::array<bool, 3> allowRotation{};
    Vector3 minRotation{-Math::PI, -Math::PI, -Math::PI};
    Vector3 maxRotation{Math::PI, Math::PI, Math::PI};
    Vector3 rotationDamping{1.0f, 1.0f, 1.0f};

private:
    // "( true false false )".
    static std::string AllowText(const std::array<bool, 3>& allowed);

    Spatial* m_node = nullptr;
};

} // namespace Tnx
