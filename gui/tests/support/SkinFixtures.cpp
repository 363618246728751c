/*
 * Builds small RGBA pictures in memory, four bytes per pixel in rows from the top, and writes them
 * as 32-bit Targa skins under the work folder's textures/gui, either singly or as the four border
 * pieces of a frame.
 */
#include "gui/tests/support/SkinFixtures.h"

#include <gtest/gtest.h>

#include "client/services/TargaImageHandler.h"
#include "gui/tests/support/GuiTestSupport.h"

namespace korvanth::gui::test {

TestPicture::TestPicture(int width, int height, Rgba fill)
    : m_width(width), m_height(height), m_rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
    Fill(0, 0, width, height, fill);
}

TestPicture& TestPicture::Set(int x, int y, Rgba colour)
{
    // Pixels outside the picture are ignored, so Fill may run past the edges. Pixel x,y starts at
    // byte (y*width+x)*4; for example, 2,1 in a 6-wide picture starts at byte 32.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return *this;
    std::uint8_t* p =
        m_rgba.data() +
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
    return *this;
}

TestPicture& TestPicture::Fill(int x, int y, int width, int height, Rgba colour)
{
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            Set(column, row, colour);
    return *this;
}

std::filesystem::path WriteSkin(const std::string& name, const TestPicture& picture)
{
    const std::filesystem::path path = WorkFolder() / "textures" / "gui" / name;
    std::filesystem::create_directories(path.parent_path());
    // A failed write is recorded as a test failure, but the path is still returned.
    EXPECT_TRUE(client::WriteTarga32(path.string(), picture.Width(), picture.Height(), picture.Bytes())) << path;
    return path;
}

void WriteBorderSet(const std::string& prefix, const BorderPictures& pictures)
{
    WriteSkin(prefix + "Left.tga", pictures.left);
    WriteSkin(prefix + "Top.tga", pictures.top);
    WriteSkin(prefix + "Right.tga", pictures.right);
    WriteSkin(prefix + "Bottom.tga", pictures.bottom);
}

BorderPictures PlainBorders(Rgba colour)
{
    // The side pieces are 30 high: the 50-pixel frame less the 10-pixel top and bottom.
    return {TestPicture(6, 30, colour), TestPicture(60, 10, colour), TestPicture(6, 30, colour),
            TestPicture(60, 10, colour)};
}

} // namespace korvanth::gui::test
