#pragma once
// Round-trip generators of the effect nodes: bump map, gloss map, planar
// reflection and planar shadow. RoundTripGenerators() merges this table into
// its own.

#include "RoundTripGenerators.h"

#include <map>
#include <string>

namespace Tnx::test {

const std::map<std::string, Generator>& EffectNodeGenerators();

} // namespace Tnx::test
