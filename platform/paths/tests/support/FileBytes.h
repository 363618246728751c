#pragma once
// Whole files as byte strings, for tests that write inputs and check outputs.

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform::paths::test {

// Everything in the file ("" when it cannot be read).
std::string ReadAll(const std::filesystem::path& path);

// Replaces the file with bytes, creating its folder first when missing.
void WriteAll(const std::filesystem::path& path, const std::string& bytes);

// size bytes of a pseudo-random pattern, the same for the same seed.
std::string PatternBytes(std::size_t size, unsigned seed);

} // namespace platform::paths::test
