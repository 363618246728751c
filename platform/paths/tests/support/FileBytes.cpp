/*
 * Reads and writes whole files in binary mode so no byte is translated, and builds reproducible
 * pseudo-random byte strings for test inputs; an unopenable file reads as empty because the
 * iterator starts at its end.
 */
#include "platform/paths/tests/support/FileBytes.h"

#include <fstream>
#include <iterator>
#include <random>

namespace platform::paths::test {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string PatternBytes(std::size_t size, unsigned seed)
{
    // Each byte is the low 8 bits of one mt19937 draw, so a seed always yields the same sequence.
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(gen() & 0xff);
    return bytes;
}

} // namespace platform::paths::test
