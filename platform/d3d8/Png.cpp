// PNG encoding of back-buffer pictures (tests and the demo tool write them).

#include "platform/d3d8/DeviceLayer.h"
#include "platform/paths/Paths.h"

#include <png.h>

#include <csetjmp>

namespace d3d8 {

namespace {
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // libpng's write callback appends each chunk to the string passed as the I/O pointer, so the
    // file is built in memory.
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// There is nothing to flush because the output is in memory.
void NoFlush(png_structp) {}
} // namespace

std::string EncodePng(const Picture& picture)
{
    // Rejects empty pictures and buffers that are not exactly width·height·4 bytes; an empty
    // result means failure.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4)
        return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    std::string out;
    // libpng reports errors by jumping back here, and the structs are then freed and an empty
    // string returned.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(picture.rgba.data() + std::size_t(y) * picture.width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool WritePng(const Picture& picture, const std::string& path)
{
    const std::string bytes = EncodePng(picture);
    // No file is written when encoding fails.
    return !bytes.empty() && platform::paths::WriteFileAtomic(path, bytes);
}

} // namespace d3d8
