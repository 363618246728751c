#pragma once
// Round-trip generators of the scene-graph classes: render states, images,
// cameras, nodes and the geometry test class. RoundTripGenerators() merges
// this table into its own.

#include "RoundTripGenerators.h"

#include "engine/core/Camera.h"
#include "engine/core/ColorRGB.h"
#include "engine/core/Spatial.h"
#include "engine/core/Vector2.h"

#include <map>
#include <string>

namespace Tnx::test {

const std::map<std::string, Generator>& SceneGraphGenerators();

// Helpers of the scene-graph generators.
Vector3 AnyVector(Rng& rng);
Vector2 AnyVector2(Rng& rng);
ColorRGB AnyColor(Rng& rng);
// Camera's streamed fields: frustum, viewport, frame and user planes.
void RandomizeCamera(Camera& camera, Rng& rng);
// Spatial's streamed fields: local transform and a few attached states.
void RandomizeSpatial(Spatial& spatial, Rng& rng, Graph& graph);
// A node of class N with a random slot count, grow-by (also 0 and negative)
// and children from the pool.
template <class N>
N* MakeAnyNode(Rng& rng, Graph& graph)
{
    auto* node = new N(rng.Below(4), rng.Below(8) - 3);
    RandomizeSpatial(*node, rng, graph);
    const int slots = rng.Below(5);
    for (int i = 0; i < slots; ++i) node->SetChild(i, graph.Pick<Spatial>(rng, 30));
    return node;
}
// A new[] array of quantity values percent of the time, else null.
template <class T>
T* AnyArray(Rng& rng, int quantity, int percent, T (*make)(Rng&))
{
    if (!rng.Chance(percent)) return nullptr;
    auto* values = new T[static_cast<std::size_t>(quantity)];
    for (int i = 0; i < quantity; ++i) values[i] = make(rng);
    return values;
}

} // namespace Tnx::test
