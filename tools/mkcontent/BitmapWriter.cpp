/*
 * Turns top-to-bottom RGB bytes into a 24-bit Windows bitmap. The output is a 54-byte header, then
 * the rows from the bottom row up, each pixel as blue, green, red, with each row padded with zero
 * bytes to a multiple of four.
 */
#include "tools/mkcontent/BitmapWriter.h"

#include "tools/mkcontent/LittleEndian.h"

namespace korvanth::mkcontent {

std::string EncodeBmp24(int width, int height, const std::vector<std::uint8_t>& rgb)
{
    if (width < 1 || height < 1 || rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return {};
    // Rounds the row up to a multiple of four bytes: width 5 gives 15 bytes, padded to 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::string out = "BM";
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40); // BITMAPINFOHEADER
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // no compression
    Put32(out, imageBytes);
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // A positive height in the header means rows are stored bottom-up, so the last input row is
    // written first.
    for (int y = height - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < width; ++x) {
            const std::size_t i =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
            out.push_back(static_cast<char>(rgb[i + 2]));
            out.push_back(static_cast<char>(rgb[i + 1]));
            out.push_back(static_cast<char>(rgb[i]));
            written += 3;
        }
        for (; written < rowBytes; ++written)
            out.push_back('\0');
    }
    return out;
}

} // namespace korvanth::mkcontent
