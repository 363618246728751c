/*
 * Reads uncompressed true-colour Targa files into toolkit images and writes 32-bit ones. DoCanRead
 * consumes the 18-byte header into a member buffer, and LoadFile then takes the ID length, width,
 * height and depth from that buffer, so LoadFile calls DoCanRead first. Pixels are read in one
 * block, rows are flipped so that the file's first row lands at the bottom of the image, BGR(A)
 * bytes are reordered, and alpha becomes a mask. Registration swaps the toolkit's own Targa
 * handler for this one, and the encoder builds a header and bottom-up BGRA rows that WriteTarga32
 * passes to the file layer.
 */
#include "client/services/TargaImageHandler.h"

#include "platform/paths/Paths.h"

#include <vector>

#include <wx/log.h>
#include <wx/stream.h>

namespace korvanth::client {

wxIMPLEMENT_DYNAMIC_CLASS(wxTargaImageHandler, wxImageHandler);

namespace {

constexpr int HeaderSize = 18;

unsigned ReadLe16(const unsigned char* bytes)
{
    // Little-endian: the bytes 0x80 0x02 give 640.
    return static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8;
}

// Moves `count` bytes forward; streams that cannot seek are read instead.
bool SkipBytes(wxInputStream& stream, unsigned count)
{
    // A seek is tried first; when it fails, the bytes are read in chunks of at most 256, so 300
    // bytes are read as 256 then 44.
    if (stream.IsSeekable() && stream.SeekI(count, wxFromCurrent) != wxInvalidOffset)
        return true;
    char scratch[256];
    while (count > 0) {
        const unsigned step = count < sizeof scratch ? count : sizeof scratch;
        stream.Read(scratch, step);
        if (stream.LastRead() != step)
            return false;
        count -= step;
    }
    return true;
}

} // namespace

wxTargaImageHandler::wxTargaImageHandler()
{
    SetName("Targa file");
    SetExtension("tga");
    SetType(static_cast<wxBitmapType>(TargaBitmapType));
    SetMimeType("image/tga");
}

bool wxTargaImageHandler::DoCanRead(wxInputStream& stream)
{
    // Reading moves the stream past the header, and LoadFile relies on both that position and the
    // m_header filled here.
    stream.Read(m_header, HeaderSize);
    if (stream.LastRead() != HeaderSize)
        return false;  // shorter than a header
    // Byte 1 is the colour-map flag and byte 2 the image type, so only type 2 without a colour map
    // is accepted; run-length type 10 is refused.
    return m_header[1] == 0 && m_header[2] == 2;
}

bool wxTargaImageHandler::LoadFile(wxImage* image, wxInputStream& stream, bool, int)
{
    if (!image || !DoCanRead(stream))
        return false;

    const unsigned depth = m_header[16];
    // Depths of 8 and 16 bits are refused here.
    if (depth <= 23)
        return false;
    const unsigned width = ReadLe16(m_header + 12);
    // The product is taken in 64 bits, so even 65535 x 65535 cannot wrap; 5000 x 4000 = 20,000,000
    // exceeds 16,777,216 and is refused.
    const unsigned height = ReadLe16(m_header + 14);
    // Ad pictures come from the network: a header may ask for gigabytes.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > MaxPixels)
        return false;

    // 24 bits give 3 bytes per pixel and 32 bits give 4.
    const unsigned bytesPerPixel = depth / 8;
    image->Create(static_cast<int>(width), static_cast<int>(height));
    if (!image->IsOk())
        return false;

    // Byte 0 is the length of the ID field that sits between the header and the pixels.
    if (m_header[0] > 0)
        SkipBytes(stream, m_header[0]);

    // One read of the whole pixel area; what a short file lacks stays black.
    const std::size_t rowBytes = std::size_t{width} * bytesPerPixel;
    std::vector<unsigned char> pixels(rowBytes * height, 0);
    stream.Read(pixels.data(), pixels.size());

    wxImage mask;
    if (bytesPerPixel == 4)
        mask.Create(static_cast<int>(width), static_cast<int>(height));

    for (unsigned y = 0; y < height; ++y) {
        // Image row 0 reads the file's last row, because the file stores its rows bottom row
        // first.
        const unsigned char* row = pixels.data() + std::size_t{height - 1 - y} * rowBytes;
        for (unsigned x = 0; x < width; ++x) {
            const unsigned char* p = row + std::size_t{x} * bytesPerPixel;
            // The file holds blue, green, red, so p[2] is red.
            image->SetRGB(static_cast<int>(x), static_cast<int>(y), p[2], p[1], p[0]);
            if (bytesPerPixel == 4) {
                // Any alpha other than 0 is fully opaque, so 1 becomes 255.
                const unsigned char level = p[3] != 0 ? 255 : 0;
                mask.SetRGB(static_cast<int>(x), static_cast<int>(y), level, level, level);
            }
        }
    }
    if (bytesPerPixel == 4)
        image->SetMaskFromImage(mask, 0, 0, 0);
    return true;
}

bool wxTargaImageHandler::SaveFile(wxImage*, wxOutputStream&, bool verbose)
{
    if (verbose)
        wxLogError("Targa handler is read-only!!");
    return false;
}

void RegisterTargaImageHandler()
{
    // The toolkit's own reader would answer for the same files first.
    while (wxImageHandler* toolkit = wxImage::FindHandler(wxBITMAP_TYPE_TGA))
        wxImage::RemoveHandler(toolkit->GetName());
    // A repeated call keeps a single instance of this handler.
    if (!wxImage::FindHandler(static_cast<wxBitmapType>(wxTargaImageHandler::TargaBitmapType)))
        wxImage::AddHandler(new wxTargaImageHandler);
}

std::string EncodeTarga32(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    // The header stores width and height in 16 bits each.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        return {};
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    if (rgba.size() != w * h * 4)
        return {};

    std::string bytes(HeaderSize, '\0');
    bytes[2] = 2; // uncompressed true colour
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 32;
    // The low bits give 8 alpha bits; bit 5 clear puts the origin at the bottom left, which
    // matches the bottom-up row order below.
    bytes[17] = 8; // alpha bits; origin at the bottom left
    bytes.reserve(bytes.size() + rgba.size());
    // `row-- > 0` tests before decrementing, so h = 2 visits rows 1 then 0.
    for (std::size_t row = h; row-- > 0;) {
        const std::uint8_t* p = rgba.data() + row * w * 4;
        for (std::size_t x = 0; x < w; ++x, p += 4) {
            bytes += static_cast<char>(p[2]);
            bytes += static_cast<char>(p[1]);
            bytes += static_cast<char>(p[0]);
            bytes += static_cast<char>(p[3]);
        }
    }
    return bytes;
}

bool WriteTarga32(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba)
{
    const std::string bytes = EncodeTarga32(width, height, rgba);
    // A picture that cannot be encoded returns false before the file is touched.
    return !bytes.empty() && platform::paths::WriteFileAtomic(path, bytes);
}

} // namespace korvanth::client
