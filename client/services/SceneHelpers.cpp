/*
 * Walks engine scene trees for the header's helpers. A shared recursive visitor hands every render
 * state attached to a spatial and to its node descendants to a callback, and light removal and the
 * lighting change use it to act on light and material states by their type. The debug dump walks
 * the tree on its own with a depth counter. The ground probe casts one downward pick ray, and
 * FindGroundPoint falls back to the origin when ProbeGround finds nothing.
 */
#include "client/services/SceneHelpers.h"

#include <string>

#include "client/base/DebugLog.h"
#include "engine/core/Node.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"

namespace korvanth::client {

namespace {

// Calls `apply` on every render state attached to `object` and to every
// spatial below it.
template <class Apply>
void ForEachAttachedState(Tnx::Spatial* object, const Apply& apply)
{
    // A null child of a node ends here, so the recursion needs no null checks at its call sites.
    if (!object)
        return;
    // A spatial's own states are handled before its children's, and null entries in the list are
    // skipped.
    for (const Tnx::RefPointer<Tnx::RenderState>& state : object->GetRenderStates()) {
        if (state)
            apply(*state);
    }
    // Only nodes have children; any other spatial ends the walk at its own states.
    if (!object->IsKindOf(Tnx::Node::TYPE))
        return;
    auto* node = static_cast<Tnx::Node*>(object);
    for (int i = 0; i < node->GetQuantity(); ++i)
        ForEachAttachedState(node->GetChild(i), apply);
}

} // namespace

void RemoveSceneLights(Tnx::Spatial* object)
{
    ForEachAttachedState(object, [](Tnx::RenderState& state) {
        // States of any other kind pass through untouched.
        if (state.IsKindOf(Tnx::LightState::TYPE))
            static_cast<Tnx::LightState&>(state).DetachAll();
    });
}

void AdjustSceneLighting(Tnx::Spatial* object)
{
    ForEachAttachedState(object, [](Tnx::RenderState& state) {
        if (state.IsKindOf(Tnx::LightState::TYPE)) {
            auto& lights = static_cast<Tnx::LightState&>(state);
            for (int slot = 0; slot < Tnx::LightState::MAX_LIGHTS; ++slot) {
                // The intensity is multiplied in place, so the change adds up over calls: 0.5
                // becomes 5 after one call on the same content and 50 after a second.
                if (Tnx::Light* light = lights.Get(slot))
                    light->intensity *= 10.0f;
            }
        } else if (state.IsKindOf(Tnx::MaterialState::TYPE)) {
            auto& material = static_cast<Tnx::MaterialState&>(state);
            // The material values are set outright rather than scaled, so calling again on the
            // same content changes nothing more.
            material.ambient = Tnx::ColorRGB(0.6f, 0.6f, 0.6f);
            material.diffuse = Tnx::ColorRGB(0.1f, 0.1f, 0.1f);
            material.specular = Tnx::ColorRGB(1.0f, 1.0f, 1.0f);
            material.shininess = 32.0f;
            material.alpha = 1.0f;
        }
    });
}

void DumpSceneTree(const Tnx::Object* object, int depth, int maxDepth)
{
    // With depth 1 and maxDepth 2, the root and its children are written and the grandchildren
    // (depth 3) are not.
    if (!object || depth > maxDepth)
        return;
    std::string line;
    // The first level gets no indent, and depth 3 gets four spaces.
    for (int i = 1; i < depth; ++i)
        line += "  ";
    const char* name = object->GetName();
    // No space follows the comma, so a line reads for example "Name: Root,Ref count: 2".
    line += name ? std::string("Name: ") + name + "," : std::string("[Unknown],");
    DebugLog::Instance() << line << "Ref count: " << object->GetReferences() << std::endl;

    if (!object->IsKindOf(Tnx::Node::TYPE))
        return;
    const auto* node = static_cast<const Tnx::Node*>(object);
    for (int i = 0; i < node->GetQuantity(); ++i) {
        if (const Tnx::Spatial* child = node->GetChild(i))
            DumpSceneTree(child, depth + 1, maxDepth);
    }
}

Tnx::Vector3 FindGroundPoint(const Tnx::Vector3& origin, Tnx::Spatial* model, float height, bool farthest)
{
    return ProbeGround(origin, model, height, farthest).value_or(origin);
}

std::optional<Tnx::Vector3> ProbeGround(const Tnx::Vector3& origin, Tnx::Spatial* model, float height, bool farthest)
{
    if (!model)
        return std::nullopt;
    // The ray starts `height` above the origin along +Z: origin (1,2,0) with height 10 starts at
    // (1,2,10) and points along -Z.
    const Tnx::Vector3 start = origin + Tnx::Vector3::UNIT_Z * height;
    const Tnx::Vector3 direction = -Tnx::Vector3::UNIT_Z;
    Tnx::Spatial::PickArray results;
    model->Pick(start, direction, results);
    if (results.empty())
        return std::nullopt;
    // Starting from the first hit, the loop keeps the smallest ray parameter (the hit nearest the
    // start) or, with `farthest`, the largest (the lowest surface).
    float t = results.front()->rayParameter;
    for (const auto& result : results) {
        if (farthest ? result->rayParameter > t : result->rayParameter < t)
            t = result->rayParameter;
    }
    // The point lies t below the start along the ray: t = 7 from (1,2,10) gives (1,2,3).
    return start + direction * t;
}

} // namespace korvanth::client
