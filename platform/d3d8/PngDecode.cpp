// PNG decoding into back-buffer pictures, so that pictures written earlier
// (reference pictures of tests, frames of the tools) can be compared with
// new ones.

#include "platform/d3d8/DeviceLayer.h"
#include "platform/paths/Paths.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>

namespace d3d8 {

namespace {

struct ReadCursor {
    const std::string* bytes;
    std::size_t offset;
};

void TakeBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (length > cursor->bytes->size() - cursor->offset)
        png_error(png, "the file ends early");
    std::memcpy(out, cursor->bytes->data() + cursor->offset, length);
    cursor->offset += length;
}

// Pictures larger than this are refused rather than allocated.
constexpr png_uint_32 MaxSide = 16384;

} // namespace

bool DecodePng(const std::string& bytes, Picture& picture)
{
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Nothing that changes after setjmp lives in this frame: png_error jumps
    // back into it.
    ReadCursor cursor{&bytes, 0};
    struct Work {
        Picture decoded;
        std::vector<png_bytep> rows;
    };
    const auto work = std::make_unique<Work>();
    Picture& decoded = work->decoded;
    std::vector<png_bytep>& rows = work->rows;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, TakeBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide)
        png_error(png, "unsupported size");
    // Whatever the file holds becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4)
        png_error(png, "unexpected row layout");
    decoded.width = static_cast<int>(width);
    decoded.height = static_cast<int>(height);
    decoded.rgba.resize(std::size_t(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = decoded.rgba.data() + std::size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    picture = std::move(decoded);
    return true;
}

bool ReadPng(const std::string& path, Picture& picture)
{
    const std::optional<std::string> bytes = platform::paths::ReadFile(path);
    return bytes && DecodePng(*bytes, picture);
}

} // namespace d3d8
