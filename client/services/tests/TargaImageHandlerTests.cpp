/*
 * Checks the Targa reader and writer against byte strings built by hand. Targa() lays out a file,
 * Load() feeds it to a wxTargaImageHandler from memory, and Rgb() turns pixels into "r,g,b" text
 * for comparison. Together the tests pin down the rules: rows are read bottom first whatever the
 * descriptor says, alpha 0 becomes a mask and never an alpha channel, and unsupported kinds and
 * oversized headers are refused. EncodeTarga32 and WriteTarga32 must produce files this reader
 * reads back. RegisterTargaImageHandler must leave this reader as the only Targa handler.
 */
#include "client/services/TargaImageHandler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "client/services/tests/support/ServicesTestSupport.h"
#include "platform/paths/Paths.h"

namespace korvanth::client::test {

namespace {

// Fields are in the order the file stores them. Alpha is written only for 32-bit pictures.
struct Pixel {
    unsigned char b, g, r, a;
};

// A Targa file: 18-byte header, optional ID field, then rows bottom row first.
std::string Targa(unsigned width, unsigned height, unsigned depth, const std::vector<Pixel>& storedPixels,
                  unsigned idLength = 0, unsigned imageType = 2, unsigned colourMapType = 0,
                  unsigned descriptor = 0)
{
    // The header starts as 18 zero bytes, so the colour-map spec and the origin fields stay zero.
    std::string s(18, '\0');
    s[0] = static_cast<char>(idLength);
    s[1] = static_cast<char>(colourMapType);
    s[2] = static_cast<char>(imageType);
    // Width and height are little-endian 16-bit values. For example, 4097 is written as 0x01 then
    // 0x10.
    s[12] = static_cast<char>(width & 0xFF);
    s[13] = static_cast<char>(width >> 8);
    s[14] = static_cast<char>(height & 0xFF);
    s[15] = static_cast<char>(height >> 8);
    s[16] = static_cast<char>(depth);
    s[17] = static_cast<char>(descriptor);
    // The ID field is idLength filler bytes, so a reader must skip it by header byte 0 before any
    // pixel data.
    s += std::string(idLength, 'I');
    for (const Pixel& p : storedPixels) {
        s += static_cast<char>(p.b);
        s += static_cast<char>(p.g);
        s += static_cast<char>(p.r);
        // At 24 bits each pixel takes 3 bytes and the alpha value is dropped.
        if (depth == 32)
            s += static_cast<char>(p.a);
    }
    return s;
}

bool Load(const std::string& bytes, wxImage& image)
{
    // The handler is made directly here, so these loads do not depend on what is registered with
    // wxImage.
    wxTargaImageHandler handler;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    // The last argument is verbose = false, so a refused file fails quietly.
    return handler.LoadFile(&image, stream, false);
}

std::string Rgb(const wxImage& image, int x, int y)
{
    // Only colour is compared. Transparency is checked through HasMask and IsTransparent.
    return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
           std::to_string(image.GetBlue(x, y));
}

// Alpha 1 is not 0, so these colours stay opaque at 32 bits. Red is stored as b=0, g=0, r=255, and
// Rgb reads it back as "255,0,0".
constexpr Pixel Red{0, 0, 255, 1}, Blue{255, 0, 0, 1}, White{255, 255, 255, 1}, Black{0, 0, 0, 1};

} // namespace

TEST(TargaImageHandler, ReadsTrueColourPictures)
{
    const std::string redBlue = Targa(2, 1, 24, {Red, Blue});
    // White is stored first, so it is the bottom row. The expected top pixel is therefore black.
    const std::string whiteThenBlack = Targa(1, 2, 24, {White, Black});
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> pixels;  // row by row from the top
    } cases[] = {
        {"pixel bytes are blue, green, red", redBlue, {"255,0,0", "0,0,255"}},
        {"rows are stored bottom row first", whiteThenBlack, {"0,0,0", "255,255,255"}},
        {"the descriptor's top-down flag is ignored", Targa(1, 2, 24, {White, Black}, 0, 2, 0, 0x20),
         {"0,0,0", "255,255,255"}},
        {"an ID field is skipped", Targa(2, 1, 24, {Red, Blue}, 5), {"255,0,0", "0,0,255"}},
        {"a truncated file leaves the top rows black", Targa(1, 2, 24, {White, White}).substr(0, 18 + 3),
         {"0,0,0", "255,255,255"}},
        {"32 bits without transparency", Targa(2, 1, 32, {Red, Blue}), {"255,0,0", "0,0,255"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxImage image;
        ASSERT_TRUE(Load(c.bytes, image));
        // The pixel count is checked before indexing, so a wrong size cannot read outside the
        // image.
        ASSERT_EQ(static_cast<std::size_t>(image.GetWidth() * image.GetHeight()), c.pixels.size());
        for (std::size_t i = 0; i < c.pixels.size(); ++i) {
            // The flat index maps to x = i % width and y = i / width. In a 1 x 2 picture, i = 1 is
            // (0,1), the bottom pixel.
            const int x = static_cast<int>(i) % image.GetWidth(), y = static_cast<int>(i) / image.GetWidth();
            EXPECT_EQ(Rgb(image, x, y), c.pixels[i]) << "pixel " << x << "," << y;
        }
        // This also holds for the 32-bit case: the reader never creates an alpha channel.
        EXPECT_FALSE(image.HasAlpha());
    }

    wxImage image;
    ASSERT_TRUE(Load(redBlue, image));
    EXPECT_FALSE(image.HasMask()) << "24-bit pictures get no mask";
}

TEST(TargaImageHandler, AlphaZeroBecomesTheMask)
{
    // 2 x 2, stored bottom row first: the transparent pixel is stored third,
    // so it is the top-left pixel of the picture.
    Pixel clear{10, 20, 30, 0}, half{40, 50, 60, 128};
    wxImage image;
    // The stored order is Red, half (bottom row y=1), then clear, Blue (top row y=0). So (0,0) is
    // clear, (1,0) is Blue, (0,1) is Red and (1,1) is half.
    ASSERT_TRUE(Load(Targa(2, 2, 32, {Red, half, clear, Blue}), image));
    ASSERT_TRUE(image.HasMask());
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_TRUE(image.IsTransparent(0, 0));
    EXPECT_FALSE(image.IsTransparent(1, 0));
    EXPECT_FALSE(image.IsTransparent(0, 1));
    EXPECT_FALSE(image.IsTransparent(1, 1)) << "partial alpha is opaque";
    // half is stored as b=40, g=50, r=60, so it reads back as "60,50,40".
    EXPECT_EQ(Rgb(image, 1, 1), "60,50,40");
    EXPECT_EQ(Rgb(image, 1, 0), "0,0,255");
}

TEST(TargaImageHandler, RefusesOtherKindsAndUnsafeHeaders)
{
    // No pixel data follows either header, so both must be refused from the header alone. 4097 x
    // 4096 = 16,781,312 pixels, just past 4096 x 4096 = 16,777,216.
    std::string oversized = Targa(65535, 65535, 32, {});
    std::string justOver = Targa(4097, 4096, 24, {});
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"truncated header", Targa(2, 1, 24, {Red, Blue}).substr(0, 17)},
        {"colour-mapped", Targa(2, 1, 24, {Red, Blue}, 0, 1, 1)},
        {"colour map present", Targa(2, 1, 24, {Red, Blue}, 0, 2, 1)},
        {"run-length encoded", Targa(2, 1, 24, {Red, Blue}, 0, 10)},
        {"grey-scale", Targa(2, 1, 24, {Red, Blue}, 0, 3)},
        {"16 bits", Targa(2, 1, 16, {})},
        {"23 bits", Targa(2, 1, 23, {})},
        {"no width", Targa(0, 1, 24, {})},
        {"no height", Targa(1, 0, 24, {})},
        {"65535 x 65535", oversized},
        {"above the pixel budget", justOver},
    };
    for (const Case& c : cases) {
        wxImage image;
        EXPECT_FALSE(Load(c.bytes, image)) << c.what;
    }

    wxImage image;
    // A 4096 x 1 header with no pixel bytes loads. As in the truncated case, missing rows are not
    // an error.
    EXPECT_TRUE(Load(Targa(4096, 1, 24, {}), image)) << "the width alone is within the budget";
}

TEST(TargaImageHandler, CannotSave)
{
    wxTargaImageHandler handler;
    wxImage image(1, 1);
    std::vector<char> sink(64);
    wxMemoryOutputStream out(sink.data(), sink.size());
    // wxLogNull silences any toolkit log messages from the two save attempts.
    wxLogNull quiet;
    EXPECT_FALSE(handler.SaveFile(&image, out, false));
    EXPECT_FALSE(handler.SaveFile(&image, out, true));
}

TEST(TargaImageHandler, WrittenPicturesReadBackWithTheirMask)
{
    // 3 x 2, rows top to bottom: red, transparent, blue / white, half alpha, black.
    // clang-format off
    const std::vector<std::uint8_t> rgba = {
        255, 0, 0, 255,   9, 9, 9, 0,      0, 0, 255, 255,
        255, 255, 255, 7, 40, 50, 60, 128, 0, 0, 0, 255,
    };
    // clang-format on
    const std::string bytes = EncodeTarga32(3, 2, rgba);
    // That is the header plus 4 bytes for each of 6 pixels: 42 bytes, with no ID field and nothing
    // after the pixels.
    ASSERT_EQ(bytes.size(), 18u + 3 * 2 * 4);
    EXPECT_EQ(bytes[2], 2) << "uncompressed true colour";
    EXPECT_EQ(bytes[16], 32);
    EXPECT_EQ(bytes[17] & 0x20, 0) << "stored bottom row first";

    wxImage image;
    ASSERT_TRUE(Load(bytes, image));
    ASSERT_EQ(image.GetWidth(), 3);
    ASSERT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(Rgb(image, 0, 0), "255,0,0");
    EXPECT_EQ(Rgb(image, 2, 0), "0,0,255");
    EXPECT_EQ(Rgb(image, 0, 1), "255,255,255");
    // rgba is given top row first as R,G,B,A, so the writer must reverse the row order and store
    // B,G,R. Alpha 7 and 128 both read back as opaque.
    EXPECT_EQ(Rgb(image, 1, 1), "40,50,60");
    EXPECT_EQ(Rgb(image, 2, 1), "0,0,0");
    ASSERT_TRUE(image.HasMask());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.IsTransparent(x, y), x == 1 && y == 0) << x << "," << y;

    // Through a file, in a folder the caller made.
    const std::string path = (WorkFolder() / "written.tga").string();
    // Writing to a file must give exactly the bytes that EncodeTarga32 returned.
    ASSERT_TRUE(WriteTarga32(path, 3, 2, rgba));
    EXPECT_EQ(platform::paths::ReadFile(path).value_or(""), bytes);
    platform::paths::RemoveFile(path);

    // Refusals cover a zero or negative size, a width past the 16-bit header field, and a byte
    // count other than width * height * 4, which is 24 here.
    struct Refused {
        const char* what;
        int width, height;
        std::size_t bytes;
    } refused[] = {
        {"no width", 0, 2, 0},
        {"negative height", 3, -2, 24},
        {"wider than the header holds", 65536, 1, 65536 * 4},
        {"too few pixel bytes", 3, 2, 23},
        {"too many pixel bytes", 3, 2, 25},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(EncodeTarga32(r.width, r.height, std::vector<std::uint8_t>(r.bytes, 1)), "") << r.what;
        EXPECT_FALSE(WriteTarga32(path, r.width, r.height, std::vector<std::uint8_t>(r.bytes, 1))) << r.what;
    }
    // The file was removed above, so this shows that no refused call created it.
    EXPECT_FALSE(platform::paths::FileExists(path));
}

TEST(TargaImageHandler, IsTheOneTargaReaderAfterRegistration)
{
    // This adds the toolkit's own Targa handler, which registration is then expected to displace.
    wxInitAllImageHandlers();
    ASSERT_NE(wxImage::FindHandler(wxBITMAP_TYPE_TGA), nullptr) << "the toolkit adds its own Targa reader";
    RegisterTargaImageHandler();
    RegisterTargaImageHandler();  // twice changes nothing

    // After registration no handler answers to the toolkit's Targa type, because this reader uses
    // TargaBitmapType instead.
    EXPECT_EQ(wxImage::FindHandler(wxBITMAP_TYPE_TGA), nullptr);
    int readers = 0;
    // Counts handlers whose extension is "tga" in any letter case. Exactly one may remain.
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->GetExtension().IsSameAs("tga", false))
            ++readers;
    }
    EXPECT_EQ(readers, 1);
    wxImageHandler* ours = wxImage::FindHandler("Targa file");
    ASSERT_NE(ours, nullptr);
    EXPECT_TRUE(ours->IsKindOf(wxCLASSINFO(wxTargaImageHandler)));
    EXPECT_EQ(ours->GetType(), wxTargaImageHandler::TargaBitmapType);
    EXPECT_EQ(ours->GetMimeType(), "image/tga");

    // Automatic detection reaches our reader: a top-down flagged picture is
    // still read bottom-up, and alpha becomes a mask, not an alpha channel.
    Pixel clear{0, 0, 0, 0};
    // 0x28 sets the top-down bit 0x20 together with 0x08. The stored rows are White then clear, so
    // read bottom first, clear is the top pixel.
    const std::string bytes = Targa(1, 2, 32, {White, clear}, 0, 2, 0, 0x28);
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    // wxBITMAP_TYPE_ANY makes wxImage pick the handler from the stream's content.
    wxImage image(stream, wxBITMAP_TYPE_ANY);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetType(), wxTargaImageHandler::TargaBitmapType);
    EXPECT_FALSE(image.HasAlpha());
    ASSERT_TRUE(image.HasMask());
    EXPECT_TRUE(image.IsTransparent(0, 0));
    EXPECT_EQ(Rgb(image, 0, 1), "255,255,255");

    // A picture our reader refuses is not read by anyone else.
    const std::string rle = Targa(2, 1, 24, {Red, Blue}, 0, 10);
    wxMemoryInputStream rleStream(rle.data(), rle.size());
    wxLogNull quiet;
    // The toolkit's reader is gone, so a run-length encoded file that this reader refuses fails to
    // load altogether.
    EXPECT_FALSE(wxImage(rleStream, wxBITMAP_TYPE_ANY).IsOk());
}

} // namespace korvanth::client::test
