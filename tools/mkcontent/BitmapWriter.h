#pragma once
// Windows bitmap files of the generated content: 24 bits per pixel,
// uncompressed, rows bottom-up and padded to four bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace korvanth::mkcontent {

// The bytes of a width x height bitmap from RGB bytes, rows top to bottom;
// empty when the size does not match the bytes.
std::string EncodeBmp24(int width, int height, const std::vector<std::uint8_t>& rgb);

} // namespace korvanth::mkcontent
