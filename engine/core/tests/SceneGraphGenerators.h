#pragma once
// Round-trip generators of the scene-graph classes: render states, images,
// cameras, nodes and the geometry test class. RoundTripGenerators() merges
// this table into its own.

#include "RoundTripGenerators.h"

#include <map>
#include <string>

namespace Tnx::Test {

const std::map<std::string, Generator>& SceneGraphGenerators();

} // namespace Tnx::Test
