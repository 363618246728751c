/*
 * Builds random controllers and inverse-kinematics goals and joints for round-trip stream tests,
 * one generator per stream type name, all returned by ControllerGenerators. Each controller
 * generator first randomizes the shared Object and Controller fields, then fills in the data of
 * its own kind, and finally may attach the controller to an object already in the graph's pool.
 * Most values are plain (ascending key times, unit axes, weight 1) so updates reach the data; now
 * and then any float or int is drawn, so odd stored values are streamed too. Before attaching,
 * counted links are walked so that no owner is an object the controller itself holds.
 */
#include "ControllerGenerators.h"

#include "SceneGraphGenerators.h"

#include "engine/core/Geometry.h"
#include "engine/core/Particles.h"
#include "engine/core/Polypoint.h"
#include "engine/effects/IKController.h"
#include "engine/effects/KeyframeController.h"
#include "engine/effects/MorphController.h"
#include "engine/effects/ParticleController.h"
#include "engine/effects/PointController.h"
#include "engine/effects/SkinController.h"

#include <functional>
#include <unordered_set>

namespace Tnx::test {

namespace {

// Whether to is held, directly or further down, by a counted link of from.
bool Holds(const Object* from, const Object* to)
{
    // seen holds every object reached so far. An object is pushed only when it is first inserted,
    // so shared links and cycles are walked once.
    std::unordered_set<const Object*> seen;
    std::vector<const Object*> pending{from};
    while (!pending.empty()) {
        const Object* object = pending.back();
        pending.pop_back();
        // Only counted links are followed: these are the links that would close a cycle of counts
        // if the controller were then held by an object it reaches.
        object->ForEachCountedLink([&](Object* held) {
            if (seen.insert(held).second) pending.push_back(held);
        });
    }
    // from itself counts only if it can be reached through its own links.
    return seen.count(to) > 0;
}

// Attaches the controller (most of the time) to an earlier object of kind T,
// now and then to any object that is not a controller; never to one the
// controller holds, which would close a counted cycle.
template <class T>
void AttachSomewhere(Controller& controller, Rng& rng, Graph& graph)
{
    // Drawn once per call. 80 percent of the time the owner must be of kind T; otherwise any
    // object that is not a controller will do.
    const bool rightKind = rng.Chance(80);
    std::vector<Object*> owners;
    for (const RefPointer<Object>& object : graph.pool) {
        // Controllers are never owners. Any object the controller already reaches through counted
        // links is also skipped. Holds runs once for each pool object.
        if (object->IsKindOf(Controller::TYPE) || Holds(&controller, object.get())) continue;
        if (!rightKind || object->IsKindOf(T::TYPE)) owners.push_back(object.get());
    }
    // Even when there are candidates, 15 percent of controllers stay unattached, so streams also
    // see controllers with no object.
    if (!owners.empty() && rng.Chance(85)) {
        owners[static_cast<std::size_t>(rng.Below(static_cast<int>(owners.size())))]->AttachController(&controller);
    }
}

void RandomizeController(Controller& controller, Rng& rng)
{
    // Object fields come first, then the Controller fields, each plain 70 or 80 percent of the
    // time.
    RandomizeObject(controller, rng);
    // Mostly plain ranges, so that updates reach the keys; any values too.
    controller.SetRepeatType(rng.Chance(70) ? rng.Below(3) : rng.AnyInt());
    controller.SetMinTime(rng.Chance(70) ? 0.0f : rng.AnyFloat());
    // Plain max times are small whole numbers from Below(4), to go with a plain min time of 0.
    controller.SetMaxTime(rng.Chance(70) ? static_cast<float>(rng.Below(4)) : rng.AnyFloat());
    controller.SetPhase(rng.Chance(70) ? 0.0f : rng.AnyFloat());
    controller.SetFrequency(rng.Chance(70) ? 1.0f : rng.AnyFloat());
    controller.SetActive(rng.Chance(80));
}

// Ascending times mostly, any floats now and then.
float* AnyTimes(Rng& rng, int n)
{
    // n must not be negative. The array comes from new[], and the caller hands it on to a key
    // setter.
    auto* times = new float[static_cast<std::size_t>(n)];
    // Plain entries are i * 0.5, giving 0, 0.5, 1.0 and 1.5 for n = 4, so keys mostly arrive in
    // ascending order.
    for (int i = 0; i < n; ++i) times[i] = rng.Chance(80) ? static_cast<float>(i) * 0.5f : rng.AnyFloat();
    return times;
}

Quaternion AnyQuaternion(Rng& rng)
{
    // Each component is any float and nothing normalizes them, so the stream also carries
    // quaternions that are not unit length.
    Quaternion q;
    q.w = rng.AnyFloat();
    q.x = rng.AnyFloat();
    q.y = rng.AnyFloat();
    q.z = rng.AnyFloat();
    return q;
}
// A plain function to pass as AnyArray's generator argument for float arrays, like AnyVector and
// AnyQuaternion.
float AnyFloat(Rng& rng) { return rng.AnyFloat(); }

Object* MakeKeyframeController(Rng& rng, Graph& graph)
{
    auto* controller = new KeyframeController;
    RandomizeController(*controller, rng);
    // 40 percent of controllers use one time array shared by translations, rotations and scales.
    // The rest give each channel its own count and times.
    if (rng.Chance(40)) {
        // Drawn one after the other: the order of a call's arguments is open.
        const int n = rng.Below(4);
        float* times = AnyTimes(rng, n);
        Vector3* translations = AnyArray<Vector3>(rng, n, 80, AnyVector);
        Quaternion* rotations = AnyArray<Quaternion>(rng, n, 80, AnyQuaternion);
        controller->SetSharedKeys(n, times, translations, rotations, AnyArray<float>(rng, n, 80, AnyFloat));
    } else {
        // Each channel draws its own count, so the three channels can differ in length.
        int n = rng.Below(4);
        float* times = AnyTimes(rng, n);
        controller->SetTranslationKeys(n, times, AnyArray<Vector3>(rng, n, 90, AnyVector));
        n = rng.Below(4);
        times = AnyTimes(rng, n);
        controller->SetRotationKeys(n, times, AnyArray<Quaternion>(rng, n, 90, AnyQuaternion));
        n = rng.Below(4);
        times = AnyTimes(rng, n);
        controller->SetScaleKeys(n, times, AnyArray<float>(rng, n, 90, AnyFloat));
    }
    // Keyframe controllers attach to spatial objects most of the time.
    AttachSomewhere<Spatial>(*controller, rng, graph);
    return controller;
}

Object* MakeMorphController(Rng& rng, Graph& graph)
{
    auto* controller = new MorphController;
    RandomizeController(*controller, rng);
    AttachSomewhere<Geometry>(*controller, rng, graph);
    // geometry is null when the controller stayed unattached or was attached to something that is
    // not a geometry.
    const Geometry* geometry = controller->GetObject() ? controller->GetObject()->CastTo<Geometry>() : nullptr;

    // Targets of their own length (also one that differs from the
    // geometry's), or of the geometry's without a length set.
    const int targets = rng.Below(5);
    // The target count is set before any SetTarget call fills the slots.
    controller->SetTargetQuantity(targets);
    int length = rng.Below(6);
    // When the geometry supplies the length, SetTargetLength is never called, and the targets
    // simply have the vertex count.
    if (geometry && rng.Chance(30))
        length = geometry->GetVertexQuantity();
    else
        controller->SetTargetLength(length);
    for (int i = 0; i < targets; ++i) controller->SetTarget(i, AnyArray<Vector3>(rng, length, 85, AnyVector));
    // Requires at least three targets so that slot 2 exists.
    if (targets > 2 && rng.Chance(30)) controller->SetTarget(2, controller->GetTarget(1)); // one array twice
    controller->SetFlag(rng.Chance(50));

    const int keys = rng.Below(4);
    controller->SetKeyQuantity(keys);
    // About one key set in ten leaves its key times unset.
    if (keys > 0 && rng.Chance(90)) controller->SetKeyTimes(AnyTimes(rng, keys));
    for (int k = 0; k < keys; ++k) {
        // Each key gets targets - 1 weights; with one target or none, no weights are set at all.
        if (targets > 1) controller->SetWeights(k, AnyArray<float>(rng, targets - 1, 85, AnyFloat));
    }
    return controller;
}

// Attached (the arrays sized for the object) or not, now and then resized
// to another length; then every system and per-point value set.
template <class C, class Target>
C* MakeMotion(Rng& rng, Graph& graph)
{
    auto* controller = new C;
    RandomizeController(*controller, rng);
    AttachSomewhere<Target>(*controller, rng, graph);
    // An unattached controller has no arrays sized from an object, so it is always reallocated.
    // Attached ones now and then get a size unrelated to their object.
    if (!controller->GetObject() || rng.Chance(20)) controller->Reallocate(rng.Below(5));
    controller->SetSystemLinearSpeed(rng.AnyFloat());
    controller->SetSystemAngularSpeed(rng.AnyFloat());
    controller->SetSystemLinearAxis(rng.Chance(70) ? Vector3::UNIT_Y : AnyVector(rng));
    controller->SetSystemAngularAxis(rng.Chance(70) ? Vector3::UNIT_X : AnyVector(rng));
    // GetPointQuantity reflects the latest sizing, so the loop writes within the arrays the
    // controller currently holds.
    for (int i = 0; i < controller->GetPointQuantity(); ++i) {
        controller->GetPointLinearSpeeds()[i] = rng.AnyFloat();
        controller->GetPointAngularSpeeds()[i] = rng.AnyFloat();
        controller->GetPointLinearAxes()[i] = rng.Chance(70) ? Vector3::UNIT_X : AnyVector(rng);
        controller->GetPointAngularAxes()[i] = rng.Chance(70) ? Vector3::UNIT_Z : AnyVector(rng);
    }
    return controller;
}

Object* MakeParticleController(Rng& rng, Graph& graph)
{
    // MakeMotion supplies the shared motion fields; the particle controller then adds size
    // changes, one for the system and one per point.
    ParticleController* controller = MakeMotion<ParticleController, Particles>(rng, graph);
    controller->SetSystemSizeChange(rng.AnyFloat());
    for (int i = 0; i < controller->GetPointQuantity(); ++i) controller->GetPointSizeChanges()[i] = rng.AnyFloat();
    return controller;
}

Object* MakePointController(Rng& rng, Graph& graph) { return MakeMotion<PointController, Polypoint>(rng, graph); }

Object* MakeSkinController(Rng& rng, Graph& graph)
{
    auto* controller = new SkinController;
    RandomizeController(*controller, rng);
    AttachSomewhere<Geometry>(*controller, rng, graph);
    const Geometry* geometry = controller->GetObject() ? controller->GetObject()->CastTo<Geometry>() : nullptr;
    // Without a geometry, vertex indices are drawn as if for four vertices.
    const int vertices = geometry ? geometry->GetVertexQuantity() : 4;

    const int bones = rng.Below(4);
    controller->SetBoneQuantity(bones);
    for (int b = 0; b < bones; ++b) {
        // Each bone is picked from the pool's spatial objects.
        controller->SetBone(b, graph.Pick<Spatial>(rng, 15));
        const int count = rng.Below(4);
        // A count of zero gives an empty array. Each bone's records are handed over through
        // SetInfluences.
        auto* records = new SkinController::Influence[static_cast<std::size_t>(count)];
        for (int r = 0; r < count; ++r) {
            // Now and then a vertex the geometry does not have.
            const std::int32_t vertex = rng.Chance(80) ? rng.Below(vertices + 1) : rng.AnyInt();
            const float weight = rng.Chance(70) ? 0.5f : rng.AnyFloat();
            // Each record holds the vertex index, its weight and a random vector.
            records[r] = {vertex, weight, AnyVector(rng)};
        }
        controller->SetInfluences(b, count, records);
    }
    return controller;
}

Object* MakeIKGoal(Rng& rng, Graph& graph)
{
    Spatial* target = graph.Pick<Spatial>(rng);
    Spatial* effector = graph.Pick<Spatial>(rng);
    // Target and effector are drawn separately from the pool. The weight is 1 most of the time.
    auto* goal = new IKGoal(target, effector, rng.Chance(70) ? 1.0f : rng.AnyFloat());
    RandomizeObject(*goal, rng);
    return goal;
}

Object* MakeIKJoint(Rng& rng, Graph& graph)
{
    auto* joint = new IKJoint(graph.Pick<Spatial>(rng));
    RandomizeObject(*joint, rng);
    // Each axis is set on its own. The two allow flags are always set, and each range and damping
    // value half the time, with any floats, so the two ends of a range need not be in order.
    for (int axis = 0; axis < 3; ++axis) {
        const auto a = static_cast<std::size_t>(axis);
        joint->allowTranslation[a] = rng.Chance(50);
        joint->allowRotation[a] = rng.Chance(50);
        if (rng.Chance(50)) joint->SetTranslationRange(axis, rng.AnyFloat(), rng.AnyFloat());
        if (rng.Chance(50)) joint->SetRotationRange(axis, rng.AnyFloat(), rng.AnyFloat());
        if (rng.Chance(50)) joint->translationDamping[axis] = rng.AnyFloat();
        if (rng.Chance(50)) joint->rotationDamping[axis] = rng.AnyFloat();
    }
    return joint;
}

Object* MakeIKController(Rng& rng, Graph& graph)
{
    // Joints and goals drawn from the pool may also be top level or belong
    // to another controller.
    std::vector<RefPointer<IKJoint>> joints;
    const int jointCount = rng.Below(4);
    // Joints and goals are drawn before the controller exists, because its constructor takes them.
    for (int i = 0; i < jointCount; ++i) joints.emplace_back(graph.Pick<IKJoint>(rng, 15));
    std::vector<RefPointer<IKGoal>> goals;
    const int goalCount = rng.Below(3);
    for (int i = 0; i < goalCount; ++i) goals.emplace_back(graph.Pick<IKGoal>(rng, 15));
    // Iterations and order are usually small values; otherwise they are any int.
    const int iterations = rng.Chance(70) ? rng.Below(4) : rng.AnyInt();
    const int order = rng.Chance(80) ? rng.Below(2) : rng.AnyInt();
    // The vectors are moved into the constructor, and the controller is randomized only after it
    // is built.
    auto* controller = new IKController(std::move(joints), std::move(goals), iterations, order);
    RandomizeController(*controller, rng);
    // With Object as the kind, every non-controller in the pool qualifies on either branch of
    // AttachSomewhere's draw.
    AttachSomewhere<Object>(*controller, rng, graph);
    return controller;
}

} // namespace

const std::map<std::string, Generator>& ControllerGenerators()
{
    // The table is built once, on the first call, and shared by every later caller. Its keys are
    // the stream type names.
    static const std::map<std::string, Generator> generators = {
        {"TnxKeyframeController", &MakeKeyframeController},
        {"TnxMorphController", &MakeMorphController},
        {"TnxParticleController", &MakeParticleController},
        {"TnxPointController", &MakePointController},
        {"TnxSkinController", &MakeSkinController},
        {"TnxIKGoal", &MakeIKGoal},
        {"TnxIKJoint", &MakeIKJoint},
        {"TnxIKController", &MakeIKController},
    };
    return generators;
}

} // namespace Tnx::test
