#pragma once
// Round-trip generators of the engine's controllers (keyframe, morph,
// particle, point, skin, inverse kinematics with its joints and goals).
// RoundTripGenerators() merges this table into its own.

#include "RoundTripGenerators.h"

#include <map>
#include <string>

namespace Tnx::test {

const std::map<std::string, Generator>& ControllerGenerators();

} // namespace Tnx::test
