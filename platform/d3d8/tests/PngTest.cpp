// PNG decoding of pictures the layer wrote and of other colour types, and
// waiting for the device to finish.

#include "platform/d3d8/Recorder.h"
#include "platform/d3d8/tests/support/DeviceTestSupport.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <png.h>

using namespace d3d8::test;

namespace {

// Builds a picture in which every channel changes from pixel to pixel, so a swap of rows, columns
// or channels shows up. For example, pixel (6,4) gets red 6*37=222, green 4*91=364, which is
// stored as 108, blue 6^4=2 and alpha 255-6-4=245.
d3d8::Picture Gradient(int width, int height)
{
    d3d8::Picture p;
    p.width = width;
    p.height = height;
    // Four bytes per pixel, row by row. The cast to size_t comes before the multiply, so the
    // product is not computed in int.
    p.rgba.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* q = p.rgba.data() + (std::size_t(y) * width + x) * 4;
            q[0] = static_cast<std::uint8_t>(x * 37);
            q[1] = static_cast<std::uint8_t>(y * 91);
            q[2] = static_cast<std::uint8_t>(x ^ y);
            q[3] = static_cast<std::uint8_t>(255 - x - y);
        }
    return p;
}

// libpng's write callback. The io pointer is the std::string given to png_set_write_fn, so the
// encoded bytes collect in memory and no file is written.
void Append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A PNG of 8-bit RGB rows without alpha, written by libpng itself.
std::string RgbPng(int width, int height, const std::vector<std::uint8_t>& rgb)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Sends every write to Append with out as its target. No flush function is given.
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + std::size_t(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

TEST(Png, DecodesWhatTheLayerEncodesAndOtherColourTypes)
{
    const d3d8::Picture original = Gradient(7, 5);
    d3d8::Picture decoded;
    // Round trip through the layer's own encoder must keep the size and every RGBA byte.
    ASSERT_TRUE(d3d8::DecodePng(d3d8::EncodePng(original), decoded));
    EXPECT_EQ(decoded.width, 7);
    EXPECT_EQ(decoded.height, 5);
    EXPECT_EQ(decoded.rgba, original.rgba);

    // RGB without alpha: opaque pixels, rows top down.
    const std::string rgb = RgbPng(2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    // The test expects DecodePng to widen three-channel rows to opaque RGBA, with Pixel giving
    // 0xAARRGGBB: the bytes 255,0,0 read back as 0xFFFF0000.
    ASSERT_TRUE(d3d8::DecodePng(rgb, decoded));
    EXPECT_EQ(decoded.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(decoded.Pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(decoded.Pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(decoded.Pixel(1, 1), 0xFFFFFFFFu);
}

TEST(Png, RefusesWhatIsNoWholePngAndLeavesThePictureAlone)
{
    // The bad inputs are empty text, text that is no PNG, only the 8-byte PNG signature, half a
    // file and a file cut short near its end.
    const std::string whole = d3d8::EncodePng(Gradient(9, 9));
    const d3d8::Picture before = Gradient(1, 1);
    for (const std::string& bad : {std::string(), std::string("not a picture"), whole.substr(0, 8),
                                   whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 13)}) {
        // A fresh copy on each pass, so a change left by one input cannot hide behind the next.
        d3d8::Picture picture = before;
        EXPECT_FALSE(d3d8::DecodePng(bad, picture)) << bad.size() << " bytes";
        EXPECT_EQ(picture.rgba, before.rgba);
    }
}

TEST(Png, ReadsAFileWrittenByTheLayer)
{
    platform::paths::test::TempFolder folder;
    const std::string path = folder.Internal() + "\\picture.png";
    const d3d8::Picture original = Gradient(3, 4);
    ASSERT_TRUE(d3d8::WritePng(original, path));
    d3d8::Picture read;
    ASSERT_TRUE(d3d8::ReadPng(path, read));
    EXPECT_EQ(read.rgba, original.rgba);
    // A path that does not exist makes ReadPng return false.
    EXPECT_FALSE(d3d8::ReadPng(folder.Internal() + "\\missing.png", read));
}

TEST(Finish, ReturnsOnEitherBackEndWithTheDrawingDone)
{
    {
        TestDevice dev(d3d8::Backend::Gl, 16, 16);
        ASSERT_TRUE(dev.device);
        ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0), S_OK);
        d3d8::Finish(dev.get());
        // Finish returns on the GL back end only after the clear is done, so the read-back at the
        // centre sees the colour.
        EXPECT_TRUE(ColorNear(ReadPixel(dev.get(), 8, 8), 0xFF204060));
    }
    {
        auto recorder = d3d8::StartRecording();
        TestDevice dev(d3d8::Backend::Record, 16, 16);
        // The calls made while creating the device are dropped first. The empty list then shows
        // that Finish issues no device calls on the record back end.
        recorder->ClearCalls();
        d3d8::Finish(dev.get());
        EXPECT_TRUE(recorder->Calls().empty());
        d3d8::StopRecording();
    }
    // A null device is accepted.
    d3d8::Finish(nullptr);
}
