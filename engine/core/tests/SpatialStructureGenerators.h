#pragma once
// Round-trip generators of the spatial structures (BSP nodes and trees,
// portals, convex regions and their manager). RoundTripGenerators() merges
// this table into its own.

#include "RoundTripGenerators.h"

#include <map>
#include <string>

namespace Tnx::test {

const std::map<std::string, Generator>& SpatialStructureGenerators();

} // namespace Tnx::test
