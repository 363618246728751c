// Textures from an in-memory bitmap file: the uncompressed layouts the
// renderer writes, checked against the buffer before any pixel is read.

#include "platform/d3d8/DeviceLayer.h"
#include "platform/d3d8/Recorder.h"
#include "platform/d3dx8/D3DX8.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Little-endian reads, the byte order bitmap headers use.
std::uint32_t Read32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t Read16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// A 14-byte file header followed by the 108-byte version-4 info header. Each side is limited to
// 4096.
constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 108;
constexpr std::uint32_t MaxSide = 4096;

struct Bitmap {
    UINT width = 0;
    UINT height = 0;
    bool alpha = false;
    std::vector<DWORD> pixels;  // 0xAARRGGBB, top row first
};

// The decoded bitmap, or false for any layout other than the two the
// renderer writes or a file shorter than its rows.
bool Decode(const std::uint8_t* data, std::size_t size, Bitmap& out)
{
    // Checking the size first keeps every header read inside the first 122 bytes in range.
    if (!data || size < FileHeaderSize + InfoHeaderSize)
        return false;
    if (data[0] != 'B' || data[1] != 'M')
        return false;
    // The offset of the pixel rows from the start of the file.
    const std::uint32_t offset = Read32(data + 10);
    const std::uint8_t* info = data + FileHeaderSize;
    if (Read32(info) != InfoHeaderSize)
        return false;
    const auto width = static_cast<std::int32_t>(Read32(info + 4));
    const auto height = static_cast<std::int32_t>(Read32(info + 8));
    const std::uint16_t planes = Read16(info + 12);
    const std::uint16_t bits = Read16(info + 14);
    const std::uint32_t compression = Read32(info + 16);
    // Rows run top down (negative height).
    if (width <= 0 || height >= 0 || height < -static_cast<std::int32_t>(MaxSide) ||
        width > static_cast<std::int32_t>(MaxSide) || planes != 1)
        return false;
    if (bits == 24) {
        if (compression != 0)
            return false;
    } else if (bits == 32) {
        // Compression 3 with exactly these four masks at info+40..52 means the bytes are B, G, R,
        // A.
        if (compression != 3 || Read32(info + 40) != 0x00FF0000u || Read32(info + 44) != 0x0000FF00u ||
            Read32(info + 48) != 0x000000FFu || Read32(info + 52) != 0xFF000000u)
            return false;
    } else {
        return false;
    }
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const std::uint64_t h = static_cast<std::uint64_t>(-static_cast<std::int64_t>(height));
    // 24-bit rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and is padded to 16.
    // 32-bit rows need no padding.
    const std::uint64_t stride = bits == 24 ? (w * 3 + 3) & ~std::uint64_t(3) : w * 4;
    // The 64-bit product cannot overflow even at 4096 × 4096 × 4. Checking offset ≤ size first
    // keeps `size - offset` from wrapping.
    if (offset < FileHeaderSize + InfoHeaderSize || offset > size || stride * h > size - offset)
        return false;

    out.width = static_cast<UINT>(w);
    out.height = static_cast<UINT>(h);
    out.alpha = bits == 32;
    out.pixels.resize(w * h);
    for (std::uint64_t y = 0; y < h; ++y) {
        const std::uint8_t* row = data + offset + y * stride;
        for (std::uint64_t x = 0; x < w; ++x) {
            const std::uint8_t* p = row + x * (bits / 8);
            // 24-bit pixels get opaque alpha. Bytes are read as B, G, R and then A.
            const DWORD a = bits == 32 ? p[3] : 0xFF;
            out.pixels[y * w + x] = a << 24 | DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
        }
    }
    return true;
}

// The next smaller mip level: each pixel the mean of the 2x2 (or 2x1) block
// above it.
std::vector<DWORD> Shrink(const std::vector<DWORD>& src, UINT w, UINT h, UINT nw, UINT nh)
{
    // Source coordinates are clamped to the last column and row, so at an edge one pixel counts
    // twice. With w = 1, for example, each block is a 2×1 pair. Each channel is rounded: (sum + 2)
    // / 4.
    std::vector<DWORD> dst(std::size_t(nw) * nh);
    for (UINT y = 0; y < nh; ++y)
        for (UINT x = 0; x < nw; ++x) {
            const UINT x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const UINT y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            const DWORD p[4] = {src[y0 * w + x0], src[y0 * w + x1], src[y1 * w + x0], src[y1 * w + x1]};
            DWORD result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                DWORD sum = 0;
                for (DWORD v : p)
                    sum += (v >> shift) & 0xFF;
                result |= ((sum + 2) / 4) << shift;
            }
            dst[std::size_t(y) * nw + x] = result;
        }
    return dst;
}

std::string Hex(const void* p)
{
    // Logs only whether data is present, never its bytes.
    return p ? "data" : "NULL";
}

} // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            void* sourceInfo, void* palette, IDirect3DTexture8** texture)
{
    // Cleared first, so every failure leaves the caller with null.
    if (texture)
        *texture = nullptr;
    if (d3d8::Recorder* recorder = d3d8::RecorderOf(device)) {
        recorder->Log("D3DXCreateTextureFromFileInMemoryEx",
                      {Hex(data), std::to_string(size), std::to_string(width), std::to_string(height),
                       std::to_string(mipLevels), d3d8::HexText(usage), d3d8::FormatName(format),
                       d3d8::PoolName(pool), d3d8::HexText(filter), d3d8::HexText(mipFilter),
                       d3d8::HexText(colorKey)});
        // A scripted result is returned before any checks. The filter arguments are only ever
        // logged.
        if (auto scripted = recorder->TakeScripted("D3DXCreateTextureFromFileInMemoryEx"))
            return *scripted;
    }
    // Only pools up to D3DPOOL_SYSTEMMEM are accepted.
    if (!device || !texture || sourceInfo || palette || colorKey != 0 || pool > D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_UNKNOWN && format != D3DFMT_R8G8B8 && format != D3DFMT_X8R8G8B8 &&
        format != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    Bitmap bitmap;
    if (!Decode(static_cast<const std::uint8_t*>(data), size, bitmap))
        return D3DXERR_INVALIDDATA;
    // No stretching: a requested size must be the file's.
    if ((width != 0 && width != D3DX_DEFAULT && width != bitmap.width) ||
        (height != 0 && height != D3DX_DEFAULT && height != bitmap.height))
        return D3DERR_INVALIDCALL;
    // 32-bit files become A8R8G8B8 and 24-bit files X8R8G8B8.
    if (format == D3DFMT_UNKNOWN)
        format = bitmap.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    // 0 asks for a full chain.
    const UINT levels = mipLevels == D3DX_DEFAULT ? 0 : mipLevels;

    IDirect3DTexture8* result = nullptr;
    const HRESULT hr = d3d8::CreateUnrecordedTexture(device, bitmap.width, bitmap.height, levels, format, &result);
    if (FAILED(hr))
        return hr;
    std::vector<DWORD> pixels = std::move(bitmap.pixels);
    UINT w = bitmap.width, h = bitmap.height;
    // Each level is averaged from the previous level, not from the file. Its size is read back
    // from the texture.
    for (UINT level = 0; level < result->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (level > 0) {
            result->GetLevelDesc(level, &desc);
            pixels = Shrink(pixels, w, h, desc.Width, desc.Height);
            w = desc.Width;
            h = desc.Height;
        }
        // If a level cannot be locked, the partly filled texture is released and the caller keeps
        // null.
        if (FAILED(result->LockRect(level, &locked, nullptr, 0))) {
            result->Release();
            return D3DERR_INVALIDCALL;
        }
        std::copy(pixels.begin(), pixels.end(), static_cast<DWORD*>(locked.pBits));
        result->UnlockRect(level);
    }
    *texture = result;
    return S_OK;
}
