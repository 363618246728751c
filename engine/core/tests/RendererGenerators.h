#pragma once
// Round-trip generators of the renderer's stream classes (the device
// camera). RoundTripGenerators() merges this table into its own.

#include "RoundTripGenerators.h"

#include <map>
#include <string>

namespace Tnx::test {

const std::map<std::string, Generator>& RendererGenerators();

} // namespace Tnx::test
