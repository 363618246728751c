#pragma once
// Round-trip generators of textures, lights, the light and texture states,
// triangle meshes and the camera and light nodes. RoundTripGenerators()
// merges this table into its own.

#include "RoundTripGenerators.h"

#include <map>
#include <string>

namespace Tnx::test {

const std::map<std::string, Generator>& TextureLightMeshGenerators();

} // namespace Tnx::test
