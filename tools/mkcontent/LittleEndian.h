#pragma once
// Little-endian numbers appended to a file's bytes (wave and bitmap files).

#include <cstdint>
#include <string>

namespace korvanth::mkcontent {

inline void Put16(std::string& out, unsigned value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void Put32(std::string& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace korvanth::mkcontent
