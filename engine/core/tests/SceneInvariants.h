#pragma once
// What must hold for any bytes handed to the scene loader, shared by the
// loader's fuzz harness and the test that replays its regression files.

#include "engine/core/StreamVersion.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tnx::test {

// Loads data as a whole scene file and checks: a failed load leaves nothing
// behind; a successful one saves, reloads and saves again to the same bytes
// of the expected size, and survives printing, finding and the size reports.
// Returns "" when all holds, else what broke.
std::string CheckSceneFile(const std::uint8_t* data, std::size_t size);

// The same for records without a header, read with the given layout version
// (a buffer load); what loads is saved in the current layout and from there
// must reach the fixed point.
std::string CheckSceneRecords(const StreamVersion& version, const std::uint8_t* data, std::size_t size);

// What the fuzz target does with one input: a first byte 0 to 3 picks layout
// 1.00, 1.02, 1.03 or 1.04 for the records after it (so old layouts are
// reached quickly); any other input is a whole file.
std::string CheckFuzzInput(const std::uint8_t* data, std::size_t size);

} // namespace Tnx::test
