#pragma once
// Scene functions shared by scene loading, avatars, buddy meshes and the
// shadow: the ground probe below a position, the lighting changes made to
// loaded content and a debug dump of a scene tree.

#include "engine/core/Vector3.h"

#include <optional>

namespace Tnx {
class Object;
class Spatial;
}

namespace korvanth::client {

// Writes the tree below `object` to the debug log, one line per object:
// two spaces for every level below the first, "Name: <name>," (or
// "[Unknown],"), then "Ref count: <n>". A node's children follow it, one
// level deeper; nothing is written deeper than `maxDepth`.
void DumpSceneTree(const Tnx::Object* object, int depth, int maxDepth);

// Empties every light state attached to `object` and, for a node, to
// everything below it (the states themselves stay attached).
void RemoveSceneLights(Tnx::Spatial* object);
// Makes loaded content brighter and uniform: every light of an attached
// light state gets ten times its intensity, every attached material gets
// ambient 0.6, diffuse 0.1, specular 1, shininess 32 and alpha 1 (emissive
// unchanged); the same for everything below a node.
void AdjustSceneLighting(Tnx::Spatial* object);

// The point on the surface of `model` below `origin`: a ray from `height`
// above the origin straight down; the nearest surface hit, or with
// `farthest` the lowest one. The origin itself when nothing is hit.
Tnx::Vector3 FindGroundPoint(const Tnx::Vector3& origin, Tnx::Spatial* model, float height, bool farthest);
// The same surface point, or nothing when no surface lies below (for callers
// that must tell "no ground" from ground at the origin's own height).
std::optional<Tnx::Vector3> ProbeGround(const Tnx::Vector3& origin, Tnx::Spatial* model, float height, bool farthest);

} // namespace korvanth::client
