#pragma once
// Reader for uncompressed true-colour Targa pictures (24 or 32 bits per
// pixel), the format of the skinned windows' textures and of ad pictures.
// A 32-bit picture's alpha bytes become the image's mask: alpha 0 is
// transparent, any other value opaque. The handler cannot write.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/image.h>

namespace korvanth::client {

class wxTargaImageHandler : public wxImageHandler {
public:
    // The program's own bitmap type number, above the toolkit's types.
    static constexpr int TargaBitmapType = 51;
    // Largest picture read (width * height); larger headers are refused
    // before anything is allocated.
    static constexpr std::uint64_t MaxPixels = 4096ull * 4096ull;

    wxTargaImageHandler();

    bool LoadFile(wxImage* image, wxInputStream& stream, bool verbose = true, int index = -1) override;
    bool SaveFile(wxImage* image, wxOutputStream& stream, bool verbose = true) override;

protected:
    bool DoCanRead(wxInputStream& stream) override;

private:
    unsigned char m_header[18] = {};

    wxDECLARE_DYNAMIC_CLASS(wxTargaImageHandler);
};

// Makes our handler the one Targa reader of the toolkit: removes the
// toolkit's own Targa handler (call after the toolkit's handlers are added)
// and adds ours unless it is there already.
void RegisterTargaImageHandler();

// A 32-bit uncompressed Targa file of a width x height picture given as RGBA
// bytes, four per pixel, rows top to bottom. The file stores its rows bottom
// row first (the reader above ignores the header's top-down flag) with
// 8 alpha bits. Empty for a size outside 1 to 65535 or a pixel buffer that
// does not hold exactly width * height * 4 bytes.
std::string EncodeTarga32(int width, int height, const std::vector<std::uint8_t>& rgba);

// Writes EncodeTarga32's bytes to `path` (internal or native form, through
// the file layer); the folder must exist. False when the picture cannot be
// encoded or the file cannot be written.
bool WriteTarga32(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace korvanth::client
