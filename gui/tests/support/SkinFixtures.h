#pragma once
// Small skin pictures made by the tests themselves, written as 32-bit Targa
// files below the work folder's "textures/gui/".

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvanth::gui::test {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

inline constexpr Rgba Clear{0, 0, 0, 0};

class TestPicture {
public:
    TestPicture(int width, int height, Rgba fill);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<std::uint8_t>& Bytes() const { return m_rgba; }

    TestPicture& Set(int x, int y, Rgba colour);
    TestPicture& Fill(int x, int y, int width, int height, Rgba colour);

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_rgba; // rows top to bottom
};

// Writes `picture` as work folder/textures/gui/<name> (folders made as
// needed; the name may hold a subfolder) and returns the file's path.
std::filesystem::path WriteSkin(const std::string& name, const TestPicture& picture);

// The four border pieces of a frame: <prefix>Left.tga, Top, Right, Bottom.
struct BorderPictures {
    TestPicture left, top, right, bottom;
};
void WriteBorderSet(const std::string& prefix, const BorderPictures& pictures);

// Pieces of a 60 x 50 frame in one colour: left 6 x 30, top 60 x 10,
// right 6 x 30, bottom 60 x 10.
BorderPictures PlainBorders(Rgba colour);

} // namespace korvanth::gui::test
