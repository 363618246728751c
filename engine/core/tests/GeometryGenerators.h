#pragma once
// Round-trip generators of the procedural geometry classes (Bezier patches
// and meshes, tube surfaces, terrain pages, level-of-detail meshes).
// RoundTripGenerators() merges this table into its own.

#include "RoundTripGenerators.h"

#include <map>
#include <string>

namespace Tnx::test {

const std::map<std::string, Generator>& GeometryGenerators();

} // namespace Tnx::test
