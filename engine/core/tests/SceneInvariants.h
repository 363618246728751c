#pragma once
// What must hold for any bytes handed to the scene loader, shared by the
// loader's fuzz harness and the test that replays its regression files.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tnx::Test {

// Loads data as a whole scene file and checks: a failed load leaves nothing
// behind; a successful one saves, reloads and saves again to the same bytes
// of the expected size, and survives printing, finding and the size reports.
// Returns "" when all holds, else what broke.
std::string CheckSceneFile(const std::uint8_t* data, std::size_t size);

} // namespace Tnx::Test
