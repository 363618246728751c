#pragma once
// Round-trip generators of the particle sets, lines, point sets, screen
// polygons and the billboard, switch and level-of-detail nodes.
// RoundTripGenerators() merges this table into its own.

#include "RoundTripGenerators.h"

#include <map>
#include <string>

namespace Tnx::test {

const std::map<std::string, Generator>& DrawableGenerators();

} // namespace Tnx::test
